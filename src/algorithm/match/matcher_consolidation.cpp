#include "algorithm/match/matcher_consolidation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <emmintrin.h>

#include "algorithm/match/matcher_setup.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kMaxConflictRounds = 10;
constexpr std::int32_t kMaxPropagationRounds = 5;
constexpr std::int32_t kMaxOneToOneRounds = 10;
constexpr std::int32_t kLocalNeighbours = 4;
constexpr std::int32_t kLocalReach = 150;
constexpr std::int32_t kAnchorDistanceLimit = 720;

bool Matched(const CandidateSet& set) noexcept { return set.Count >= 1; }
CandidatePair& First(CandidateSet& set) noexcept { return set.Pairs[0]; }
const CandidatePair& First(const CandidateSet& set) noexcept { return set.Pairs[0]; }

// A set of minutiae of A, one bit each.
struct MinutiaMask {
  static_assert(kMaxMatchMinutiae <= 128);
  std::uint64_t Low = 0;   // minutiae 0..63
  std::uint64_t High = 0;  // 64..127
  // Calls f(i) for every minutia i in the set, in order.
  template <typename F>
  void ForEach(F f) const noexcept {
    for (std::uint64_t bits = Low; bits != 0; bits &= bits - 1) f(std::countr_zero(bits));
    for (std::uint64_t bits = High; bits != 0; bits &= bits - 1) f(64 + std::countr_zero(bits));
  }
};

// The minutiae i < nA whose sets have candidates. Usually few have: they are found in
// one pass without branches (the two words kept in registers, each filled by its own
// loop), so that a walk over them is not a guess at every set.
MinutiaMask WithCandidates(std::int32_t nA, const CandidateSet* sets) noexcept {
  std::uint64_t low = 0, high = 0;
  const std::int32_t nLow = std::min(nA, 64);
  for (std::int32_t i = 0; i < nLow; ++i) low |= std::uint64_t{sets[i].Count != 0} << i;
  for (std::int32_t i = 64; i < nA; ++i) high |= std::uint64_t{sets[i].Count != 0} << (i - 64);
  return {low, high};
}

// Calls f(i) for every minutia i < nA whose set has candidates, in order.
template <typename F>
void ForEachWithCandidates(std::int32_t nA, const CandidateSet* sets, F f) noexcept {
  WithCandidates(nA, sets).ForEach(f);
}

void RemovePair(CandidateSet& set, std::int32_t place) noexcept {
  for (std::int32_t p = place; p + 1 < set.Count; ++p) set.Pairs[p] = set.Pairs[p + 1];
  set.Count -= 1;
}

PairGeometry CompareViews(const PairView& a, const PairView& b, const Tolerances& tol) noexcept {
  const MatcherTables& t = MatchTables();
  PairGeometry g;
  g.DirectionError = std::abs(WrapDirection(a.DirDiff - b.DirDiff));
  g.AngleError = std::abs(WrapDirection(a.Relative - b.Relative));
  g.DistanceError = std::abs(a.Distance - b.Distance);
  g.WithinTolerances =
      g.DirectionError <= tol.Direction && g.AngleError <= tol.Angle && g.DistanceError <= tol.Distance;
  g.Agrees = g.WithinTolerances && g.DirectionError < kAgreementAngleBound && g.AngleError < kAgreementAngleBound &&
             g.DistanceError < kAgreementDistanceBound;
  g.Score =
      g.Agrees ? t.AngleScore[g.DirectionError] + t.AngleScore[g.AngleError] + t.DistanceScore[g.DistanceError] : 0;
  return g;
}

// An error measured against a tolerance, in tenths, at most 10. A zero tolerance (the
// table's end entry) admits no error: any error counts in full.
std::int32_t ErrorTenths(std::int32_t error, std::int32_t tolerance) noexcept {
  if (tolerance <= 0) return error > 0 ? 10 : 0;
  return std::min(10, error * 10 / tolerance);
}

// The nearest matched minutiae around a minutia, as the rescoring and the propagation
// use them: up to four, the nearest in the first place.
struct LocalNeighbour {
  std::uint8_t IndexA;
  std::uint8_t IndexB;
  std::int32_t Distance;
};
struct LocalNeighbours {
  LocalNeighbour Items[kLocalNeighbours];
  std::int32_t Count = 0;
};

// A matched minutia that may serve as a local neighbour: its first candidate's score is
// at least the least candidate score.
struct MatchedPoint {
  std::int32_t X, Y;
  std::uint8_t IndexA;
  std::uint8_t IndexB;  // its first candidate's partner
};

// The matched minutiae (those in `matched`) that may serve as local neighbours, in order.
std::int32_t CollectMatchedPoints(const MinutiaWorkRecord* recordsA, const MinutiaMask& matched,
                                  const CandidateSet* sets, MatchedPoint* out) noexcept {
  std::int32_t n = 0;
  const std::int32_t least = MatchParams().MinCandidateScore;
  matched.ForEach([&](std::int32_t m) {
    const CandidatePair& c = First(sets[m]);
    if (c.Score < least) return;
    out[n++] = {recordsA[m].X, recordsA[m].Y, static_cast<std::uint8_t>(m), c.OtherIndex};
  });
  return n;
}

// The local neighbours of minutia `self` (matched to `partner`) among the points: up to
// four within reach, the nearest first; a point matched to the same partner is none.
LocalNeighbours NearestMatchedPoints(const MatchedPoint* points, std::int32_t n, const MinutiaWorkRecord& r,
                                     std::int32_t self, std::int32_t partner) noexcept {
  const MatcherTables& t = MatchTables();
  LocalNeighbours list;
  for (std::int32_t k = 0; k < n; ++k) {
    const MatchedPoint& p = points[k];
    if (p.IndexA == self || p.IndexB == partner) continue;
    const std::int32_t dx = std::abs(r.X - p.X);
    const std::int32_t dy = std::abs(r.Y - p.Y);
    if (dx >= kLocalReach || dy >= kLocalReach) continue;
    const std::int32_t d = t.Hypot[dx][dy];
    if (d >= kLocalReach) continue;
    const LocalNeighbour item{p.IndexA, p.IndexB, d};
    if (list.Count < kLocalNeighbours) {
      list.Items[list.Count++] = item;
      continue;
    }
    std::int32_t farthest = 0;
    for (std::int32_t q = 1; q < kLocalNeighbours; ++q)
      if (list.Items[q].Distance > list.Items[farthest].Distance) farthest = q;
    if (list.Items[farthest].Distance > d) list.Items[farthest] = item;
  }
  std::int32_t nearest = 0;
  for (std::int32_t q = 1; q < list.Count; ++q)
    if (list.Items[q].Distance < list.Items[nearest].Distance) nearest = q;
  if (list.Count > 0) std::swap(list.Items[0], list.Items[nearest]);
  return list;
}

