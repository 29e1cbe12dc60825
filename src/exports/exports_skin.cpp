// Exports of the skin: replacing the skin every window of the library shows.
#include "ui/skin_library.h"
#include "vexa/instance.h"

extern "C" {

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetSkinResource(const char* path) {
  try {
    return static_cast<VexaResult>(vexa::ui::theApp().SetSkinResourceA(path));
  } catch (...) {
    return 0;  // no skin could be loaded (out of memory)
  }
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetSkinResourceW(const VexaChar16* path) {
  try {
    return static_cast<VexaResult>(vexa::ui::theApp().SetSkinResourceW(path));
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
