#include <dlfcn.h>

#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "instance/instance.h"
#include "instance/validity_code.h"
#include "platform/last_error.h"
#include "support/json.h"
#include "support/scoped_env.h"
#include "support/shared_data.h"
#include "support/temp_dir.h"

namespace vexa::api {
namespace {

namespace fs = std::filesystem;
using Info0 = InstanceSettings::Info0;
using Info1 = InstanceSettings::Info1;

// Words in order: record type, most fingers, samples per finger, timeout, enrol, verify and
// identify quality, security level.
constexpr Info0 kDefaultInfo0{0, 10, 2, 10000, 50, 30, 50, 5};
// Word 0 is the record type; word 2 is the least number of fingers, which is checked against word
// 1 of the other record.
constexpr Info1 kDefaultInfo1{1, 5, 0, 0, 0, 0, 0, 0, 0, 0};

// A temporary library folder named by VEXA_LIBRARY_DIR for the life of the fixture.
class LibraryFolder {
 public:
  // Installs a built test plug-in as the driver-control library.
  fs::path InstallDriverControlLibrary(const char* built_plugin) {
    const fs::path target = dir_ / CDeviceManagerLoader::kDriverControlLibrary;
    fs::copy_file(built_plugin, target, fs::copy_options::overwrite_existing);
    return target;
  }

