// The default skin's art of the enrolment wizard's layout and painting.
#include "art.h"
#include "draw.h"

namespace vexa::skingen {

void AddEnrollLayoutArt(SkinPackBuilder& pack) { static_cast<void>(pack); }

}  // namespace vexa::skingen
