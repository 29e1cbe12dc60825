// The folders the library works in. Each can be moved by an environment variable,
// read at every call, so that tests and installations can place them anywhere.
//
//   SystemDir         reader driver libraries and their kernel driver files
//                     VEXA_SYSTEM_DIR, default <libdir>/vexa/system
//   LibraryDir        the driver-control library and the external engine
//                     VEXA_LIBRARY_DIR, default <libdir>/vexa
//   CommonAppDataDir  settings files (TORVAN.ini, VexaBSP.ini), created when missing
//                     VEXA_COMMON_APPDATA, default $XDG_DATA_HOME/vexa or ~/.local/share/vexa
//   RegistryRoot      the read-only registry store
//                     VEXA_REGISTRY_ROOT, default /etc/vexa/registry
//
// <libdir> is the folder of the loaded libvexabsp.so (or of the program that links the
// library statically); the plug-ins are installed at these places relative to it
// (cmake/VexaInstallDirs.cmake), so an installed library finds its own with no variable
// set. An empty variable counts as unset. A relative value would follow the process's
// current folder, so it is refused with a warning on stderr: the folder is then an
// empty path (nullopt for CommonAppDataDir), which names no folder, and nothing is
// loaded, read or written there. Every folder returned is absolute or empty.
#pragma once

#include <filesystem>
#include <optional>

namespace vexa::platform {

// The folder holding the binary this code was loaded from (empty when unknown).
std::filesystem::path LibraryBinaryDir();

std::filesystem::path SystemDir();
std::filesystem::path LibraryDir();

// The settings folder, created (with its parents, each mode 0700) when missing; nullopt when no
// folder can be named or it cannot be created: the "folder lookup failed" case.
std::optional<std::filesystem::path> CommonAppDataDir();

std::filesystem::path RegistryRoot();

}  // namespace vexa::platform
