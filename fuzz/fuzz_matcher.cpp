// Feeds arbitrary bytes as two MinutiaeTemplates to the matcher: the 1:1 match in both
// orders, the identification entries, the near-copy test and the feature matcher's
// decisions. The first two input bytes give the split point; each template buffer is
// exactly as long as its part, so any access past it is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/match/matcher.h"
#include "fuzz_input.h"

using namespace vexa::algorithm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vexa::fuzz::FuzzInput in(data, size);
  const std::size_t split = in.Take(2);
  const std::size_t rest = in.RestSize();
  const std::size_t cut = rest == 0 ? 0 : split % (rest + 1);
  const std::vector<std::uint8_t> a(in.Rest(), in.Rest() + cut);
  const std::vector<std::uint8_t> b(in.Rest() + cut, in.Rest() + rest);

  std::int32_t score = 0, matched = 0;
  MatchTemplatePair(a.data(), a.size(), b.data(), b.size(), &score, &matched);
  MatchTemplatePair(b.data(), b.size(), a.data(), a.size(), &score, &matched);
  MatchTemplatePair(a.data(), a.size(), a.data(), a.size(), &score, &matched);
  NearDuplicateTest(a.data(), a.size(), b.data(), b.size());
  const CFeatureMatcher matcher;
  matcher.Verify(a.data(), a.size(), b.data(), b.size(), 5);
  matcher.IdentifyPass1(a.data(), a.size(), b.data(), b.size(), 1, 1);
  matcher.IdentifyPass2(a.data(), a.size(), b.data(), b.size(), 9, 0);
  return 0;
}
