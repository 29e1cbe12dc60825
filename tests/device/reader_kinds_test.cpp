// Device ids and the built-in reader-kind table.
#include "device/reader_kinds.h"

#include <gtest/gtest.h>

namespace vexa::device {
namespace {

// Checks how a 16-bit device id splits into a reader kind in the low byte and an instance in the
// high byte, and which library, kernel driver and record a kind leads to in the built-in table.
TEST(DeviceId, InstancePassedToTheSensor) {
  struct Case {
    std::uint16_t id;
    std::uint32_t instance;
  };
  // The high byte reaches the sensor for 0x0302, 0x0A09 and 0x039F. It becomes 0 when it is 0xFF,
  // and also for the kinds 0x01, 0xA0, 0xA1 and 0xFF; 0x9F beside 0xA0 pins that edge.
  for (const Case c : {Case{0x0302, 3}, Case{0xFF05, 0}, Case{0x0301, 0}, Case{0x0A09, 10}, Case{0x0210, 2},
                       Case{0x039F, 3}, Case{0x03A0, 0}, Case{0x03A1, 0}, Case{0x01FF, 0}})
    EXPECT_EQ(SensorInstanceFor(c.id), c.instance) << std::hex << c.id;
  EXPECT_EQ(KindOf(0x0302), 2);
  EXPECT_EQ(InstanceOf(0x0302), 3);
  EXPECT_EQ(MakeDeviceId(2, 3), 0x0302);
}

TEST(ReaderKinds, LibrariesAndKernelDrivers) {
  EXPECT_EQ(ReaderKindTable().size(), 11u);
  EXPECT_EQ(GetDriverLibraryName(2), "Myrta.dll");
  EXPECT_EQ(GetKernelDriverName(2), "MyrtaDrv.sys");
  // Kind 6's record names one library while another is loaded.
  EXPECT_EQ(FindReaderKind(6)->driver_library, "VXRD03MM.dll");
  EXPECT_EQ(GetDriverLibraryName(6), "VXRD03NM.dll");
  EXPECT_EQ(GetKernelDriverName(161), "");
  EXPECT_EQ(GetDriverLibraryName(162), "VFPC6410.dll");
  // A kind without a library or driver gives an empty name.
  for (std::uint32_t kind : {0u, 10u, 16u, 100u, 159u, 160u, 255u}) {
    EXPECT_EQ(GetDriverLibraryName(kind), "") << kind;
    EXPECT_EQ(GetKernelDriverName(kind), "") << kind;
  }
  EXPECT_EQ(FindReaderKind(4)->auto_on, 1u);
  EXPECT_EQ(FindReaderKind(8)->model_code, "ZKU80");
}

}  // namespace
}  // namespace vexa::device
