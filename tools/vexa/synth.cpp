#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexa::tool {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kMargin = 40;    // master pixels around the impression for moves
constexpr int kOrientationBins = 36;    // filters precomputed per pi of orientation
constexpr int kGrowthRounds = 12;       // filter rounds that grow the ridges from the seeds
constexpr double kSeedDensity = 0.004;  // share of master pixels that start as a seed

// A small generator of our own: the standard distributions differ between libraries,
// and the images must not.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Range(double low, double high) { return low + (high - low) * Uniform(); }
  double Normal() {  // Box-Muller
    const double u = 1.0 - Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * Uniform());
  }

 private:
  std::uint64_t state_;
};

std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b) {
  Rng rng(seed ^ (a * 0x100000001B3ull) ^ (b << 32));
  rng.Next();
  return rng.Next();
}

// Orientation of an arch: ridges across the finger, raised in the middle.
double ArchOrientation(double cx, double cy, double a, double b, double x, double y) {
  // The slope is zero on the centre line and has opposite signs on its two sides. It is steepest
  // at y = cy - 0.2 b, where x = cx + a gives atan(1.1), about 48 degrees, and it fades out above
  // and below.
  const double rise = 1.1 * (x - cx) / a * std::exp(-std::pow((y - cy + 0.2 * b) / (0.8 * b), 2.0));
  return std::atan(rise);
}

// A ridge has no head or tail, so angles pi apart mean the same. fmod keeps the sign of its input,
// hence the correction: -0.1 becomes about 3.04.
double WrapPi(double angle) {
  angle = std::fmod(angle, kPi);
  return angle < 0 ? angle + kPi : angle;
}

// Oriented filters: a Gaussian window times a cosine across the ridges, scaled so that a
// ridge pattern of the right period and direction comes out twice as strong.
struct FilterBank {
  int radius = 0;
  std::vector<std::vector<float>> kernels;  // per orientation bin, (2r+1)^2 taps
};

FilterBank MakeFilters(double period) {
  FilterBank bank;
  const double sigma = 0.42 * period;
  // Cuts the window at two sigma. A period of 9 gives sigma 3.78, radius 8 and 17 by 17 taps.
  bank.radius = static_cast<int>(std::ceil(2.0 * sigma));
  const int side = 2 * bank.radius + 1;
  for (int bin = 0; bin < kOrientationBins; ++bin) {
    const double theta = kPi * bin / kOrientationBins;
    std::vector<float> kernel(static_cast<size_t>(side) * side);
    double matched = 0;
    for (int dy = -bank.radius; dy <= bank.radius; ++dy) {
      for (int dx = -bank.radius; dx <= bank.radius; ++dx) {
        // Distance from the ridge line through the centre; for theta 0 it is just dy, so the
        // ridges run horizontally.
        const double across = -dx * std::sin(theta) + dy * std::cos(theta);
        const double window = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
        const double wave = std::cos(2 * kPi * across / period);
        kernel[static_cast<size_t>(dy + bank.radius) * side + (dx + bank.radius)] = static_cast<float>(window * wave);
        matched += window * wave * wave;
      }
    }
    // Before scaling, the response to the filter's own cosine is exactly `matched`, so this makes
    // it 2. That gain lets faint ridges strengthen from round to round.
    for (auto& tap : kernel) tap = static_cast<float>(tap * 2.0 / matched);
    bank.kernels.push_back(std::move(kernel));
  }
  return bank;
}

void GrowRidges(SynthFinger& finger, const std::vector<std::uint8_t>& bins, Rng& rng) {
  const FilterBank bank = MakeFilters(finger.ridge_period);
  const std::int32_t w = finger.width, h = finger.height, r = bank.radius, side = 2 * r + 1;
  std::vector<float> current(static_cast<size_t>(w) * h, 0.0f), next(current.size());
  for (auto& v : current) {
    if (rng.Uniform() < kSeedDensity) v = rng.Uniform() < 0.5 ? -1.0f : 1.0f;
  }
  for (int round = 0; round < kGrowthRounds; ++round) {
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        const std::vector<float>& kernel = bank.kernels[bins[static_cast<size_t>(y) * w + x]];
        float sum = 0;
        for (int dy = -r; dy <= r; ++dy) {
          const std::int32_t sy = y + dy;
          if (sy < 0 || sy >= h) continue;
          const float* row = &current[static_cast<size_t>(sy) * w];
          const float* taps = &kernel[static_cast<size_t>(dy + r) * side + r];
          for (int dx = -r; dx <= r; ++dx) {
            const std::int32_t sx = x + dx;
            if (sx >= 0 && sx < w) sum += taps[dx] * row[sx];
          }
        }
        next[static_cast<size_t>(y) * w + x] = std::clamp(sum, -1.0f, 1.0f);
      }
    }
    current.swap(next);
  }
  finger.ridges = std::move(current);
}

