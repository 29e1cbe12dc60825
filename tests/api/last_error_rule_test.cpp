// The last-error rule of src/exports/export_frame.h, export by export: with a marker
// set beforehand, each call either leaves the code it returns as the last error, or
// leaves the marker, as its header documents. The calls are refused ones (null or
// missing arguments, no reader, no engine), so none needs a reader, a window or data.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "vexa/vexa.h"

namespace {

constexpr std::uint32_t kMarker = 0xC0FFEEu;  // no export returns it

enum class LastError {
  kResult,   // the code the export returned
  kNone,     // untouched: still the marker
  kRefused,  // untouched, and the export returned VEXA_ERROR_INVALID_HANDLE
};

struct Row {
  const char* name;
  std::function<std::uint32_t(VexaHandle)> call;
  LastError with_instance;
  LastError with_null_handle;
};

// An instance whose folders are empty temporary ones: no reader, no driver, no engine.
class LastErrorRuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(VexaAPI_Init(&handle_), VEXA_OK); }
  void TearDown() override { VexaAPI_Terminate(handle_); }

  vexa::test::TempDir dir_;
  vexa::test::ScopedEnv system_{"VEXA_SYSTEM_DIR", dir_.path().string()};
  vexa::test::ScopedEnv library_{"VEXA_LIBRARY_DIR", dir_.path().string()};
  vexa::test::ScopedEnv appdata_{"VEXA_COMMON_APPDATA", dir_.path().string()};
  VexaHandle handle_ = nullptr;
};

using E = LastError;

