#include "platform/resources.h"
#include "platform/ui/font.h"

namespace vexa::platform::ui {

Font UiFont(FontFace face) { return Font(CurrentResources().FindFont(face), face == FontFace::kLarge ? 2 : 1); }

}  // namespace vexa::platform::ui
