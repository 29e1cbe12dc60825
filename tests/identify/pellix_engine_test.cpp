// The external identification engine through the exports, with the stand-in engine (or
// one of its variants) installed as "Pellix.dll" in a temporary library folder.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "identify/identify_fixtures.h"
#include "identify/index_search_file.h"
#include "identify/pellix_engine.h"
#include "identify/structure_fir.h"
#include "platform/last_error.h"
#include "support/scoped_env.h"
#include "support/scoped_umask.h"
#include "support/temp_dir.h"
#include "vexa/pellix_engine_plugin.h"
#include "vexa/vexa.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// An instance whose library folder is a temporary one holding the given engine module
// (or nothing) as "Pellix.dll". The engine is given back before the instance goes.
class EngineFolder {
 public:
  explicit EngineFolder(const char* module = VEXA_STANDIN_ENGINE_MODULE)
      : env_("VEXA_LIBRARY_DIR", folder_.path().string()) {
    // A null module leaves the folder empty, which is the "no library" case. A failed copy throws,
    // so a test cannot go on with an engine that was not installed.
    if (module != nullptr) fs::copy_file(module, folder_ / VEXA_PELLIX_ENGINE_LIBRARY);
  }
  const TempDir& folder() const { return folder_; }

 private:
  // Must stay declared before env_: members are built in declaration order, and env_ takes its
  // value from this folder's path. Destruction runs the other way, so the folder goes last.
  TempDir folder_;
  ScopedEnv env_;
};

// Tests declare their EngineFolder before any Instance, so the instances are destroyed first,
// while the folder and the variable naming it still exist.
class Instance {
 public:
  // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
  // used in a constructor. After a failure the test goes on with whatever handle_ holds.
  Instance() { EXPECT_EQ(VexaAPI_Init(&handle_), 0u); }
  ~Instance() {
    // The result is dropped on purpose: after a failed init, or when the test has already
    // terminated the engine, this call just answers "not loaded".
    VexaAPI_TerminatePellixEngine(handle_);
    VexaAPI_Terminate(handle_);
  }
  // A copy would terminate the same handle a second time.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  VexaHandle get() const { return handle_; }
  // Lets a test pass an Instance straight to the C exports; get() serves where the handle type
  // must be explicit, as for the thread arguments.
  operator VexaHandle() const { return handle_; }

 private:
  VexaHandle handle_ = nullptr;
};

std::uint32_t Count(VexaHandle h) {
  // A start value no test expects, so a call that reports success without writing the count is
  // noticed.
  std::uint32_t n = 0xDEAD;
  EXPECT_EQ(VexaAPI_GetDataCountFromPellixDB(h, &n), 0u);
  return n;
}

// Two samples of an enrolled finger, and a template of a stranger.
struct Enrolment {
  Bytes first = SyntheticTemplate(70);
  Bytes second = SyntheticTemplate(71);
  Bytes stranger = SyntheticTemplate(90);
};

TEST(PellixEngine, EngineResultsMapToLibraryCodes) {
  struct Case {
    std::uint32_t engine, code;
  };
  const Case cases[] = {{0, 0},       {1, 0x303},   {101, 0x304}, {102, 0x305}, {103, 0x306},  {104, 0x307},
                        {201, 0x308}, {202, 0x309}, {203, 0x30D}, {501, 0x30A}, {502, 0x30B},  {503, 0x30C},
                        {2, 2},       {105, 105},   {204, 204},   {999, 999},   {0x303, 0x303}};
  for (const Case& c : cases) {
    platform::SetLastError(12345);
    EXPECT_EQ(identify::CPellixEngine::MapEngineError(c.engine), c.code) << c.engine;
    EXPECT_EQ(platform::GetLastError(), c.code) << c.engine;
  }
}