LocalNeighbours CollectLocalNeighbours(const MinutiaWorkRecord* recordsA, std::int32_t nA, const CandidateSet* sets,
                                       std::int32_t self, std::int32_t partner) noexcept {
  MatchedPoint points[kMaxMatchMinutiae];
  const std::int32_t n = CollectMatchedPoints(recordsA, WithCandidates(nA, sets), sets, points);
  return NearestMatchedPoints(points, n, recordsA[self], self, partner);
}

}  // namespace

// The double form gives the same as the integer ((S x 333) / 4 + 50) / 100 for every
// support up to 2,000,000 (far above any a match reaches) and cannot overflow.
std::int32_t PairScoreFromSupport(std::int32_t support) noexcept {
  return static_cast<std::int32_t>(static_cast<double>(support) * 3.33 * 0.25 + 0.5);
}

std::int32_t CountScoreFromAgreeing(std::int32_t n) noexcept { return ((n * 10000) / 4 + 50) / 100; }

PairGeometry ComparePairGeometry(const MinutiaWorkRecord* recordsA, std::int32_t p, std::int32_t q,
                                 const MinutiaWorkRecord* recordsB, std::int32_t pB, std::int32_t qB) noexcept {
  const PairView a = ViewPair(recordsA, p, q);
  const PairView b = ViewPair(recordsB, pB, qB);
  return CompareViews(a, b, TolerancesAt(static_cast<std::uint32_t>(a.Distance)));
}

bool SelectAnchorPair(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                      CandidateSet* sets, AnchorPair* anchor) noexcept {
  return SelectAnchorPair(PairViewSource{recordsA, nA}, PairViewSource{recordsB, 0}, sets, anchor);
}

const SquaredLengthBounds& SquaredLengthBoundsOf() noexcept {
  // Every vector whose distance is at most the last bound has both sides below twice
  // the table side: the distance is never below the longer side M less M / 150.
  static const SquaredLengthBounds bounds = [] {
    constexpr std::int32_t kLast = SquaredLengthBounds::kDistances - 1;
    constexpr std::int32_t kScanned = 2 * kPolarTableSide;
    static_assert(kScanned - kScanned / kPolarTableSide > kLast);
    SquaredLengthBounds b;
    for (std::int32_t d = 0; d <= kLast; ++d) {
      b.AtLeast[d] = kScanned * kScanned;  // beyond the scan every vector is longer
      b.AtMost[d] = -1;
    }
    for (std::int32_t x = 0; x < kScanned; ++x)
      for (std::int32_t y = 0; y < kScanned; ++y) {
        const std::int32_t d = ScaleVector(x, y).Distance;
        const std::int32_t length = x * x + y * y;
        if (d <= kLast) b.AtMost[d] = std::max(b.AtMost[d], length);
        const std::int32_t place = std::min(d, kLast);
        b.AtLeast[place] = std::min(b.AtLeast[place], length);
      }
    // From "of distance d" to "of distance at most d" and "at least d".
    for (std::int32_t d = 1; d <= kLast; ++d) b.AtMost[d] = std::max(b.AtMost[d], b.AtMost[d - 1]);
    for (std::int32_t d = kLast - 1; d >= 0; --d) b.AtLeast[d] = std::min(b.AtLeast[d], b.AtLeast[d + 1]);
    return b;
  }();
  return bounds;
}

namespace {

constexpr std::int32_t kNearLanes = 16;
// Far enough from any template coordinate (below 1024 in size) to be beyond every offset.
constexpr std::int16_t kFarCoordinate = 0x4000;

// Sets bit k of near[k / 16] for every point k among `blocks` x 16 with |x - x0| and
// |y - y0| both at most `offset`, eight points at a time in 16-bit lanes.
void MarkNearPoints(const std::int16_t* xs, const std::int16_t* ys, std::int32_t blocks, std::int32_t x0,
                    std::int32_t y0, std::int32_t offset, std::uint16_t* near) noexcept {
  const __m128i cx = _mm_set1_epi16(static_cast<std::int16_t>(x0));
  const __m128i cy = _mm_set1_epi16(static_cast<std::int16_t>(y0));
  const __m128i limit = _mm_set1_epi16(static_cast<std::int16_t>(offset + 1));
  const __m128i zero = _mm_setzero_si128();
  auto within = [&](const std::int16_t* v, __m128i c) {
    const __m128i d = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(v)), c);
    return _mm_cmpgt_epi16(limit, _mm_max_epi16(d, _mm_sub_epi16(zero, d)));  // |d| <= offset
  };
  for (std::int32_t block = 0; block < blocks; ++block) {
    const std::int32_t k = block * kNearLanes;
    const __m128i low = _mm_and_si128(within(xs + k, cx), within(ys + k, cy));
    const __m128i high = _mm_and_si128(within(xs + k + 8, cx), within(ys + k + 8, cy));
    near[block] = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
  }
}

// What the anchor search tests a B pair with for one A distance: the squared lengths
// outside which the B distance fails the distance tolerance, and the tolerances.
struct AnchorWindow {
  Tolerances Tol;
  std::int32_t Below;  // a squared length below this is too short
  std::int32_t Above;  // one above this too long
};

AnchorWindow MakeAnchorWindow(std::int32_t distance) noexcept {
  const SquaredLengthBounds& bounds = SquaredLengthBoundsOf();
  AnchorWindow w;
  w.Tol = TolerancesAt(static_cast<std::uint32_t>(distance));
  w.Below = bounds.Below(distance - w.Tol.Distance);
  w.Above = bounds.Above(distance + w.Tol.Distance);
  return w;
}

// The windows of the A distances a search meets (pairs within the pair offset are far
// shorter; longer ones are made when asked for), and the widest direction error that
// agrees at any distance: min(direction tolerance, kAgreementAngleBound - 1) at most.
constexpr std::int32_t kAnchorWindows = SquaredLengthBounds::kDistances;
struct AnchorWindowTable {
  AnchorWindow Windows[kAnchorWindows];
  std::int32_t WidestDirection = 0;
};
const AnchorWindowTable& AnchorWindows() noexcept {
  static const AnchorWindowTable table = [] {
    AnchorWindowTable t;
    for (std::int32_t d = 0; d < kAnchorWindows; ++d) t.Windows[d] = MakeAnchorWindow(d);
    for (std::int32_t d = 0; d <= kMaxToleranceDistance; ++d) {
      const std::int32_t direction = TolerancesAt(static_cast<std::uint32_t>(d)).Direction;
      t.WidestDirection = std::max(t.WidestDirection, std::min(direction, kAgreementAngleBound - 1));
    }
    return t;
  }();
  return table;
}

