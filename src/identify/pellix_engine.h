// The wrapper of the external identification engine library of an instance.
// This first version is empty; the engine's calls join it later. Destroying it never
// unloads an engine that was loaded.
#pragma once

namespace vexa::identify {

class CPellixEngine {};

}  // namespace vexa::identify
