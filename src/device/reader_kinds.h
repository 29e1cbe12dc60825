// Device ids and the built-in reader kinds.
//
// A device id is a u16: the low byte is the reader kind, the high byte the instance
// number (0..10) among attached readers of that kind. Kinds 1 to 9 are built in,
// 16 to 159 are drivers registered in the registry store, 161 and 162 are sensors of
// other makers, and 0xFF stands for "any reader" (the automatic open).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vexa::device {

constexpr std::uint16_t kNoDevice = 0;
constexpr std::uint8_t kAnyKind = 0xFF;
constexpr std::uint16_t kAutoDeviceId = 0x00FF;
constexpr std::uint32_t kMaxInstances = 10;  // instances 0..9 are listed; 10 is probed only

constexpr std::uint8_t KindOf(std::uint16_t id) { return static_cast<std::uint8_t>(id & 0xFF); }
constexpr std::uint8_t InstanceOf(std::uint16_t id) { return static_cast<std::uint8_t>(id >> 8); }
constexpr std::uint16_t MakeDeviceId(std::uint32_t kind, std::uint32_t instance) {
  return static_cast<std::uint16_t>(((instance & 0xFF) << 8) | (kind & 0xFF));
}

constexpr bool IsRegisteredKind(std::uint32_t kind) { return kind >= 16 && kind <= 159; }

// The instance number handed to ISensor::Open for an id: the high byte for kinds 2 to 9
// and the registered kinds (0xFF counting as 0), 0 for every other kind.
constexpr std::uint32_t SensorInstanceFor(std::uint16_t id) {
  const std::uint8_t kind = KindOf(id);
  const std::uint8_t instance = InstanceOf(id);
  if (!((kind >= 2 && kind <= 9) || IsRegisteredKind(kind))) return 0;
  return instance == 0xFF ? 0 : instance;
}

// One row of the built-in table, as the enumeration record carries it.
struct ReaderKind {
  std::uint8_t kind;
  std::string_view model_code;
  std::string_view description;
  std::string_view driver_library;  // the name the record shows
  std::string_view kernel_driver;
  std::uint32_t auto_on;
};

// Every built-in kind in table order (1 to 9, 161, 162).
std::span<const ReaderKind> ReaderKindTable();

// The row of a built-in kind, or nullopt (registered kinds included).
std::optional<ReaderKind> FindReaderKind(std::uint32_t kind);

// The driver library loaded for a kind: the table's name, except kind 6 whose reader
// is driven by "VXRD03NM.dll" while its record names "VXRD03MM.dll". Empty for kinds
// not in the table.
std::string_view GetDriverLibraryName(std::uint32_t kind);

// The kernel driver name of a kind; empty for kinds not in the table.
std::string_view GetKernelDriverName(std::uint32_t kind);

// Kind 7's two descriptions.
inline constexpr std::string_view kLumoraRollDescription = "VexaAPI Lumora-R";
inline constexpr std::string_view kLumoraFlatDescription = "VexaAPI Lumora-F";

// The enumeration order of kinds; 16 stands for every registered driver.
std::span<const std::uint8_t> EnumerationOrder();

}  // namespace vexa::device
