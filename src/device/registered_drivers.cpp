/*
 * Turns the registry's driver subkeys into RegisteredDriver values. The store is read afresh on
 * each call and nothing is cached, so a changed registration shows up at the next enumeration or
 * automatic open.
 */
#include "device/registered_drivers.h"

#include "platform/registry.h"

namespace vexa::device {

std::vector<RegisteredDriver> ReadRegisteredDrivers() {
  std::vector<RegisteredDriver> drivers;
  const auto key = platform::RegistryKey::Open(kDriversKeyPath);
  if (!key) return drivers;
  for (const std::string& name : key->SubkeyNames()) {
    const auto subkey = key->OpenSubkey(name);
    if (!subkey) continue;
    auto library = subkey->ReadString("DLL");
    const auto id = subkey->ReadU32("ID");
    // Both values are needed to load and number a driver; a subkey lacking either is skipped and
    // the rest are still listed.
    if (!library || !id) continue;
    if (library->size() > kMaxLibraryNameChars) library->resize(kMaxLibraryNameChars);
    RegisteredDriver driver;
    driver.model_code = name;
    driver.library = std::move(*library);
    driver.id = *id;
    driver.description = subkey->ReadString("Description").value_or("");
    driver.kernel_driver = subkey->ReadString("SYS").value_or("");
    driver.auto_on = subkey->ReadU32("AutoOn").value_or(0);
    drivers.push_back(std::move(driver));
  }
  return drivers;
}

std::optional<RegisteredDriver> FindRegisteredDriver(std::uint8_t kind) {
  for (RegisteredDriver& driver : ReadRegisteredDrivers())
    if (driver.id == kind) return std::move(driver);
  return std::nullopt;
}

}  // namespace vexa::device
