// The public headers seen from C++: they compile under the project's warnings, and the
// result codes are the numbers callers and stored peers rely on.
#include <vexa/vexa.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <type_traits>

namespace {

struct NamedCode {
  // Used only in failure messages.
  const char* name;
  // Rows are brace-initialised, so a constant that does not fit 32 unsigned bits, such as a
  // negative one, stops the build instead of being converted silently.
  std::uint32_t value;
  std::uint32_t expected;
};

#define VEXA_CODE(name, expected) \
  NamedCode { #name, name, expected }

// Every code with the number of its family; a slip in a constant shows here by name.
const NamedCode kCodes[] = {
    VEXA_CODE(VEXA_OK, 0),
    VEXA_CODE(VEXA_ERROR_INVALID_HANDLE, 1),
    VEXA_CODE(VEXA_ERROR_NULL_ARGUMENT, 2),
    VEXA_CODE(VEXA_ERROR_UNSUPPORTED, 3),
    VEXA_CODE(VEXA_ERROR_FAILED, 4),
    VEXA_CODE(VEXA_ERROR_STRUCTURE_TYPE, 5),
    VEXA_CODE(VEXA_ERROR_FIR_NOT_RAW, 6),
    VEXA_CODE(VEXA_ERROR_ENGINE_CREATION, 7),
    VEXA_CODE(VEXA_ERROR_EXTRACTION, 9),
    VEXA_CODE(VEXA_ERROR_FIR_NOT_PROCESSED, 10),
    VEXA_CODE(VEXA_ERROR_FIR_CHECKSUM, 11),
    VEXA_CODE(VEXA_ERROR_FIR_ENCRYPTED_LENGTH, 12),
    VEXA_CODE(VEXA_ERROR_FIR_FORMAT, 13),
    VEXA_CODE(VEXA_ERROR_FIR_HEADER_VERSION, 14),
    VEXA_CODE(VEXA_ERROR_MAX_FINGERS_RANGE, 16),
    VEXA_CODE(VEXA_ERROR_SAMPLES_PER_FINGER_RANGE, 17),
    VEXA_CODE(VEXA_ERROR_ENROLL_QUALITY_RANGE, 18),
    VEXA_CODE(VEXA_ERROR_VERIFY_QUALITY_RANGE, 19),
    VEXA_CODE(VEXA_ERROR_IDENTIFY_QUALITY_RANGE, 20),
    VEXA_CODE(VEXA_ERROR_SECURITY_LEVEL_RANGE, 21),
    VEXA_CODE(VEXA_ERROR_TEMPLATE_LENGTH, 22),
    VEXA_CODE(VEXA_ERROR_TEMPLATE_CONVERSION, 23),
    VEXA_CODE(VEXA_ERROR_NOT_TWO_SAMPLES, 25),
    VEXA_CODE(VEXA_ERROR_INPUT_FIR_FORM, 26),
    VEXA_CODE(VEXA_ERROR_ENROLL_SECURITY_LEVEL_RANGE, 27),
    VEXA_CODE(VEXA_ERROR_FINGER_COUNT_CONFLICT, 28),
    VEXA_CODE(VEXA_ERROR_ENUMERATION_MEMORY, 0x24),
    VEXA_CODE(VEXA_ERROR_DEVICE_OPEN, 0x101),
    VEXA_CODE(VEXA_ERROR_DEVICE_NO_DRIVER, 0x102),
    VEXA_CODE(VEXA_ERROR_DEVICE_NOT_OPENED_ID, 0x103),
    VEXA_CODE(VEXA_ERROR_DEVICE_ALREADY_OPEN, 0x104),
    VEXA_CODE(VEXA_ERROR_DEVICE_NOT_OPEN, 0x105),
    VEXA_CODE(VEXA_ERROR_DEVICE_BRIGHTNESS, 0x106),
    VEXA_CODE(VEXA_ERROR_DEVICE_SECOND_LEVEL, 0x107),
    VEXA_CODE(VEXA_ERROR_DEVICE_NOT_SUPPORTED, 0x109),
    VEXA_CODE(VEXA_ERROR_DEVICE_OPEN_CHECK, 0x10A),
    VEXA_CODE(VEXA_ERROR_DEVICE_LOST, 0x10B),
    VEXA_CODE(VEXA_ERROR_DEVICE_LIBRARY_LOAD, 0x10C),
    VEXA_CODE(VEXA_ERROR_DEVICE_SENSOR_CREATE, 0x10D),
    VEXA_CODE(VEXA_ERROR_DEVICE_NO_SENSOR_ENTRY, 0x10E),
    VEXA_CODE(VEXA_ERROR_DEVICE_IDENTITY_READ, 0x10F),
    VEXA_CODE(VEXA_CANCELLED, 0x201),
    VEXA_CODE(VEXA_ENROLL_BACK, 0x202),
    VEXA_CODE(VEXA_TIMEOUT, 0x203),
    VEXA_CODE(VEXA_TIMEOUT_STATUS_60, 0x204),
    VEXA_CODE(VEXA_EVENT_PLACE_FINGER, 0x205),
    VEXA_CODE(VEXA_EVENT_HOLD_FINGER, 0x206),
    VEXA_CODE(VEXA_EVENT_REMOVE_FINGER, 0x207),
    VEXA_CODE(VEXA_EVENT_PLACE_AGAIN, 0x208),
    VEXA_CODE(VEXA_EVENT_SCANS_MATCHED, 0x209),
    VEXA_CODE(VEXA_EVENT_SCANS_DIFFER, 0x20A),
    VEXA_CODE(VEXA_ERROR_PELLIX_MAX_CANDIDATES, 0x301),
    VEXA_CODE(VEXA_ERROR_PELLIX_LOAD, 0x302),
    VEXA_CODE(VEXA_ERROR_PELLIX_NOT_LOADED, 0x303),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_101, 0x304),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_102, 0x305),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_103, 0x306),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_104, 0x307),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_201, 0x308),
    VEXA_CODE(VEXA_ERROR_PELLIX_NOT_IDENTIFIED, 0x309),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_501, 0x30A),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_502, 0x30B),
    VEXA_CODE(VEXA_ERROR_PELLIX_ENGINE_503, 0x30C),
    VEXA_CODE(VEXA_ERROR_PELLIX_KEY_EXISTS, 0x30D),
    VEXA_CODE(VEXA_ERROR_PELLIX_USER_ID_RANGE, 0x30E),
    VEXA_CODE(VEXA_ERROR_INDEX_VALUE_RANGE, 0x501),
    VEXA_CODE(VEXA_ERROR_INDEX_NOT_INITIALISED, 0x502),
    VEXA_CODE(VEXA_ERROR_INDEX_FILE_WRITE, 0x503),
    VEXA_CODE(VEXA_ERROR_INDEX_FILE_READ, 0x504),
    VEXA_CODE(VEXA_ERROR_INDEX_FILE_VERSION, 0x505),
    VEXA_CODE(VEXA_ERROR_INDEX_NOT_IDENTIFIED, 0x506),
    VEXA_CODE(VEXA_ERROR_INDEX_KEY_EXISTS, 0x507),
    VEXA_CODE(VEXA_ERROR_INDEX_STOPPED, 0x508),
    VEXA_CODE(VEXA_ERROR_OPTIONAL_KEY, 0xA000),
    VEXA_CODE(VEXA_ERROR_OPTIONAL_TEXT, 0xA010),
    VEXA_CODE(VEXA_ERROR_OPTIONAL_TAG, 0xA020),
    VEXA_CODE(VEXA_ERROR_OPTIONAL_STAMP, 0xA030),
};

