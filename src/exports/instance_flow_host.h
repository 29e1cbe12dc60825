// The flows' host served by an instance: what the capture, adjustment and enrolment
// flows read and do, taken from the instance that called the export.
#pragma once

#include "instance/instance.h"
#include "ui/flow_host.h"

namespace vexa::api {

class InstanceFlowHost final : public ui::FlowHost {
 public:
  explicit InstanceFlowHost(CBSPInstance& instance) : instance_(instance) {}

  ISensor* Sensor() override;
  DeviceState* ReaderState() override;
  std::uint16_t OpenedDeviceId() const override { return instance_.opened_device_id(); }
  const SensorInfo& ReaderInfo() const override { return instance_.sensor_info(); }
  void TakeSensorLevels(const SensorInfo& info) override { instance_.TakeSensorLevels(info); }
  ui::FlowSettings Settings() const override;

  std::uint32_t CreateExtractorAndMatcher() override;
  algorithm::CFeatureExtractor* Extractor() override { return instance_.fir_engine().Extractor(); }
  const algorithm::CFeatureMatcher* Matcher() override { return instance_.fir_engine().Matcher(); }
  std::unique_ptr<fir::FIRRecord> NewRecord(std::uint16_t data_type, std::uint16_t purpose, std::uint16_t quality,
                                            std::uint8_t finger_count, std::uint8_t reserved1,
                                            std::uint8_t samples_per_finger) override;

 private:
  CBSPInstance& instance_;
};

}  // namespace vexa::api
