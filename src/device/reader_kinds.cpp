/*
 * Maps a reader kind number to its built-in row, its library and kernel driver names, and the
 * sequence in which kinds are probed. The data is constant, so the returned spans and string views
 * stay valid for the whole program run. An unlisted kind yields nullopt or an empty name, which
 * callers use as a signal rather than an error.
 */
#include "device/reader_kinds.h"

#include <array>

namespace vexa::device {
namespace {

constexpr std::array<ReaderKind, 11> kTable = {{
    {1, "ZKP20", "VexaAPI Parallel Type Device", "Bront.dll", "BrontDrv.sys", 0},
    {2, "ZKU10", "VexaAPI USB Type Device", "Myrta.dll", "MyrtaDrv.sys", 0},
    {3, "ZKS20", "VexaAPI Fingerprint Device", "Corvel.dll", "Corvel.sys", 0},
    {4, "ZKU11", "VexaAPI Dactyra Tobrin II", "Plemar.dll", "Plemar.sys", 1},
    {5, "ZKC10", "VexaAPI Kombra type1", "Holtan.dll", "Holtan.sys", 0},
    {6, "ZKU30", "VexaAPI Dactyra Mouse II", "VXRD03MM.dll", "VXRD03MM.sys", 0},
    // Kind 7's description depends on the driver file version and sensor type.
    {7, "ZKU50", kLumoraFlatDescription, "VXRD05RF.dll", "VXRD05RF.sys", 0},
    {8, "ZKU80", "VexaAPI Lumora-C1", "VXRD08C.dll", "VXRD08C.sys", 1},
    {9, "ZKU90", "VexaAPI Lumora-C2", "VXRD09C.dll", "VXRD09C.sys", 1},
    {161, "VXD_URU4KB", "UareU Fingerprint Device", "VURU4KB.dll", "", 0},
    {162, "VXD_FPC6410", "FPC 6410", "VFPC6410.dll", "", 0},
}};

// Each entry except 16 needs a row in kTable, because FindReaders dereferences the lookup without
// checking it. 16 must stay out of the table: its empty library name sends the scan to the
// registered drivers.
constexpr std::array<std::uint8_t, 12> kOrder = {2, 4, 7, 8, 9, 6, 5, 16, 1, 3, 161, 162};

// The kind-6 reader is driven by a library other than the one its record names.
constexpr std::string_view kKind6LoadedLibrary = "VXRD03NM.dll";

}  // namespace

std::span<const ReaderKind> ReaderKindTable() { return kTable; }

std::optional<ReaderKind> FindReaderKind(std::uint32_t kind) {
  for (const ReaderKind& row : kTable)
    if (row.kind == kind) return row;
  return std::nullopt;
}

std::string_view GetDriverLibraryName(std::uint32_t kind) {
  // Tested before the table, whose row would give the name shown in records.
  if (kind == 6) return kKind6LoadedLibrary;
  const auto row = FindReaderKind(kind);
  return row ? row->driver_library : std::string_view{};
}

std::string_view GetKernelDriverName(std::uint32_t kind) {
  const auto row = FindReaderKind(kind);
  return row ? row->kernel_driver : std::string_view{};
}

std::span<const std::uint8_t> EnumerationOrder() { return kOrder; }

}  // namespace vexa::device
