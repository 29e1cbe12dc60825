#include "instance/instance_settings.h"

#include <cstring>

#include "vexa/result.h"

namespace vexa::api {
namespace {

bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return value >= low && value <= high; }

std::uint32_t CheckHeader(std::uint8_t structure_type, const void* record) {
  if (!record) return VEXA_ERROR_NULL_ARGUMENT;
  if (structure_type > 1) return VEXA_ERROR_UNSUPPORTED;
  std::uint32_t word0;
  std::memcpy(&word0, record, sizeof word0);
  if (word0 != structure_type) return VEXA_ERROR_STRUCTURE_TYPE;
  return VEXA_OK;
}

}  // namespace

std::uint32_t InstanceSettings::Get(std::uint8_t structure_type, void* record) const {
  if (const std::uint32_t code = CheckHeader(structure_type, record)) return code;
  if (structure_type == 0)
    std::memcpy(record, info0_.data(), sizeof info0_);
  else
    std::memcpy(record, info1_.data(), sizeof info1_);
  return VEXA_OK;
}

std::uint32_t InstanceSettings::Set(std::uint8_t structure_type, const void* record) {
  if (const std::uint32_t code = CheckHeader(structure_type, record)) return code;
  if (structure_type == 0) {
    Info0 candidate;
    std::memcpy(candidate.data(), record, sizeof candidate);
    if (const std::uint32_t code = CheckInfo0(candidate, info1_)) return code;
    info0_ = candidate;
  } else {
    Info1 candidate;
    std::memcpy(candidate.data(), record, sizeof candidate);
    if (const std::uint32_t code = CheckInfo1(candidate, info0_)) return code;
    info1_ = candidate;
  }
  return VEXA_OK;
}

std::uint32_t InstanceSettings::CheckInfo0(const Info0& w, const Info1& current) {
  if (!InRange(w[kMaxFingersForEnroll], 1, 10)) return VEXA_ERROR_MAX_FINGERS_RANGE;
  if (w[kMaxFingersForEnroll] < current[kMinFingersForEnroll]) return VEXA_ERROR_FINGER_COUNT_CONFLICT;
  if (!InRange(w[kSamplesPerFinger], 1, 10)) return VEXA_ERROR_SAMPLES_PER_FINGER_RANGE;
  if (!InRange(w[kEnrollImageQuality], 30, 100)) return VEXA_ERROR_ENROLL_QUALITY_RANGE;
  if (w[kVerifyImageQuality] > 100) return VEXA_ERROR_VERIFY_QUALITY_RANGE;
  if (w[kIdentifyImageQuality] > 100) return VEXA_ERROR_IDENTIFY_QUALITY_RANGE;
  if (!InRange(w[kSecurityLevel], 1, 9)) return VEXA_ERROR_SECURITY_LEVEL_RANGE;
  return VEXA_OK;
}

std::uint32_t InstanceSettings::CheckInfo1(const Info1& w, const Info0& current) {
  if (!InRange(w[kEnrollSecurityLevel], 1, 9)) return VEXA_ERROR_ENROLL_SECURITY_LEVEL_RANGE;
  if (w[kMinFingersForEnroll] > 10 || w[kMinFingersForEnroll] > current[kMaxFingersForEnroll])
    return VEXA_ERROR_FINGER_COUNT_CONFLICT;
  return VEXA_OK;
}

}  // namespace vexa::api
