// The default skin's art that no single dialog owns.
#include "art.h"
#include "draw.h"

namespace vexa::skingen {

// Every resource the dialogs use today belongs to one dialog's art; resources shared
// by several dialogs are added here.
void AddCommonArt(SkinPackBuilder& pack) { static_cast<void>(pack); }

}  // namespace vexa::skingen
