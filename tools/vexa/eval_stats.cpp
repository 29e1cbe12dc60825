/*
 * Turns two lists of match scores, genuine and impostor, into error rates and draws them as an SVG
 * picture. ComputeAccuracy tries each distinct score as an acceptance threshold, stores the pair
 * of error rates in a curve and picks the summary figures along the way. AccuracyPlotSvg takes
 * those figures with the same scores and appends to one string: histograms in the left panel, the
 * DET curve in the right one. It computes no rates itself, so the figures must be filled first.
 */
#include "eval_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vexa::tool {
namespace {

std::string Fixed(double v, int digits = 2) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, v);
  return buffer;
}

// Takes a share, not a percentage: 0.0123 gives "1.23%".
std::string Percent(double v) { return Fixed(100 * v, 2) + "%"; }

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t mid = values.size() / 2;
  // nth_element puts the middle value in place with nothing larger before it, without a full sort.
  // For an even count the lower middle value is therefore the maximum of the front half: {4, 1, 3,
  // 2} has mid 2, upper 3 and front maximum 2, so the median is 2.5.
  std::nth_element(values.begin(), values.begin() + mid, values.end());
  if (values.size() % 2 == 1) return values[mid];
  const double upper = values[mid];
  return (*std::max_element(values.begin(), values.begin() + mid) + upper) / 2;
}

AccuracyFigures ComputeAccuracy(std::vector<double> genuine, std::vector<double> impostor) {
  if (genuine.empty() || impostor.empty()) throw std::invalid_argument("genuine and impostor scores are needed");
  std::sort(genuine.begin(), genuine.end());
  std::sort(impostor.begin(), impostor.end());
  // The rates change only at scores, so the scores themselves are enough as thresholds. With
  // genuine {3, 5} and impostor {1, 3} the list becomes 1, 3, 5 and, from the extra entry, 6.
  std::vector<double> thresholds = genuine;
  thresholds.insert(thresholds.end(), impostor.begin(), impostor.end());
  thresholds.push_back(std::max(genuine.back(), impostor.back()) + 1);  // accepts nothing
  std::sort(thresholds.begin(), thresholds.end());
  thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());

  AccuracyFigures figures;
  const auto g = static_cast<double>(genuine.size()), i = static_cast<double>(impostor.size());
  figures.fmr100 = figures.fmr1000 = figures.zero_fmr = 1;
  for (double t : thresholds) {
    ErrorRates rates;
    rates.threshold = t;
    // lower_bound counts the genuine scores below t, the ones refused; a score equal to t is
    // accepted. For {3, 5} and t = 5 that is 1 of 2, an FNMR of 0.5.
    rates.fnmr = static_cast<double>(std::lower_bound(genuine.begin(), genuine.end(), t) - genuine.begin()) / g;
    rates.fmr = static_cast<double>(impostor.end() - std::lower_bound(impostor.begin(), impostor.end(), t)) / i;
    figures.curve.push_back(rates);
    // FMR moves in steps of one impostor score: with fewer than 100 of them it is at most 1% only
    // when it is 0, and fmr100 then equals zero_fmr. The same holds for fmr1000 below 1000 scores.
    if (rates.fmr <= 0.01) figures.fmr100 = std::min(figures.fmr100, rates.fnmr);
    if (rates.fmr <= 0.001) figures.fmr1000 = std::min(figures.fmr1000, rates.fnmr);
    if (rates.fmr == 0) figures.zero_fmr = std::min(figures.zero_fmr, rates.fnmr);
  }
  // The equal error rate lies between t1, the last threshold with FNMR <= FMR, and t2,
  // the next one: the interval of the pair of rates with the smaller sum, halved.
  size_t t2 = 0;
  while (t2 < figures.curve.size() && figures.curve[t2].fnmr <= figures.curve[t2].fmr) ++t2;
  // The lowest score as threshold gives FNMR 0 and FMR 1, and the extra top threshold normally
  // gives the reverse, so the crossing lies inside the curve. This branch keeps the indexes t2 - 1
  // and t2 within bounds otherwise.
  if (t2 == 0 || t2 == figures.curve.size()) {
    const ErrorRates& edge = figures.curve[t2 == 0 ? 0 : t2 - 1];
    figures.eer = (edge.fmr + edge.fnmr) / 2;
  } else {
    const ErrorRates& a = figures.curve[t2 - 1];
    const ErrorRates& b = figures.curve[t2];
    // With genuine {3, 5} and impostor {1, 3} the rates are FNMR 0 and FMR 0.5 at t1 = 3, and FNMR
    // 0.5 and FMR 0 at t2 = 5. The sums tie, the first pair is taken and the EER is 0.25.
    figures.eer = a.fnmr + a.fmr <= b.fnmr + b.fmr ? (a.fnmr + a.fmr) / 2 : (b.fmr + b.fnmr) / 2;
  }
  return figures;
}