std::vector<Row> Rows() {
  return {
      // Instance family.
      {"GetVersion", [](VexaHandle h) { return VexaAPI_GetVersion(h, nullptr); }, E::kResult, E::kRefused},
      {"GetValidityCode", [](VexaHandle h) { return VexaAPI_GetValidityCode(h, 1, 2, 3, 4, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"GetInitInfo", [](VexaHandle h) { return VexaAPI_GetInitInfo(h, 7, nullptr); }, E::kResult, E::kRefused},
      {"SetInitInfo", [](VexaHandle h) { return VexaAPI_SetInitInfo(h, 7, nullptr); }, E::kResult, E::kRefused},
      {"GetMatchAlignInfo", [](VexaHandle h) { return VexaAPI_GetMatchAlignInfo(h, 0, 0, 0, 0, 0); }, E::kNone,
       E::kNone},
      // Device family, without a reader.
      {"EnumerateDevice", [](VexaHandle h) { return VexaAPI_EnumerateDevice(h, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"EnumerateDeviceEx", [](VexaHandle h) { return VexaAPI_EnumerateDeviceEx(h, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"OpenDevice", [](VexaHandle h) { return VexaAPI_OpenDevice(h, 0x0002); }, E::kResult, E::kRefused},
      {"CloseDevice", [](VexaHandle h) { return VexaAPI_CloseDevice(h, 0x0002); }, E::kResult, E::kRefused},
      {"GetOpenedDeviceID", [](VexaHandle h) { return static_cast<std::uint32_t>(VexaAPI_GetOpenedDeviceID(h)); },
       E::kNone, E::kRefused},
      {"GetDeviceInfo", [](VexaHandle h) { return VexaAPI_GetDeviceInfo(h, 0x0002, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"SetDeviceInfo", [](VexaHandle h) { return VexaAPI_SetDeviceInfo(h, 0x0002, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"GetDeviceDriverVersionInfo",
       [](VexaHandle h) { return VexaAPI_GetDeviceDriverVersionInfo(h, 0x0002, 0, nullptr); }, E::kResult, E::kRefused},
      {"WriteDataToDevice", [](VexaHandle h) { return VexaAPI_WriteDataToDevice(h, 0, 0); }, E::kResult, E::kRefused},
      {"ReadDataFromDevice", [](VexaHandle h) { return VexaAPI_ReadDataFromDevice(h, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"DeviceIoControl", [](VexaHandle h) { return VexaAPI_DeviceIoControl(h, 1, nullptr, 0, nullptr, 0, nullptr); },
       E::kResult, E::kRefused},
      {"CheckFinger", [](VexaHandle h) { return VexaAPI_CheckFinger(h, nullptr); }, E::kResult, E::kRefused},
      // Capture family, without a reader.
      {"Capture", [](VexaHandle h) { return VexaAPI_Capture(h, 1, nullptr, 0, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"LP_Capture", [](VexaHandle h) { return VexaAPI_LP_Capture(h, 1, nullptr, 0, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"CaptureEx", [](VexaHandle h) { return VexaAPI_CaptureEx(h, 1, nullptr, 0, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"LP_CaptureEx", [](VexaHandle h) { return VexaAPI_LP_CaptureEx(h, 1, nullptr, 0, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"Verify", [](VexaHandle h) { return VexaAPI_Verify(h, nullptr, nullptr, nullptr, 0, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"LP_Verify", [](VexaHandle h) { return VexaAPI_LP_Verify(h, nullptr, nullptr, nullptr, 0, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"VerifyEx",
       [](VexaHandle h) { return VexaAPI_VerifyEx(h, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"LP_VerifyEx",
       [](VexaHandle h) { return VexaAPI_LP_VerifyEx(h, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      // The roll captures' refusals before the reader is asked set no last error.
      {"RollCapture", [](VexaHandle h) { return VexaAPI_RollCapture(h, 1, 0, nullptr, nullptr, nullptr); }, E::kNone,
       E::kRefused},
      {"RollCaptureEx", [](VexaHandle h) { return VexaAPI_RollCaptureEx(h, 0, 0, nullptr, nullptr); }, E::kNone,
       E::kRefused},
      {"Enroll", [](VexaHandle h) { return VexaAPI_Enroll(h, nullptr, nullptr, nullptr, 0, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"LP_Enroll", [](VexaHandle h) { return VexaAPI_LP_Enroll(h, nullptr, nullptr, nullptr, 0, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"AdjustDevice", [](VexaHandle h) { return VexaAPI_AdjustDevice(h, nullptr); }, E::kResult, E::kRefused},
      // FIR handles and forms: static, the handle is neither tested nor used.
      {"FreeFIRHandle", [](VexaHandle h) { return VexaAPI_FreeFIRHandle(h, nullptr); }, E::kResult, E::kResult},
      {"GetFIRFromHandle", [](VexaHandle h) { return VexaAPI_GetFIRFromHandle(h, nullptr, nullptr); }, E::kResult,
       E::kResult},
      {"GetHeaderFromHandle", [](VexaHandle h) { return VexaAPI_GetHeaderFromHandle(h, nullptr, nullptr); }, E::kResult,
       E::kResult},
      {"GetExtendedFIRFromHandle",
       [](VexaHandle h) { return VexaAPI_GetExtendedFIRFromHandle(h, nullptr, nullptr, 0); }, E::kResult, E::kResult},
      {"GetExtendedHeaderFromHandle",
       [](VexaHandle h) { return VexaAPI_GetExtendedHeaderFromHandle(h, nullptr, nullptr, 0); }, E::kResult,
       E::kResult},
      {"FreeFIR", [](VexaHandle h) { return VexaAPI_FreeFIR(h, nullptr); }, E::kResult, E::kResult},
      {"FreePayload", [](VexaHandle h) { return VexaAPI_FreePayload(h, nullptr); }, E::kResult, E::kResult},
      {"GetTextFIRFromHandle", [](VexaHandle h) { return VexaAPI_GetTextFIRFromHandle(h, nullptr, nullptr, 0); },
       E::kResult, E::kResult},
      {"GetExtendedTextFIRFromHandle",
       [](VexaHandle h) { return VexaAPI_GetExtendedTextFIRFromHandle(h, nullptr, nullptr, 0, 0); }, E::kResult,
       E::kResult},
      {"FreeTextFIR", [](VexaHandle h) { return VexaAPI_FreeTextFIR(h, nullptr); }, E::kResult, E::kResult},
      {"ImportBioAPIOpaqueToFIRHandle",
       [](VexaHandle h) { return VexaAPI_ImportBioAPIOpaqueToFIRHandle(h, nullptr, nullptr, 0); }, E::kResult,
       E::kResult},
      // Processing and matching.
      {"Process", [](VexaHandle h) { return VexaAPI_Process(h, nullptr, nullptr); }, E::kResult, E::kRefused},
      {"LP_Process", [](VexaHandle h) { return VexaAPI_LP_Process(h, nullptr, nullptr); }, E::kResult, E::kRefused},
      {"ProcessEx", [](VexaHandle h) { return VexaAPI_ProcessEx(h, nullptr, nullptr, 0); }, E::kResult, E::kRefused},
      {"CreateTemplate", [](VexaHandle h) { return VexaAPI_CreateTemplate(h, nullptr, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"LP_CreateTemplate",
       [](VexaHandle h) { return VexaAPI_LP_CreateTemplate(h, nullptr, nullptr, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"LP_ConvertToNormalFIR", [](VexaHandle h) { return VexaAPI_LP_ConvertToNormalFIR(h, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"ConvertDPI", [](VexaHandle h) { return VexaAPI_ConvertDPI(h, nullptr, nullptr, 500, 500); }, E::kResult,
       E::kRefused},
      {"VerifyMatch", [](VexaHandle h) { return VexaAPI_VerifyMatch(h, nullptr, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"LP_VerifyMatch", [](VexaHandle h) { return VexaAPI_LP_VerifyMatch(h, nullptr, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"VerifyMatchEx",
       [](VexaHandle h) { return VexaAPI_VerifyMatchEx(h, nullptr, nullptr, nullptr, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"LP_VerifyMatchEx",
       [](VexaHandle h) { return VexaAPI_LP_VerifyMatchEx(h, nullptr, nullptr, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"CompareTwoFIR",
       [](VexaHandle h) { return VexaAPI_CompareTwoFIR(h, nullptr, nullptr, nullptr, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"SetOptionalData", [](VexaHandle h) { return VexaAPI_SetOptionalData(h, nullptr, nullptr, 0, nullptr); },
       E::kResult, E::kRefused},
      {"VerifyMatchWithOptionalData",
       [](VexaHandle h) { return VexaAPI_VerifyMatchWithOptionalData(h, nullptr, nullptr, nullptr, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"GetQualityInfo", [](VexaHandle h) { return VexaAPI_GetQualityInfo(h, nullptr, nullptr, 0, nullptr); },
       E::kResult, E::kRefused},
      {"UpdateFIR", [](VexaHandle h) { return VexaAPI_UpdateFIR(h, nullptr, nullptr, nullptr, nullptr, 0); },
       E::kResult, E::kRefused},
      // Image and ridge data: the two conversions test the handle, the releases do not.
      {"VexaBSPToImage", [](VexaHandle h) { return VexaAPI_VexaBSPToImage(h, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"FreeExportAuditData", [](VexaHandle h) { return VexaAPI_FreeExportAuditData(h, nullptr); }, E::kResult,
       E::kResult},
      {"ImageToVexaBSP", [](VexaHandle h) { return VexaAPI_ImageToVexaBSP(h, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"ImageToVexaBSPEx", [](VexaHandle h) { return VexaAPI_ImageToVexaBSPEx(h, nullptr, nullptr, 0); }, E::kResult,
       E::kRefused},
      {"VexaBSPToRidge", [](VexaHandle h) { return VexaAPI_VexaBSPToRidge(h, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"FreeExportRidgeData", [](VexaHandle h) { return VexaAPI_FreeExportRidgeData(h, nullptr); }, E::kResult,
       E::kResult},
      // Device-family conversions and export data.
      {"RvxToVexaBSP", [](VexaHandle h) { return VexaAPI_RvxToVexaBSP(h, nullptr, 0, VEXA_RVX_PLAIN, 0, nullptr); },
       E::kResult, E::kRefused},
      {"RvxToVexaBSPEx",
       [](VexaHandle h) { return VexaAPI_RvxToVexaBSPEx(h, nullptr, 0, 0, VEXA_RVX_PLAIN, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"ConvertRvxData",
       [](VexaHandle h) { return VexaAPI_ConvertRvxData(h, nullptr, 0, 0, VEXA_RVX_PLAIN, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"FreeData", [](VexaHandle h) { return VexaAPI_FreeData(h, nullptr); }, E::kResult, E::kResult},
      {"ImportDataToVexaBSP", [](VexaHandle h) { return VexaAPI_ImportDataToVexaBSP(h, nullptr, 0, nullptr); },
       E::kResult, E::kRefused},
      {"ImportDataToVexaBSPEx",
       [](VexaHandle h) { return VexaAPI_ImportDataToVexaBSPEx(h, nullptr, 0, 0, nullptr, 0); }, E::kResult,
       E::kRefused},
      {"VexaBSPToRvx", [](VexaHandle h) { return VexaAPI_VexaBSPToRvx(h, nullptr, nullptr, VEXA_RVX_PLAIN); },
       E::kResult, E::kResult},
      {"FreeExportData", [](VexaHandle h) { return VexaAPI_FreeExportData(h, nullptr); }, E::kResult, E::kResult},
      // The IndexSearch database, not initialised, and a FIR that cannot be converted.
      {"TerminateIndexSearchEngine", [](VexaHandle h) { return VexaAPI_TerminateIndexSearchEngine(h); }, E::kResult,
       E::kRefused},
      {"SetIndexSearchInitInfo", [](VexaHandle h) { return VexaAPI_SetIndexSearchInitInfo(h, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"GetIndexSearchInitInfo", [](VexaHandle h) { return VexaAPI_GetIndexSearchInitInfo(h, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"AddFIRToIndexSearchDB", [](VexaHandle h) { return VexaAPI_AddFIRToIndexSearchDB(h, nullptr, 1, nullptr); },
       E::kResult, E::kRefused},
      {"RemoveDataFromIndexSearchDB", [](VexaHandle h) { return VexaAPI_RemoveDataFromIndexSearchDB(h, nullptr); },
       E::kResult, E::kRefused},
      {"RemoveUserFromIndexSearchDB", [](VexaHandle h) { return VexaAPI_RemoveUserFromIndexSearchDB(h, 1); },
       E::kResult, E::kRefused},
      {"IdentifyDataFromIndexSearchDB",
       [](VexaHandle h) { return VexaAPI_IdentifyDataFromIndexSearchDB(h, nullptr, 5, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"IdentifyDataFromIndexSearchDBEx",
       [](VexaHandle h) { return VexaAPI_IdentifyDataFromIndexSearchDBEx(h, nullptr, 5, nullptr, nullptr); },
       E::kResult, E::kRefused},
      {"ClearIndexSearchDB", [](VexaHandle h) { return VexaAPI_ClearIndexSearchDB(h); }, E::kResult, E::kRefused},
      {"SaveIndexSearchDBToFile", [](VexaHandle h) { return VexaAPI_SaveIndexSearchDBToFile(h, nullptr); }, E::kResult,
       E::kRefused},
      {"LoadIndexSearchDBFromFile", [](VexaHandle h) { return VexaAPI_LoadIndexSearchDBFromFile(h, nullptr); },
       E::kResult, E::kRefused},
      {"GetDataCountFromIndexSearchDB", [](VexaHandle h) { return VexaAPI_GetDataCountFromIndexSearchDB(h, nullptr); },
       E::kResult, E::kRefused},
      {"CheckDataExistFromIndexSearchDB",
       [](VexaHandle h) { return VexaAPI_CheckDataExistFromIndexSearchDB(h, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      // The external engine, which cannot be loaded from the empty folder.
      {"InitPellixEngine", [](VexaHandle h) { return VexaAPI_InitPellixEngine(h); }, E::kResult, E::kRefused},
      {"TerminatePellixEngine", [](VexaHandle h) { return VexaAPI_TerminatePellixEngine(h); }, E::kResult, E::kRefused},
      {"SetPellixInitInfo", [](VexaHandle h) { return VexaAPI_SetPellixInitInfo(h, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"GetPellixInitInfo", [](VexaHandle h) { return VexaAPI_GetPellixInitInfo(h, 0, nullptr); }, E::kResult,
       E::kRefused},
      {"AddFIRToPellixDB", [](VexaHandle h) { return VexaAPI_AddFIRToPellixDB(h, nullptr, 1, nullptr); }, E::kResult,
       E::kRefused},
      {"RemoveDataFromPellixDB", [](VexaHandle h) { return VexaAPI_RemoveDataFromPellixDB(h, nullptr); }, E::kResult,
       E::kRefused},
      {"RemoveUserFromPellixDB", [](VexaHandle h) { return VexaAPI_RemoveUserFromPellixDB(h, 1); }, E::kResult,
       E::kRefused},
      {"SearchDataFromPellixDB",
       [](VexaHandle h) { return VexaAPI_SearchDataFromPellixDB(h, nullptr, nullptr, nullptr); }, E::kResult,
       E::kRefused},
      {"IdentifyDataFromPellixDB",
       [](VexaHandle h) { return VexaAPI_IdentifyDataFromPellixDB(h, nullptr, 5, nullptr); }, E::kResult, E::kRefused},
      {"FreePellixCandidate", [](VexaHandle h) { return VexaAPI_FreePellixCandidate(h, nullptr); }, E::kResult,
       E::kResult},
      {"FreePellixExtensionInfo", [](VexaHandle h) { return VexaAPI_FreePellixExtensionInfo(h, nullptr); }, E::kResult,
       E::kResult},
      {"ClearPellixDB", [](VexaHandle h) { return VexaAPI_ClearPellixDB(h); }, E::kResult, E::kRefused},
      {"SavePellixDBToFile", [](VexaHandle h) { return VexaAPI_SavePellixDBToFile(h, nullptr); }, E::kResult,
       E::kRefused},
      {"LoadPellixDBFromFile", [](VexaHandle h) { return VexaAPI_LoadPellixDBFromFile(h, nullptr); }, E::kResult,
       E::kRefused},
      {"ImportIndexSearchDBToPellixDB", [](VexaHandle h) { return VexaAPI_ImportIndexSearchDBToPellixDB(h, nullptr); },
       E::kResult, E::kRefused},
      {"GetDataCountFromPellixDB", [](VexaHandle h) { return VexaAPI_GetDataCountFromPellixDB(h, nullptr); },
       E::kResult, E::kRefused},
      {"CheckDataExistFromPellixDB",
       [](VexaHandle h) { return VexaAPI_CheckDataExistFromPellixDB(h, nullptr, nullptr); }, E::kResult, E::kRefused},
  };
}

void ExpectLastError(const char* name, const char* with, std::uint32_t returned, LastError rule) {
  if (rule == LastError::kResult) {
    EXPECT_EQ(VexaGetLastError(), returned) << name << " with " << with << ": the returned code";
  } else {
    EXPECT_EQ(VexaGetLastError(), kMarker) << name << " with " << with << ": no last error";
  }
}

TEST_F(LastErrorRuleTest, EachExportLeavesItsCodeOrNothingAsDocumented) {
  for (const Row& row : Rows()) {
    VexaSetLastError(kMarker);
    const std::uint32_t returned = row.call(handle_);
    EXPECT_NE(returned, kMarker) << row.name;
    ExpectLastError(row.name, "an instance", returned, row.with_instance);

    VexaSetLastError(kMarker);
    const std::uint32_t refused = row.call(nullptr);
    if (row.with_null_handle == LastError::kRefused) {
      EXPECT_EQ(refused, VEXA_ERROR_INVALID_HANDLE) << row.name << " with a null handle";
    }
    ExpectLastError(row.name, "a null handle", refused, row.with_null_handle);
  }
}

// The rows above are refusals, which end before any work; the rule holds for a
// success as much, including a success that follows a failure.
TEST_F(LastErrorRuleTest, ASuccessClearsAnEarlierFailure) {
  VersionInfo version{};
  ASSERT_EQ(VexaAPI_GetVersion(handle_, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(VexaAPI_GetVersion(handle_, &version), VEXA_OK);
  EXPECT_EQ(VexaGetLastError(), VEXA_OK);
  ASSERT_EQ(VexaAPI_FreeFIR(handle_, nullptr), VexaGetLastError());
  EXPECT_EQ(VexaAPI_FreeData(handle_, nullptr), VEXA_OK);
  EXPECT_EQ(VexaGetLastError(), VEXA_OK);
}

// Init and Terminate, the null-handle refusals of creation and destruction, and
// SetSkinResource (which answers 1 or 0, no result code) set no last error.
TEST_F(LastErrorRuleTest, CreationDestructionAndSkinSetNone) {
  VexaSetLastError(kMarker);
  EXPECT_EQ(VexaAPI_Init(nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(VexaAPI_Terminate(nullptr), VEXA_ERROR_INVALID_HANDLE);
  VexaHandle other = nullptr;
  ASSERT_EQ(VexaAPI_Init(&other), VEXA_OK);
  EXPECT_EQ(VexaAPI_Terminate(other), VEXA_OK);
  VexaAPI_SetSkinResource(nullptr);
  EXPECT_EQ(VexaGetLastError(), kMarker);
}

}  // namespace