// The four bits of each of four near minutiae (bit k of `near`), one per candidate.
constexpr std::array<std::uint16_t, 16> kSpreadNibble = [] {
  std::array<std::uint16_t, 16> t{};
  for (std::uint32_t n = 0; n < 16; ++n)
    for (std::uint32_t k = 0; k < 4; ++k)
      if (n & (1u << k)) t[n] |= static_cast<std::uint16_t>(0xFu << (4 * k));
  return t;
}();
std::uint64_t SpreadToCandidates(std::uint16_t near) noexcept {
  std::uint64_t spread = 0;
  for (std::uint32_t k = 0; k < 4; ++k) spread |= std::uint64_t{kSpreadNibble[(near >> (4 * k)) & 15u]} << (16 * k);
  return spread;
}

// Which of 64 candidate lanes (16 minutiae x 4 candidates) hold a turn t with
// (t + shift) modulo 128 at most `span`, as bits.
std::uint64_t TurnsWithin(const std::uint8_t* turns, __m128i shift, __m128i span) noexcept {
  const __m128i low7 = _mm_set1_epi8(0x7F);
  std::uint64_t bits = 0;
  for (std::int32_t v = 0; v < 4; ++v) {
    const __m128i t =
        _mm_and_si128(_mm_add_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(turns + 16 * v)), shift), low7);
    const auto outside = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(t, span)));
    bits |= std::uint64_t{~outside & 0xFFFFu} << (16 * v);
  }
  return bits;
}

// A pair view computed from the pair's vector (x, y) = p - q and the two directions, in
// steps: its distance and direction difference first, its relative direction only when
// a pairing is compared in full (the same view as ViewPair).
class LazyView {
 public:
  LazyView() = default;
  LazyView(std::int32_t x, std::int32_t y, std::int32_t directionP, std::int32_t directionQ) noexcept
      : x_(x), y_(y), direction_(directionP) {
    const ScaledVector v = ScaleVector(std::abs(x), std::abs(y));
    atan_ = v.Atan;
    view_ = {v.Distance, 0, WrapDirection(directionP - directionQ)};
  }
  explicit LazyView(const PackedPairView& v) noexcept : view_{v.Distance, v.Relative, v.DirDiff}, complete_(true) {}
  // The view of (q, p) from a computed view of (p, q): the same distance and table
  // entry, the vector and the direction difference reversed.
  LazyView Reversed(std::int32_t directionQ) const noexcept {
    LazyView r;
    r.x_ = -x_;
    r.y_ = -y_;
    r.direction_ = directionQ;
    r.atan_ = atan_;
    r.view_ = {view_.Distance, 0, -view_.DirDiff};
    return r;
  }
  std::int32_t Distance() const noexcept { return view_.Distance; }
  const PairView& Full() noexcept {
    if (!complete_) {
      view_.Relative = RelativeDirection(FullDirection(atan_, x_, y_), direction_);
      complete_ = true;
    }
    return view_;
  }

 private:
  PairView view_{};
  bool complete_ = false;
  std::int32_t x_ = 0, y_ = 0, direction_ = 0, atan_ = 0;
};

// The minutiae of A with usable candidates, in order (usually a small part of the
// template), as the anchor search reads them. Candidate c of active minutia k is lane
// 4 k + c: its partner, the partner's coordinates, the turn (partner direction - own
// direction) modulo 128, and a bit in Usable when the candidate's score allows it (the
// other lanes are unused).
struct ActiveMinutiae {
  static constexpr std::int32_t kLanes = (kMaxMatchMinutiae + kNearLanes) * kMaxCandidates;
  std::uint8_t Index[kMaxMatchMinutiae];
  alignas(16) std::uint8_t Turn[kLanes];
  std::uint8_t Partner[kLanes];
  // The partners' coordinates as (x, y) pairs, four lanes (one minutia) per 16 bytes;
  // a minutia's unused lanes hold (0, 0).
  alignas(16) std::int16_t PartnerXY[2 * kLanes];
  std::uint8_t PartnerDirection[kLanes];
  std::uint8_t Direction[kMaxMatchMinutiae];
  std::uint64_t Usable[kMaxMatchMinutiae / kNearLanes + 1] = {};
  // Their coordinates side by side, padded with points far from every minutia.
  alignas(16) std::int16_t Xs[kMaxMatchMinutiae + kNearLanes];
  alignas(16) std::int16_t Ys[kMaxMatchMinutiae + kNearLanes];
  std::int32_t Count = 0;
  std::int32_t Blocks = 0;  // of kNearLanes minutiae

  // The usable candidates of active minutia k, as four bits.
  std::uint32_t UsableOf(std::int32_t k) const noexcept {
    return static_cast<std::uint32_t>(Usable[k / kNearLanes] >> (kMaxCandidates * (k % kNearLanes))) & 0xFu;
  }
};

// Support found by the anchor search, by active minutia and candidate: the number of
// agreeing pairs and the sum of their best scores.
struct AnchorSupport {
  std::int32_t Count[kMaxMatchMinutiae][kMaxCandidates];
  std::int32_t Total[kMaxMatchMinutiae][kMaxCandidates];
};