TEST(PellixEngine, EnginesThatCannotServeAreRefusedAndLeaveNothingLoaded) {
  TempDir junk;
  std::ofstream(junk / "not-elf") << "MZ this is not an ELF file";
  // Named, because the case table keeps only a pointer to its characters and the string must live
  // as long as the table.
  const std::string notElf = (junk / "not-elf").string();
  struct Case {
    const char* name;
    const char* module;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"no library", nullptr, VEXA_ERROR_PELLIX_LOAD},
      {"not a shared object", notElf.c_str(), VEXA_ERROR_PELLIX_LOAD},
      {"a required entry point missing", VEXA_ENGINE_WITHOUT_IDENTIFY_MODULE, VEXA_ERROR_PELLIX_LOAD},
      {"another interface version", VEXA_ENGINE_OTHER_VERSION_MODULE, VEXA_ERROR_PELLIX_ENGINE_104},
  };
  for (const Case& c : cases) {
    // Each pass gets its own folder and instance, so nothing from one refused engine can reach the
    // next case.
    EngineFolder folder(c.module);
    Instance h;
    // A value none of the cases returns, so a refusal that left the last error alone would show.
    VexaSetLastError(77);
    EXPECT_EQ(VexaAPI_InitPellixEngine(h), c.code) << c.name;
    EXPECT_EQ(VexaGetLastError(), c.code) << c.name;
    std::uint32_t n = 0;
    EXPECT_EQ(VexaAPI_GetDataCountFromPellixDB(h, &n), VEXA_ERROR_PELLIX_NOT_LOADED) << c.name;
    // A failed init leaves nothing to give back, so even the terminate call answers "not loaded".
    EXPECT_EQ(VexaAPI_TerminatePellixEngine(h), VEXA_ERROR_PELLIX_NOT_LOADED) << c.name;
  }
}

TEST(PellixEngine, EveryCallAnswersNotLoadedBeforeInitAndNullHandlesAreRefused) {
  EngineFolder folder;
  Instance h;
  Enrolment e;
  StructureFIR fir({e.first});
  // Any non-null address will do, since it is not read through. It shows that a refused search
  // sets the caller's pointer to null, leaving no stale value to be freed later.
  PellixCandidate* list = reinterpret_cast<PellixCandidate*>(&e);
  // User 1 is put in so that the identify call below can be seen to clear the key, although no
  // engine answered.
  PellixKey key{1, 0, 0, {0, 0}};
  PellixInitInfo info{};
  std::uint32_t value = 0;
  EXPECT_EQ(VexaAPI_AddFIRToPellixDB(h, fir.get(), 1, nullptr), VEXA_ERROR_PELLIX_NOT_LOADED);
  EXPECT_EQ(VexaAPI_SearchDataFromPellixDB(h, fir.get(), &list, nullptr), VEXA_ERROR_PELLIX_NOT_LOADED);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(VexaAPI_IdentifyDataFromPellixDB(h, fir.get(), 5, &key), VEXA_ERROR_PELLIX_NOT_LOADED);
  EXPECT_EQ(key.UserId, 0u);
  EXPECT_EQ(VexaAPI_GetPellixInitInfo(h, 0, &info), VEXA_ERROR_PELLIX_NOT_LOADED);
  EXPECT_EQ(VexaAPI_CheckDataExistFromPellixDB(h, &key, &value), VEXA_ERROR_PELLIX_NOT_LOADED);
  EXPECT_EQ(VexaAPI_ClearPellixDB(h), VEXA_ERROR_PELLIX_NOT_LOADED);
  EXPECT_EQ(VexaAPI_ImportIndexSearchDBToPellixDB(h, "x"), VEXA_ERROR_PELLIX_NOT_LOADED);

  EXPECT_EQ(VexaAPI_InitPellixEngine(nullptr), VEXA_ERROR_INVALID_HANDLE);
  EXPECT_EQ(VexaAPI_GetDataCountFromPellixDB(nullptr, &value), VEXA_ERROR_INVALID_HANDLE);
  // Freeing needs neither a handle nor a list: null for both counts as success.
  EXPECT_EQ(VexaAPI_FreePellixCandidate(nullptr, nullptr), 0u);
  EXPECT_EQ(VexaAPI_FreePellixExtensionInfo(nullptr, nullptr), 0u);
}

