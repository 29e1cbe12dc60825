/*
 * Serves a flow from the instance it holds by reference, so the host must not outlive that
 * instance. Device questions go through the device's function table, and engine and record calls
 * are passed on to the instance.
 */
#include "exports/instance_flow_host.h"

namespace vexa::api {

// The device is fetched again on each call instead of being kept. A missing device, table or entry
// gives null, so the flow must test the result.
ISensor* InstanceFlowHost::Sensor() {
  IVexaDevice* device = instance_.device();
  if (!device || !device->ops || !device->ops->GetSensor) return nullptr;
  return device->ops->GetSensor(device);
}

DeviceState* InstanceFlowHost::ReaderState() {
  IVexaDevice* device = instance_.device();
  if (!device || !device->ops || !device->ops->GetDeviceState) return nullptr;
  return device->ops->GetDeviceState(device);
}

// Gathers values from two settings arrays. The initialisers must follow the order in which
// FlowSettings declares its fields.
ui::FlowSettings InstanceFlowHost::Settings() const {
  const InstanceSettings::Info0& info0 = instance_.settings().info0();
  const InstanceSettings::Info1& info1 = instance_.settings().info1();
  return {.default_timeout = info0[InstanceSettings::kDefaultTimeout],
          .verify_image_quality = info0[InstanceSettings::kVerifyImageQuality],
          .enroll_image_quality = info0[InstanceSettings::kEnrollImageQuality],
          .max_fingers_for_enroll = info0[InstanceSettings::kMaxFingersForEnroll],
          .enroll_security_level = info1[InstanceSettings::kEnrollSecurityLevel],
          .min_fingers_for_enroll = info1[InstanceSettings::kMinFingersForEnroll]};
}

std::uint32_t InstanceFlowHost::CreateExtractorAndMatcher() {
  fir::CFIREngine& engine = instance_.fir_engine();
  // A nonzero code is a failure and ends the call before the matcher is created.
  if (const std::uint32_t code = engine.CreateExtractor()) return code;
  return engine.CreateMatcher();
}

std::unique_ptr<fir::FIRRecord> InstanceFlowHost::NewRecord(std::uint16_t data_type, std::uint16_t purpose,
                                                            std::uint16_t quality, std::uint8_t finger_count,
                                                            std::uint8_t reserved1, std::uint8_t samples_per_finger) {
  return instance_.NewRecord(data_type, purpose, quality, finger_count, reserved1, samples_per_finger);
}

}  // namespace vexa::api