// Covers just the codes listed in the table: a constant added to the header is not checked until
// it gets a row. Numbers without a row, such as 8, 15 and 24, are neither reserved nor tested
// here. Mind the mixed notation: 0x24 is 36, so it does not collide with the decimal codes up to
// 28.
TEST(ResultCodes, HaveTheirFamilyNumbersAndAreDistinct) {
  std::set<std::uint32_t> seen;
  for (const NamedCode& code : kCodes) {
    // EXPECT rather than ASSERT, so one run names every wrong row.
    EXPECT_EQ(code.value, code.expected) << code.name;
    // insert reports false in `second` when the value is already in the set, so the later of two
    // equal codes is the one named. This also catches a pair whose expected numbers were both
    // typed alike, which the comparison above would accept. If VEXA_TIMEOUT were 0x201, both
    // checks would fail: it differs from 0x203, and VEXA_CANCELLED has already put 0x201 in the
    // set.
    EXPECT_TRUE(seen.insert(code.value).second) << code.name << " repeats another code";
  }
}

// Callers copy records with memcpy and the layout checks use offsetof: both need plain
// standard-layout records.
template <typename... Records>
constexpr bool AllPlainRecords() {
  return ((std::is_standard_layout_v<Records> && std::is_trivially_copyable_v<Records>)&&...);
}
static_assert(
    AllPlainRecords<VersionInfo, InitInfo0, InitInfo1, FIRHeader, FIRExtension, ExtendedFIRHeader, StandardFIR,
                    ExtendedFIR, TextFIR, InputFIR, FIRPayload, MatchOption, OptionalData, QualityInfo,
                    ExportTemplateSlot, ExportFingerSlots, ExportTemplate, ExportFingerTemplates, ExportData,
                    ExportImage, ExportAuditFinger, ExportAuditData, ExportRidgeFinger, ExportRidgeData, SensorInfo,
                    DeviceInfo0, DriverVersionInfo, DeviceRecord, CallbackInfo, CaptureCallbackData, EventCallbackData,
                    WindowOption2, WindowOption, CaptureOption, RollCaptureImage, IndexSearchKey, IndexSearchInitInfo,
                    IndexSearchSampleInfo, IndexSearchCallbackInfo, IndexSearchCallback, PellixInitInfo, PellixKey,
                    PellixCandidate, PellixCandidateEx, PellixExtensionInfo>());

}  // namespace