TEST(PellixEngine, TemplatesAreAddedSearchedIdentifiedSavedLoadedAndRemoved) {
  EngineFolder folder;
  Instance h;
  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  Enrolment e;
  // Both samples belong to finger 2 and are numbered 0 and 1 in the order given.
  StructureFIR enrolled({e.first, e.second}, 2);

  IndexSearchSampleInfo info{};
  // A stale count in a slot the FIR does not touch. It must come back as 0, so the whole structure
  // is refilled and not just the slot of finger 2.
  info.SampleCounts[5] = 9;
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 7, &info), 0u);
  EXPECT_EQ(info.UserId, 7u);
  EXPECT_EQ(info.SampleCounts[2], 2);
  EXPECT_EQ(info.SampleCounts[5], 0);
  EXPECT_EQ(Count(h), 2u);
  EXPECT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 7, &info), VEXA_ERROR_PELLIX_KEY_EXISTS);
  // 0x1000000 is the first id that needs more than 24 bits. The refused call still fills in the
  // user id, as the next line checks.
  EXPECT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 0x1000000, &info), VEXA_ERROR_PELLIX_USER_ID_RANGE);
  EXPECT_EQ(info.UserId, 0x1000000u);
  StructureFIR other({e.stranger}, 4);
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, other.get(), 8, nullptr), 0u);

  struct Exists {
    PellixKey key;
    std::uint32_t result, exists;
  };
  // User 7 holds samples 0 and 1, so asking for sample 2 succeeds with the answer 0. An id out of
  // range is an error, not a "does not exist".
  const Exists checks[] = {{{7, 2, 1, {0, 0}}, 0, 1},
                           {{7, 2, 2, {0, 0}}, 0, 0},
                           {{8, 4, 0, {0, 0}}, 0, 1},
                           {{0x1000000, 2, 0, {0, 0}}, VEXA_ERROR_PELLIX_USER_ID_RANGE, 0}};
  for (const Exists& c : checks) {
    // Neither 0 nor 1, so an answer that was not written cannot pass for either.
    std::uint32_t exists = 0xFF;
    EXPECT_EQ(VexaAPI_CheckDataExistFromPellixDB(h, &c.key, &exists), c.result) << c.key.UserId;
    if (c.result == 0) {
      EXPECT_EQ(exists, c.exists) << c.key.SampleNumber;
    }
  }

  // The probe's own template comes first, with the highest confidence; the extended
  // entries carry the stand-in's score.
  StructureFIR probe({e.second}, 2);
  PellixCandidate* list = nullptr;
  // Starts with a null list; the search hangs its own list here, and the caller gives it back with
  // the matching free call below.
  PellixExtensionInfo extension{VEXA_PELLIX_EXTENSION_INFO_0, nullptr};
  ASSERT_EQ(VexaAPI_SearchDataFromPellixDB(h, probe.get(), &list, &extension), 0u);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(extension.Candidates, nullptr);
  EXPECT_EQ(list[0].UserId, 7u);
  EXPECT_EQ(list[0].FingerId, 2);
  EXPECT_EQ(list[0].SampleNumber, 1);
  EXPECT_EQ(list[0].Confidence, 9);
  // The first seven bytes of an extended entry must repeat the plain entry of the same rank, so
  // both lists describe the same candidates in the same order.
  EXPECT_EQ(std::memcmp(&extension.Candidates[0], &list[0], 7), 0);
  std::uint32_t score = 0;
  // Copied out because EngineData is plain bytes and need not be aligned for a 32-bit read.
  std::memcpy(&score, extension.Candidates[0].EngineData, 4);
  EXPECT_GT(score, 1908u);
  // Three templates are stored, so at most entries 0 to 2 can be filled and the rest must have
  // confidence 0.
  for (std::size_t i = 3; i < identify::kDefaultMaxCandidates; ++i) EXPECT_EQ(list[i].Confidence, 0) << i;
  // The lists are freed without a handle, so giving them back does not depend on the instance that
  // made them.
  EXPECT_EQ(VexaAPI_FreePellixCandidate(nullptr, list), 0u);
  EXPECT_EQ(VexaAPI_FreePellixExtensionInfo(nullptr, &extension), 0u);
  // The pointer is cleared by the free call, so the structure no longer refers to the released
  // list.
  EXPECT_EQ(extension.Candidates, nullptr);

  PellixKey key{};
  // The level is inclusive: the best candidate has confidence 9, which passes at level 9 and fails
  // at 10.
  ASSERT_EQ(VexaAPI_IdentifyDataFromPellixDB(h, probe.get(), 9, &key), 0u);
  EXPECT_EQ(key.UserId, 7u);
  EXPECT_EQ(key.SampleNumber, 1);
  EXPECT_EQ(VexaAPI_IdentifyDataFromPellixDB(h, probe.get(), 10, &key), VEXA_ERROR_PELLIX_NOT_IDENTIFIED);
  StructureFIR nobody({SyntheticTemplate(91)});
  // Confidence 0 is an empty slot, never a match, not even at level 0.
  EXPECT_EQ(VexaAPI_IdentifyDataFromPellixDB(h, nobody.get(), 0, &key), VEXA_ERROR_PELLIX_NOT_IDENTIFIED);
  EXPECT_EQ(key.UserId, 0u);

  TempDir dir;
  const std::string path = (dir / "engine.db").string();
  ASSERT_EQ(VexaAPI_SavePellixDBToFile(h, path.c_str()), 0u);
  // Clearing first, with the count checked at 0, proves that the three records counted after the
  // load came from the file.
  ASSERT_EQ(VexaAPI_ClearPellixDB(h), 0u);
  EXPECT_EQ(Count(h), 0u);
  ASSERT_EQ(VexaAPI_LoadPellixDBFromFile(h, path.c_str()), 0u);
  EXPECT_EQ(Count(h), 3u);
  ASSERT_EQ(VexaAPI_IdentifyDataFromPellixDB(h, probe.get(), 5, &key), 0u);
  EXPECT_EQ(key.UserId, 7u);

  const PellixKey first{7, 2, 0, {0, 0}};
  EXPECT_EQ(VexaAPI_RemoveDataFromPellixDB(h, &first), 0u);
  // The first removal took only sample 0, leaving user 7's sample 1 and user 8. Removing the same
  // key again is an error, not a silent success.
  EXPECT_EQ(VexaAPI_RemoveDataFromPellixDB(h, &first), VEXA_ERROR_PELLIX_ENGINE_201);
  EXPECT_EQ(Count(h), 2u);
  EXPECT_EQ(VexaAPI_RemoveUserFromPellixDB(h, 7), 0u);
  EXPECT_EQ(VexaAPI_RemoveUserFromPellixDB(h, 7), VEXA_ERROR_PELLIX_ENGINE_201);
  EXPECT_EQ(VexaAPI_RemoveUserFromPellixDB(h, 0x1000000), VEXA_ERROR_PELLIX_USER_ID_RANGE);
  EXPECT_EQ(Count(h), 1u);

  // The Instance destructor will make this call again, and then it only gets "not loaded".
  EXPECT_EQ(VexaAPI_TerminatePellixEngine(h), 0u);
  std::uint32_t n = 0;
  EXPECT_EQ(VexaAPI_GetDataCountFromPellixDB(h, &n), VEXA_ERROR_PELLIX_NOT_LOADED);
}

