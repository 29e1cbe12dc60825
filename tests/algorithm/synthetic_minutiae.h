// Synthetic minutiae sets for matcher tests: a random "finger" and impressions of it
// that are rotated, translated and jittered, with minutiae dropped and added.
// Deterministic for a seed (a small generator of our own, not the library's
// distributions, so the sets are the same everywhere).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "algorithm/templates/minutiae_template.h"

namespace vexa::test {

class SmallRandom {
 public:
  explicit SmallRandom(std::uint64_t seed) : state_(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Uniform in lo..hi (inclusive).
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }

 private:
  std::uint64_t state_;
};

struct SyntheticMinutia {
  double X;  // relative to the image centre
  double Y;
  double Direction;  // 0..128 (1/128 turns)
  int Type;
};

struct Distortion {
  double Rotation = 0;  // in 1/128 turns
  double ShiftX = 0;
  double ShiftY = 0;
  int Jitter = 0;           // +- pixels
  int DirectionJitter = 0;  // +- directions
  int DropPercent = 0;
  int Added = 0;
};

inline constexpr int kSyntheticHalfWidth = 194;
inline constexpr int kSyntheticHalfHeight = 187;

// n minutiae at least 12 pixels apart inside the image, random directions and types.
inline std::vector<SyntheticMinutia> RandomFinger(std::uint64_t seed, int n) {
  SmallRandom rnd(seed);
  std::vector<SyntheticMinutia> out;
  while (static_cast<int>(out.size()) < n) {
    const SyntheticMinutia m{static_cast<double>(rnd.Range(-150, 150)), static_cast<double>(rnd.Range(-150, 150)),
                             static_cast<double>(rnd.Range(0, 127)), rnd.Range(0, 1)};
    const bool crowded = std::any_of(
        out.begin(), out.end(), [&](const SyntheticMinutia& o) { return std::hypot(o.X - m.X, o.Y - m.Y) < 12.0; });
    if (!crowded) out.push_back(m);
  }
  return out;
}

// Another impression of `finger`: rotated about the centre, shifted, jittered, with some
// minutiae dropped and some spurious ones added; those leaving the image are lost.
inline std::vector<SyntheticMinutia> Impression(const std::vector<SyntheticMinutia>& finger, const Distortion& d,
                                                std::uint64_t seed) {
  SmallRandom rnd(seed);
  const double angle = d.Rotation * 2.0 * 3.14159265358979323846 / 128.0;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  std::vector<SyntheticMinutia> out;
  for (const SyntheticMinutia& m : finger) {
    if (rnd.Range(0, 99) < d.DropPercent) continue;
    SyntheticMinutia t;
    t.X = c * m.X - s * m.Y + d.ShiftX + rnd.Range(-d.Jitter, d.Jitter);
    t.Y = s * m.X + c * m.Y + d.ShiftY + rnd.Range(-d.Jitter, d.Jitter);
    t.Direction = std::fmod(m.Direction + d.Rotation + rnd.Range(-d.DirectionJitter, d.DirectionJitter) + 256.0, 128.0);
    t.Type = m.Type;
    out.push_back(t);
  }
  for (int k = 0; k < d.Added; ++k)
    out.push_back({static_cast<double>(rnd.Range(-150, 150)), static_cast<double>(rnd.Range(-150, 150)),
                   static_cast<double>(rnd.Range(0, 127)), rnd.Range(0, 1)});
  return out;
}

// The template bytes of a minutiae set (at most 80, in descending x), 400 bytes.
inline std::vector<std::uint8_t> TemplateOf(const std::vector<SyntheticMinutia>& set) {
  using namespace vexa::algorithm;
  std::vector<MinutiaCandidate> list;
  for (const SyntheticMinutia& m : set) {
    MinutiaCandidate c;
    c.X = static_cast<std::int32_t>(std::lround(m.X));
    c.Y = static_cast<std::int32_t>(std::lround(m.Y));
    if (std::abs(c.X) >= kSyntheticHalfWidth || std::abs(c.Y) >= kSyntheticHalfHeight) continue;
    c.Direction = static_cast<std::uint8_t>(static_cast<int>(std::lround(m.Direction)) % 128);
    c.Type = static_cast<std::uint8_t>(m.Type);
    list.push_back(c);
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const MinutiaCandidate& a, const MinutiaCandidate& b) { return a.X > b.X; });
  if (list.size() > kLimitStandard) list.resize(kLimitStandard);
  TemplateHeaderRecord header;
  header.Count = static_cast<std::uint8_t>(list.size());
  header.HalfWidth = kSyntheticHalfWidth;
  header.HalfHeight = kSyntheticHalfHeight;
  header.Limit = kLimitStandard;
  std::vector<std::uint8_t> bytes(kTemplateSize, 0);
  WriteTemplate(bytes.data(), bytes.size(), header, list.data(), ReferencePoint{});
  return bytes;
}

}  // namespace vexa::test
