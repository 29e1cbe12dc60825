// The Poincare index of a closed ring of orientation codes, as core detection and the
// quality estimator's core locator read it around a block.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

// The winding of a ring of `count` codes 0..119 (a doubled-angle circle of 240) in half
// revolutions: 1 at a core, -1 at a delta; 0 when a step is ambiguous, for no ring or an
// empty one.
std::int32_t PoincareIndex(std::int32_t count, const std::uint8_t* ring);

}  // namespace vexa::algorithm
