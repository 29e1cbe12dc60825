#include "instance/instance.h"

#include <cstring>

#include "platform/last_error.h"
#include "vexa/result.h"

namespace vexa::api {

using platform::SetLastErrorAndReturn;

CBSPInstance::CBSPInstance() { fir_engine_.SetSecurityLevel(settings_.info0()[InstanceSettings::kSecurityLevel]); }

std::uint32_t CBSPInstance::GetVersion(void* out) const {
  if (!out) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  const std::uint32_t words[2] = {kVersion.major, kVersion.minor};
  std::memcpy(out, words, sizeof words);
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CBSPInstance::GetInitInfo(std::uint8_t structure_type, void* record) const {
  return SetLastErrorAndReturn(settings_.Get(structure_type, record));
}

std::uint32_t CBSPInstance::SetInitInfo(std::uint8_t structure_type, const void* record) {
  const std::uint32_t code = settings_.Set(structure_type, record);
  if (code == VEXA_OK && structure_type == 0)
    fir_engine_.SetSecurityLevel(settings_.info0()[InstanceSettings::kSecurityLevel]);
  return SetLastErrorAndReturn(code);
}

std::uint32_t CBSPInstance::OpenDevice(std::uint16_t id) {
  IVexaDevice* manager = device();
  const std::uint32_t code = manager->ops->OpenDevice(manager, id, &sensor_info_);
  if (code == VEXA_OK) {
    opened_device_id_ = id;
    fir_engine_.SetDevice(id, &sensor_info_);
  }
  return SetLastErrorAndReturn(code);
}

std::uint32_t CBSPInstance::CloseDevice(std::uint16_t id) {
  IVexaDevice* manager = device();
  const std::uint32_t code = manager->ops->CloseDevice(manager, id, &sensor_info_);
  if (code == VEXA_OK) {
    opened_device_id_ = 0;
    fir_engine_.SetDevice(0, &sensor_info_);
  }
  return SetLastErrorAndReturn(code);
}

}  // namespace vexa::api