// Gathers the active minutiae of A, clearing the support of every candidate.
void GatherActiveMinutiae(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                          CandidateSet* sets, std::int32_t minCandidateScore, ActiveMinutiae& active) noexcept {
  std::memset(active.Turn, 0,
              static_cast<std::size_t>(kMaxCandidates * kNearLanes * ((nA + kNearLanes - 1) / kNearLanes)));
  ForEachWithCandidates(nA, sets, [&](std::int32_t i) {
    CandidateSet& set = sets[i];
    std::uint32_t usableHere = 0;
    for (std::int32_t c = 0; c < set.Count; ++c) {
      set.Pairs[c].Support = 0;
      set.Pairs[c].AgreeingPairs = 0;
      if (set.Pairs[c].Score >= minCandidateScore) usableHere |= 1u << c;
    }
    // A minutia without usable candidates neither gets nor gives support.
    if (usableHere == 0) return;
    const std::int32_t k = active.Count++;
    const MinutiaWorkRecord& a = recordsA[i];
    active.Xs[k] = static_cast<std::int16_t>(a.X);
    active.Ys[k] = static_cast<std::int16_t>(a.Y);
    active.Direction[k] = a.Direction;
    active.Index[k] = static_cast<std::uint8_t>(i);
    std::memset(active.PartnerXY + 2 * kMaxCandidates * k, 0, sizeof(std::int16_t) * 2 * kMaxCandidates);
    for (std::uint32_t bits = usableHere; bits != 0; bits &= bits - 1) {
      const std::int32_t c = std::countr_zero(bits);
      const std::int32_t lane = kMaxCandidates * k + c;
      const MinutiaWorkRecord& b = recordsB[set.Pairs[c].OtherIndex];
      active.Partner[lane] = set.Pairs[c].OtherIndex;
      active.PartnerXY[2 * lane] = static_cast<std::int16_t>(b.X);
      active.PartnerXY[2 * lane + 1] = static_cast<std::int16_t>(b.Y);
      active.PartnerDirection[lane] = b.Direction;
      active.Turn[lane] = static_cast<std::uint8_t>((b.Direction - a.Direction) & (kDirections - 1));
    }
    active.Usable[k / kNearLanes] |= std::uint64_t{usableHere} << (kMaxCandidates * (k % kNearLanes));
  });
  active.Blocks = (active.Count + kNearLanes - 1) / kNearLanes;
  for (std::int32_t k = active.Count; k < kNearLanes * active.Blocks; ++k) active.Xs[k] = active.Ys[k] = kFarCoordinate;
}

// The usable candidates of one active minutia i, and for each the shift that brings the
// direction error of a pairing, plus the widest error, to its turn.
struct UsableCandidates {
  std::int32_t Count = 0;
  std::int32_t Candidate[kMaxCandidates];
  __m128i Shift[kMaxCandidates];
};

// Compares every pairing of the candidates of active minutia ai with those of active
// minutia am (at `place` of its block) that passed the direction screen (`within`, by
// usable candidate of ai), in both orders, and adds the best score each candidate gets
// from the other minutia to its support.
template <bool kMatrixA, bool kMatrixB>
void ComparePairings(const PairViewSource& viewsA, const PairViewSource& viewsB, const ActiveMinutiae& active,
                     const UsableCandidates& ofI, const std::uint64_t* within, std::int32_t ai, std::int32_t am,
                     std::int32_t place, AnchorSupport& support) noexcept {
  const AnchorWindowTable& windows = AnchorWindows();
  const std::int32_t i = active.Index[ai];
  const std::int32_t m = active.Index[am];
  // The A side of (i, m) and of (m, i), the same for every candidate pairing; the
  // distance is the same.
  LazyView viewA;
  if constexpr (kMatrixA)
    viewA = LazyView(viewsA.Matrix[i * viewsA.Count + m]);
  else
    viewA = LazyView(active.Xs[ai] - active.Xs[am], active.Ys[ai] - active.Ys[am], active.Direction[ai],
                     active.Direction[am]);
  LazyView viewAm;  // made when a pairing is first compared
  bool haveAm = false;
  AnchorWindow longer;
  const AnchorWindow& w = viewA.Distance() < kAnchorWindows ? windows.Windows[viewA.Distance()]
                                                            : (longer = MakeAnchorWindow(viewA.Distance()));
  // The B pairs (j, jm) for the four candidates jm of m at once: their vectors jm - j
  // and squared lengths, and which lie within the window.
  const __m128i pointsM = _mm_load_si128(reinterpret_cast<const __m128i*>(active.PartnerXY + 2 * kMaxCandidates * am));
  const __m128i below = _mm_set1_epi32(w.Below);
  const __m128i above = _mm_set1_epi32(w.Above);
  std::int32_t bestOfM[kMaxCandidates] = {};  // (m, i): the best score of each candidate of m
  for (std::int32_t u = 0; u < ofI.Count; ++u) {
    std::uint32_t pairings = static_cast<std::uint32_t>(within[u] >> (kMaxCandidates * place)) & 0xFu;
    if (pairings == 0) continue;
    const std::int32_t c = ofI.Candidate[u];
    const std::int32_t laneI = kMaxCandidates * ai + c;
    const std::int32_t j = active.Partner[laneI];
    std::int32_t pointI;
    std::memcpy(&pointI, active.PartnerXY + 2 * laneI, sizeof pointI);
    alignas(16) std::int16_t vectors[2 * kMaxCandidates];
    const __m128i v = _mm_sub_epi16(pointsM, _mm_set1_epi32(pointI));
    _mm_store_si128(reinterpret_cast<__m128i*>(vectors), v);
    const __m128i length = _mm_madd_epi16(v, v);
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(length, below), _mm_cmpgt_epi32(length, above));
    pairings &= ~static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(outside)));
    std::int32_t bestM = 0;
    for (; pairings != 0; pairings &= pairings - 1) {
      const std::int32_t place4 = std::countr_zero(pairings);
      const std::int32_t lane = kMaxCandidates * am + place4;
      const std::int32_t jm = active.Partner[lane];
      if (jm == j) continue;
      const std::int32_t dx = vectors[2 * place4];
      const std::int32_t dy = vectors[2 * place4 + 1];
      LazyView viewB;
      if constexpr (kMatrixB)
        viewB = LazyView(viewsB.Matrix[j * viewsB.Count + jm]);
      else
        viewB = LazyView(-dx, -dy, active.PartnerDirection[laneI], active.PartnerDirection[lane]);
      if (std::abs(viewA.Distance() - viewB.Distance()) > w.Tol.Distance) continue;  // the cheap test first
      bestM = std::max(bestM, CompareViews(viewA.Full(), viewB.Full(), w.Tol).Score);
      if (!haveAm) {
        if constexpr (kMatrixA)
          viewAm = LazyView(viewsA.Matrix[m * viewsA.Count + i]);
        else
          viewAm = viewA.Reversed(active.Direction[am]);
        haveAm = true;
      }
      LazyView viewBm;
      if constexpr (kMatrixB)
        viewBm = LazyView(viewsB.Matrix[jm * viewsB.Count + j]);
      else
        viewBm = viewB.Reversed(active.PartnerDirection[lane]);
      bestOfM[place4] = std::max(bestOfM[place4], CompareViews(viewAm.Full(), viewBm.Full(), w.Tol).Score);
    }
    if (bestM > 0) {
      support.Count[ai][c] += 1;
      support.Total[ai][c] += bestM;
    }
  }
  for (std::int32_t c = 0; c < kMaxCandidates; ++c)
    if (bestOfM[c] > 0) {
      support.Count[am][c] += 1;
      support.Total[am][c] += bestOfM[c];
    }
}

