// The two init-info records of an instance and their range checks.
//
// Records travel as arrays of u32 words (InitInfo0: 8 words, InitInfo1: 10 words);
// word 0 of each is its structure type.
#pragma once

#include <array>
#include <cstdint>

namespace vexa::api {

class InstanceSettings {
 public:
  static constexpr std::size_t kInfo0Words = 8;
  static constexpr std::size_t kInfo1Words = 10;
  using Info0 = std::array<std::uint32_t, kInfo0Words>;
  using Info1 = std::array<std::uint32_t, kInfo1Words>;

  // Word positions of InitInfo0 and InitInfo1.
  enum Info0Word : std::size_t {
    kMaxFingersForEnroll = 1,
    kSamplesPerFinger = 2,
    kDefaultTimeout = 3,
    kEnrollImageQuality = 4,
    kVerifyImageQuality = 5,
    kIdentifyImageQuality = 6,
    kSecurityLevel = 7,
  };
  enum Info1Word : std::size_t {
    kEnrollSecurityLevel = 1,
    kMinFingersForEnroll = 2,
  };

  // Copies record type 0 or 1 into the caller's record, whose word 0 must name the
  // type. Codes: 2 null record, 3 unknown type, 5 word 0 differs from the type.
  std::uint32_t Get(std::uint8_t structure_type, void* record) const;

  // Checks every value of the record and stores all of it, or nothing.
  // Codes: 2, 3, 5 as Get; 16-21, 27, 28 a value out of range.
  std::uint32_t Set(std::uint8_t structure_type, const void* record);

  const Info0& info0() const { return info0_; }
  const Info1& info1() const { return info1_; }

 private:
  static std::uint32_t CheckInfo0(const Info0& candidate, const Info1& current);
  static std::uint32_t CheckInfo1(const Info1& candidate, const Info0& current);

  Info0 info0_{0, 10, 2, 10000, 50, 30, 50, 5};
  Info1 info1_{1, 5, 0, 0, 0, 0, 0, 0, 0, 0};
};

}  // namespace vexa::api
