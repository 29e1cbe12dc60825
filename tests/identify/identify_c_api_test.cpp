// The identification exports as a C caller reaches them through the shared library:
// handle checks, the database life cycle, a FIR in its structure form, the file, and
// export data.
#include <cstring>

#include "identify/identify_fixtures.h"
#include "identify/structure_fir.h"
#include "support/temp_dir.h"
#include "vexa/vexa.h"

namespace vexa::test {
namespace {

// Runs as one sequence on one handle, where each step relies on the state the previous ones left;
// ASSERT stops the test where going on would make the later results meaningless.
TEST(IdentifyCApi, DatabaseLifeCycleThroughTheExports) {
  EXPECT_EQ(VexaAPI_InitIndexSearchEngine(nullptr), VEXA_ERROR_INVALID_HANDLE);
  std::uint32_t count = 0;
  EXPECT_EQ(VexaAPI_GetDataCountFromIndexSearchDB(nullptr, &count), VEXA_ERROR_INVALID_HANDLE);

  VexaHandle h = nullptr;
  ASSERT_EQ(VexaAPI_Init(&h), 0u);
  const Bytes own = SyntheticTemplate(40);
  StructureFIR enrolled({own, SyntheticTemplate(41)});
  // The 77 is a marker: reading 0 afterwards shows that the add itself wrote the last error, while
  // its failure is reported through the return code alone.
  VexaSetLastError(77);
  EXPECT_EQ(VexaAPI_AddFIRToIndexSearchDB(h, enrolled.get(), 5, nullptr), VEXA_ERROR_INDEX_NOT_INITIALISED);
  EXPECT_EQ(VexaGetLastError(), 0u);

  ASSERT_EQ(VexaAPI_InitIndexSearchEngine(h), 0u);
  IndexSearchSampleInfo info{};
  ASSERT_EQ(VexaAPI_AddFIRToIndexSearchDB(h, enrolled.get(), 5, &info), 0u);
  EXPECT_EQ(info.SampleCounts[2], 2);
  // Starting the engine a second time must keep the records, so the count below is still the two
  // samples just added.
  ASSERT_EQ(VexaAPI_InitIndexSearchEngine(h), 0u);
  ASSERT_EQ(VexaAPI_GetDataCountFromIndexSearchDB(h, &count), 0u);
  EXPECT_EQ(count, 2u);

  StructureFIR probe({own});
  IndexSearchKey key{};
  ASSERT_EQ(VexaAPI_IdentifyDataFromIndexSearchDB(h, probe.get(), 5, &key, nullptr), 0u);
  EXPECT_EQ(key.UserId, 5u);
  EXPECT_EQ(key.FingerId, 2);
  key = {};
  ASSERT_EQ(VexaAPI_IdentifyDataFromIndexSearchDBEx(h, probe.get(), 5, &key, nullptr), 0u);
  EXPECT_EQ(key.UserId, 5u);

  TempDir dir;
  const std::string path = (dir / "people.db").string();
  ASSERT_EQ(VexaAPI_SaveIndexSearchDBToFile(h, path.c_str()), 0u);
  // Emptied before loading, so the sample found afterwards can only have come from the file.
  ASSERT_EQ(VexaAPI_ClearIndexSearchDB(h), 0u);
  ASSERT_EQ(VexaAPI_LoadIndexSearchDBFromFile(h, path.c_str()), 0u);
  std::uint32_t exists = 0;
  // User 5, finger 2, sample 1: the second enrolled template.
  const IndexSearchKey second{5, 2, 1, {0, 0}};
  ASSERT_EQ(VexaAPI_CheckDataExistFromIndexSearchDB(h, &second, &exists), 0u);
  EXPECT_EQ(exists, 1u);
  // Takes one of the two samples; removing the user then has to take the other to reach 0.
  ASSERT_EQ(VexaAPI_RemoveDataFromIndexSearchDB(h, &second), 0u);
  ASSERT_EQ(VexaAPI_RemoveUserFromIndexSearchDB(h, 5), 0u);
  ASSERT_EQ(VexaAPI_GetDataCountFromIndexSearchDB(h, &count), 0u);
  EXPECT_EQ(count, 0u);

  IndexSearchInitInfo settings{};
  settings.Value = 101;
  EXPECT_EQ(VexaAPI_SetIndexSearchInitInfo(h, 0, &settings), VEXA_ERROR_INDEX_VALUE_RANGE);
  EXPECT_EQ(VexaGetLastError(), VEXA_ERROR_INDEX_VALUE_RANGE);
  // The structure still holds the refused 101, so reading 12 shows both that the call filled it in
  // and that the refused value was not kept.
  ASSERT_EQ(VexaAPI_GetIndexSearchInitInfo(h, 0, &settings), 0u);
  EXPECT_EQ(settings.Value, 12u);

  // Export data needs no instance.
  ExportData data{};
  ASSERT_EQ(VexaAPI_VexaBSPToRvx(nullptr, enrolled.get(), &data, VEXA_RVX_PLAIN), 0u);
  EXPECT_EQ(data.FingerCount, 1);
  EXPECT_EQ(data.Lists[0].Templates[1].Length, 400u);
  EXPECT_EQ(VexaAPI_FreeExportData(nullptr, &data), 0u);
  EXPECT_EQ(data.Lists, nullptr);

  ASSERT_EQ(VexaAPI_TerminateIndexSearchEngine(h), 0u);
  // The handle is still valid here, so the error concerns the ended engine and not the instance.
  EXPECT_EQ(VexaAPI_ClearIndexSearchDB(h), VEXA_ERROR_INDEX_NOT_INITIALISED);
  EXPECT_EQ(VexaAPI_Terminate(h), 0u);
}

}  // namespace
}  // namespace vexa::test