// The support of every usable candidate of the active minutiae. Each pair of active
// minutiae is taken once, as (i, m) with i first: a pairing of their candidates passes
// or fails the direction and length screens and the distance test the same way in
// either order (the errors only change sign, the lengths and distances not at all), and
// each pairing kept is compared in both orders.
template <bool kMatrixA, bool kMatrixB>
void ScanActivePairs(const PairViewSource& viewsA, const PairViewSource& viewsB, const ActiveMinutiae& active,
                     std::int32_t maxPairOffset, AnchorSupport& support) noexcept {
  const std::int32_t widest = AnchorWindows().WidestDirection;
  const __m128i span = _mm_set1_epi8(static_cast<std::int8_t>(2 * widest));
  std::memset(support.Count, 0, sizeof(support.Count[0]) * static_cast<std::size_t>(active.Count));
  std::memset(support.Total, 0, sizeof(support.Total[0]) * static_cast<std::size_t>(active.Count));
  for (std::int32_t ai = 0; ai < active.Count; ++ai) {
    UsableCandidates ofI;
    for (std::uint32_t bits = active.UsableOf(ai); bits != 0; bits &= bits - 1) {
      const std::int32_t c = std::countr_zero(bits);
      ofI.Candidate[ofI.Count] = c;
      ofI.Shift[ofI.Count++] = _mm_set1_epi8(static_cast<std::int8_t>(
          (active.Direction[ai] - active.PartnerDirection[kMaxCandidates * ai + c] + widest) & 0x7F));
    }
    // The active minutiae after i within the pair offset in x and y, in order.
    const std::int32_t firstBlock = ai / kNearLanes;
    std::uint16_t near[kMaxMatchMinutiae / kNearLanes + 1];
    MarkNearPoints(active.Xs + kNearLanes * firstBlock, active.Ys + kNearLanes * firstBlock, active.Blocks - firstBlock,
                   active.Xs[ai], active.Ys[ai], maxPairOffset, near + firstBlock);
    near[firstBlock] &= static_cast<std::uint16_t>(~((2u << (ai % kNearLanes)) - 1));
    for (std::int32_t block = firstBlock; block < active.Blocks; ++block) {
      const std::uint64_t consider = SpreadToCandidates(near[block]) & active.Usable[block];
      if (consider == 0) continue;
      std::uint64_t within[kMaxCandidates];
      std::uint64_t any = 0;
      for (std::int32_t u = 0; u < ofI.Count; ++u) {
        within[u] = TurnsWithin(active.Turn + 64 * block, ofI.Shift[u], span) & consider;
        any |= within[u];
      }
      while (any != 0) {
        const std::int32_t place = std::countr_zero(any) / kMaxCandidates;  // of the minutia in the block
        any &= ~(std::uint64_t{0xF} << (kMaxCandidates * place));
        ComparePairings<kMatrixA, kMatrixB>(viewsA, viewsB, active, ofI, within, ai, block * kNearLanes + place, place,
                                            support);
      }
    }
  }
}

// Records each usable candidate's support and picks the anchor: the first candidate
// with the highest positive total. Returns false (anchor unchanged) when none has any.
bool ChooseAnchor(const ActiveMinutiae& active, const AnchorSupport& support, CandidateSet* sets,
                  std::int32_t minCandidateScore, AnchorPair* anchor) noexcept {
  std::int32_t best = 0;
  bool found = false;
  for (std::int32_t ai = 0; ai < active.Count; ++ai) {
    const std::int32_t i = active.Index[ai];
    CandidateSet& set = sets[i];
    for (std::int32_t c = 0; c < set.Count; ++c) {
      CandidatePair& pair = set.Pairs[c];
      if (pair.Score < minCandidateScore) continue;
      pair.AgreeingPairs = static_cast<std::uint8_t>(support.Count[ai][c]);
      pair.Support = support.Total[ai][c];
      if (support.Total[ai][c] > best) {
        best = support.Total[ai][c];
        anchor->Pair = pair;
        anchor->IndexA = i;
        anchor->Place = c;
        found = true;
      }
    }
  }
  return found;
}

// The anchor search, with the way the pair views are read fixed at compile time: it
// asks for them in its inner loops. A template without precomputed views has them
// computed from the search's own compact lists of positions and directions (few of its
// pairs are asked for twice in one search, so keeping them would not pay).
//
// For a pair (i, m) of A within the pair offset and every pairing of their candidates
// (j, jm), the B pair adds support only when it agrees, which needs among other things
// a direction error below kAgreementAngleBound and within the direction tolerance, and
// a distance within the A distance's tolerance. The direction error is
// (di - dm) - (dj - djm) modulo 128, so for one candidate j of i it is tested for the
// candidates of 16 minutiae at once from the turns djm - dm made once per search, before
// any view is read. Of the pairings left, the distance is tested through the squared
// length of (j - jm), whose bounds (SquaredLengthBounds) are exact for the matcher's
// distance, for the four candidates jm of m at once. The pairings kept are compared as
// before; the others could not agree.
template <bool kMatrixA, bool kMatrixB>
bool SearchAnchor(const PairViewSource& viewsA, const PairViewSource& viewsB, CandidateSet* sets,
                  AnchorPair* anchor) noexcept {
  const MatcherParameters& params = MatchParams();
  ActiveMinutiae active;
  GatherActiveMinutiae(viewsA.Records, viewsA.Count, viewsB.Records, sets, params.MinCandidateScore, active);
  AnchorSupport support;
  ScanActivePairs<kMatrixA, kMatrixB>(viewsA, viewsB, active, params.MaxPairOffset, support);
  return ChooseAnchor(active, support, sets, params.MinCandidateScore, anchor);
}

}  // namespace

bool SelectAnchorPair(const PairViewSource& viewsA, const PairViewSource& viewsB, CandidateSet* sets,
                      AnchorPair* anchor) noexcept {
  if (viewsA.Matrix != nullptr)
    return viewsB.Matrix != nullptr ? SearchAnchor<true, true>(viewsA, viewsB, sets, anchor)
                                    : SearchAnchor<true, false>(viewsA, viewsB, sets, anchor);
  return viewsB.Matrix != nullptr ? SearchAnchor<false, true>(viewsA, viewsB, sets, anchor)
                                  : SearchAnchor<false, false>(viewsA, viewsB, sets, anchor);
}

