// Reader drivers installed by registering them in the registry store under
// "SOFTWARE\VexaAPI\Drivers": one subkey per driver, named by its model code, with the
// values "DLL" (driver library file, required), "ID" (its reader kind 16..159,
// required), "Description", "SYS" (kernel driver name) and "AutoOn" (non-zero: the
// reader answers the finger-presence control code).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::device {

inline constexpr const char* kDriversKeyPath = "SOFTWARE\\VexaAPI\\Drivers";

// Longest driver library name taken from "DLL" (longer names are cut).
constexpr std::size_t kMaxLibraryNameChars = 259;

struct RegisteredDriver {
  std::string model_code;     // the subkey name
  std::string library;        // "DLL"
  std::uint32_t id = 0;       // "ID"; its low 16 bits form the device ids
  std::string description;    // "Description" (empty when missing)
  std::string kernel_driver;  // "SYS"
  std::uint32_t auto_on = 0;  // "AutoOn"
};

// Every subkey with both "DLL" and "ID", in index order; a missing key lists none.
std::vector<RegisteredDriver> ReadRegisteredDrivers();

// The first registered driver (in index order) whose "ID" equals the kind.
std::optional<RegisteredDriver> FindRegisteredDriver(std::uint8_t kind);

}  // namespace vexa::device
