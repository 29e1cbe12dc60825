// The default skin's art of the adjustment dialog.
#include "art.h"
#include "draw.h"

namespace vexa::skingen {

void AddAdjustDialogArt(SkinPackBuilder& pack) { static_cast<void>(pack); }

}  // namespace vexa::skingen