TEST(PellixEngine, InitInfoIsCheckedStoredAndASecondInitKeepsTheEngineAsItIs) {
  EngineFolder folder;
  Instance h;
  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  PellixInitInfo info{};
  ASSERT_EQ(VexaAPI_GetPellixInitInfo(h, 0, &info), 0u);
  EXPECT_EQ(info.StructureType, 0u);
  EXPECT_EQ(info.MaxCandidates, 10u);

  // Two values that differ from those read back above, so the second init further down can be seen
  // to keep them.
  info.MaxCandidates = 3;
  info.EngineParameters[0] = 77;
  ASSERT_EQ(VexaAPI_SetPellixInitInfo(h, 0, &info), 0u);
  struct Refused {
    std::uint8_t selector;
    std::uint32_t structureType, max, code;
  };
  // Zero, one past the limit and the largest 32-bit value are refused as candidate counts. The
  // last two rows have a usable count of 5, so their code comes from the selector or the structure
  // type.
  const Refused refused[] = {{0, 0, 0, VEXA_ERROR_PELLIX_MAX_CANDIDATES},
                             {0, 0, identify::kMaxCandidatesLimit + 1, VEXA_ERROR_PELLIX_MAX_CANDIDATES},
                             {0, 0, 0xFFFFFFFFu, VEXA_ERROR_PELLIX_MAX_CANDIDATES},
                             {1, 0, 5, VEXA_ERROR_UNSUPPORTED},
                             {0, 1, 5, VEXA_ERROR_STRUCTURE_TYPE}};
  for (const Refused& r : refused) {
    PellixInitInfo bad{};
    bad.StructureType = r.structureType;
    bad.MaxCandidates = r.max;
    EXPECT_EQ(VexaAPI_SetPellixInitInfo(h, r.selector, &bad), r.code) << r.max;
  }
  EXPECT_EQ(VexaAPI_SetPellixInitInfo(h, 0, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  PellixInitInfo wrongType{};
  // The structure type is input even for a get: the caller states which layout it passes, and any
  // mismatch is refused.
  wrongType.StructureType = 1;
  EXPECT_EQ(VexaAPI_GetPellixInitInfo(h, 0, &wrongType), VEXA_ERROR_STRUCTURE_TYPE);

  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  // Finding 3 and 77 here shows two things: the refused settings changed nothing, and a second
  // init does not restore the defaults.
  PellixInitInfo now{};
  ASSERT_EQ(VexaAPI_GetPellixInitInfo(h, 0, &now), 0u);
  EXPECT_EQ(now.MaxCandidates, 3u);
  EXPECT_EQ(now.EngineParameters[0], 77u);

  // A search now hands out three entries; those beyond the one stored are zero.
  Enrolment e;
  StructureFIR enrolled({e.first});
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 3, nullptr), 0u);
  PellixCandidate* list = nullptr;
  // With MaxCandidates at 3 the list has three entries, so index 2 is the last that may be read.
  ASSERT_EQ(VexaAPI_SearchDataFromPellixDB(h, enrolled.get(), &list, nullptr), 0u);
  EXPECT_EQ(list[0].UserId, 3u);
  const PellixCandidate zero{};
  EXPECT_EQ(std::memcmp(&list[1], &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&list[2], &zero, sizeof zero), 0);
  VexaAPI_FreePellixCandidate(nullptr, list);
}

