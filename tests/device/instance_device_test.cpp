// The instance's device operations: opened id, last error, the levels copy.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "instance/instance.h"
#include "platform/last_error.h"
#include "vexa/device.h"

namespace vexa::device {
namespace {

// Calls the device operations of one instance against simulated readers in a temporary system
// folder, checking the returned code together with what the call leaves behind: the opened id, the
// sensor_info words and the last error. The fixture base is constructed first, so the environment
// already points to the temporary folders when the instance is created, and the instance is
// destroyed before that environment is restored. A test installs its reader before it opens or
// enumerates one.
class InstanceDeviceTest : public test::DeviceFixture {
 protected:
  api::CBSPInstance instance;
};

TEST_F(InstanceDeviceTest, OpenedIdFollowsOpenAndClose) {
  Install("Plemar.dll", "levels 10 20 30\n");
  EXPECT_EQ(instance.opened_device_id(), 0u);
  EXPECT_EQ(instance.OpenDevice(0x0028), VEXA_ERROR_DEVICE_NO_DRIVER);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_DEVICE_NO_DRIVER);
  EXPECT_EQ(instance.opened_device_id(), 0u) << "a failed open changes nothing";
  ASSERT_EQ(instance.OpenDevice(VEXA_DEVICE_AUTO), 0u);
  EXPECT_EQ(instance.opened_device_id(), VEXA_DEVICE_AUTO);
  EXPECT_EQ(instance.sensor_info().ImageWidth, 256u);

  DeviceInfo0 info{0, 0, 0, 55, 66, 77};
  ASSERT_EQ(instance.SetDeviceInfo(VEXA_DEVICE_AUTO, 0, &info), 0u);
  EXPECT_EQ(instance.sensor_info().Brightness, 55u) << "the instance's copy follows the new levels";
  EXPECT_EQ(instance.sensor_info().SecondLevel, 66u);
  EXPECT_EQ(instance.sensor_info().ThirdLevel, 77u);
  info.Brightness = 101;
  EXPECT_EQ(instance.SetDeviceInfo(VEXA_DEVICE_AUTO, 0, &info), VEXA_ERROR_DEVICE_BRIGHTNESS);
  EXPECT_EQ(instance.sensor_info().Brightness, 55u);

  std::uint32_t present = 0;
  EXPECT_EQ(instance.CheckFinger(&present), 0u);
  EXPECT_EQ(present, 1u);
  EXPECT_EQ(instance.CheckFinger(nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_NULL_ARGUMENT);
  ASSERT_EQ(instance.CloseDevice(VEXA_DEVICE_AUTO), 0u);
  EXPECT_EQ(instance.opened_device_id(), 0u);
  EXPECT_EQ(instance.sensor_info().ImageWidth, 0u);
}

TEST_F(InstanceDeviceTest, DataCallsAlwaysSucceed) {
  platform::SetLastError(77);
  std::uint8_t value = 3;
  EXPECT_EQ(instance.WriteDataToDevice(0, 1), 0u);
  EXPECT_EQ(platform::GetLastError(), 0u);
  platform::SetLastError(77);
  EXPECT_EQ(instance.ReadDataFromDevice(0, nullptr), 0u);
  EXPECT_EQ(platform::GetLastError(), 0u);
  EXPECT_EQ(instance.ReadDataFromDevice(0, &value), 0u);
  EXPECT_EQ(value, 3) << "no reader: nothing read";
  // Unlike the two data calls, this one needs an open reader and reports its absence.
  EXPECT_EQ(instance.DeviceIoControl(0x301, nullptr, 0, nullptr, 0, nullptr), VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_DEVICE_NOT_OPEN);
}

TEST_F(InstanceDeviceTest, EnumerationReachesTheManager) {
  Install("Myrta.dll");
  std::uint32_t count = 0;
  std::uint16_t* ids = nullptr;
  DeviceRecord* records = nullptr;
  ASSERT_EQ(instance.EnumerateDevice(&count, &ids, &records), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(ids[0], 2u);
  EXPECT_EQ(records[0].Kind, 2u);
  EXPECT_EQ(instance.EnumerateDevice(nullptr, nullptr, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_NULL_ARGUMENT);
}

}  // namespace
}  // namespace vexa::device