 private:
  // Declared before env_, whose initialiser reads its path; destruction runs the other way round,
  // so the variable is restored before the folder goes.
  test::TempDir dir_;
  test::ScopedEnv env_{"VEXA_LIBRARY_DIR", dir_.path().string()};
};

// The zeroed record already carries type 0 in its first word, which the call requires.
Info0 ReadInfo0(const CBSPInstance& instance) {
  Info0 record{};
  EXPECT_EQ(instance.GetInitInfo(0, record.data()), 0u);
  return record;
}

Info1 ReadInfo1(const CBSPInstance& instance) {
  Info1 record{};
  // Without this the call would return 5, as the first word must equal the requested type.
  record[0] = 1;
  EXPECT_EQ(instance.GetInitInfo(1, record.data()), 0u);
  return record;
}

TEST(Instance, FreshInstanceHasTheDefaults) {
  LibraryFolder folder;
  CBSPInstance instance;
  std::uint32_t version[2] = {};
  EXPECT_EQ(instance.GetVersion(version), 0u);
  EXPECT_EQ(version[0], 4u);
  EXPECT_EQ(version[1], 8810u);
  EXPECT_EQ(instance.opened_device_id(), 0u);
  EXPECT_EQ(ReadInfo0(instance), kDefaultInfo0);
  EXPECT_EQ(ReadInfo1(instance), kDefaultInfo1);
  EXPECT_EQ(instance.fir_engine().SecurityLevel(), 5u);
  EXPECT_FALSE(instance.device_manager().uses_driver_control_library());
  EXPECT_EQ(instance.GetVersion(nullptr), 2u);
  EXPECT_EQ(platform::GetLastError(), 2u);
}

TEST(Instance, GetInitInfoChecksInOrder) {
  LibraryFolder folder;
  CBSPInstance instance;
  Info1 record{};
  EXPECT_EQ(instance.GetInitInfo(2, nullptr), 2u);        // null record first
  EXPECT_EQ(instance.GetInitInfo(2, record.data()), 3u);  // then the type
  EXPECT_EQ(instance.GetInitInfo(1, record.data()), 5u);  // word 0 is 0, not 1
  EXPECT_EQ(platform::GetLastError(), 5u);
}

struct RefusedInfo0 {
  std::size_t word;
  std::uint32_t value;
  std::uint32_t code;
};

TEST(Instance, SetInitInfoRefusesEachOutOfRangeValueAndStoresNothing) {
  LibraryFolder folder;
  const RefusedInfo0 cases[] = {
      {0, 1, 5},    {1, 0, 16},   {1, 11, 16},  {2, 0, 17}, {2, 11, 17}, {4, 29, 18},
      {4, 101, 18}, {5, 101, 19}, {6, 101, 20}, {7, 0, 21}, {7, 10, 21},
  };
  for (const auto& c : cases) {
    CBSPInstance instance;
    Info0 record = kDefaultInfo0;
    record[3] = 1234;  // a valid change that must not be stored either
    record[c.word] = c.value;
    EXPECT_EQ(instance.SetInitInfo(0, record.data()), c.code) << "word " << c.word << " value " << c.value;
    EXPECT_EQ(platform::GetLastError(), c.code);
    EXPECT_EQ(ReadInfo0(instance), kDefaultInfo0);
  }
}

TEST(Instance, SetInitInfoAcceptsTheBoundsAndSetsTheEngineLevel) {
  LibraryFolder folder;
  CBSPInstance instance;
  // The timeout has no bounds: 0xFFFFFFFF passes here and 0 passes in the second record.
  const Info0 record{0, 1, 10, 0xFFFFFFFF, 30, 0, 100, 9};
  EXPECT_EQ(instance.SetInitInfo(0, record.data()), 0u);
  EXPECT_EQ(ReadInfo0(instance), record);
  EXPECT_EQ(instance.fir_engine().SecurityLevel(), 9u);
  const Info0 zero_timeout{0, 10, 1, 0, 100, 100, 0, 1};
  EXPECT_EQ(instance.SetInitInfo(0, zero_timeout.data()), 0u);
  EXPECT_EQ(ReadInfo0(instance), zero_timeout);
}

TEST(Instance, FingerCountConflictsBetweenTheTwoRecords) {
  LibraryFolder folder;
  CBSPInstance instance;
  Info1 min4 = kDefaultInfo1;
  min4[2] = 4;
  min4[9] = 77;  // the unchecked words are stored and returned
  ASSERT_EQ(instance.SetInitInfo(1, min4.data()), 0u);
  EXPECT_EQ(ReadInfo1(instance), min4);

  // A maximum of 3 falls below the stored minimum of 4, so the record is refused although 3 is
  // itself in range.
  Info0 max3 = kDefaultInfo0;
  max3[1] = 3;
  EXPECT_EQ(instance.SetInitInfo(0, max3.data()), 28u);

  Info1 min11 = kDefaultInfo1;
  min11[2] = 11;
  EXPECT_EQ(instance.SetInitInfo(1, min11.data()), 28u);

  // Equal values agree: a maximum of 4 is accepted with a minimum of 4, and after that a minimum
  // of 5 is refused.
  Info0 max4 = kDefaultInfo0;
  max4[1] = 4;
  ASSERT_EQ(instance.SetInitInfo(0, max4.data()), 0u);
  Info1 min5 = kDefaultInfo1;
  min5[2] = 5;
  EXPECT_EQ(instance.SetInitInfo(1, min5.data()), 28u);

  // The minimum here is 0, so word 1 is the sole cause of the refusal, and the record stored first
  // is still there.
  Info1 level0 = kDefaultInfo1;
  level0[1] = 0;
  EXPECT_EQ(instance.SetInitInfo(1, level0.data()), 27u);
  EXPECT_EQ(ReadInfo1(instance), min4);
}

TEST(Instance, TwoInstancesAreIndependent) {
  LibraryFolder folder;
  CBSPInstance first;
  CBSPInstance second;
  Info0 record = kDefaultInfo0;
  record[7] = 8;
  ASSERT_EQ(first.SetInitInfo(0, record.data()), 0u);
  EXPECT_EQ(ReadInfo0(second), kDefaultInfo0);
  EXPECT_EQ(second.fir_engine().SecurityLevel(), 5u);
  EXPECT_NE(first.device(), second.device());
}

TEST(Instance, BuiltInManagerListsNoReadersAndOpensNone) {
  LibraryFolder folder;
  CBSPInstance instance;
  // Odd starting values show that the call itself writes both outputs.
  std::uint32_t count = 99;
  std::uint16_t* ids = reinterpret_cast<std::uint16_t*>(1);
  IVexaDevice* manager = instance.device();
  EXPECT_EQ(manager->ops->EnumerateDevice(manager, &count, &ids, nullptr), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ids, nullptr);
  EXPECT_NE(instance.OpenDevice(0x00FF), 0u);
  EXPECT_EQ(instance.opened_device_id(), 0u);  // a failed open leaves the id unchanged
}

// Keeps an installed plug-in loaded for the test, so its counters outlive the instance.
class LoadedPlugin {
 public:
  // Opening a path that is already loaded yields the same library, so this handle and the loader's
  // see the same static counters.
  explicit LoadedPlugin(const fs::path& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedPlugin() {
    if (handle_) dlclose(handle_);
  }
  int Call(const char* name) const {
    auto fn = reinterpret_cast<int (*)()>(dlsym(handle_, name));
    return fn ? fn() : -1;
  }

 private:
  void* handle_;
};

TEST(DeviceManagerLoader, LibraryWithoutCreateInstanceFallsBackToBuiltIn) {
  LibraryFolder folder;
  folder.InstallDriverControlLibrary(VEXA_TEST_DCL_NO_CREATE);
  CBSPInstance instance;
  EXPECT_FALSE(instance.device_manager().uses_driver_control_library());
  EXPECT_NE(instance.device(), nullptr);
}

TEST(DeviceManagerLoader, LibraryGivingNoManagerIsUnloadedAtOnce) {
  LibraryFolder folder;
  const fs::path path = folder.InstallDriverControlLibrary(VEXA_TEST_DCL_NULL_MANAGER);
  {
    // No LoadedPlugin is made in this test, because its reference would keep the library in memory
    // and hide whether the loader had let go.
    CBSPInstance instance;
    EXPECT_FALSE(instance.device_manager().uses_driver_control_library());
    // The loader no longer holds the library: RTLD_NOLOAD finds it unloaded.
    void* still_loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still_loaded, nullptr);
    if (still_loaded) dlclose(still_loaded);
  }
}

TEST(DeviceManagerLoader, RecordingManagerIsUsedAndTakenBackOnce) {
  LibraryFolder folder;
  const fs::path path = folder.InstallDriverControlLibrary(VEXA_TEST_DCL_RECORDING);
  LoadedPlugin plugin(path);
  {
    CBSPInstance instance;
    EXPECT_TRUE(instance.device_manager().uses_driver_control_library());
    EXPECT_EQ(plugin.Call("RecordingCreated"), 1);
    EXPECT_EQ(instance.OpenDevice(0x00FF), 0u);
    EXPECT_EQ(instance.opened_device_id(), 0x00FF);  // the id as requested
    EXPECT_EQ(instance.sensor_info().ImageWidth, 260u);
    EXPECT_EQ(instance.fir_engine().DeviceId(), 0x00FF);
    EXPECT_EQ(instance.OpenDevice(0x0305), 0x101u);
    EXPECT_EQ(instance.opened_device_id(), 0x00FF);
    EXPECT_EQ(instance.CloseDevice(0x00FF), 0u);
    EXPECT_EQ(instance.opened_device_id(), 0u);
    EXPECT_EQ(instance.sensor_info().ImageWidth, 0u);
    EXPECT_EQ(plugin.Call("RecordingDestroyed"), 0);
  }
  EXPECT_EQ(plugin.Call("RecordingDestroyed"), 1);
  EXPECT_EQ(plugin.Call("RecordingDestroyedRightDevice"), 1);
}

TEST(DeviceManagerLoader, ManagerOfAnotherInterfaceVersionIsHandedBack) {
  LibraryFolder folder;
  const fs::path path = folder.InstallDriverControlLibrary(VEXA_TEST_DCL_OTHER_VERSION);
  LoadedPlugin plugin(path);
  CBSPInstance instance;
  EXPECT_FALSE(instance.device_manager().uses_driver_control_library());
  EXPECT_EQ(plugin.Call("RecordingDestroyed"), 1);
}

TEST(ValidityCode, Code2IsTheCrcOfTheInputsInBigEndian) {
  std::uint32_t code1 = 0, code2 = 0;
  EXPECT_EQ(GetValidityCode(0, 0, 0, 0, &code1, &code2), 0u);
  EXPECT_EQ(code2, 0xECBB4B55u);  // CRC-32 of sixteen zero bytes
  EXPECT_EQ(platform::GetLastError(), 0u);
  // 1, 2, 3, 4 as big-endian words: 00000001 00000002 00000003 00000004.
  EXPECT_EQ(GetValidityCode(1, 2, 3, 4, &code1, &code2), 0u);
  EXPECT_EQ(code2, 0x5F16049Fu);
}

// The reference vectors of the challenge answer: every code2 vector (signed inputs at
// the edges of 32 bits among them) and the null-output vector's result.
TEST(ValidityCode, AnswersTheReferenceVectors) {
  VEXA_REQUIRE_SHARED("reference/vectors/validity_code.json");
  const auto json = test::Json::ParseFile(test::SharedPath("reference/vectors/validity_code.json").string());
  int checked = 0;
  for (const auto& v : json["vectors"].items()) {
    SCOPED_TRACE(v["id"].str());
    const auto& in = v["input"];
    const auto word = [&](const char* name) { return static_cast<std::int32_t>(in[name].integer()); };
    const auto& expected = v["expected"];
    std::uint32_t code1 = 0, code2 = 0;
    const bool null_output = in.Has("code1");  // the vector of a missing output
    EXPECT_EQ(GetValidityCode(word("a"), word("b"), word("c"), word("d"), &code1, null_output ? nullptr : &code2),
              static_cast<std::uint32_t>(expected["return"].integer()));
    if (!null_output) {
      EXPECT_EQ(code2, static_cast<std::uint32_t>(std::stoul(expected["code2"].str(), nullptr, 16)));
    }
    ++checked;
  }
  EXPECT_GE(checked, 11);
}

TEST(ValidityCode, NullOutputLeavesTheOtherUntouched) {
  std::uint32_t code = 0x12345678;
  EXPECT_EQ(GetValidityCode(1, 2, 3, 4, nullptr, &code), 2u);
  // The good pointer must not be written either, so a caller sees both codes or neither.
  EXPECT_EQ(code, 0x12345678u);
  EXPECT_EQ(GetValidityCode(1, 2, 3, 4, &code, nullptr), 2u);
  EXPECT_EQ(code, 0x12345678u);
  EXPECT_EQ(platform::GetLastError(), 2u);
}

TEST(ValidityCode, DerivedWordsUseMagnitudesAndAreDeterministic) {
  std::uint32_t low[4], high[4], negated[4];
  DeriveValidityWords(INT_MIN, INT_MIN, INT_MIN, INT_MIN, high);  // no overflow on |INT_MIN|
  // With these inputs the first word is 35 + 18 + 0x1F2E = 0x1F63, and the raise by 0x9D000000
  // makes it 0x9D001F63.
  DeriveValidityWords(5, -6, 7, -8, low);
  DeriveValidityWords(-5, 6, -7, 8, negated);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(low[i], negated[i]);
  // Small inputs fall below the lower bound and are raised.
  EXPECT_EQ(low[0], 5u * 7 + 6u * 3 + 0x1F2Eu + 0x9D000000u);
  std::uint32_t code1a, code1b, code2;
  GetValidityCode(5, -6, 7, -8, &code1a, &code2);
  GetValidityCode(-5, 6, -7, 8, &code1b, &code2);
  EXPECT_EQ(code1a, code1b);
}

}  // namespace
}  // namespace vexa::api
