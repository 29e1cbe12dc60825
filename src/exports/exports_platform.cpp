// Exports of the platform layer: the thread's last error.
#include "vexa/base.h"

#include "platform/last_error.h"

extern "C" {

VEXA_EXPORT std::uint32_t VEXA_CALL VexaGetLastError(void) { return vexa::platform::GetLastError(); }

VEXA_EXPORT void VEXA_CALL VexaSetLastError(std::uint32_t code) { vexa::platform::SetLastError(code); }

}  // extern "C"
