// The stand-in engine's entry points: each forwards to the process's one database.
// Building with VEXA_STANDIN_WITHOUT_SEARCH_EX leaves out the optional extended search,
// with VEXA_STANDIN_WITHOUT_IDENTIFY a required entry point, and
// VEXA_STANDIN_INTERFACE_VERSION changes the interface version the engine accepts; the
// tests use such variants to check how the library treats other engines.
#include "standin_database.h"

#define STANDIN_ENTRY extern "C" __attribute__((visibility("default"))) std::uint32_t VEXA_CALL

namespace {

vexa::standin::StandinDatabase& Database() {
  static vexa::standin::StandinDatabase database;
  return database;
}

}  // namespace

STANDIN_ENTRY FPSInitializeEngine(std::uint32_t* block, std::uint32_t interfaceVersion) {
#ifdef VEXA_STANDIN_INTERFACE_VERSION
  if (interfaceVersion != VEXA_STANDIN_INTERFACE_VERSION) return VEXA_PELLIX_ENGINE_BAD_PARAMETER;
  interfaceVersion = VEXA_PELLIX_ENGINE_INTERFACE_VERSION;
#endif
  return Database().Initialize(block, interfaceVersion);
}
STANDIN_ENTRY FPSTerminateEngine(void) { return Database().Terminate(); }
STANDIN_ENTRY FPSRegisterFP(const std::uint8_t* templ, const PellixKey* key) { return Database().Register(templ, key); }
STANDIN_ENTRY FPSRemoveFP(const PellixKey* key) { return Database().Remove(key); }
STANDIN_ENTRY FPSSearchFP(const std::uint8_t* templ, PellixCandidate* list, std::uint32_t max) {
  return Database().Search(templ, list, max);
}
#ifndef VEXA_STANDIN_WITHOUT_IDENTIFY
// Present because every engine must export it; the library never calls it.
STANDIN_ENTRY FPSIdentifyFP(void) { return VEXA_PELLIX_ENGINE_BAD_ARGUMENT; }
#endif
STANDIN_ENTRY FPSSaveFPDB(const char* path) { return Database().Save(path); }
STANDIN_ENTRY FPSLoadFPDB(const char* path) { return Database().Load(path); }
STANDIN_ENTRY FPSClearFPDB(void) { return Database().Clear(); }
STANDIN_ENTRY FPSSetEngineParam(const std::uint32_t* block) { return Database().SetParameters(block); }
STANDIN_ENTRY FPSGetEngineParam(std::uint32_t* block) { return Database().GetParameters(block); }
STANDIN_ENTRY FPSGetRegistedNum(void) { return Database().Count(); }
STANDIN_ENTRY FPSCheckDuplicatedId(const PellixKey* key) { return Database().CheckKey(key); }
#ifndef VEXA_STANDIN_WITHOUT_SEARCH_EX
STANDIN_ENTRY FPSSearchFPEx(const std::uint8_t* templ, PellixCandidateEx* list, std::uint32_t max) {
  return Database().SearchEx(templ, list, max);
}
#endif