std::string AccuracyPlotSvg(const std::vector<double>& genuine, const std::vector<double>& impostor,
                            const AccuracyFigures& figures, const std::string& title) {
  constexpr int kWidth = 900, kHeight = 420, kPanel = 360, kTop = 50, kLeft1 = 60, kLeft2 = 510;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
                    std::to_string(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + std::to_string(kWidth / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" +
         XmlEscape(title) + " - EER " + Percent(figures.eer) + ", FMR100 " + Percent(figures.fmr100) + ", ZeroFMR " +
         Percent(figures.zero_fmr) + "</text>\n";

  // Histograms: 40 bins from 0 to the larger of the top impostor score and the 95th
  // percentile of the genuine ones (higher scores go into the last bin); bar heights
  // are square roots of the shares, so the thin tails stay visible.
  std::vector<double> sorted_genuine = genuine;
  std::sort(sorted_genuine.begin(), sorted_genuine.end());
  // top starts at 1, so the histogram never divides by zero.
  double top = 1;
  // With 200 genuine scores this takes index 190; the index stays below the size for any count
  // above 0.
  if (!sorted_genuine.empty()) top = std::max(top, sorted_genuine[sorted_genuine.size() * 95 / 100]);
  for (double s : impostor) top = std::max(top, s);
  constexpr int kBins = 40;
  auto histogram = [&](const std::vector<double>& scores) {
    std::vector<double> bins(kBins, 0);
    // With top 200 a score of 50 goes into bin 10; a score of 200 would give 40 and is clamped to
    // bin 39.
    for (double s : scores) bins[std::clamp(static_cast<int>(s / top * kBins), 0, kBins - 1)] += 1;
    for (auto& b : bins) b = std::sqrt(b / static_cast<double>(std::max<size_t>(1, scores.size())));
    return bins;
  };
  const auto hg = histogram(genuine), hi = histogram(impostor);
  const double peak = std::max(*std::max_element(hg.begin(), hg.end()), *std::max_element(hi.begin(), hi.end()));
  auto frame = [&](int left, const std::string& x_label, const std::string& y_label) {
    svg += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
           std::to_string(kPanel) + "\" height=\"" + std::to_string(kPanel - 60) +
           "\" fill=\"none\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + std::to_string(left + kPanel / 2) + "\" y=\"" + std::to_string(kTop + kPanel - 30) +
           "\" text-anchor=\"middle\">" + x_label + "</text>\n";
    svg += "<text x=\"" + std::to_string(left - 40) + "\" y=\"" + std::to_string(kTop + (kPanel - 60) / 2) +
           "\" text-anchor=\"middle\" transform=\"rotate(-90 " + std::to_string(left - 40) + " " +
           std::to_string(kTop + (kPanel - 60) / 2) + ")\">" + y_label + "</text>\n";
  };
  const int plot_h = kPanel - 60;
  frame(kLeft1, "score (0 to " + Fixed(top, 0) + ")", "share of pairs (square root)");
  auto bars = [&](const std::vector<double>& bins, const char* colour) {
    const double w = static_cast<double>(kPanel) / kBins;
    for (int b = 0; b < kBins; ++b) {
      const double h = peak > 0 ? bins[b] / peak * plot_h : 0;
      svg += "<rect x=\"" + Fixed(kLeft1 + b * w) + "\" y=\"" + Fixed(kTop + plot_h - h) + "\" width=\"" + Fixed(w) +
             "\" height=\"" + Fixed(h) + "\" fill=\"" + colour + "\" fill-opacity=\"0.5\"/>\n";
    }
  };
  bars(hi, "#d62728");
  bars(hg, "#2ca02c");
  // Ticks: five scores along the bottom, and shares of pairs at their square-root heights.
  for (int k = 0; k <= 4; ++k) {
    const double x = kLeft1 + k * kPanel / 4.0;
    svg += "<line x1=\"" + Fixed(x) + "\" y1=\"" + std::to_string(kTop + plot_h) + "\" x2=\"" + Fixed(x) + "\" y2=\"" +
           std::to_string(kTop + plot_h + 4) + "\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + Fixed(x) + "\" y=\"" + std::to_string(kTop + plot_h + 16) + "\" text-anchor=\"middle\">" +
           Fixed(top * k / 4, 0) + "</text>\n";
  }
  for (double share : {0.01, 0.05, 0.1, 0.25, 0.5, 1.0}) {
    // Shares taller than the highest bar would land above the frame. The factor 1.0001 lets a
    // share equal to the peak pass despite rounding. A peak of 0.5 keeps 1% to 25%, and the 1%
    // tick sits 0.1 / 0.5 * 300 = 60 units above the bottom.
    if (peak <= 0 || std::sqrt(share) > peak * 1.0001) continue;
    const double y = kTop + plot_h - std::sqrt(share) / peak * plot_h;
    svg += "<line x1=\"" + std::to_string(kLeft1 - 4) + "\" y1=\"" + Fixed(y) + "\" x2=\"" + std::to_string(kLeft1) +
           "\" y2=\"" + Fixed(y) + "\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + std::to_string(kLeft1 - 6) + "\" y=\"" + Fixed(y + 4) + "\" text-anchor=\"end\">" +
           Fixed(100 * share, 0) + "%</text>\n";
  }
  svg += "<text x=\"" + std::to_string(kLeft1 + kPanel - 8) + "\" y=\"" + std::to_string(kTop + 18) +
         "\" text-anchor=\"end\" fill=\"#2ca02c\">genuine (" + std::to_string(genuine.size()) + ")</text>\n";
  svg += "<text x=\"" + std::to_string(kLeft1 + kPanel - 8) + "\" y=\"" + std::to_string(kTop + 34) +
         "\" text-anchor=\"end\" fill=\"#d62728\">impostor (" + std::to_string(impostor.size()) + ")</text>\n";

  // DET curve on log axes from 1e-4 to 1. A rate of 0 has no place on a log axis, so
  // the curve runs only over the thresholds where both rates are above 0: it ends where
  // the data ends instead of running along a clamped edge.
  frame(kLeft2, "FMR (log, 0.01% to 100%)", "FNMR (log)");
  // Maps the four decades from 1e-4 to 1 onto 0 to span: 0.01 gives (-2 + 4) / 4, the middle.
  auto log_pos = [](double v, double span) { return (std::log10(std::max(v, 1e-4)) + 4) / 4 * span; };
  std::string points;
  for (const auto& r : figures.curve) {
    if (r.fmr <= 0 || r.fnmr <= 0) continue;
    points += Fixed(kLeft2 + log_pos(r.fmr, kPanel)) + "," + Fixed(kTop + plot_h - log_pos(r.fnmr, plot_h)) + " ";
  }
  svg += "<polyline fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
  for (int d = 0; d <= 4; ++d) {
    // Decade d sits at d / 4 of the panel, the same place log_pos gives its rate, so a change to
    // the range of log_pos needs one here too.
    const double x = kLeft2 + d * kPanel / 4.0, y = kTop + plot_h - d * plot_h / 4.0;
    static const char* const kLabels[] = {"0.01%", "0.1%", "1%", "10%", "100%"};
    const std::string label = kLabels[d];
    svg += "<text x=\"" + Fixed(x) + "\" y=\"" + std::to_string(kTop + plot_h + 14) + "\" text-anchor=\"middle\">" +
           label + "</text>\n";
    svg += "<text x=\"" + std::to_string(kLeft2 - 4) + "\" y=\"" + Fixed(y + 4) + "\" text-anchor=\"end\">" + label +
           "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace vexa::tool
