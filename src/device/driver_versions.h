// File versions of a reader's driver files (library in the system folder, kernel driver
// in its "drivers" subfolder), read from their version sidecars, and the version rules
// that decide what a reader supports.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_version.h"

namespace vexa::device {

// The version of a file in the system folder (or of drivers/<name> when kernel is
// true); nullopt when the name is empty or the file's version cannot be read.
std::optional<platform::FileVersion> SystemFileVersion(std::string_view name, bool kernel);

// The versions of the driver library and kernel driver of the kind's table names;
// an unreadable file (or a kind without names) gives 0.0.0.0.
struct DriverVersions {
  platform::FileVersion library;
  platform::FileVersion kernel;
};
DriverVersions ReadDriverVersions(std::uint16_t id);

// Versions compare as major, minor, build, revision.
bool AtLeast(const platform::FileVersion& v, std::uint16_t major, std::uint16_t minor, std::uint16_t build,
             std::uint16_t revision);

// Kind 7's roll-capable driver: major above 0 and (minor above 0, build above 0 or
// revision 5 or more); so 1.0.0.5 and 1.2.0.0 qualify, 2.0.0.0 does not.
bool Kind7DriverSupportsRoll(const std::optional<platform::FileVersion>& version);

// The sensor types of kind 7 that roll.
constexpr bool Kind7SensorRolls(std::uint32_t sensor_type) {
  return sensor_type == 3 || sensor_type == 5 || sensor_type == 7;
}

}  // namespace vexa::device
