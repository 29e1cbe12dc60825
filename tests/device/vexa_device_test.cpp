// The built-in device manager over copies of the simulated reader.
#include "device/vexa_device.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "device/reader_kinds.h"
#include "device_fixture.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "support/child_process.h"
#include "vexa/result.h"

namespace vexa::device {
namespace {

using test::SimReaderCopy;

// GoogleTest builds a new fixture object for each test, so every test starts with a manager that
// has nothing open. The manager exists before the test body installs its readers; it therefore has
// to find them when it enumerates or opens, not when it is constructed.
class DeviceManagerTest : public test::DeviceFixture {
 protected:
  // Held by pointer so that a test can end the manager early and still read the reader's log
  // afterwards, as CloseAndReopen does with reset().
  std::unique_ptr<CVexaDevice> device = std::make_unique<CVexaDevice>();

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed query
  // is reported here and the caller goes on with the local structure, which starts out zeroed.
  DeviceInfo0 Info(std::uint16_t id) {
    DeviceInfo0 info{};
    EXPECT_EQ(device->GetDeviceInfo(id, 0, &info), 0u);
    return info;
  }
  // Reads the settings file again on each call, so it shows what an open has written there. The id
  // is stored as decimal text: 0x0108 appears as 264.
  std::string LastOpenedSetting() {
    return platform::GetProfileString(SettingsFile(), "Device", "LastOpenedDeviceID", "");
  }
};

// The length is bounded by the field size, so a field without a terminator yields all its
// characters instead of reading past the end. A 64-byte field cut correctly gives at most 63.
std::string Field(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Every byte behind a string field's terminator is zero.
bool ZeroBehindTerminator(const char* field, std::size_t size) {
  // Starts at the terminator itself. A field filled to its last byte has nothing to check and
  // passes.
  for (std::size_t i = strnlen(field, size); i < size; ++i)
    if (field[i] != 0) return false;
  return true;
}

TEST_F(DeviceManagerTest, EnumeratesKindsInOrderWithTheirRecords) {
  Install("Plemar.dll", "instances 2\nlevels 11 22 33\n");
  Install("Myrta.dll");
  Install("VXRD03NM.dll");
  Install("VXRD05RF.dll", "sensor-type 3\n");
  Install("Corvel.dll", "open-fails 1\n");  // installed but not attached
  Install("drv20.so", "instances 11\n");
  Register("ZKX20",
           "DLL = string:drv20.so\nID = u32:20\nDescription = string:Registered reader\n"
           "SYS = string:drv20.sys\nAutoOn = u32:1\n");
  SetVersion("VXRD05RF.dll", "1.0.0.5");

  std::uint32_t count = 0;
  std::uint16_t* ids = nullptr;
  DeviceRecord* records = nullptr;
  ASSERT_EQ(device->EnumerateDevice(&count, &ids, &records), 0u);
  std::vector<std::uint16_t> expected = {0x0002, 0x0004, 0x0104, 0x0007, 0x0006};
  for (std::uint16_t i = 0; i < 10; ++i) expected.push_back(static_cast<std::uint16_t>(i << 8 | 20));
  ASSERT_EQ(std::vector<std::uint16_t>(ids, ids + count), expected) << "instance 10 is never listed";

  const DeviceRecord& plemar = records[2];
  EXPECT_EQ(plemar.Kind, 4);
  EXPECT_EQ(plemar.Instance, 1);
  EXPECT_EQ(Field(plemar.ModelCode, 64), "ZKU11");
  EXPECT_EQ(Field(plemar.Description, 256), "VexaAPI Dactyra Tobrin II");
  EXPECT_EQ(Field(plemar.KernelDriver, 64), "Plemar.sys");
  EXPECT_EQ(plemar.AutoOn, 1u);
  EXPECT_EQ(plemar.Brightness, 11u);
  EXPECT_EQ(plemar.SecondLevel, 22u);
  EXPECT_EQ(plemar.ThirdLevel, 33u);
  EXPECT_EQ(Field(records[3].Description, 256), "VexaAPI Lumora-R");
  EXPECT_EQ(Field(records[4].DriverLibrary, 64), "VXRD03MM.dll") << "the record names the other library";
  const DeviceRecord& registered = records[14];
  EXPECT_EQ(registered.Instance, 9);
  EXPECT_EQ(Field(registered.ModelCode, 64), "ZKX20");
  EXPECT_EQ(Field(registered.Description, 256), "Registered reader");
  EXPECT_EQ(Field(registered.DriverLibrary, 64), "drv20.so");
  EXPECT_EQ(Field(registered.KernelDriver, 64), "drv20.sys");
  EXPECT_EQ(registered.AutoOn, 1u);

  for (std::uint32_t i = 0; i < count; ++i) {
    const DeviceRecord& r = records[i];
    EXPECT_TRUE(ZeroBehindTerminator(r.ModelCode, 64) && ZeroBehindTerminator(r.Description, 256) &&
                ZeroBehindTerminator(r.DriverLibrary, 64) && ZeroBehindTerminator(r.KernelDriver, 64))
        << i;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    for (int b = 468; b < 500; ++b) ASSERT_EQ(bytes[b], 0) << i;
  }
  // Probes leave nothing behind; the eleventh instance was detached before release.
  for (const char* name : {"Plemar.dll", "Myrta.dll", "drv20.so", "Corvel.dll"})
    EXPECT_EQ(Copy(name).LiveSensors(), 0u) << name;
  EXPECT_EQ(Copy("drv20.so").Count("Open 10 0"), 1u);
  EXPECT_EQ(Copy("drv20.so").Count("Close"), 11u);
}

// The outputs start with values an empty result must replace: a count of 7 and a non-null pointer
// that is never dereferenced. Leaving them untouched would fail the test.
TEST_F(DeviceManagerTest, EnumerationOutputsAndEmptyResults) {
  std::uint32_t count = 7;
  std::uint16_t* ids = reinterpret_cast<std::uint16_t*>(&count);
  // The count is the one output the call cannot do without: it is refused when null even if an id
  // pointer is passed. The record pointer may be null, as the next call shows.
  EXPECT_EQ(device->EnumerateDevice(nullptr, nullptr, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(device->EnumerateDevice(nullptr, &ids, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  ASSERT_EQ(device->EnumerateDevice(&count, &ids, nullptr), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ids, nullptr);

  // Installed after the manager has already enumerated once, so the next call must look for
  // drivers again and not reuse the earlier empty result.
  SimReaderCopy& reader = Install("Plemar.dll");
  DeviceRecord* records = nullptr;
  ASSERT_EQ(device->EnumerateDevice(&count, &ids, &records), 0u);
  ASSERT_EQ(count, 1u);
  // The reader goes away: the next enumeration lists nothing and the arrays held
  // from the last one stay readable.
  reader.Configure("open-fails 1\n");
  std::uint32_t count2 = 9;
  std::uint16_t* ids2 = nullptr;
  ASSERT_EQ(device->EnumerateDevice(&count2, &ids2, nullptr), 0u);
  EXPECT_EQ(count2, 0u);
  EXPECT_EQ(ids2, nullptr);
  // Reads through the first call's pointers after a second enumeration. Arrays that were freed or
  // reused by the later call would break callers that still hold them.
  EXPECT_EQ(ids[0], 0x0004);
  EXPECT_EQ(records[0].Kind, 4);
}

// The settings lock held for ever, by a process of the user or (in a settings folder
// several users can write) by another user: the open succeeds after the bounded wait,
// or at once, and only the remembered id is not written.
TEST_F(DeviceManagerTest, ASettingsLockHeldForEverDelaysTheOpenOnlySoLong) {
  Install("Myrta.dll");
  WriteSettings("[Device]\nLastOpenedDeviceID=0\n");
  std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(SettingsFile().parent_path(), std::filesystem::perms(0777));
  const std::filesystem::path lock = std::filesystem::path(SettingsFile()) += ".lock";
  platform::ManualClock clock(0, platform::ManualClock::SleepMode::kAdvanceOnSleep);
  const platform::ScopedClockOverride use_clock(clock);
  const struct {
    const char* what;
    std::optional<uid_t> holder;
  } cases[] = {{"the user's own lock file", std::nullopt}, {"another user's lock file", test::SecondUser()}};
  for (const auto& c : cases) {
    if (c.what != cases[0].what && !c.holder) continue;  // acting as a second user needs root
    std::filesystem::remove(lock);
    test::ChildProcess holder([&] { return test::HoldLockFile(lock); }, c.holder);
    ASSERT_TRUE(holder.ready()) << c.what;
    const auto opened =
        test::RunWithDeadline(std::chrono::seconds(20), [&] { return device->OpenDevice(0x0002, nullptr); });
    ASSERT_TRUE(opened) << c.what << ": the open waited for the lock";
    EXPECT_EQ(*opened, 0u) << c.what;
    EXPECT_EQ(LastOpenedSetting(), "0") << c.what;
  }
}

// A relative system folder would follow the process's current folder: no driver is
// loaded through it, even when the current folder holds one under that name.
TEST_F(DeviceManagerTest, ARelativeSystemFolderLoadsNoDriverFromTheCurrentFolder) {
  Install("Myrta.dll");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  {
    test::ScopedEnv relative("VEXA_SYSTEM_DIR", "system");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(device->OpenDevice(0x0002, nullptr), VEXA_ERROR_DEVICE_OPEN);
    ::testing::internal::GetCapturedStderr();
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(device->OpenDevice(0x0002, nullptr), 0u);
}

// An automatic open without a remembered id has to enumerate internally. That internal run must
// not replace or release the arrays the caller got from its own enumeration.
TEST_F(DeviceManagerTest, AutomaticOpenLeavesTheCallersArraysAlone) {
  Install("Holtan.dll");
  std::uint32_t count = 0;
  std::uint16_t* ids = nullptr;
  DeviceRecord* records = nullptr;
  ASSERT_EQ(device->EnumerateDevice(&count, &ids, &records), 0u);
  ASSERT_EQ(count, 1u);
  // No remembered id: the automatic open enumerates for itself.
  ASSERT_EQ(device->OpenDevice(kAutoDeviceId, nullptr), 0u);
  EXPECT_EQ(device->GetDeviceState()->device_id, 0x0005);
  EXPECT_EQ(ids[0], 0x0005);
  EXPECT_EQ(Field(records[0].ModelCode, 64), "ZKC10");
  EXPECT_EQ(LastOpenedSetting(), "5");
}

// 0x0302 asks for instance 3 of kind 2, but only instance 0 opens. The manager tries the asked
// instance, falls back to another of the same kind and reports the id it really opened, 0x0002.
TEST_F(DeviceManagerTest, OpensByIdThroughAnotherInstanceAndAcceptsTheAskedId) {
  SimReaderCopy& myrta = Install("Myrta.dll", "size 120 100\n");
  SensorInfo info{};
  ASSERT_EQ(device->OpenDevice(0x0302, &info), 0u);
  EXPECT_EQ(device->GetDeviceState()->device_id, 0x0002);
  EXPECT_EQ(info.ImageWidth, 120u);
  EXPECT_EQ(myrta.Count("Open 3 0"), 1u) << "the asked instance is tried first";
  // While the reader is open, both the asked id 0x0302 and the real id 0x0002 name it. Another
  // instance of the same kind, 0x0102, is still refused.
  EXPECT_EQ(Info(0x0302).ImageHeight, 100u);
  EXPECT_EQ(Info(0x0002).ImageWidth, 120u);
  DeviceInfo0 other{};
  EXPECT_EQ(device->GetDeviceInfo(0x0102, 0, &other), VEXA_ERROR_DEVICE_NOT_OPENED_ID);
  // The id that is remembered is the opened one, not the asked one, so a later automatic open
  // starts from an instance that worked.
  EXPECT_EQ(LastOpenedSetting(), "2");
  ASSERT_EQ(device->CloseDevice(0x0302, &info), 0u);
  // A successful close also fills the caller's structure, now with a zero width, so the earlier
  // 120 must not survive.
  EXPECT_EQ(info.ImageWidth, 0u);
  EXPECT_EQ(myrta.LiveSensors(), 0u);
}

// The remembered id 264 is 0x0108, instance 1 of kind 8. Kind 2 is installed too and would open,
// so ending on 0x0008 shows that the remembered kind went first.
TEST_F(DeviceManagerTest, AutomaticOpenTriesTheRememberedKindFirst) {
  SimReaderCopy& kind8 = Install("VXRD08C.dll");
  Install("Myrta.dll");
  WriteSettings("[Device]\nLastOpenedDeviceID=264\n");  // 0x0108
  ASSERT_EQ(device->OpenDevice(kAutoDeviceId, nullptr), 0u);
  EXPECT_EQ(device->GetDeviceState()->device_id, 0x0008);
  // Both searches must find the same position: the first open in the log is the one for the
  // remembered instance 1, ahead of the instance 0 that finally opens.
  EXPECT_EQ(kind8.Log().find("Open 1 0\n"), kind8.Log().find("Open")) << kind8.Log();
  // The setting changes from 264 to 8, because the open replaces the remembered instance with the
  // one that answered.
  EXPECT_EQ(LastOpenedSetting(), "8");
  EXPECT_EQ(Info(kAutoDeviceId).ImageWidth, 256u) << "0x00FF queries the open reader";
  ASSERT_EQ(device->CloseDevice(0x05FF, nullptr), 0u) << "any id of kind 0xFF closes";

  // A remembered reader that is gone: every listed reader is tried.
  kind8.Configure("open-fails 1\n");
  // The setting now says 8, whose open fails. The fallback reaches kind 2 and the setting follows
  // it.
  ASSERT_EQ(device->OpenDevice(kAutoDeviceId, nullptr), 0u);
  EXPECT_EQ(device->GetDeviceState()->device_id, 0x0002);
  EXPECT_EQ(LastOpenedSetting(), "2");
}

// A registered kind is opened here through its remembered id: 33 is 0x0021, instance 0 of kind 33.
// This route matters because asking for a registered kind directly is refused, as OpenFailures
// shows for kind 40.
TEST_F(DeviceManagerTest, AutomaticOpenOfARememberedRegisteredDriver) {
  Install("drv33.so", "presence-byte 1\n");
  Register("ZKX33", "DLL = string:drv33.so\nID = u32:33\nAutoOn = u32:1\n");
  WriteSettings("[Device]\nLastOpenedDeviceID=33\n");
  ASSERT_EQ(device->OpenDevice(kAutoDeviceId, nullptr), 0u);
  EXPECT_EQ(device->GetDeviceState()->device_id, 33);
  EXPECT_TRUE(device->GetDeviceState()->finger_check_by_code) << "AutoOn came from the registry";
  std::uint32_t present = 0;
  EXPECT_EQ(device->CheckFinger(&present), 0u);
  EXPECT_EQ(present, 1u);
}

// Two groups of codes are kept apart. A kind that a direct open has no driver for gives NO_DRIVER;
// a known kind whose library is absent or whose reader does not open gives DEVICE_OPEN.
TEST_F(DeviceManagerTest, OpenFailures) {
  Install("Holtan.dll", "open-fails 7\n");
  Install("drv40.so");
  Register("ZKX40", "DLL = string:drv40.so\nID = u32:40\n");
  std::ofstream(SystemDir() / "Corvel.dll") << "not a library";
  struct Case {
    std::uint16_t id;
    std::uint32_t code;
  };
  // 0x0028 is kind 40, which is installed and registered, yet a direct open does not consult the
  // registry. Kind 5's driver refuses the open, and the library of kind 1 is not installed at all.
  for (const Case c : {Case{0x0028, VEXA_ERROR_DEVICE_NO_DRIVER}, Case{0x000A, VEXA_ERROR_DEVICE_NO_DRIVER},
                       Case{0x0005, VEXA_ERROR_DEVICE_OPEN}, Case{0x0003, VEXA_ERROR_DEVICE_OPEN},
                       Case{0x0001, VEXA_ERROR_DEVICE_OPEN}}) {
    SensorInfo info;
    // Filled with a non-zero pattern so that a width of 0 afterwards proves the failed open wrote
    // to the structure.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(device->OpenDevice(c.id, &info), c.code) << std::hex << c.id;
    EXPECT_EQ(info.ImageWidth, 0u) << "the failed open's information is copied out";
    EXPECT_FALSE(device->GetSensor());
  }
  // The sensor object was created before its open failed, so it must have been destroyed again on
  // the failure path.
  EXPECT_EQ(Copy("Holtan.dll").LiveSensors(), 0u);

  Install("Plemar.dll", "size 64 32\n");
  ASSERT_EQ(device->OpenDevice(0x0004, nullptr), 0u);
  SensorInfo info{};
  // A second open is refused and leaves the first reader open, but the caller still receives that
  // reader's information. An automatic open is refused in the same way.
  EXPECT_EQ(device->OpenDevice(0x0004, &info), VEXA_ERROR_DEVICE_ALREADY_OPEN);
  EXPECT_EQ(device->OpenDevice(kAutoDeviceId, nullptr), VEXA_ERROR_DEVICE_ALREADY_OPEN);
  EXPECT_EQ(info.ImageWidth, 64u) << "the open reader's information";
}

TEST_F(DeviceManagerTest, LoaderCodes) {
  Install("Holtan.dll", "create-fails 5\n");
  std::ofstream(SystemDir() / "Corvel.dll") << "not a library";
  std::filesystem::copy_file(VEXA_STUB_NO_ENTRY_MODULE, SystemDir() / "Bront.dll");
  std::filesystem::copy_file(VEXA_STUB_OTHER_VERSION_MODULE, SystemDir() / "VXRD09C.dll");
  void* stub = ::dlopen((SystemDir() / "VXRD09C.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(stub);
  auto* destroyed = reinterpret_cast<int*>(::dlsym(stub, "stub_destroyed"));
  ASSERT_TRUE(destroyed);
  struct Case {
    const char* library;
    std::uint32_t code;
  };
  for (const Case c :
       {Case{"Missing.dll", VEXA_ERROR_DEVICE_LIBRARY_LOAD}, Case{"Corvel.dll", VEXA_ERROR_DEVICE_LIBRARY_LOAD},
        Case{"../system/Holtan.dll", VEXA_ERROR_DEVICE_LIBRARY_LOAD},
        Case{"Bront.dll", VEXA_ERROR_DEVICE_NO_SENSOR_ENTRY}, Case{"Holtan.dll", VEXA_ERROR_DEVICE_SENSOR_CREATE},
        Case{"VXRD09C.dll", VEXA_ERROR_DEVICE_SENSOR_CREATE}}) {
    CDeviceState state;
    EXPECT_EQ(state.LoadSensor(c.library), c.code) << c.library;
    EXPECT_FALSE(state.HasSensor()) << c.library;
  }
  // A sensor of another interface version was handed back, not kept.
  EXPECT_EQ(*destroyed, 1);
  ::dlclose(stub);
}

TEST_F(DeviceManagerTest, DriverLibrariesLoadOnlyFromTheSystemFolder) {
  Install("drv50.so");
  std::filesystem::copy_file(VEXA_SIM_READER_MODULE, dir_ / "lib" / "outside.so");
  Register("A1", "DLL = string:../lib/outside.so\nID = u32:50\n");
  Register("A2", ("DLL = string:" + (dir_ / "lib" / "outside.so").string() + "\nID = u32:51\n"));
  Register("A3", "DLL = string:drv50.so\nID = u32:52\n");
  Register("A4", "DLL = string:drv50.so\n");     // no ID
  Register("A5", "ID = u32:53\n");               // no DLL
  Register("A6", "DLL = u32:1\nID = u32:54\n");  // DLL of the wrong type
  std::uint32_t count = 0;
  std::uint16_t* ids = nullptr;
  ASSERT_EQ(device->EnumerateDevice(&count, &ids, nullptr), 0u);
  EXPECT_EQ(std::vector<std::uint16_t>(ids, ids + count), std::vector<std::uint16_t>{52});
}

TEST_F(DeviceManagerTest, RegisteredDriverFieldsAreCutToTheRecord) {
  const std::string long_text(400, 'd');
  Install("drv60.so");
  // The entry name becomes the model code: 101 characters are cut to 63, leaving room for the
  // terminator in 64 bytes. The 400-character texts become 255 in the description and 63 in the
  // kernel driver field.
  Register("M" + std::string(100, 'm'), "DLL = string:drv60.so\nID = u32:60\nDescription = string:" + long_text +
                                            "\nSYS = string:" + long_text + "\n");
  std::uint32_t count = 0;
  std::uint16_t* ids = nullptr;
  DeviceRecord* records = nullptr;
  ASSERT_EQ(device->EnumerateDevice(&count, &ids, &records), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(Field(records[0].ModelCode, 64).size(), 63u);
  EXPECT_EQ(Field(records[0].Description, 256).size(), 255u);
  EXPECT_EQ(Field(records[0].KernelDriver, 64).size(), 63u);
}

// Covers the checks before any driver call, then the calls a valid request makes. Each refused row
// breaks one rule and keeps the other values valid, so its code names the check that fired.
TEST_F(DeviceManagerTest, DeviceInformationGatesAndRanges) {
  DeviceInfo0 info{};
  EXPECT_EQ(device->GetDeviceInfo(0x0004, 0, &info), VEXA_ERROR_DEVICE_NOT_OPEN);
  SimReaderCopy& reader = Install("Plemar.dll", "size 40 30\nlevels 10 20 30\n");
  ASSERT_EQ(device->OpenDevice(0x0004, nullptr), 0u);

  struct Case {
    std::uint16_t id;
    std::uint8_t type;
    std::uint32_t first_word;
    std::uint32_t brightness, second, third;
    std::uint32_t code;
  };
  // Brightness and second level accept 100 and refuse 101, while the third level is not held to
  // that limit: 1000 passes. The last row shows that 0x00FF addresses the open reader for writing
  // too, and that zero levels are accepted.
  for (const Case c : {Case{0, 0, 0, 50, 50, 50, VEXA_ERROR_DEVICE_NOT_OPENED_ID},
                       Case{0x0104, 0, 0, 50, 50, 50, VEXA_ERROR_DEVICE_NOT_OPENED_ID},
                       Case{0x0004, 1, 0, 50, 50, 50, VEXA_ERROR_UNSUPPORTED},
                       Case{0x0004, 0, 1, 50, 50, 50, VEXA_ERROR_STRUCTURE_TYPE},
                       Case{0x0004, 0, 0, 101, 50, 50, VEXA_ERROR_DEVICE_BRIGHTNESS},
                       Case{0x0004, 0, 0, 50, 101, 50, VEXA_ERROR_DEVICE_SECOND_LEVEL},
                       Case{0x0004, 0, 0, 100, 100, 1000, 0}, Case{kAutoDeviceId, 0, 0, 0, 0, 0, 0}}) {
    DeviceInfo0 in{c.first_word, 0, 0, c.brightness, c.second, c.third};
    EXPECT_EQ(device->SetDeviceInfo(c.id, c.type, &in), c.code) << std::hex << c.id << " " << c.brightness;
  }
  EXPECT_EQ(device->SetDeviceInfo(0x0004, 0, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(device->GetDeviceInfo(0x0004, 0, nullptr), VEXA_ERROR_NULL_ARGUMENT);

  DeviceInfo0 in{0, 0, 0, 70, 60, 5};
  // Drops the lines from the open and the rows above, so the log comparison sees just this one
  // request.
  reader.ClearLog();
  ASSERT_EQ(device->SetDeviceInfo(0x0004, 0, &in), 0u);
  // All three levels are handed over first and applied once at the end. Applying earlier would
  // leave the later levels out.
  EXPECT_EQ(reader.Log(), "SetBrightness 70\nSetSecondLevel 60\nSetThirdLevel 5\nApplySettings 0\n");
  const DeviceInfo0 out = Info(0x0004);
  // The request carried zero for width and height. They still read back as 40 and 30, so the
  // setter ignores them and the size stays the reader's own.
  EXPECT_EQ(out.ImageWidth, 40u);
  EXPECT_EQ(out.ImageHeight, 30u);
  EXPECT_EQ(out.Brightness, 70u);
  EXPECT_EQ(out.SecondLevel, 60u);
  EXPECT_EQ(out.ThirdLevel, 5u);
}

// For 0x0007 the manager sends the levels without a final ApplySettings; for 0x0107, the same kind
// and library, it does send it. The exception therefore depends on the full id, not on the kind.
TEST_F(DeviceManagerTest, Kind7InstanceZeroAppliesLevelsItself) {
  SimReaderCopy& reader = Install("VXRD05RF.dll", "instances 2\n");
  for (const std::uint16_t id : {std::uint16_t{0x0007}, std::uint16_t{0x0107}}) {
    ASSERT_EQ(device->OpenDevice(id, nullptr), 0u);
    reader.ClearLog();
    DeviceInfo0 in{0, 0, 0, 1, 2, 3};
    ASSERT_EQ(device->SetDeviceInfo(id, 0, &in), 0u);
    EXPECT_EQ(reader.Count("ApplySettings 0"), id == 0x0007 ? 0u : 1u) << std::hex << id;
    // The reader must be closed before the next pass, or opening the second id would fail as
    // already open.
    ASSERT_EQ(device->CloseDevice(id, nullptr), 0u);
  }
}

// One row of the table below: what to install, then the flags expected after the open. The five
// numbers stand in the order roll capture, finger check, control codes, finger check by code,
// identity check.
struct CapabilityCase {
  // Also used as the test's name suffix, so it must be unique and made of letters and digits.
  const char* name;
  const char* library;
  std::uint16_t id;
  const char* script;
  const char* library_version;  // "" none
  const char* kernel_file;
  const char* kernel_version;
  std::uint32_t roll, finger, codes, by_code, identity;
};

// GoogleTest finds this by argument lookup and prints the row's name in messages instead of the
// structure's raw bytes.
void PrintTo(const CapabilityCase& c, std::ostream* os) { *os << c.name; }

class CapabilityTest : public test::DeviceFixture, public ::testing::WithParamInterface<CapabilityCase> {};

TEST_P(CapabilityTest, FlagsFollowTheKindAndDriverVersions) {
  const CapabilityCase& c = GetParam();
  Install(c.library, c.script);
  if (*c.library_version) SetVersion(c.library, c.library_version);
  if (*c.kernel_version) SetVersion(c.kernel_file, c.kernel_version, true);
  if (c.id == 20) Register("ZKX20", "DLL = string:drv.so\nID = u32:20\nAutoOn = u32:1\n");
  if (c.id == 21) Register("ZKX21", "DLL = string:drv.so\nID = u32:21\n");
  CVexaDevice device;
  if (c.id >= 16) {
    WriteSettings("[Device]\nLastOpenedDeviceID=" + std::to_string(c.id) + "\n");
    ASSERT_EQ(device.OpenDevice(kAutoDeviceId, nullptr), 0u);
  } else {
    ASSERT_EQ(device.OpenDevice(c.id, nullptr), 0u);
  }
  const DeviceState& s = *device.GetDeviceState();
  EXPECT_EQ(s.roll_capture, c.roll);
  EXPECT_EQ(s.finger_check, c.finger);
  EXPECT_EQ(s.control_codes, c.codes);
  EXPECT_EQ(s.finger_check_by_code, c.by_code);
  EXPECT_EQ(s.identity_check, c.identity);
  if (c.identity) {
    EXPECT_EQ(std::memcmp(s.identity, "VXSIM001", 8), 0);
  }

  DriverVersionInfo versions{};
  ASSERT_EQ(device.GetDeviceDriverVersionInfo(s.device_id, 0, &versions), 0u);
  const std::string text = std::to_string(versions.LibraryMajor) + "." + std::to_string(versions.LibraryMinor) + "." +
                           std::to_string(versions.LibraryBuild) + "." + std::to_string(versions.LibraryRevision);
  EXPECT_EQ(text, *c.library_version && c.id < 16 ? std::string(c.library_version) : "0.0.0.0");
  const std::string kernel =
      std::to_string(versions.KernelDriverMajor) + "." + std::to_string(versions.KernelDriverMinor) + "." +
      std::to_string(versions.KernelDriverBuild) + "." + std::to_string(versions.KernelDriverRevision);
  EXPECT_EQ(kernel, *c.kernel_version ? std::string(c.kernel_version) : "0.0.0.0");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CapabilityTest,
    ::testing::Values(
        CapabilityCase{"Kind2NoVersion", "Myrta.dll", 2, "", "", "", "", 0, 0, 0, 0, 0},
        CapabilityCase{"Kind2V4100", "Myrta.dll", 2, "", "4.1.0.0", "", "", 0, 0, 0, 0, 0},
        CapabilityCase{"Kind2V4101", "Myrta.dll", 2, "", "4.1.0.1", "", "", 0, 1, 1, 0, 0},
        CapabilityCase{"Kind2V4200", "Myrta.dll", 2, "", "4.2.0.0", "MyrtaDrv.sys", "9.0.0.0", 0, 1, 1, 0, 0},
        CapabilityCase{"Kind2V4318K3", "Myrta.dll", 2, "sensor-type 7\n", "4.3.0.18", "MyrtaDrv.sys", "3.0.0.0", 0, 1,
                       1, 0, 1},
        CapabilityCase{"Kind2V4319Type7", "Myrta.dll", 2, "sensor-type 7\n", "4.3.0.19", "MyrtaDrv.sys", "2.3.0.11", 0,
                       1, 1, 1, 1},
        CapabilityCase{"Kind2KernelTooOld", "Myrta.dll", 2, "sensor-type 7\n", "5.0.0.0", "MyrtaDrv.sys", "2.3.0.0", 0,
                       1, 1, 0, 0},
        CapabilityCase{"Kind2Type1", "Myrta.dll", 2, "", "4.4.0.0", "MyrtaDrv.sys", "2.3.0.11", 0, 1, 1, 0, 1},
        CapabilityCase{"Kind2NoIdentity", "Myrta.dll", 2, "identity none\n", "4.4.0.0", "MyrtaDrv.sys", "2.4.0.0", 0, 1,
                       1, 0, 0},
        CapabilityCase{"Kind2V3", "Myrta.dll", 2, "", "3.9.9.9", "MyrtaDrv.sys", "9.0.0.0", 0, 0, 0, 0, 0},
        CapabilityCase{"Kind4", "Plemar.dll", 4, "", "", "", "", 0, 1, 1, 1, 0},
        CapabilityCase{"Kind5", "Holtan.dll", 5, "", "", "", "", 0, 1, 1, 0, 0},
        CapabilityCase{"Kind6", "VXRD03NM.dll", 6, "", "2.0.0.0", "", "", 0, 1, 1, 0, 0},
        CapabilityCase{"Kind7Rolls", "VXRD05RF.dll", 7, "sensor-type 5\n", "1.0.0.5", "", "", 1, 1, 1, 0, 0},
        CapabilityCase{"Kind7V1200", "VXRD05RF.dll", 7, "sensor-type 3\n", "1.2.0.0", "", "", 1, 1, 1, 0, 0},
        CapabilityCase{"Kind7V2000", "VXRD05RF.dll", 7, "sensor-type 3\n", "2.0.0.0", "", "", 0, 1, 1, 0, 0},
        CapabilityCase{"Kind7Type4", "VXRD05RF.dll", 7, "sensor-type 4\n", "1.0.0.5", "", "", 0, 1, 1, 0, 0},
        CapabilityCase{"Kind8", "VXRD08C.dll", 8, "", "", "", "", 0, 1, 1, 1, 1},
        CapabilityCase{"Kind8NoIdentity", "VXRD08C.dll", 8, "identity none\n", "", "", "", 0, 1, 1, 1, 0},
        CapabilityCase{"Kind1", "Bront.dll", 1, "", "", "", "", 0, 0, 0, 0, 0},
        CapabilityCase{"Kind161", "VURU4KB.dll", 161, "", "", "", "", 0, 0, 0, 0, 0},
        CapabilityCase{"RegisteredAutoOn", "drv.so", 20, "", "", "", "", 0, 1, 1, 1, 0},
        CapabilityCase{"Registered", "drv.so", 21, "", "", "", "", 0, 1, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceManagerTest, Kind7OpenCheck) {
  struct Case {
    const char* script;
    std::uint32_t code;
  };
  for (const Case c :
       {Case{"control 0x105 2\n", VEXA_ERROR_DEVICE_OPEN_CHECK}, Case{"control 0x105 9\n", VEXA_ERROR_DEVICE_OPEN}}) {
    SimReaderCopy& reader = Install("VXRD05RF.dll", c.script);
    SensorInfo info{};
    EXPECT_EQ(device->OpenDevice(0x0007, &info), c.code);
    EXPECT_FALSE(device->GetSensor()) << "the refused reader was closed again";
    EXPECT_EQ(reader.LiveSensors(), 0u);
    EXPECT_EQ(info.ImageWidth, 0u);
    EXPECT_EQ(LastOpenedSetting(), "7") << "written before the check";
  }
}

TEST_F(DeviceManagerTest, CheckFingerByCodeAndByTrialFrame) {
  std::uint32_t present = 5;
  EXPECT_EQ(device->CheckFinger(nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(device->CheckFinger(&present), VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT_EQ(present, 0u);

  struct Case {
    const char* library;
    std::uint16_t id;
    const char* script;
    std::uint32_t present;
  };
  for (const Case c :
       {Case{"VXRD08C.dll", 8, "presence-byte 1\n", 0}, Case{"VXRD08C.dll", 8, "", 1},
        Case{"Plemar.dll", 4, "presence-byte 1\n", 1}, Case{"Plemar.dll", 4, "presence-byte 0xFF\n", 0},
        Case{"Plemar.dll", 4, "lift\n", 0}, Case{"Holtan.dll", 5, "", 1}, Case{"Holtan.dll", 5, "lift\n", 0}}) {
    SimReaderCopy& reader = Install(c.library, c.script);
    ASSERT_EQ(device->OpenDevice(c.id, nullptr), 0u);
    reader.ClearLog();
    present = 7;
    EXPECT_EQ(device->CheckFinger(&present), 0u) << c.library << c.script;
    EXPECT_EQ(present, c.present) << c.library << c.script;
    if (c.id == 5) {
      EXPECT_EQ(reader.Log(), "WriteData 0 2\nCaptureFrame null\nWriteData 0 1\n");
    }
    ASSERT_EQ(device->CloseDevice(c.id, nullptr), 0u);
  }
  Install("Bront.dll");
  ASSERT_EQ(device->OpenDevice(1, nullptr), 0u);
  EXPECT_EQ(device->CheckFinger(&present), VEXA_ERROR_DEVICE_NOT_SUPPORTED);
}

TEST_F(DeviceManagerTest, ControlCodesAndDataPassThrough) {
  std::uint8_t byte = 9;
  EXPECT_EQ(device->WriteDataToDevice(1, 2), VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT_EQ(device->ReadDataFromDevice(1, &byte), VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT_EQ(device->DeviceIoControl(0x301, nullptr, 0, nullptr, 0, nullptr), VEXA_ERROR_DEVICE_NOT_OPEN);

  Install("Bront.dll");
  ASSERT_EQ(device->OpenDevice(1, nullptr), 0u);
  // Kind 1 opens but has no control codes, so the request is refused with NOT_SUPPORTED. This
  // differs from the code for having no open reader.
  EXPECT_EQ(device->DeviceIoControl(0x301, nullptr, 0, nullptr, 0, nullptr), VEXA_ERROR_DEVICE_NOT_SUPPORTED);
  ASSERT_EQ(device->CloseDevice(1, nullptr), 0u);

  Install("Holtan.dll", "control 0x500 7\n");
  ASSERT_EQ(device->OpenDevice(5, nullptr), 0u);
  EXPECT_EQ(device->WriteDataToDevice(155, 0x1234), 0u);
  EXPECT_EQ(device->ReadDataFromDevice(155, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(device->ReadDataFromDevice(155, &byte), 0u);
  // Only the low byte of the written 0x1234 comes back, because the read returns a single byte.
  EXPECT_EQ(byte, 0x34);
  std::uint8_t out[8] = {};
  std::uint32_t returned = 0;
  EXPECT_EQ(device->DeviceIoControl(0x202, nullptr, 0, out, 8, &returned), 0u);
  EXPECT_EQ(returned, 8u);
  // A null buffer is accepted with length 0, as in the call above, but refused once its length is
  // non-zero. Input and output are checked separately.
  EXPECT_EQ(device->DeviceIoControl(0x202, nullptr, 4, out, 8, &returned), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(device->DeviceIoControl(0x202, out, 0, nullptr, 8, &returned), VEXA_ERROR_NULL_ARGUMENT);
  // Driver results are translated and not passed through: the unknown code gives the open error,
  // and the scripted result 7 for 0x500 gives the general failure.
  EXPECT_EQ(device->DeviceIoControl(0x777, nullptr, 0, nullptr, 0, nullptr), VEXA_ERROR_DEVICE_OPEN) << "unknown";
  EXPECT_EQ(device->DeviceIoControl(0x500, nullptr, 0, nullptr, 0, nullptr), VEXA_ERROR_FAILED);
}

TEST_F(DeviceManagerTest, CloseAndReopen) {
  SimReaderCopy& reader = Install("VXRD05RF.dll", "sensor-type 7\n");
  SetVersion("VXRD05RF.dll", "1.1.0.0");
  EXPECT_EQ(device->CloseDevice(7, nullptr), VEXA_ERROR_DEVICE_NOT_OPEN);
  SensorInfo info{};
  ASSERT_EQ(device->OpenDevice(7, &info), 0u);
  // Id 0 is no wildcard, and instance 1 does not match a reader that was opened as instance 0.
  // After both refusals the reader is still open.
  EXPECT_EQ(device->CloseDevice(0, nullptr), VEXA_ERROR_DEVICE_NOT_OPENED_ID);
  EXPECT_EQ(device->CloseDevice(0x0107, nullptr), VEXA_ERROR_DEVICE_NOT_OPENED_ID);
  DeviceInfo0 in{};
  // Queries are stricter than closing here: 0x05FF is refused, although CloseDevice accepts any
  // instance with kind 0xFF. For a query only 0x00FF stands for the open reader.
  EXPECT_EQ(device->GetDeviceInfo(0x05FF, 0, &in), VEXA_ERROR_DEVICE_NOT_OPENED_ID);
  ASSERT_EQ(device->CloseDevice(7, &info), 0u);
  EXPECT_EQ(info.ImageWidth, 0u);
  EXPECT_EQ(reader.Count("Close"), 1u);
  EXPECT_EQ(reader.LiveSensors(), 0u);
  EXPECT_TRUE(SupportsRollCapture(device->GetDeviceState())) << "the flag outlives the close";
  EXPECT_EQ(device->CloseDevice(7, nullptr), VEXA_ERROR_DEVICE_NOT_OPEN);

  ASSERT_EQ(device->OpenDevice(7, &info), 0u);
  EXPECT_EQ(info.ImageHeight, 288u);
  device.reset();  // the manager's end detaches the open reader
  EXPECT_EQ(reader.Count("Close"), 2u);
  // The reader copy belongs to the fixture and not to the manager, so its log and sensor count can
  // still be read after reset().
  EXPECT_EQ(reader.LiveSensors(), 0u);
}

TEST_F(DeviceManagerTest, IdentityCheckAfterTheReaderChanged) {
  // The script is consumed in order as frames are taken. The identity changes between the first
  // and second frame and disappears between the second and third, so the number of captures
  // decides what the reader reports.
  Install("VXRD09C.dll", "frame 80\nidentity 0000000000000001\nframe 80\nidentity none\nframe 80\n");
  ASSERT_EQ(device->OpenDevice(9, nullptr), 0u);
  DeviceState* state = device->GetDeviceState();
  ASSERT_TRUE(state->identity_check);
  EXPECT_EQ(CheckIdentity(state), 0u);
  // Stops at the first frame, so each Capture call uses up exactly one "frame" line. Letting it
  // run on would skip past the identity changes.
  auto stop = [](void*, FrameInfo*) -> std::uint32_t { return VEXA_FRAME_STOP; };
  // Sized for the reader's default image of 256 by 288, since the script sets no other size.
  std::vector<std::uint8_t> image(256 * 288);
  ISensor* sensor = device->GetSensor();
  sensor->ops->SetCallback(sensor, VEXA_FRAME_CALLBACK_CAPTURE, stop, nullptr);
  ASSERT_EQ(sensor->ops->Capture(sensor, image.data(), 0xFFFF, nullptr, 100), 0u);
  ASSERT_EQ(sensor->ops->Capture(sensor, image.data(), 0xFFFF, nullptr, 100), 0u);
  EXPECT_EQ(CheckIdentity(state), VEXA_ERROR_DEVICE_LOST) << "changed";
  ASSERT_EQ(sensor->ops->Capture(sensor, image.data(), 0xFFFF, nullptr, 100), 0u);
  EXPECT_EQ(CheckIdentity(state), VEXA_ERROR_DEVICE_LOST) << "vanished";
  // A null state counts as nothing to check and returns success.
  EXPECT_EQ(CheckIdentity(nullptr), 0u);
}

// The variable may name a folder of images, a script file or something that does not exist. The
// three blocks below cover these in turn, each opening the same installed reader again.
TEST_F(DeviceManagerTest, TheSimulatedReaderServesWhatTheEnvironmentNames) {
  const auto images = dir_ / "images";
  std::filesystem::create_directories(images);
  // Written before a.pgm so that creation order and name order differ. Each image holds 40 * 30 =
  // 1200 bytes of one value, which lets a single pixel tell them apart.
  std::ofstream(images / "b.pgm", std::ios::binary) << "P5 40 30 255\n" << std::string(1200, '\x22');
  std::ofstream(images / "a.pgm", std::ios::binary) << "P5 40 30 255\n" << std::string(1200, '\x11');
  std::ofstream(dir_ / "reader.txt") << "size 12 8\nsensor-type 9\n";
  Install("Plemar.dll").UseEnvironment();

  {
    // Lasts until the end of the block, so the next block starts without this value.
    test::ScopedEnv source("VEXA_SIM_READER", images.string());
    ASSERT_EQ(device->OpenDevice(4, nullptr), 0u);
    EXPECT_EQ(Info(4).ImageWidth, 40u);
    ISensor* sensor = device->GetSensor();
    std::vector<std::uint8_t> image(40 * 30);
    // Stops at the second good frame, as the capture rule does.
    auto second_good = [](void* context, FrameInfo* frame) -> std::uint32_t {
      int& good = *static_cast<int*>(context);
      // A poor frame restarts the count. Qualities 80, 30, 80, 80 give 1, 0, 1, 2, and the capture
      // stops at the fourth frame.
      good = frame->quality >= 50 ? good + 1 : 0;
      return good == 2 ? VEXA_FRAME_STOP : VEXA_FRAME_CONTINUE;
    };
    int good = 0;
    // The driver keeps the address of the counter, so the variable must stay alive for both
    // captures below.
    sensor->ops->SetCallback(sensor, VEXA_FRAME_CALLBACK_CAPTURE, second_good, &good);
    ASSERT_EQ(sensor->ops->Capture(sensor, image.data(), 0xFFFF, nullptr, 50), 0u);
    EXPECT_EQ(image[0], 0x11) << "images in name order";
    // Starts at 1 so that the expected 0 has to be written by the call.
    std::uint32_t present = 1;
    ASSERT_EQ(device->CheckFinger(&present), 0u);
    EXPECT_EQ(present, 0u) << "the finger is lifted after each image";
    // The first capture leaves the counter at 2. Without the reset the next good frame would make
    // it 3, and the test for exactly 2 would not stop the capture there.
    good = 0;
    ASSERT_EQ(sensor->ops->Capture(sensor, image.data(), 0xFFFF, nullptr, 50), 0u);
    EXPECT_EQ(image[0], 0x22);
    ASSERT_EQ(device->CloseDevice(4, nullptr), 0u);
  }
  {
    test::ScopedEnv source("VEXA_SIM_READER", (dir_ / "reader.txt").string());
    ASSERT_EQ(device->OpenDevice(4, nullptr), 0u);
    // The size now comes from the script's "size 12 8" and no longer from the images, so the
    // source is read again at each open.
    EXPECT_EQ(Info(4).ImageWidth, 12u);
    EXPECT_EQ(device->GetSensor()->ops->GetSensorType(device->GetSensor()), 9u);
    ASSERT_EQ(device->CloseDevice(4, nullptr), 0u);
  }
  {
    test::ScopedEnv source("VEXA_SIM_READER", (dir_ / "missing.txt").string());
    // A source that cannot be found makes the open fail; the reader does not fall back to its
    // default behaviour.
    EXPECT_EQ(device->OpenDevice(4, nullptr), VEXA_ERROR_DEVICE_OPEN);
  }
}

}  // namespace
}  // namespace vexa::device