float Sample(const SynthFinger& finger, double x, double y) {
  if (x < 0 || y < 0 || x > finger.width - 1.001 || y > finger.height - 1.001) return -1.0f;
  const std::int32_t x0 = static_cast<std::int32_t>(x), y0 = static_cast<std::int32_t>(y);
  const double fx = x - x0, fy = y - y0;
  const float* p = &finger.ridges[static_cast<size_t>(y0) * finger.width + x0];
  const double top = p[0] * (1 - fx) + p[1] * fx;
  const double bottom = p[finger.width] * (1 - fx) + p[finger.width + 1] * fx;
  return static_cast<float>(top * (1 - fy) + bottom * fy);
}

}  // namespace

double FieldOrientation(const std::vector<SingularPoint>& points, double base, double x, double y) {
  double angle = base;
  for (const auto& point : points) {
    // Half of atan2 changes by pi on a full circle around the point, which brings a ridge back to
    // its own direction. The jump where atan2 wraps is therefore also pi, and WrapPi removes it.
    const double turn = 0.5 * std::atan2(y - point.y, x - point.x);
    angle += point.core ? turn : -turn;
  }
  return WrapPi(angle);
}

SynthFinger MakeSynthFinger(const SynthOptions& options, std::uint32_t finger_index) {
  Rng rng(MixSeed(options.seed, finger_index, 0));
  SynthFinger finger;
  finger.width = options.width + 2 * kMargin;
  finger.height = options.height + 2 * kMargin;
  finger.ridge_period = rng.Range(8.0, 10.5);
  const double cx = finger.width / 2.0 + rng.Range(-8, 8);
  const double cy = finger.height / 2.0 + rng.Range(-8, 8);
  const double a = 0.36 * options.width * rng.Range(0.92, 1.05);   // half width of the finger
  const double b = 0.47 * options.height * rng.Range(0.92, 1.05);  // half height
  const double kind = rng.Uniform();
  const double side = rng.Uniform() < 0.5 ? -1.0 : 1.0;
  if (kind < 0.12) {
    finger.pattern = "arch";
  } else if (kind < 0.70) {
    finger.pattern = side < 0 ? "left loop" : "right loop";
    finger.singular_points.push_back({cx + rng.Range(-12, 12), cy - rng.Range(0.15, 0.3) * b, true});
    finger.singular_points.push_back({cx - side * rng.Range(0.35, 0.6) * a, cy + rng.Range(0.3, 0.45) * b, false});
  } else {
    finger.pattern = "whorl";
    const double dx = rng.Range(-10, 10), dy = rng.Range(6, 14);
    const double mid = cy - rng.Range(0.05, 0.2) * b;
    finger.singular_points.push_back({cx + dx, mid - dy, true});
    finger.singular_points.push_back({cx - dx, mid + dy, true});
    finger.singular_points.push_back({cx - rng.Range(0.5, 0.75) * a, cy + rng.Range(0.35, 0.5) * b, false});
    finger.singular_points.push_back({cx + rng.Range(0.5, 0.75) * a, cy + rng.Range(0.35, 0.5) * b, false});
  }
  const double base = rng.Range(-0.15, 0.15);
  std::vector<std::uint8_t> bins(static_cast<size_t>(finger.width) * finger.height);
  finger.mask.assign(bins.size(), 0);
  for (std::int32_t y = 0; y < finger.height; ++y) {
    for (std::int32_t x = 0; x < finger.width; ++x) {
      const double theta = finger.singular_points.empty() ? WrapPi(ArchOrientation(cx, cy, a, b, x, y) + base)
                                                          : FieldOrientation(finger.singular_points, base, x, y);
      const size_t i = static_cast<size_t>(y) * finger.width + x;
      bins[i] =
          static_cast<std::uint8_t>(static_cast<int>(std::lround(theta / kPi * kOrientationBins)) % kOrientationBins);
      // The finger's outline: an ellipse that is narrower towards the tip.
      const double ex = (x - cx) / (a * (y < cy ? 0.9 + 0.1 * (1 - (cy - y) / b) : 1.0));
      const double ey = (y - cy) / b;
      finger.mask[i] = ex * ex + ey * ey <= 1.0 ? 1 : 0;
    }
  }
  GrowRidges(finger, bins, rng);
  return finger;
}

