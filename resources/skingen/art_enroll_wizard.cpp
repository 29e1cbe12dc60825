// The default skin's art of the enrolment wizard (its dialog template and string table entries).
#include "art.h"
#include "draw.h"

namespace vexa::skingen {

void AddEnrollWizardArt(SkinPackBuilder& pack) { static_cast<void>(pack); }

}  // namespace vexa::skingen
