// What the capture, adjustment and enrolment flows need from the instance that calls
// them, and nothing more: the open reader, the instance's copy of its sensor
// information, the settings the flows read, the opened device id, and for enrolment the
// FIR engine's algorithm objects and new records. The exports serve it from the
// instance (exports/instance_flow_host.h), so the flows never see the instance itself.
#pragma once

#include <cstdint>
#include <memory>

#include "fir/fir_record.h"
#include "vexa/device.h"
#include "vexa/device_manager_plugin.h"
#include "vexa/sensor_plugin.h"

namespace vexa::algorithm {
class CFeatureExtractor;
class CFeatureMatcher;
}  // namespace vexa::algorithm

namespace vexa::ui {

// The instance settings the flows read, as they stand when a flow starts.
struct FlowSettings {
  std::uint32_t default_timeout = 0;       // DefaultTimeout: stands for a caller's -1
  std::uint32_t verify_image_quality = 0;  // a capture frame counts as good from it
  std::uint32_t enroll_image_quality = 0;  // an enrolment scan counts as good from it
  std::uint32_t max_fingers_for_enroll = 0;
  std::uint32_t enroll_security_level = 0;  // the two scans of a finger must match at it
  std::uint32_t min_fingers_for_enroll = 0;
};

class FlowHost {
 public:
  virtual ~FlowHost() = default;

  // The open reader's sensor and its device state; null when no reader is open.
  virtual ISensor* Sensor() = 0;
  virtual DeviceState* ReaderState() = 0;
  // The id the open reader was opened with; 0 when none is open.
  virtual std::uint16_t OpenedDeviceId() const = 0;
  // The instance's copy of the open reader's information (image size, levels).
  virtual const SensorInfo& ReaderInfo() const = 0;
  // The copy takes a reader's levels (brightness, second and third level).
  virtual void TakeSensorLevels(const SensorInfo& info) = 0;
  virtual FlowSettings Settings() const = 0;

  // Enrolment. Makes the FIR engine's extractor, then its matcher, when missing: 0, or
  // the code of the first that could not be made.
  virtual std::uint32_t CreateExtractorAndMatcher() = 0;
  virtual algorithm::CFeatureExtractor* Extractor() = 0;
  virtual const algorithm::CFeatureMatcher* Matcher() = 0;
  // A new record of the FIR engine for the flow to fill.
  virtual std::unique_ptr<fir::FIRRecord> NewRecord(std::uint16_t data_type, std::uint16_t purpose,
                                                    std::uint16_t quality, std::uint8_t finger_count,
                                                    std::uint8_t reserved1, std::uint8_t samples_per_finger) = 0;
};

}  // namespace vexa::ui
