// The FIR engine of an instance: owns FIR records, processing and matching.
//
// This first version holds only what the instance hands it (the default security level
// and the opened reader); records, processing and matching join it later.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace vexa::fir {

class CFIREngine {
 public:
  void SetSecurityLevel(std::uint32_t level) { security_level_ = level; }
  std::uint32_t SecurityLevel() const { return security_level_; }

  // Remembers the opened reader's id and a copy of its 40-byte sensor information.
  void SetDevice(std::uint16_t id, const void* sensor_info) {
    device_id_ = id;
    if (sensor_info) std::memcpy(sensor_info_.data(), sensor_info, sensor_info_.size());
  }
  std::uint16_t DeviceId() const { return device_id_; }

 private:
  std::uint32_t security_level_ = 5;
  std::uint16_t device_id_ = 0;
  std::array<std::uint8_t, 40> sensor_info_{};
};

}  // namespace vexa::fir