GreyImage MakeImpression(const SynthFinger& finger, const SynthOptions& options, std::uint32_t finger_index,
                         std::uint32_t impression) {
  Rng rng(MixSeed(options.seed, finger_index, impression + 1));
  const double strength = impression == 0 ? 0.3 : 1.0;  // the first impression is the cleanest
  const double rotation = strength * rng.Range(-20, 20) * kPi / 180;
  const double tx = strength * rng.Range(-30, 30), ty = strength * rng.Range(-30, 30);
  const double pressure = rng.Range(-1, 1) * strength;  // > 0 presses harder: wider ridges, larger contact
  const double noise = rng.Range(6, 6 + 18 * strength);
  const double paper = rng.Range(215, 245), contrast = rng.Range(200 - 90 * strength, 200);
  // The part of the finger that touches: the outline moved and shrunk a little, so
  // impressions overlap only in part.
  const double contact_dx = strength * rng.Range(-25, 25), contact_dy = strength * rng.Range(-30, 30);
  struct Wave {
    double kx, ky, phase, ax, ay;
  };
  Wave waves[3];
  for (auto& wave : waves) {
    const double length = rng.Range(120, 300), direction = rng.Range(0, kPi);
    wave = {2 * kPi / length * std::cos(direction), 2 * kPi / length * std::sin(direction), rng.Range(0, 2 * kPi),
            strength * rng.Range(-4.5, 4.5), strength * rng.Range(-4.5, 4.5)};
  }
  struct Spot {
    double x, y, r;
    bool wet;  // a wet smudge joins ridges; a dry spot breaks them
  };
  std::vector<Spot> spots(static_cast<size_t>(rng.Range(0, 25 * strength)));
  for (auto& spot : spots)
    spot = {rng.Range(0, options.width), rng.Range(0, options.height), rng.Range(2, 8), rng.Uniform() < 0.25};

  GreyImage image(options.width, options.height);
  const double cos_r = std::cos(rotation), sin_r = std::sin(rotation);
  const double bias = -0.25 * pressure;
  const double contact = 1.0 + 0.08 * pressure;
  const double mcx = finger.width / 2.0, mcy = finger.height / 2.0;
  for (std::int32_t y = 0; y < options.height; ++y) {
    for (std::int32_t x = 0; x < options.width; ++x) {
      const double ux = x - options.width / 2.0 - tx, uy = y - options.height / 2.0 - ty;
      double sx = mcx + cos_r * ux + sin_r * uy, sy = mcy - sin_r * ux + cos_r * uy;
      for (const auto& wave : waves) {
        const double s = std::sin(wave.kx * x + wave.ky * y + wave.phase);
        sx += wave.ax * s;
        sy += wave.ay * s;
      }
      // Contact area: the mask scaled about the master's centre by the pressure.
      const double cxs = mcx + (sx - mcx - contact_dx) / contact, cys = mcy + (sy - mcy - contact_dy) / contact;
      const std::int32_t mx = static_cast<std::int32_t>(cxs), my = static_cast<std::int32_t>(cys);
      const bool inside = mx >= 0 && my >= 0 && mx < finger.width && my < finger.height &&
                          finger.mask[static_cast<size_t>(my) * finger.width + mx] != 0;
      double grey = 245;
      if (inside) {
        double ink = std::clamp((Sample(finger, sx, sy) - bias) * 1.6 + 0.5, 0.0, 1.0);
        for (const auto& spot : spots) {
          const double d = std::hypot(x - spot.x, y - spot.y);
          if (d >= spot.r) continue;
          ink = spot.wet ? ink + (1 - ink) * 0.8 * (1 - d / spot.r) : ink * (0.3 + 0.7 * d / spot.r);
        }
        grey = paper - contrast * ink;
      }
      grey += noise * rng.Normal();
      image.at(x, y) = static_cast<std::uint8_t>(std::clamp(std::lround(grey), 0l, 255l));
    }
  }
  return image;
}

}  // namespace vexa::tool
