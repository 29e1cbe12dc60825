// One instance used by many threads at once through the exports: every call must give
// what some order of the calls gives. The results are checked here; the ThreadSanitizer
// preset checks the accesses.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "identify/identify_fixtures.h"
#include "identify/structure_fir.h"
#include "support/temp_dir.h"
#include "vexa/vexa.h"

namespace vexa::test {
namespace {

// Runs every body on a thread of its own, all started together.
void RunTogether(const std::vector<std::function<void()>>& bodies) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (const auto& body : bodies)
    threads.emplace_back([&go, &body] {
      while (!go.load()) std::this_thread::yield();
      body();
    });
  go.store(true);
  for (std::thread& t : threads) t.join();
}

class SharedInstance : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(VexaAPI_Init(&h_), VEXA_OK); }
  void TearDown() override {
    for (FIRHandle f : owned_) VexaAPI_FreeFIRHandle(nullptr, f);
    EXPECT_EQ(VexaAPI_Terminate(h_), VEXA_OK);
  }

  // A handle FIR of `fir` with `data` bound to it, released at the end of the test.
  FIRHandle Bound(const StructureFIR& fir, const OptionalData& data) {
    FIRHandle out = nullptr;
    EXPECT_EQ(VexaAPI_SetOptionalData(h_, fir.get(), &data, VEXA_OPTIONAL_ALL, &out), VEXA_OK);
    owned_.push_back(out);
    return out;
  }

  VexaHandle h_ = nullptr;
  std::vector<FIRHandle> owned_;
};

// Verifications that bind optional data of their own and plain ones, side by side with
// settings changes and FIR making: each verification sees its own data (or none), never
// another thread's, and the settings change whole.
TEST_F(SharedInstance, VerificationsSeeTheirOwnOptionalDataWhileSettingsChange) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 150;
  const Bytes finger = SyntheticTemplate(7);
  const StructureFIR plain({finger});
  struct Binding {
    OptionalData data;
    FIRHandle captured, stored;
  };
  std::vector<Binding> bound;
  for (int t = 0; t < kThreads; ++t) {
    OptionalData data{};
    std::memset(data.Key, 0x30 + t, sizeof data.Key);
    data.Tag = static_cast<std::uint16_t>(100 + t);
    bound.push_back({data, Bound(plain, data), Bound(plain, data)});
  }
  const std::vector<std::uint8_t> grey(64 * 64, 0x80);
  ExportImage image{sizeof(ExportImage), const_cast<std::uint8_t*>(grey.data())};
  ExportAuditFinger raw{sizeof(ExportAuditFinger), 1, {}, &image};
  ExportAuditData audit{sizeof(ExportAuditData), 1, 1, {0, 0}, 64, 64, &raw, 0};

  std::atomic<int> wrong{0};
  std::vector<std::function<void()>> bodies;
  for (int t = 0; t < kThreads; ++t) {
    bodies.push_back([&, t] {
      InputFIR captured{}, stored{};
      captured.Form = stored.Form = VEXA_FIR_FORM_HANDLE;
      captured.FIR.Handle = &bound[t].captured;
      stored.FIR.Handle = &bound[t].stored;
      for (int i = 0; i < kRounds; ++i) {
        std::uint32_t result = 0;
        const std::uint32_t code =
            VexaAPI_VerifyMatchWithOptionalData(h_, &captured, &stored, &bound[t].data, &result, nullptr);
        if (code != VEXA_OK || result != VEXA_VERIFY_MATCH) ++wrong;
      }
    });
    bodies.push_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::uint32_t result = 0;
        const std::uint32_t code = VexaAPI_VerifyMatch(h_, plain.get(), plain.get(), &result, nullptr);
        if (code != VEXA_OK || result != VEXA_VERIFY_MATCH) ++wrong;
      }
    });
  }
  // Settings written whole while others read them.
  bodies.push_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      InitInfo0 info{};
      if (VexaAPI_GetInitInfo(h_, 0, &info) != VEXA_OK) ++wrong;
      info.SecurityLevel = 4 + i % 2;
      if (VexaAPI_SetInitInfo(h_, 0, &info) != VEXA_OK) ++wrong;
    }
  });
  // FIRs made meanwhile (their ids come from the instance's generator, the extractor is
  // made on first use).
  bodies.push_back([&] {
    for (int i = 0; i < 20; ++i) {
      FIRHandle made = nullptr, processed = nullptr;
      if (VexaAPI_ImageToVexaBSP(h_, &audit, &made) != VEXA_OK) ++wrong;
      InputFIR images{};
      images.Form = VEXA_FIR_FORM_HANDLE;
      images.FIR.Handle = &made;
      VexaAPI_Process(h_, &images, &processed);  // a flat image may give no template
      VexaAPI_FreeFIRHandle(nullptr, processed);
      VexaAPI_FreeFIRHandle(nullptr, made);
    }
  });
  RunTogether(bodies);
  EXPECT_EQ(wrong.load(), 0);
}