namespace {

void SwapSetScoreFields(CandidateSet& set) noexcept {
  for (std::int32_t c = 0; c < set.Count; ++c) std::swap(set.Pairs[c].Score, set.Pairs[c].Support);
}

// The anchor filter of one minutia's set at a time.
class AnchorFilter {
 public:
  AnchorFilter(const MinutiaWorkRecord* recordsA, const MinutiaWorkRecord* recordsB, const AnchorPair& anchor,
               AnchorPenalty* penalty) noexcept
      : recordsA_(recordsA), recordsB_(recordsB), i0_(anchor.IndexA), j0_(anchor.Pair.OtherIndex), penalty_(penalty) {
    if (penalty_ != nullptr) *penalty_ = AnchorPenalty{};
  }
  // The anchor's rows of precomputed views of A's pairs (rowA[m]: the view of (i0, m))
  // and of B's pairs, read in place of computing them; none: computed.
  void ReadViews(const PackedPairView* rowA, const PackedPairView* rowB) noexcept {
    rowA_ = rowA;
    rowB_ = rowB;
  }

  void Filter(std::int32_t m, CandidateSet& set) const noexcept {
    if (m == i0_) return;
    const MatcherTables& t = MatchTables();
    const MatcherParameters& params = MatchParams();
    // The A side of (i0, m), made when a candidate of m is first compared: most have
    // no support left to compare.
    PairView viewA{};
    std::int32_t dA = 0;
    Tolerances tol{};
    bool viewed = false;
    for (std::int32_t c = 0; c < set.Count; ++c) {
      CandidatePair& pair = set.Pairs[c];
      const std::int32_t jc = pair.OtherIndex;
      if (pair.Score < params.MinCandidateScore || jc == j0_) {
        pair.Score = 0;
        continue;
      }
      if (!viewed) {
        viewA = rowA_ != nullptr ? Unpacked(rowA_[m]) : ViewPair(recordsA_, i0_, m);
        dA = std::min(viewA.Distance, kAnchorDistanceLimit);
        tol = TolerancesAt(static_cast<std::uint32_t>(dA));
        tol.Distance = std::min(t.DistanceTolerance[dA + 5], 25);
        viewed = true;
      }
      const PairView viewB = rowB_ != nullptr ? Unpacked(rowB_[jc]) : ViewPair(recordsB_, j0_, jc);
      const std::int32_t eD = std::abs(dA - viewB.Distance);
      if (eD > tol.Distance) {
        pair.Score = 0;
        continue;
      }
      const std::int32_t eR = std::abs(WrapDirection(viewA.Relative - viewB.Relative));
      if (eR > tol.Angle) {
        pair.Score = 0;
        continue;
      }
      if (penalty_ != nullptr) {
        penalty_->CheckedCount += 40;
        // Crosswise on purpose: the relative-direction error eR is scaled by the distance
        // tolerance and the distance error eD by the angle tolerance. That is the penalty
        // the final score reads; pairing each error with its own tolerance would change
        // the score of every penalised match.
        penalty_->ErrorSum += ErrorTenths(eR, tol.Distance) + ErrorTenths(eD, tol.Angle);
        if (recordsA_[m].Type != recordsB_[jc].Type) penalty_->ErrorSum += 10;
      }
      const std::int32_t eT = std::abs(WrapDirection(viewA.DirDiff - viewB.DirDiff));
      if (eT > tol.Direction) {
        if (penalty_ != nullptr) penalty_->ErrorSum += ErrorTenths(eT, tol.Direction);
        pair.Score = 0;
      }
    }
  }

 private:
  static PairView Unpacked(const PackedPairView& v) noexcept { return {v.Distance, v.Relative, v.DirDiff}; }

  const MinutiaWorkRecord* recordsA_;
  const MinutiaWorkRecord* recordsB_;
  std::int32_t i0_;
  std::int32_t j0_;
  AnchorPenalty* penalty_;
  const PackedPairView* rowA_ = nullptr;
  const PackedPairView* rowB_ = nullptr;
};

// One set sorted by key (the keys moved with their pairs), then cut unless it is the
// anchor's.
void SortSet(CandidateSet& set, bool anchorsSet, std::int32_t minScore) noexcept {
  const std::int32_t n = set.Count;
  std::int32_t key[kMaxCandidates];
  for (std::int32_t p = 0; p < n; ++p) key[p] = 3 * set.Pairs[p].Score + 2 * set.Pairs[p].Support;
  for (std::int32_t p = 0; p + 1 < n; ++p) {
    std::int32_t best = p + 1;
    for (std::int32_t q = p + 2; q < n; ++q)
      if (key[q] > key[best]) best = q;
    if (key[best] > key[p]) {
      std::swap(set.Pairs[p], set.Pairs[best]);
      std::swap(key[p], key[best]);
    }
  }
  if (anchorsSet) return;
  std::int32_t kept = 0;
  while (kept < n && key[kept] / 10 >= minScore) ++kept;
  set.Count = static_cast<std::uint8_t>(kept);
}

// The partner of a minutia's first candidate, or kNoNeighbour (never a partner) when it
// has none.
std::uint8_t FirstPartner(const CandidateSet& set) noexcept {
  return Matched(set) ? First(set).OtherIndex : kNoNeighbour;
}

// The first partners side by side, so that the minutiae sharing one are found 16 at a
// time: entries 0..nA-1, then kNoNeighbour up to the end of the last block of 16.
struct PartnerRow {
  alignas(16) std::uint8_t Partners[kMaxMatchMinutiae + kNearLanes];
  std::int32_t Blocks = 0;
  void PadAfter(std::int32_t nA) noexcept {
    Blocks = (nA + kNearLanes - 1) / kNearLanes;
    std::memset(Partners + nA, kNoNeighbour, static_cast<std::size_t>(Blocks * kNearLanes - nA));
  }
  // The minutiae with a first partner, as bits.
  MinutiaMask WithPartner() const noexcept {
    MinutiaMask mask;
    for (std::int32_t block = 0; block < Blocks; ++block) {
      const __m128i none =
          _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(Partners + kNearLanes * block)),
                         _mm_set1_epi8(static_cast<char>(kNoNeighbour)));
      const auto bits = static_cast<std::uint64_t>(~_mm_movemask_epi8(none) & 0xFFFF) << (kNearLanes * (block % 4));
      (block < 4 ? mask.Low : mask.High) |= bits;
    }
    return mask;
  }
};