TEST(PellixEngine, ASearchWhoseLastSampleFailsHandsOutNothing) {
  EngineFolder folder;
  Instance h;
  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  Enrolment e;
  StructureFIR enrolled({e.first});
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 1, nullptr), 0u);
  // The engine answers this template with 102, the failure both FIRs below rely on.
  const Bytes unusable = SyntheticTemplate(5, 4);

  PellixCandidate* list = nullptr;
  PellixExtensionInfo extension{VEXA_PELLIX_EXTENSION_INFO_0, nullptr};
  // The first sample's search succeeds without confidence 9, so the second is searched.
  StructureFIR goodThenBad({e.stranger, unusable});
  // The last sample's failure decides. What the first sample's search found is not handed out, so
  // there is nothing for the caller to free.
  EXPECT_EQ(VexaAPI_SearchDataFromPellixDB(h, goodThenBad.get(), &list, &extension), VEXA_ERROR_PELLIX_ENGINE_102);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(extension.Candidates, nullptr);

  StructureFIR badThenGood({unusable, e.first});
  // In this order the failure of the first sample is passed over, because the second one is
  // searched and succeeds.
  ASSERT_EQ(VexaAPI_SearchDataFromPellixDB(h, badThenGood.get(), &list, &extension), 0u);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0].UserId, 1u);
  VexaAPI_FreePellixCandidate(nullptr, list);
  VexaAPI_FreePellixExtensionInfo(nullptr, &extension);
}

