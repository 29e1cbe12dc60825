// The art of the library's own skin: one function a dialog, each adding that dialog's
// dialog template, bitmaps, regions and layout strings to the pack. The generator
// (skingen.cpp) calls every function of kArtFunctions in order; two functions that add
// the same id of one kind stop the build.
#pragma once

#include "platform/skin_pack.h"

namespace vexa::skingen {

using platform::SkinPackBuilder;

void AddCommonArt(SkinPackBuilder& pack);
void AddCaptureDialogArt(SkinPackBuilder& pack);
void AddAdjustDialogArt(SkinPackBuilder& pack);
void AddEnrollWizardArt(SkinPackBuilder& pack);
void AddEnrollLayoutArt(SkinPackBuilder& pack);

struct ArtFunction {
  const char* name;
  void (*add)(SkinPackBuilder&);
};

inline constexpr ArtFunction kArtFunctions[] = {
    {"common", AddCommonArt},
    {"capture dialog", AddCaptureDialogArt},
    {"adjust dialog", AddAdjustDialogArt},
    {"enrol wizard", AddEnrollWizardArt},
    {"enrol layout", AddEnrollLayoutArt},
};

}  // namespace vexa::skingen