// The conflict rounds over the sets whose first partners the row holds; the row is
// kept current as first candidates are removed.
void ResolveConflictsInRow(CandidateSet* sets, PartnerRow& row) noexcept {
  std::uint8_t* partners = row.Partners;
  const std::int32_t blocks = row.Blocks;
  for (std::int32_t round = 0; round < kMaxConflictRounds; ++round) {
    bool conflict = false;
    // The minutiae with a first partner as the round starts: one may lose its last
    // candidate before its turn, but none gains one.
    row.WithPartner().ForEach([&](std::int32_t i) {
      if (partners[i] == kNoNeighbour) return;
      // The other minutiae with the same first partner, in order. Removing the first
      // candidate of one of them changes only its own entry, which is then passed.
      const __m128i mine = _mm_set1_epi8(static_cast<char>(partners[i]));
      std::uint16_t same[kMaxMatchMinutiae / kNearLanes + 1];
      for (std::int32_t block = 0; block < blocks; ++block)
        same[block] = static_cast<std::uint16_t>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(partners + kNearLanes * block)), mine)));
      same[i / kNearLanes] &= static_cast<std::uint16_t>(~(1u << (i % kNearLanes)));
      bool removedOwn = false;
      for (std::int32_t block = 0; block < blocks && !removedOwn; ++block)
        for (std::uint32_t bits = same[block]; bits != 0; bits &= bits - 1) {
          const std::int32_t m = kNearLanes * block + std::countr_zero(bits);
          conflict = true;
          if (First(sets[i]).Score < First(sets[m]).Score) {
            RemovePair(sets[i], 0);
            partners[i] = FirstPartner(sets[i]);
            removedOwn = true;
            break;  // on with the next i
          }
          RemovePair(sets[m], 0);
          partners[m] = FirstPartner(sets[m]);
        }
    });
    if (!conflict) break;
  }
}

}  // namespace

void SwapScoreFields(std::int32_t nA, CandidateSet* sets) noexcept {
  ForEachWithCandidates(nA, sets, [&](std::int32_t i) { SwapSetScoreFields(sets[i]); });
}

void FilterByAnchor(const MinutiaWorkRecord* recordsA, CandidateSet* sets, std::int32_t nA,
                    const MinutiaWorkRecord* recordsB, const AnchorPair& anchor, AnchorPenalty* penalty) noexcept {
  const AnchorFilter filter(recordsA, recordsB, anchor, penalty);
  ForEachWithCandidates(nA, sets, [&](std::int32_t m) { filter.Filter(m, sets[m]); });
}

void SortCandidates(std::int32_t nA, CandidateSet* sets, std::int32_t minScore, const AnchorPair& anchor) noexcept {
  ForEachWithCandidates(nA, sets, [&](std::int32_t i) { SortSet(sets[i], i == anchor.IndexA, minScore); });
}

void ResolveConflicts(std::int32_t nA, CandidateSet* sets) noexcept {
  PartnerRow row;
  for (std::int32_t i = 0; i < nA; ++i) row.Partners[i] = FirstPartner(sets[i]);
  row.PadAfter(nA);
  ResolveConflictsInRow(sets, row);
}

std::int32_t SettleCandidates(const MinutiaWorkRecord* recordsA, CandidateSet* sets, std::int32_t nA,
                              const MinutiaWorkRecord* recordsB, const SettleSteps& steps) noexcept {
  // Each step changes a set on its own, except the conflict resolution, which needs the
  // first partners of all: the sets are taken one by one through the others, and the
  // row of first partners filled as they leave.
  std::optional<AnchorFilter> filter;
  if (steps.Anchor != nullptr) {
    filter.emplace(recordsA, recordsB, *steps.Anchor, steps.Penalty);
    filter->ReadViews(steps.ViewsA != nullptr ? steps.ViewsA + steps.Anchor->IndexA * nA : nullptr,
                      steps.ViewsB != nullptr ? steps.ViewsB + steps.Anchor->Pair.OtherIndex * steps.CountB : nullptr);
  }
  const std::int32_t anchorIndex = steps.Anchor != nullptr ? steps.Anchor->IndexA : -1;
  PartnerRow row;
  std::memset(row.Partners, kNoNeighbour, static_cast<std::size_t>(nA));
  row.PadAfter(nA);
  ForEachWithCandidates(nA, sets, [&](std::int32_t i) {
    CandidateSet& set = sets[i];
    if (filter) {
      SwapSetScoreFields(set);
      filter->Filter(i, set);
    }
    if (steps.Sort) SortSet(set, i == anchorIndex, steps.MinScore);
    row.Partners[i] = FirstPartner(set);
  });
  if (steps.ResolveConflicts) ResolveConflictsInRow(sets, row);
  const MinutiaMask left = row.WithPartner();
  return std::popcount(left.Low) + std::popcount(left.High);
}

void KeepBestCandidates(std::int32_t nA, CandidateSet* sets, const MinutiaWorkRecord* recordsA,
                        const MinutiaWorkRecord* recordsB) noexcept {
  // The rescoring and the swap only take candidates away: the minutiae with candidates
  // now are all those that can have any.
  const MinutiaMask with = WithCandidates(nA, sets);
  with.ForEach([&](std::int32_t i) { sets[i].Count = 1; });
  RescoreByLocalConsistency(recordsA, nA, recordsB, sets);
  with.ForEach([&](std::int32_t i) { SwapSetScoreFields(sets[i]); });
}

void RescoreByLocalConsistency(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                               CandidateSet* sets) noexcept {
  const MatcherParameters& params = MatchParams();
  std::int32_t receivedScore[kMaxMatchMinutiae];
  std::int32_t receivedCount[kMaxMatchMinutiae];
  std::fill_n(receivedScore, nA, 0);
  std::fill_n(receivedCount, nA, 0);
  for (std::int32_t i = 0; i < nA; ++i) {
    CandidatePair& c = First(sets[i]);
    c.Support = 0;
    c.PairScore = 0;
    c.CountScore = 0;
  }

  // The neighbours' candidates are read, never changed, in the pass below; the last
  // pass changes only the set it is at.
  const MinutiaMask matched = WithCandidates(nA, sets);
  MatchedPoint points[kMaxMatchMinutiae];
  const std::int32_t nPoints = CollectMatchedPoints(recordsA, matched, sets, points);
  matched.ForEach([&](std::int32_t i) {
    CandidatePair& c = First(sets[i]);
    const std::int32_t j = c.OtherIndex;
    const LocalNeighbours near = NearestMatchedPoints(points, nPoints, recordsA[i], i, j);
    std::int32_t sum = 0;
    std::int32_t count = 0;
    for (std::int32_t k = 0; k < near.Count; ++k) {
      const std::int32_t m = near.Items[k].IndexA;
      const std::int32_t jm = near.Items[k].IndexB;
      const PairGeometry g = ComparePairGeometry(recordsA, i, m, recordsB, j, jm);
      if (!g.Agrees) continue;
      std::int32_t s = g.Score;
      if (recordsA[m].Type != recordsB[jm].Type) {
        s = s * 4 / 5;
        if (recordsA[i].Type != recordsB[j].Type) s = s * 4 / 5;
      }
      sum += s;
      count += 1;
      receivedScore[m] += s;
      receivedCount[m] += 1;
    }
    c.AgreeingPairs = static_cast<std::uint8_t>(count);
    c.Support = sum;
  });

  matched.ForEach([&](std::int32_t i) {
    CandidateSet& set = sets[i];
    CandidatePair& c = First(set);
    const std::int32_t s = std::max(c.Support, receivedScore[i]);
    const std::int32_t n = std::max<std::int32_t>(receivedCount[i], c.AgreeingPairs);
    if (n < 3 || s < params.MinFinalScore) {
      set.Count = 0;
      return;
    }
    c.Support = s;
    std::int32_t p = PairScoreFromSupport(s);
    if (p < params.MinPairScore) {
      set.Count = 0;
      return;
    }
    p = std::min(p, 100);
    const std::int32_t count = CountScoreFromAgreeing(n);
    if (count < params.MinCountScore) {
      set.Count = 0;
      return;
    }
    c.PairScore = p;
    c.CountScore = static_cast<std::uint8_t>(std::min(count, 100));
  });
}