TEST(PellixEngine, WithoutTheExtendedSearchTheExtensionIsLeftAsItWas) {
  EngineFolder folder(VEXA_ENGINE_WITHOUT_SEARCH_EX_MODULE);
  Instance h;
  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  Enrolment e;
  StructureFIR enrolled({e.first});
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 1, nullptr), 0u);
  // A local object whose address marks the extension. Without the extended entry point the search
  // must leave that pointer alone, which is why the test does not call the extension's free
  // function here.
  PellixCandidateEx mine{};
  PellixExtensionInfo extension{VEXA_PELLIX_EXTENSION_INFO_0, &mine};
  PellixCandidate* list = nullptr;
  ASSERT_EQ(VexaAPI_SearchDataFromPellixDB(h, enrolled.get(), &list, &extension), 0u);
  EXPECT_EQ(extension.Candidates, &mine);
  EXPECT_EQ(list[0].UserId, 1u);
  EXPECT_EQ(list[0].Confidence, 9);
  VexaAPI_FreePellixCandidate(nullptr, list);
}

TEST(PellixEngine, InstancesShareOneEngineAndOnlyTheLastTerminateClearsIt) {
  EngineFolder folder;
  Instance a;
  Instance b;
  ASSERT_EQ(VexaAPI_InitPellixEngine(a), 0u);
  ASSERT_EQ(VexaAPI_InitPellixEngine(b), 0u);
  Enrolment e;
  StructureFIR enrolled({e.first});
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(a, enrolled.get(), 4, nullptr), 0u);
  // The template went in through a and is counted through b: both handles see one database.
  EXPECT_EQ(Count(b), 1u);

  ASSERT_EQ(VexaAPI_TerminatePellixEngine(a), 0u);
  std::uint32_t n = 0;
  EXPECT_EQ(VexaAPI_GetDataCountFromPellixDB(a, &n), VEXA_ERROR_PELLIX_NOT_LOADED);
  // Instance a is shut out after its own terminate, but b still holds the engine, so the record
  // stays and can be identified.
  EXPECT_EQ(Count(b), 1u);
  PellixKey key{};
  ASSERT_EQ(VexaAPI_IdentifyDataFromPellixDB(b, enrolled.get(), 5, &key), 0u);
  EXPECT_EQ(key.UserId, 4u);

  ASSERT_EQ(VexaAPI_TerminatePellixEngine(b), 0u);
  ASSERT_EQ(VexaAPI_InitPellixEngine(a), 0u);
  // Once b has let go too, a new init starts from an empty database; user 4 is gone.
  EXPECT_EQ(Count(a), 0u);
}

TEST(PellixEngine, InstancesOnTwoThreadsUseTheSharedEngineAtOnce) {
  EngineFolder folder;
  Instance a;
  Instance b;
  std::vector<Bytes> templates;
  // All twelve templates are made before the threads start, so the threads only read the vector
  // and need no lock for it.
  for (std::uint64_t seed = 100; seed < 112; ++seed) templates.push_back(SyntheticTemplate(seed));
  // Each thread starts the engine, registers six users of its own and identifies each.
  auto work = [&](VexaHandle h, std::uint32_t firstUser) {
    ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
    for (std::uint32_t i = 0; i < 6; ++i) {
      StructureFIR fir({templates[firstUser + i]});
      ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, fir.get(), firstUser + i, nullptr), 0u);
      PellixKey key{};
      // The other thread may be adding users at the same moment, so each search must find its own
      // user among a changing set of records.
      ASSERT_EQ(VexaAPI_IdentifyDataFromPellixDB(h, fir.get(), 5, &key), 0u);
      EXPECT_EQ(key.UserId, firstUser + i);
    }
  };
  std::thread first(work, a.get(), 0);
  // User ids double as template indexes: the first thread takes 0 to 5, this one 6 to 11, so no
  // key is added twice.
  std::thread second(work, b.get(), 6);
  first.join();
  second.join();
  // Counted only after both joins: 6 + 6 = 12, so no registration was lost between the threads.
  EXPECT_EQ(Count(a), 12u);
  ASSERT_EQ(VexaAPI_TerminatePellixEngine(a), 0u);
  EXPECT_EQ(Count(b), 12u);
}

