// The default skin's art of the capture dialog.
#include "art.h"
#include "draw.h"

namespace vexa::skingen {

void AddCaptureDialogArt(SkinPackBuilder& pack) { static_cast<void>(pack); }

}  // namespace vexa::skingen
