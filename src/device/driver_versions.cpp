#include "device/driver_versions.h"

#include <string>
#include <tuple>

#include "device/reader_kinds.h"
#include "platform/dynamic_library.h"
#include "platform/folders.h"

namespace vexa::device {

std::optional<platform::FileVersion> SystemFileVersion(std::string_view name, bool kernel) {
  if (!platform::DynamicLibrary::IsBareFileName(name)) return std::nullopt;
  std::filesystem::path path = platform::SystemDir();
  if (path.empty()) return std::nullopt;  // no usable system folder
  if (kernel) path /= "drivers";
  path /= std::string(name);
  const auto info = platform::ReadFileVersion(path);
  if (!info) return std::nullopt;
  return info->version;
}

DriverVersions ReadDriverVersions(std::uint16_t id) {
  const std::uint8_t kind = KindOf(id);
  DriverVersions versions;
  versions.library = SystemFileVersion(GetDriverLibraryName(kind), false).value_or(platform::FileVersion{});
  versions.kernel = SystemFileVersion(GetKernelDriverName(kind), true).value_or(platform::FileVersion{});
  return versions;
}

bool AtLeast(const platform::FileVersion& v, std::uint16_t major, std::uint16_t minor, std::uint16_t build,
             std::uint16_t revision) {
  return std::tie(v.major, v.minor, v.build, v.revision) >= std::tie(major, minor, build, revision);
}

bool Kind7DriverSupportsRoll(const std::optional<platform::FileVersion>& version) {
  if (!version || version->major == 0) return false;
  return version->minor > 0 || version->build > 0 || version->revision >= 5;
}

}  // namespace vexa::device
