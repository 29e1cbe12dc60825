// Accuracy figures from genuine and impostor scores (higher scores mean more alike): a
// pair is accepted at threshold t when its score is at least t.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::tool {

struct ErrorRates {
  double threshold = 0;
  double fmr = 0;   // share of impostor scores >= threshold
  double fnmr = 0;  // share of genuine scores < threshold
};

struct AccuracyFigures {
  double eer = 0;                 // equal error rate
  double fmr100 = 0;              // lowest FNMR with FMR <= 1%
  double fmr1000 = 0;             // lowest FNMR with FMR <= 0.1%
  double zero_fmr = 0;            // lowest FNMR with FMR = 0
  std::vector<ErrorRates> curve;  // at every distinct score, ascending thresholds
};

// Needs at least one genuine and one impostor score.
AccuracyFigures ComputeAccuracy(std::vector<double> genuine, std::vector<double> impostor);

// Median of the values (0 for none).
double Median(std::vector<double> values);

// An SVG picture: the two score histograms and the DET curve (FNMR against FMR on
// logarithmic axes).
std::string AccuracyPlotSvg(const std::vector<double>& genuine, const std::vector<double>& impostor,
                            const AccuracyFigures& figures, const std::string& title);

}  // namespace vexa::tool
