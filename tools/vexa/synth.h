// Synthetic fingerprints: a master pattern per finger (an orientation field with cores
// and deltas, ridges grown along it by repeated oriented filtering), and impressions of
// it with rotation, translation, elastic distortion, pressure and noise. Everything
// follows from the seed, so the same arguments give the same images on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_io.h"

namespace vexa::tool {

// A point where the ridge flow turns: a core (half a turn) or a delta.
struct SingularPoint {
  double x = 0;
  double y = 0;
  bool core = true;
};

// The master pattern of one finger, before any impression is taken.
struct SynthFinger {
  std::string pattern;  // "arch", "left loop", "right loop" or "whorl"
  std::vector<SingularPoint> singular_points;
  double ridge_period = 9;  // pixels
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<float> ridges;       // -1 valley .. +1 ridge centre
  std::vector<std::uint8_t> mask;  // 1 inside the finger
};

struct SynthOptions {
  std::int32_t width = 300;  // impression size in pixels (about 500 dots per inch)
  std::int32_t height = 300;
  std::uint64_t seed = 1;
};

// The master of finger number `finger` (0-based) for these options.
SynthFinger MakeSynthFinger(const SynthOptions& options, std::uint32_t finger);

// Impression number `impression` (0-based) of a finger: 8-bit grey, dark ridges on a
// white background. Impression 0 is the least disturbed.
GreyImage MakeImpression(const SynthFinger& finger, const SynthOptions& options, std::uint32_t finger_index,
                         std::uint32_t impression);

// Ridge orientation in radians (0..pi) of a field with the given singular points at
// (x, y); `base` is the orientation far away from them.
double FieldOrientation(const std::vector<SingularPoint>& points, double base, double x, double y);

}  // namespace vexa::tool
