/*
 * Compiles the public headers as C99 (and, in the 32-bit syntax check, as C++ and with
 * 4-byte pointers). The layout checks live in the headers themselves; this file adds
 * checks that only a caller's view can make. It has no run-time content.
 */
#include <vexa/vexa.h>
#include <vexa/device_manager_plugin.h>

VEXA_STATIC_ASSERT(sizeof(VexaHandle) == sizeof(void*), "the instance handle is pointer-sized");
VEXA_STATIC_ASSERT(sizeof(VexaChar16) == 2, "wide text is UTF-16");
VEXA_STATIC_ASSERT(sizeof(VexaResult) == 4, "result codes are 32-bit");
VEXA_STATIC_ASSERT(VEXA_ERROR_OPTIONAL_STAMP == 0xA030u, "codes are unsigned constants");

int main(void) { return 0; }
