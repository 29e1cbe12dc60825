// The instance operations that exchange InitInfo0 and the skin path with the settings
// block another process shares with us.
#include <array>
#include <cstring>

#include "instance/instance.h"
#include "instance/shared_memory.h"
#include "instance/shared_settings.h"
#include "vexa/result.h"

namespace vexa::api {
namespace {

// The values SetInitInfoEx takes from the block, each with the word it replaces and the
// default GetDwordValue falls back to.
struct SharedSetting {
  std::u16string_view name;
  InstanceSettings::Info0Word word;
  std::uint32_t default_value;
};
constexpr std::array<SharedSetting, 7> kSharedSettings{{
    {u"MaxFingersForEnroll", InstanceSettings::kMaxFingersForEnroll, 10},
    {u"SamplesPerFinger", InstanceSettings::kSamplesPerFinger, 2},
    {u"DefaultTimeout", InstanceSettings::kDefaultTimeout, 10000},
    {u"EnrollImageQuality", InstanceSettings::kEnrollImageQuality, 50},
    {u"VerifyImageQuality", InstanceSettings::kVerifyImageQuality, 30},
    {u"IdentifyImageQuality", InstanceSettings::kIdentifyImageQuality, 50},
    {u"SecurityLevel", InstanceSettings::kSecurityLevel, 5},
}};

}  // namespace

std::u16string SkinPathFromBlockValue(const std::uint8_t* bytes, std::uint32_t length) {
  std::u16string path;
  for (std::uint32_t at = 0; at + 1 < length; at += 2) {
    char16_t unit;
    std::memcpy(&unit, bytes + at, sizeof unit);
    if (unit == u'\0') break;
    path += unit;
  }
  return path;
}

std::uint32_t CBSPInstance::GetInitInfoEx() {
  CSharedMemory block(kSharedSettingsName, kSharedSettingsSize);
  if (!block.IsCreated()) return VEXA_ERROR_FAILED;
  if (block.ValueExists(u"InitInfo0")) {
    InstanceSettings::Info0 record{};
    GetInitInfo(0, record.data());
    block.SetValue(u"InitInfo0", record.data(), sizeof record);  // a failure leaves its code as the last error
  }
  return VEXA_OK;
}

std::uint32_t CBSPInstance::SetInitInfoEx(SkinPathSink apply_skin) {
  CSharedMemory block(kSharedSettingsName, kSharedSettingsSize);
  if (!block.IsCreated()) return VEXA_OK;  // the block's code stays the last error

  if (apply_skin && block.ValueExists(u"Skin")) {
    std::array<std::uint8_t, kSkinValueBufferBytes> buffer{};
    std::uint32_t length = kSkinValueCapacity;
    if (block.GetValue(u"Skin", buffer.data(), &length) && length > 0) {
      // The writer may leave the path unterminated: it is bounded by the length read.
      // The skin is a pack file, read as data, so a path another user wrote into the
      // block can never run code here.
      const std::u16string skin_path = SkinPathFromBlockValue(buffer.data(), length);
      apply_skin(skin_path.c_str());
    }
  }

  InstanceSettings::Info0 record{};
  settings_.Get(0, record.data());
  for (const SharedSetting& setting : kSharedSettings)
    if (block.ValueExists(setting.name))
      record[setting.word] = block.GetDwordValue(setting.name, setting.default_value);
  // The result stays 0 as callers expect; the code of applying the values (0, or the
  // range code of the first refused value, when none is applied) is the last error.
  SetInitInfo(0, record.data());
  return VEXA_OK;
}

}  // namespace vexa::api