// Records added and removed while others identify, count and save: no crash, every
// search finds the record that stays, and the database ends as the changes leave it.
TEST_F(SharedInstance, TheDatabaseChangesWhileOthersSearchAndSave) {
  constexpr int kWriters = 4;
  constexpr int kUsersPerWriter = 100;
  ASSERT_EQ(VexaAPI_InitIndexSearchEngine(h_), VEXA_OK);
  const Bytes anchor = SyntheticTemplate(1000);
  const StructureFIR anchored({anchor});
  ASSERT_EQ(VexaAPI_AddFIRToIndexSearchDB(h_, anchored.get(), 1, nullptr), VEXA_OK);
  std::vector<std::unique_ptr<StructureFIR>> others;
  for (int k = 0; k < kWriters * kUsersPerWriter; ++k)
    others.push_back(std::make_unique<StructureFIR>(std::vector<Bytes>{SyntheticTemplate(2000 + k)}));
  TempDir dir;
  std::atomic<bool> writing{true};
  std::atomic<int> writersLeft{kWriters};
  std::atomic<int> wrong{0};

  std::vector<std::function<void()>> bodies;
  for (int w = 0; w < kWriters; ++w)
    bodies.push_back([&, w] {
      // Every user is added; the odd ones are removed again.
      for (int u = 0; u < kUsersPerWriter; ++u) {
        const int k = w * kUsersPerWriter + u;
        const std::uint32_t user = 10 + static_cast<std::uint32_t>(k);
        if (VexaAPI_AddFIRToIndexSearchDB(h_, others[k]->get(), user, nullptr) != VEXA_OK) ++wrong;
        if (u % 2 == 1 && VexaAPI_RemoveUserFromIndexSearchDB(h_, user) != VEXA_OK) ++wrong;
      }
      if (--writersLeft == 0) writing = false;
    });
  for (int r = 0; r < 2; ++r)
    bodies.push_back([&] {
      while (writing) {
        IndexSearchKey key{};
        if (VexaAPI_IdentifyDataFromIndexSearchDB(h_, anchored.get(), 5, &key, nullptr) != VEXA_OK || key.UserId != 1)
          ++wrong;
        std::uint32_t count = 0;
        if (VexaAPI_GetDataCountFromIndexSearchDB(h_, &count) != VEXA_OK || count < 1) ++wrong;
      }
    });
  bodies.push_back([&] {
    const std::string path = (dir / "people.db").string();
    while (writing)
      if (VexaAPI_SaveIndexSearchDBToFile(h_, path.c_str()) != VEXA_OK) ++wrong;
  });
  RunTogether(bodies);
  EXPECT_EQ(wrong.load(), 0);

  std::uint32_t count = 0;
  ASSERT_EQ(VexaAPI_GetDataCountFromIndexSearchDB(h_, &count), VEXA_OK);
  EXPECT_EQ(count, 1u + kWriters * kUsersPerWriter / 2);
  // The last save holds some state the changes passed through, whole.
  ASSERT_EQ(VexaAPI_ClearIndexSearchDB(h_), VEXA_OK);
  ASSERT_EQ(VexaAPI_LoadIndexSearchDBFromFile(h_, (dir / "people.db").string().c_str()), VEXA_OK);
  ASSERT_EQ(VexaAPI_GetDataCountFromIndexSearchDB(h_, &count), VEXA_OK);
  EXPECT_GE(count, 1u);
}

// A search's callback may call the instance again, to read it or to change the
// database (which ends the search), while other threads wait their turn.
TEST_F(SharedInstance, ASearchCallbackMayCallTheInstanceAgain) {
  ASSERT_EQ(VexaAPI_InitIndexSearchEngine(h_), VEXA_OK);
  const StructureFIR probe({SyntheticTemplate(1)});
  for (std::uint32_t user = 1; user <= 3; ++user) {
    const StructureFIR other({SyntheticTemplate(100 + user)});
    ASSERT_EQ(VexaAPI_AddFIRToIndexSearchDB(h_, other.get(), user, nullptr), VEXA_OK);
  }
  struct Reentry {
    VexaHandle h;
    std::uint32_t countSeen = 0;
  } reentry{h_};
  IndexSearchCallback callback{};
  callback.Function = [](IndexSearchCallbackInfo* info, void* param) -> std::uint32_t {
    auto* r = static_cast<Reentry*>(param);
    VexaAPI_GetDataCountFromIndexSearchDB(r->h, &r->countSeen);
    VexaAPI_RemoveUserFromIndexSearchDB(r->h, info->UserId);
    return 0;
  };
  callback.UserParam = &reentry;
  std::uint32_t code = 0;
  std::uint32_t othersCount = 0;
  RunTogether({[&] {
                 IndexSearchKey key{};
                 code = VexaAPI_IdentifyDataFromIndexSearchDB(h_, probe.get(), 5, &key, &callback);
               },
               [&] {
                 for (int i = 0; i < 50; ++i) VexaAPI_GetDataCountFromIndexSearchDB(h_, &othersCount);
               }});
  EXPECT_EQ(code, VEXA_ERROR_INDEX_STOPPED);
  EXPECT_EQ(reentry.countSeen, 3u);
  std::uint32_t count = 0;
  ASSERT_EQ(VexaAPI_GetDataCountFromIndexSearchDB(h_, &count), VEXA_OK);
  EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace vexa::test
