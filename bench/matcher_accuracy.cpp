// Accuracy of the matcher on the public FVC2002 B sets: every genuine pair (two
// impressions of one finger, 280 per set) and every impostor pair (impressions of two
// different fingers, 2,880 per set), each scored as the symmetric verification decides
// (the better of the two directions). Prints EER, FNMR at FMR 1 % and 0.1 %, and at
// zero false matches, per set and template source.
//
//   matcher_accuracy [extracted|iso|both]   (default both)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/match/matcher.h"
#include "eval_stats.h"
#include "print_templates.h"

namespace {

using vexa::bench::PrintTemplate;
using vexa::bench::TemplateSource;

struct Scores {
  std::vector<int> genuine;
  std::vector<int> impostor;
  int missing = 0;  // prints without a template
};

int SymmetricScore(const PrintTemplate& a, const PrintTemplate& b) {
  if (a.Bytes.empty() || b.Bytes.empty()) return 0;  // no template: never a match
  int forward = 0, backward = 0, matched = 0;
  vexa::algorithm::MatchTemplatePair(a.Bytes.data(), a.Bytes.size(), b.Bytes.data(), b.Bytes.size(), &forward,
                                     &matched);
  vexa::algorithm::MatchTemplatePair(b.Bytes.data(), b.Bytes.size(), a.Bytes.data(), a.Bytes.size(), &backward,
                                     &matched);
  return std::max(forward, backward);
}

Scores ScoreAll(const std::vector<PrintTemplate>& prints) {
  Scores s;
  for (const PrintTemplate& p : prints) s.missing += p.Bytes.empty() ? 1 : 0;
  for (std::size_t i = 0; i < prints.size(); ++i) {
    for (std::size_t j = i + 1; j < prints.size(); ++j) {
      const int score = SymmetricScore(prints[i], prints[j]);
      (prints[i].Finger == prints[j].Finger ? s.genuine : s.impostor).push_back(score);
    }
  }
  return s;
}

// A pair matches at threshold t when its score is greater than t.
double Fraction(const std::vector<int>& scores, int t, bool above) {
  std::size_t n = 0;
  for (int v : scores) n += (above ? v > t : v <= t) ? 1 : 0;
  return scores.empty() ? 0.0 : static_cast<double>(n) / static_cast<double>(scores.size());
}

struct Figures {
  double eer = 1, fmr100 = 1, fmr1000 = 1, zeroFmr = 1;
  double fnmrLevel5 = 1, fmrLevel5 = 1;
};

// EER, FMR100, FMR1000 and ZeroFMR as `vexa eval` computes them (one definition for the
// tool, this program and the documents), and the rates at the level-5 threshold.
Figures Evaluate(const Scores& s) {
  Figures f;
  const auto figures = vexa::tool::ComputeAccuracy(std::vector<double>(s.genuine.begin(), s.genuine.end()),
                                                   std::vector<double>(s.impostor.begin(), s.impostor.end()));
  f.eer = figures.eer;
  f.fmr100 = figures.fmr100;
  f.fmr1000 = figures.fmr1000;
  f.zeroFmr = figures.zero_fmr;
  const int level5 = vexa::algorithm::kSecurityLevelThresholds[5];
  f.fnmrLevel5 = Fraction(s.genuine, level5, false);
  f.fmrLevel5 = Fraction(s.impostor, level5, true);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "both";
  std::vector<TemplateSource> sources;
  if (which == "extracted" || which == "both") sources.push_back(TemplateSource::Extracted);
  if (which == "iso" || which == "both") sources.push_back(TemplateSource::IsoRecords);
  if (sources.empty()) {
    std::fprintf(stderr, "usage: %s [extracted|iso|both]\n", argv[0]);
    return 2;
  }
  std::printf("%-6s %-12s %8s %8s %8s %8s %8s   %s\n", "set", "templates", "EER %", "FMR100", "FMR1000", "ZeroFMR",
              "missing", "level 5: FNMR / FMR %");
  for (TemplateSource source : sources) {
    for (const char* set : {"DB1_B", "DB3_B"}) {
      const std::vector<PrintTemplate> prints = vexa::bench::LoadPrintTemplates(set, source);
      if (prints.empty()) {
        std::printf("%-6s %-12s skipped: data not found under %s\n", set, vexa::bench::SourceName(source),
                    vexa::bench::SharedDir().c_str());
        continue;
      }
      const Scores s = ScoreAll(prints);
      if (s.missing == static_cast<int>(prints.size())) {
        std::printf("%-6s %-12s skipped: no print gave a template\n", set, vexa::bench::SourceName(source));
        continue;
      }
      const Figures f = Evaluate(s);
      std::printf("%-6s %-12s %8.2f %8.2f %8.2f %8.2f %8d   %.2f / %.2f  (%zu genuine, %zu impostor)\n", set,
                  vexa::bench::SourceName(source), 100 * f.eer, 100 * f.fmr100, 100 * f.fmr1000, 100 * f.zeroFmr,
                  s.missing, 100 * f.fnmrLevel5, 100 * f.fmrLevel5, s.genuine.size(), s.impostor.size());
    }
  }
  return 0;
}
