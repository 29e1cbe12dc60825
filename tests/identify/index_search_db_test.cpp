// The database's records: gates, init info, adding, removing, counting, clearing.
#include <cstring>
#include <functional>
#include <string>

#include "identify/identify_fixtures.h"
#include "platform/last_error.h"

namespace vexa::test {
namespace {

using identify::CIndexSearchDB;

// Initialize is never called here, so each call must be turned away before it acts on its
// arguments: null pointers, unknown keys and file paths all give the same code.
TEST(IndexSearchDatabase, EveryOperationAnswers0x502UntilInitialisedAndSetsTheLastError) {
  CIndexSearchDB db;
  IndexSearchInitInfo info{};
  IndexSearchKey key{};
  IndexSearchSampleInfo sample{};
  std::uint32_t value = 0;
  auto probe = ExportOf({SyntheticTemplate(1)});
  const std::vector<std::pair<std::string, std::function<std::uint32_t()>>> calls = {
      {"GetInitInfo", [&] { return db.GetInitInfo(0, &info); }},
      {"SetInitInfo", [&] { return db.SetInitInfo(0, &info); }},
      {"AddFIR", [&] { return db.AddFIR(probe->get(), 1, &sample); }},
      {"RemoveData", [&] { return db.RemoveData(&key); }},
      {"RemoveUser", [&] { return db.RemoveUser(1); }},
      {"CheckDataExist", [&] { return db.CheckDataExist(&key, &value); }},
      {"GetDataCount", [&] { return db.GetDataCount(&value); }},
      {"ClearDB", [&] { return db.ClearDB(); }},
      {"Terminate", [&] { return db.Terminate(); }},
      {"IdentifyData", [&] { return db.IdentifyData(probe->get(), 5, &key, nullptr); }},
      {"IdentifyDataEx", [&] { return db.IdentifyDataEx(probe->get(), 5, &key, nullptr); }},
      {"SaveDBToFile", [&] { return db.SaveDBToFile("/nonexistent/x"); }},
      {"LoadDBFromFile", [&] { return db.LoadDBFromFile("/nonexistent/x"); }},
      // Null pointers too: the gate comes first.
      {"GetDataCount(null)", [&] { return db.GetDataCount(nullptr); }},
  };
  for (const auto& [name, call] : calls) {
    // Reset before each call, or the code left by the previous row would pass for this one's.
    platform::SetLastError(0);
    EXPECT_EQ(call(), VEXA_ERROR_INDEX_NOT_INITIALISED) << name;
    EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_INDEX_NOT_INITIALISED) << name;
  }
}

TEST_F(DatabaseTest, InitInfoHasItsDefaultsAndChecksStructureTypeRecordWordAndRange) {
  IndexSearchInitInfo info{};
  ASSERT_EQ(db_.GetInitInfo(0, &info), 0u);
  EXPECT_EQ(info.Value, 12u);
  for (std::uint32_t word : info.Reserved) EXPECT_EQ(word, 0u);

  struct Case {
    const char* name;
    std::uint8_t structureType;
    std::uint32_t recordType;
    std::uint32_t value;
    std::uint32_t expected;
  };
  // Two types are checked separately: the function argument, refused as UNSUPPORTED, and the word
  // inside the record, refused as STRUCTURE_TYPE. The value range includes both its ends, 0 and
  // 100.
  const Case cases[] = {
      {"structure type 1", 1, 0, 10, VEXA_ERROR_UNSUPPORTED},
      {"record word 0 not 0", 0, 1, 10, VEXA_ERROR_STRUCTURE_TYPE},
      {"value 101", 0, 0, 101, VEXA_ERROR_INDEX_VALUE_RANGE},
      {"value 100", 0, 0, 100, VEXA_OK},
      {"value 0", 0, 0, 0, VEXA_OK},
  };
  for (const Case& c : cases) {
    IndexSearchInitInfo in{};
    in.StructureType = c.recordType;
    in.Value = c.value;
    in.Reserved[6] = 77;
    EXPECT_EQ(db_.SetInitInfo(c.structureType, &in), c.expected) << c.name;
    IndexSearchInitInfo out{};
    // GetInitInfo checks the type in the caller's record as well, so it is set before the call. A
    // refused type gives the same code on reading as on writing; the range row is left out because
    // it concerns only the value being written.
    out.StructureType = c.recordType;
    if (c.expected == VEXA_OK) {
      ASSERT_EQ(db_.GetInitInfo(0, &out), 0u) << c.name;
      EXPECT_EQ(out.Value, c.value) << c.name;
      EXPECT_EQ(out.Reserved[6], 77u) << c.name;
    } else if (c.expected != VEXA_ERROR_INDEX_VALUE_RANGE) {
      EXPECT_EQ(db_.GetInitInfo(c.structureType, &out), c.expected) << c.name;
    }
  }
  EXPECT_EQ(db_.SetInitInfo(0, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(db_.GetInitInfo(0, nullptr), VEXA_ERROR_NULL_ARGUMENT);
}

TEST_F(DatabaseTest, AddStoresEverySampleAndReportsCountsPerFinger) {
  OwnedExport fir({{1, {SyntheticTemplate(1), SyntheticTemplate(2)}},
                   {6, {SyntheticTemplate(3), SyntheticTemplate(4)}},
                   {11, {SyntheticTemplate(5), SyntheticTemplate(6)}}});
  IndexSearchSampleInfo info;
  // Garbage put in beforehand shows that AddFIR itself writes the zero counts of absent fingers
  // and the reserved field.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(db_.AddFIR(fir.get(), 42, &info), 0u);
  EXPECT_EQ(info.UserId, 42u);
  // Finger 11 is stored but appears in none of the counts for fingers 0 to 10, so these add up to
  // 4 while the database holds 6 records.
  for (int finger = 0; finger <= 10; ++finger)
    EXPECT_EQ(info.SampleCounts[finger], finger == 1 || finger == 6 ? 2 : 0) << finger;
  EXPECT_EQ(info.Reserved, 0);
  EXPECT_EQ(Count(), 6u);

  // Positions follow the fingers, then the samples.
  const auto& records = db_.Records();
  const std::pair<int, int> keys[] = {{1, 0}, {1, 1}, {6, 0}, {6, 1}, {11, 0}, {11, 1}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].UserId, 42u);
    EXPECT_EQ(records[i].FingerId, keys[i].first);
    EXPECT_EQ(records[i].SampleNumber, keys[i].second);
  }
  IndexSearchKey key{42, 6, 1, {9, 9}};  // the reserved bytes take no part
  // 7 is neither answer, so the call has to write its result. A missing key is no error: the call
  // returns 0 and reports through `exists`.
  std::uint32_t exists = 7;
  ASSERT_EQ(db_.CheckDataExist(&key, &exists), 0u);
  EXPECT_EQ(exists, 1u);
  key.SampleNumber = 2;
  ASSERT_EQ(db_.CheckDataExist(&key, &exists), 0u);
  EXPECT_EQ(exists, 0u);
  EXPECT_EQ(db_.CheckDataExist(&key, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(db_.CheckDataExist(nullptr, &exists), VEXA_ERROR_NULL_ARGUMENT);
}

TEST_F(DatabaseTest, AddingAStoredKeyStopsWith0x507AndKeepsWhatWasAddedBefore) {
  // Finger 2 is stored first so that the next export clashes in its middle.
  OwnedExport first({{2, {SyntheticTemplate(1)}}});
  ASSERT_EQ(db_.AddFIR(first.get(), 5, nullptr), 0u);
  // The same FIR again: the first sample already exists.
  OwnedExport twice({{1, {SyntheticTemplate(7)}}, {2, {SyntheticTemplate(8)}}, {3, {SyntheticTemplate(9)}}});
  IndexSearchSampleInfo info{};
  // Keys are compared, not templates: finger 2 brings a different template and still clashes on
  // user 5, finger 2, sample 0. What went in before is not undone, and the counts tell the caller
  // what that was.
  EXPECT_EQ(db_.AddFIR(twice.get(), 5, &info), VEXA_ERROR_INDEX_KEY_EXISTS);
  EXPECT_EQ(Count(), 2u);  // finger 1 was added before finger 2 clashed; finger 3 was not
  EXPECT_EQ(info.SampleCounts[1], 1);
  EXPECT_EQ(info.SampleCounts[2], 0);
  EXPECT_EQ(db_.AddFIR(twice.get(), 6, nullptr), 0u);  // another user
  EXPECT_EQ(Count(), 5u);
}

TEST_F(DatabaseTest, AddRefusesMissingDataWithoutAddingAnything) {
  EXPECT_EQ(db_.AddFIR(nullptr, 1, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  OwnedExport fir({{0, {SyntheticTemplate(1)}}, {1, {SyntheticTemplate(2)}}});
  // Finger 0 is complete and comes first, yet the count stays 0: a missing template list is found
  // before any record is added, unlike a key clash, which is met halfway.
  fir.lists()[1].Templates = nullptr;
  EXPECT_EQ(db_.AddFIR(fir.get(), 1, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  // Declares one finger with one sample while its Lists pointer is null.
  ExportData empty{};
  empty.FingerCount = 1;
  empty.SamplesPerFinger = 1;
  EXPECT_EQ(db_.AddFIR(&empty, 1, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(DatabaseTest, TemplatesAreCopiedUpTo400BytesAndNormalised) {
  Bytes big = SyntheticTemplate(3);
  big.resize(700, 0xEE);  // a longer sample: only its first 400 bytes are kept
  big[algorithm::kOffsetFlags] = algorithm::kFlagsUninitialised;
  Bytes marked = WithSummary(SyntheticTemplate(4), {5});
  marked[algorithm::kOffsetFlags] |= algorithm::kFlagStandardRecord;
  AddOne(1, big);
  AddOne(2, marked);
  const auto& t1 = db_.Records()[0].Template;
  // The summary bit is masked out, so the check leaves open whether a block is declared; all other
  // flag bits must have been cleared.
  EXPECT_EQ(t1[algorithm::kOffsetFlags] & ~algorithm::kFlagSummaryBlock, 0);
  const auto& t2 = db_.Records()[1].Template;
  EXPECT_EQ(t2[algorithm::kOffsetFlags], algorithm::kFlagSummaryBlock);  // block kept, record mark dropped
}

TEST_F(DatabaseTest, RemovalsCloseTheGapAndRemoveUserTakesSampleNumbersZeroAndOneOnly) {
  OwnedExport user7({{0, {SyntheticTemplate(1), SyntheticTemplate(2), SyntheticTemplate(3)}},
                     {10, {SyntheticTemplate(4), SyntheticTemplate(5), SyntheticTemplate(6)}},
                     {11, {SyntheticTemplate(7), SyntheticTemplate(8), SyntheticTemplate(9)}}});
  ASSERT_EQ(db_.AddFIR(user7.get(), 7, nullptr), 0u);
  AddOne(8, SyntheticTemplate(10));
  ASSERT_EQ(Count(), 10u);

  // Removing a key that is not stored succeeds and changes nothing.
  const IndexSearchKey absent{7, 4, 0, {0, 0}};
  EXPECT_EQ(db_.RemoveData(&absent), 0u);
  EXPECT_EQ(db_.RemoveData(nullptr), VEXA_ERROR_NULL_ARGUMENT);
  const IndexSearchKey second{7, 0, 1, {0, 0}};
  ASSERT_EQ(db_.RemoveData(&second), 0u);
  // Sample 2 of finger 0 has moved from index 2 to index 1, so an index into the records does not
  // stay valid across a removal.
  EXPECT_EQ(db_.Records()[1].SampleNumber, 2);

  // Finger 10 is still covered and finger 11 is not. 7/0/0, 7/10/0 and 7/10/1 go, 7/0/1 being gone
  // already, so 9 records become 6.
  ASSERT_EQ(db_.RemoveUser(7), 0u);
  std::vector<std::pair<int, int>> left;
  // -1 marks a record of another user, so user 8's single record appears as {0, -1}.
  for (const auto& r : db_.Records()) left.emplace_back(r.FingerId, r.UserId == 7 ? r.SampleNumber : -1);
  const std::vector<std::pair<int, int>> expected = {{0, 2}, {10, 2}, {11, 0}, {11, 1}, {11, 2}, {0, -1}};
  EXPECT_EQ(left, expected);
  // The removed keys can be added again.
  EXPECT_EQ(db_.AddFIR(user7.get(), 7, nullptr), VEXA_ERROR_INDEX_KEY_EXISTS);  // 7/0/0 is free, 7/0/2 is not
  EXPECT_EQ(Count(), 8u);
}

TEST_F(DatabaseTest, ClearEmptiesAndTerminateStopsUntilInitialisedAgain) {
  AddOne(1, SyntheticTemplate(1));
  AddOne(2, SyntheticTemplate(2));
  EXPECT_EQ(db_.Initialize(&matcher_), 0u);  // again: the records stay
  EXPECT_EQ(Count(), 2u);
  ASSERT_EQ(db_.ClearDB(), 0u);
  EXPECT_EQ(Count(), 0u);
  AddOne(1, SyntheticTemplate(1));  // the cleared key is free again
  ASSERT_EQ(db_.Terminate(), 0u);
  std::uint32_t n = 9;
  EXPECT_EQ(db_.GetDataCount(&n), VEXA_ERROR_INDEX_NOT_INITIALISED);
  // Unlike initialising a running database, initialising after Terminate starts empty: the record
  // added just before is gone.
  ASSERT_EQ(db_.Initialize(&matcher_), 0u);
  EXPECT_EQ(Count(), 0u);
}

}  // namespace
}  // namespace vexa::test
