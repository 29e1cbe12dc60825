/*
 * Builds the matcher's parameter block and lookup tables once and publishes them through an atomic
 * flag guarded by a mutex. The steps depend on each other: the tolerance step looks up angles in
 * the direction table that the trigonometry step copies, and the self-test inspects that same copy
 * before the flag is set. Readers go straight to the shared objects without locking, so nothing
 * may write to them once the flag is up.
 */
#include "algorithm/match/matcher_tables.h"

#include "algorithm/common/tables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace vexa::algorithm {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::atomic<bool> g_initialised{false};
std::mutex g_init_mutex;

constexpr std::int32_t kDirectionToleranceValues[15] = {7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9, 9, 10, 11};
constexpr std::int32_t kAngleScoreValues[kAgreementAngleBound] = {10, 9, 7, 5, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};

}  // namespace

namespace detail {
// Filled under the mutex by the first successful InitMatcher, read-only afterwards.
MatcherParameters g_matcher_parameters;
MatcherTables g_matcher_tables;
}  // namespace detail

void SetMatcherDefaults(MatcherParameters& params) noexcept { params = MatcherParameters{}; }

void InitMatchTrigTables(MatcherTables& t) noexcept {
  // The distance and direction tables are the extraction's; the matcher keeps a copy
  // next to its own tables so that a match reads one block.
  const ExtractionTables& shared = Tables();
  for (std::int32_t a = 0; a < kPolarTableSide; ++a) {
    for (std::int32_t b = 0; b < kPolarTableSide; ++b) {
      t.Hypot[a][b] = shared.HypotTable[a][b];
      t.Atan[a][b] = shared.AtanTable[a][b];
      t.Polar[a][b] = {t.Hypot[a][b], t.Atan[a][b]};
    }
  }
  for (std::int32_t k = 0; k < kDirections; ++k) {
    // For example, k = 32 gives a sine of 1000.5, cut to 1000, while k = 96 gives -999.5, cut to
    // -999.
    const double angle = 2.0 * kPi * k / 128.0;
    // Truncation toward zero after adding one half: negative values round toward zero.
    t.MatchSin[k] = static_cast<std::int32_t>(std::trunc(1000.0 * std::sin(angle) + 0.5));
    t.MatchCos[k] = static_cast<std::int32_t>(std::trunc(1000.0 * std::cos(angle) + 0.5));
  }
}

void InitToleranceTables(MatcherTables& t) noexcept {
  for (std::int32_t d = 0; d <= kMaxToleranceDistance; ++d)
    t.DistanceTolerance[d] = std::clamp((25000 + 1900 * d) / 10000, 7, 30);
  t.DistanceTolerance[kMaxToleranceDistance + 1] = 0;

  for (std::int32_t d = 0; d <= kMaxToleranceDistance; ++d) {
    const std::int32_t tol = t.DistanceTolerance[d];
    std::int32_t v;
    if (d < kPolarTableSide) {
      v = t.Atan[d][tol];
    } else {
      // Both legs are divided by the same k, which keeps the angle nearly unchanged and the index
      // below 150: d = 300 gives k = 3 and reads Atan[100][tol / 3].
      const std::int32_t k = d / kPolarTableSide + 1;
      v = t.Atan[d / k][tol / k];
    }
    t.AngleTolerance[d] = std::clamp(v, 3, 9);
  }
  // Non-increasing: a running minimum.
  for (std::int32_t d = 1; d <= kMaxToleranceDistance; ++d)
    t.AngleTolerance[d] = std::min(t.AngleTolerance[d], t.AngleTolerance[d - 1]);

  std::copy(std::begin(kDirectionToleranceValues), std::end(kDirectionToleranceValues), t.DirectionTolerance);
  std::copy(std::begin(kAngleScoreValues), std::end(kAngleScoreValues), t.AngleScore);
  // Runs from 10 at no error down to 1 at an error of 29. With the angle scores also at least 1,
  // an agreement scores 3 or more and 0 can mean "none".
  for (std::int32_t k = 0; k < kAgreementDistanceBound; ++k) t.DistanceScore[k] = 10 - k / 3;
  // Must come last, because ComputeTolerancesAt reads the three tables filled above.
  for (std::int32_t d = 0; d <= kMaxToleranceDistance; ++d) {
    const Tolerances tol = ComputeTolerancesAt(t, static_cast<std::uint32_t>(d));
    t.CappedTolerances[d] = {static_cast<std::uint8_t>(tol.Distance), static_cast<std::uint8_t>(tol.Angle),
                             static_cast<std::uint8_t>(tol.Direction)};
  }
}

void InitSectorWrapTable(MatcherTables& t) noexcept {
  // Entries k, k + 1 and k + 2 give the sector before k, k itself and the next one: k = 0 gives 7,
  // 0, 1.
  for (std::int32_t k = 0; k < 15; ++k) t.SectorWrap[k] = (k + 7) % kSectors;
}

bool AtanDiagonalIsEighthTurn(const MatcherTables& t) noexcept {
  for (std::int32_t k = 0; k < kPolarTableSide; ++k)
    if (t.Atan[k][k] != 16) return false;
  return true;
}

std::int32_t InitMatcher() noexcept {
  if (g_initialised.load(std::memory_order_acquire)) return 0;
  std::lock_guard<std::mutex> lock(g_init_mutex);
  // Another thread may have finished the set-up while this one waited for the mutex.
  if (g_initialised.load(std::memory_order_relaxed)) return 0;
  SetMatcherDefaults(detail::g_matcher_parameters);
  InitMatchTrigTables(detail::g_matcher_tables);
  InitToleranceTables(detail::g_matcher_tables);
  InitSectorWrapTable(detail::g_matcher_tables);
  // On failure the flag stays down, so a later call fills everything again.
  if (!AtanDiagonalIsEighthTurn(detail::g_matcher_tables)) return 1;
  g_initialised.store(true, std::memory_order_release);
  return 0;
}

bool MatcherInitialised() noexcept { return g_initialised.load(std::memory_order_acquire); }

}  // namespace vexa::algorithm