std::int32_t ScoreNewPair(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                          std::int32_t m, std::int32_t jm, CandidateSet* sets) noexcept {
  const LocalNeighbours near = CollectLocalNeighbours(recordsA, nA, sets, m, jm);
  const MatcherParameters& params = MatchParams();
  if (near.Count > 0 && near.Items[0].Distance > kNewPairReach) return 0;
  std::int32_t n = 0;
  std::int32_t sum = 0;
  for (std::int32_t k = 0; k < near.Count; ++k) {
    const PairGeometry g = ComparePairGeometry(recordsA, m, near.Items[k].IndexA, recordsB, jm, near.Items[k].IndexB);
    if (g.DirectionError > kNewPairDirectionBound || !g.WithinTolerances) {
      if (k == 0) return 0;
      continue;
    }
    // Bounds included: a neighbour at an error of exactly a bound counts, with a score of 0.
    if (g.DirectionError <= kAgreementAngleBound && g.AngleError <= kAgreementAngleBound &&
        g.DistanceError <= kAgreementDistanceBound) {
      n += 1;
      sum += g.Score;
    }
  }
  if (n <= 2) return 0;
  std::int32_t p = PairScoreFromSupport(sum);
  if (p < params.MinPairScore) return 0;
  p = std::min(p, 100);
  std::int32_t c = CountScoreFromAgreeing(n);
  if (c < params.MinCountScore) return 0;
  c = std::min(c, 100);
  CandidatePair& pair = First(sets[m]);
  pair.CountScore = static_cast<std::uint8_t>(c);
  pair.AgreeingPairs = static_cast<std::uint8_t>(n);
  pair.Support = sum;
  pair.PairScore = p;
  return sum;
}

void PropagateMatches(const MinutiaWorkRecord* recordsA, CandidateSet* sets, const MinutiaWorkRecord* recordsB,
                      std::int32_t nA, std::int32_t nB) noexcept {
  const MatcherTables& t = MatchTables();
  for (std::int32_t round = 0; round < kMaxPropagationRounds; ++round) {
    bool added = false;
    for (std::int32_t i = 0; i < nA; ++i) sets[i].Confirmations = 0;
    for (std::int32_t i = 0; i < nA; ++i) {
      for (std::int32_t s = 0; s < kSectors; ++s) {
        if (!Matched(sets[i])) break;
        const std::int32_t w = First(sets[i]).SectorScore[s];
        if (w <= 0) continue;
        const std::int32_t m = recordsA[i].Slots[s].Index;
        const std::int32_t jm = First(sets[i]).SectorIndex[s];
        if (m >= nA || jm >= nB) continue;
        CandidateSet& target = sets[m];

        if (Matched(target)) {
          if (First(target).OtherIndex == jm) {
            First(target).Score = std::max(First(target).Score, w);
            target.Confirmations += 1;
          } else {
            First(sets[i]).SectorScore[s] = 1;
          }
          continue;
        }

        if (recordsA[m].Type != recordsB[jm].Type || target.State == kPropagationBarred) continue;
        bool blocked = false;
        for (std::int32_t x = 0; x < nA && !blocked; ++x) {
          if (x == m || !Matched(sets[x]) || First(sets[x]).OtherIndex != jm) continue;
          if (sets[x].State != kPropagationTried || First(sets[x]).Score > w) {
            blocked = true;
          } else {
            sets[x].Count = 0;
            sets[x].State = kPropagationNone;
          }
        }
        if (blocked) continue;

        target.Pairs[0] = CandidatePair{};
        const std::int32_t v = ScoreNewPair(recordsA, nA, recordsB, m, jm, sets);
        if (v == 0) {
          target.State = target.State == kPropagationTried ? kPropagationBarred : kPropagationTried;
          continue;
        }
        CandidatePair& pair = First(target);
        for (std::int32_t sector = 0; sector < kSectors; ++sector) {
          const std::int32_t mt = recordsA[m].Slots[sector].Index;
          if (mt >= nA || !Matched(sets[mt])) continue;
          const std::int32_t jt = First(sets[mt]).OtherIndex;
          for (std::int32_t step = 0; step < 3; ++step) {
            if (recordsB[jm].Slots[t.SectorWrap[sector + step]].Index == jt) {
              pair.SectorIndex[sector] = static_cast<std::uint8_t>(jt);
              pair.SectorScore[sector] = First(sets[mt]).Score;
              break;
            }
          }
        }
        added = true;
        target.Confirmations += 1;
        target.Count = 1;
        pair.Score = v;
        pair.OtherIndex = static_cast<std::uint8_t>(jm);
        target.State = kPropagationTried;
      }
    }
    if (!added) break;
  }
}

void ResolveOneToOne(CandidateSet* sets, std::int32_t minScore, std::int32_t nA) noexcept {
  for (std::int32_t round = 0; round < kMaxOneToOneRounds; ++round) {
    bool changed = false;
    for (std::int32_t i = 0; i < nA; ++i) {
      if (!Matched(sets[i])) continue;
      if (First(sets[i]).Score < minScore) {
        sets[i].Count = 0;
        continue;
      }
      for (std::int32_t m = 0; m < nA; ++m) {
        if (m == i || !Matched(sets[m]) || First(sets[m]).OtherIndex != First(sets[i]).OtherIndex) continue;
        if (First(sets[i]).Score < First(sets[m]).Score) {
          First(sets[i]).Score = 1;
          changed = true;
          break;
        }
        First(sets[m]).Score = 1;
      }
    }
    if (!changed) break;
  }
}

}  // namespace vexa::algorithm