TEST(PellixEngine, ImportRegistersIndexSearchFilesAndStopsAtTheFirstFault) {
  EngineFolder folder;
  Instance h;
  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  TempDir dir;
  auto write = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  };
  auto record = [](std::uint32_t user, std::uint8_t finger, std::uint8_t sample, std::uint64_t seed) {
    identify::StoredRecord r;
    r.UserId = user;
    r.FingerId = finger;
    r.SampleNumber = sample;
    const Bytes t = SyntheticTemplate(seed);
    std::copy_n(t.begin(), std::min(t.size(), r.Template.size()), r.Template.begin());
    return r;
  };
  // A version-2 file: the header, then 8 key bytes and 1024 template bytes per record.
  auto version2 = [](const std::vector<std::pair<std::uint32_t, Bytes>>& records) {
    Bytes out = {2, 0, 0, 0, static_cast<std::uint8_t>(records.size()), 0, 0, 0};
    for (const auto& [user, templ] : records) {
      const std::uint8_t key[8] = {static_cast<std::uint8_t>(user),
                                   static_cast<std::uint8_t>(user >> 8),
                                   static_cast<std::uint8_t>(user >> 16),
                                   static_cast<std::uint8_t>(user >> 24),
                                   1,
                                   0,
                                   0,
                                   0};
      out.insert(out.end(), key, key + 8);
      Bytes t = templ;
      t.resize(1024, 0);
      out.insert(out.end(), t.begin(), t.end());
    }
    return out;
  };

  const Bytes good = identify::EncodeIndexSearchFile({record(1, 0, 0, 11), record(1, 0, 1, 12)});
  Bytes shortFile = identify::EncodeIndexSearchFile({record(2, 0, 0, 13), record(2, 0, 1, 14)});
  shortFile.resize(shortFile.size() - 10);
  Bytes badVersion = good;
  badVersion[0] = 3;
  const Bytes empty = {1, 0, 0, 0, 0, 0, 0, 0};
  const Bytes outOfRange = identify::EncodeIndexSearchFile({record(3, 0, 0, 15), record(0x1000000, 0, 0, 16)});
  Bytes broken = SyntheticTemplate(17);
  broken[algorithm::kOffsetCount] = 255;  // with its summary block, more than a template may hold
  broken[algorithm::kOffsetFlags] |= algorithm::kFlagSummaryBlock;
  const Bytes v2 = version2({{5, SyntheticTemplate(18)}, {6, broken}});

  struct Case {
    const char* name;
    std::string path;
    std::uint32_t code, countAfter;
  };
  const Case cases[] = {
      {"two records", write("good", good), 0, 2},
      {"the same keys again", write("good", good), VEXA_ERROR_PELLIX_KEY_EXISTS, 2},
      {"missing file", (dir / "missing").string(), VEXA_ERROR_INDEX_FILE_READ, 2},
      {"unknown version", write("version", badVersion), VEXA_ERROR_INDEX_FILE_VERSION, 2},
      {"no records", write("empty", empty), 0, 2},
      {"short last record", write("short", shortFile), VEXA_ERROR_INDEX_FILE_READ, 3},
      {"user id out of range", write("range", outOfRange), VEXA_ERROR_PELLIX_USER_ID_RANGE, 4},
      {"version 2, second template unconvertible", write("v2", v2), VEXA_ERROR_TEMPLATE_CONVERSION, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VexaAPI_ImportIndexSearchDBToPellixDB(h, c.path.c_str()), c.code) << c.name;
    EXPECT_EQ(Count(h), c.countAfter) << c.name;
  }
  EXPECT_EQ(VexaAPI_ImportIndexSearchDBToPellixDB(h, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  std::uint32_t exists = 0;
  const PellixKey converted{5, 1, 0, {0, 0}};
  ASSERT_EQ(VexaAPI_CheckDataExistFromPellixDB(h, &converted, &exists), 0u);
  EXPECT_EQ(exists, 1u);
}

TEST(PellixEngine, DamagedDatabaseFilesAreRefusedAndChangeNothing) {
  EngineFolder folder;
  Instance h;
  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  Enrolment e;
  StructureFIR enrolled({e.first, e.second});
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 1, nullptr), 0u);
  TempDir dir;
  const std::string path = (dir / "engine.db").string();
  ASSERT_EQ(VexaAPI_SavePellixDBToFile(h, path.c_str()), 0u);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep the line from being parsed as a function
  // declaration.
  const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 12 header bytes, two records of 408 and 4 closing bytes: 832 in all. The damage offsets below
  // rely on this layout.
  ASSERT_EQ(saved.size(), 12u + 2 * 408 + 4);
  ASSERT_EQ(VexaAPI_ClearPellixDB(h), 0u);
  StructureFIR other({e.stranger});
  // One record now, against two in the saved file, so a load that went through, even in part,
  // would change the count.
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, other.get(), 2, nullptr), 0u);

  auto damaged = [&](std::size_t at, std::uint8_t value) {
    Bytes b = saved;
    b[at] = value;
    return b;
  };
  Bytes truncated = saved;
  truncated.resize(saved.size() - 1);
  Bytes longer = saved;
  longer.push_back(0);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Byte 8 is the low byte of the count and byte 11 the high one, so 0x7F there turns 2 into
  // 0x7F000002, about 2.1 billion. XOR with 1 flips a bit, so that byte is sure to differ from the
  // saved one.
  const Case cases[] = {{"magic", damaged(0, 'Q')},
                        {"format version", damaged(4, 2)},
                        {"count larger than the records", damaged(8, 3)},
                        {"count of billions", damaged(11, 0x7F)},
                        {"template byte", damaged(100, saved[100] ^ 1)},
                        {"truncated", truncated},
                        {"trailing byte", longer},
                        {"empty", Bytes{}}};
  const std::string bad = (dir / "bad.db").string();
  for (const Case& c : cases) {
    std::ofstream(bad, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    // Every kind of damage gives the same code, 503, while a path that cannot be opened gives 501
    // below, for load and save alike.
    EXPECT_EQ(VexaAPI_LoadPellixDBFromFile(h, bad.c_str()), VEXA_ERROR_PELLIX_ENGINE_503) << c.name;
    EXPECT_EQ(Count(h), 1u) << c.name;
  }
  EXPECT_EQ(VexaAPI_LoadPellixDBFromFile(h, (dir / "missing").string().c_str()), VEXA_ERROR_PELLIX_ENGINE_501);
  EXPECT_EQ(VexaAPI_LoadPellixDBFromFile(h, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(VexaAPI_SavePellixDBToFile(h, (dir / "no" / "such" / "x.db").string().c_str()),
            VEXA_ERROR_PELLIX_ENGINE_501);
  EXPECT_EQ(Count(h), 1u);
}

// The stand-in's file holds every enrolled user's templates, as the IndexSearch file does.
TEST(PellixEngine, TheStandInsDatabaseFileIsTheUsersAlone) {
  const ScopedUmask umask(022);
  EngineFolder folder;
  Instance h;
  ASSERT_EQ(VexaAPI_InitPellixEngine(h), 0u);
  StructureFIR enrolled({SyntheticTemplate(70)}, 2);
  ASSERT_EQ(VexaAPI_AddFIRToPellixDB(h, enrolled.get(), 7, nullptr), 0u);
  TempDir dir;
  const std::string path = (dir / "engine.db").string();
  ASSERT_EQ(VexaAPI_SavePellixDBToFile(h, path.c_str()), 0u);
  EXPECT_EQ(ModeOf(path), 0600u);
  fs::permissions(path, fs::perms(0640));
  ASSERT_EQ(VexaAPI_SavePellixDBToFile(h, path.c_str()), 0u);
  EXPECT_EQ(ModeOf(path), 0640u);
}

}  // namespace
}  // namespace vexa::test
