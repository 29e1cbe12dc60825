#include "ui/skin_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "draw.h"
#include "platform/skin_pack.h"
#include "support/skin_packs.h"
#include "support/temp_dir.h"
#include "ui/skin_library.h"

namespace vexa::ui {
namespace {

using platform::ModuleStateScope;
using platform::SkinPack;
using platform::SkinPackBuilder;
using platform::ui::Rect;

struct IntCase {
  const char* text;
  int value;
};

TEST(GetSkinInt, ReadsTheStringTheWayAtoiDoes) {
  const IntCase cases[] = {
      {"6", 6},
      {"  42", 42},
      {"\t\n-7", -7},
      {"+3", 3},
      {"12abc", 12},
      {"007", 7},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {" + 5", 0},
      {"0x10", 0},
      {"--1", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
  };
  SkinPackBuilder builder;
  for (std::uint32_t i = 0; i < std::size(cases); ++i) builder.AddString(i, cases[i].text);
  auto skin = SkinPack::Parse(builder.Serialize());
  ASSERT_NE(skin, nullptr);
  ModuleStateScope use_skin(skin);
  for (std::uint32_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(GetSkinInt(i, -99), cases[i].value) << '"' << cases[i].text << '"';
}

TEST(GetSkinInt, AStringTheSkinLacksGivesTheDefaultNotTheLibrarysOwnValue) {
  {
    ModuleStateScope use_own(nullptr);
    EXPECT_EQ(GetSkinInt(150, 4), 6);  // the library's own string table
  }
  auto skin = SkinPack::Parse(SkinPackBuilder().AddString(151, "9").Serialize());
  ModuleStateScope use_skin(skin);
  // The skin has no string 150, and the 6 from the library's own table must not show through.
  EXPECT_EQ(GetSkinInt(150, 4), 4);
  EXPECT_EQ(GetSkinInt(151, 4), 9);
}

std::shared_ptr<const SkinPack> SkinWithRegion(std::uint32_t id, const std::vector<std::uint8_t>& rgndata) {
  return SkinPack::Parse(SkinPackBuilder().AddRegion(id, rgndata).Serialize());
}

TEST(LoadSkinRegion, MakesTheRegionOfTheRectangles) {
  auto skin = SkinWithRegion(1142, test::RgnData({{0, 0, 236, 10}, {5, 10, 231, 285}, {7, 7, 7, 20}}));
  ModuleStateScope use_skin(skin);
  std::optional<platform::ui::Region> region = LoadSkinRegion(1142);
  ASSERT_TRUE(region.has_value());
  // The empty third rectangle adds nothing.
  EXPECT_EQ(region->rects(), (std::vector<Rect>{{0, 0, 236, 10}, {5, 10, 231, 285}}));
  EXPECT_TRUE(region->Contains({0, 0}));
  // This point is inside the region's bounding box but left of the second rectangle, which starts
  // at x = 5.
  EXPECT_FALSE(region->Contains({0, 20}));
  EXPECT_EQ(LoadSkinRegion(1078), std::nullopt);  // the skin lacks it: a null region
}

TEST(LoadSkinRegion, NoRectanglesIsAnEmptyRegionNotANullOne) {
  auto skin = SkinWithRegion(1, test::RgnData({}));
  ModuleStateScope use_skin(skin);
  std::optional<platform::ui::Region> region = LoadSkinRegion(1);
  ASSERT_TRUE(region.has_value());
  EXPECT_TRUE(region->rects().empty());
}

struct RegionCase {
  const char* name;
  std::size_t at;  // byte to overwrite with a u32, or SIZE_MAX for a cut
  // For a cut, this is the number of bytes to keep.
  std::uint32_t value;
};

TEST(LoadSkinRegion, AMalformedRegionIsANullRegion) {
  const std::vector<std::uint8_t> good = test::RgnData({{0, 0, 10, 10}, {0, 10, 5, 20}});
  // The good data is a 32-byte header (header size at 0, type at 4, count at 8, data size at 12)
  // followed by two rectangles of 16 bytes each. In the wrap case 0x10000002 x 16 is 0x100000020,
  // whose low 32 bits are 32, the true data size, so the product must not be taken in 32 bits.
  const RegionCase cases[] = {
      {"header size 31", 0, 31},
      {"header size 48", 0, 48},
      {"type 2", 4, 2},
      {"count one more than the data", 8, 3},
      {"count one less than the data", 8, 1},
      {"data size not count x 16", 12, 33},
      {"count x 16 wraps to the data size", 8, 0x10000002},
      {"rectangle beyond the coordinate range", 32, 0x08000001},
      {"negative coordinate beyond the range", 36, 0xF7FFFFFF},
      {"cut inside the rectangles", SIZE_MAX, 40},
      {"cut inside the header", SIZE_MAX, 20},
  };
  for (const RegionCase& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    if (c.at == SIZE_MAX) {
      bytes.resize(c.value);
    } else {
      test::PatchU32(bytes, c.at, c.value);
    }
    EXPECT_EQ(RegionFromRgnData(bytes), std::nullopt) << c.name;
    auto skin = SkinWithRegion(1133, bytes);
    ModuleStateScope use_skin(skin);
    EXPECT_EQ(LoadSkinRegion(1133), std::nullopt) << c.name;
  }
  // The unpatched bytes are accepted, so each refusal above is due to its one change.
  EXPECT_NE(RegionFromRgnData(good), std::nullopt);
  std::vector<std::uint8_t> longer = good;
  longer.resize(good.size() + 7);  // bytes after the rectangles are not read
  EXPECT_NE(RegionFromRgnData(longer), std::nullopt);
}

TEST(UseSkinResources, SelectsTheLoadedSkinOrTheLibrarysOwn) {
  test::TempDir dir;
  const auto bytes = SkinPackBuilder().AddString(150, "11").Serialize();
  std::ofstream(dir / "s.vxskin", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ASSERT_EQ(theApp().SetSkinResourceA((dir / "s.vxskin").c_str()), 1);
  {
    auto flow = UseSkinResources();
    EXPECT_EQ(GetSkinInt(150, 4), 11);
    theApp().SetSkinResourceA(nullptr);  // replaced while the flow shows windows
    EXPECT_EQ(GetSkinInt(150, 4), 11);
    auto next_flow = UseSkinResources();
    EXPECT_EQ(&platform::CurrentResources(), &platform::OwnResources());
  }
  auto flow = UseSkinResources();
  EXPECT_EQ(&platform::CurrentResources(), &platform::OwnResources());
}

TEST(LoadSkinRegion, ReadsTheRegionsTheGeneratorWrites) {
  const std::vector<Rect> rects = skingen::RoundedRectangles(236, 285, 18, 6);
  auto skin = SkinWithRegion(1142, skingen::RectRegion(rects));
  ModuleStateScope use_skin(skin);
  std::optional<platform::ui::Region> region = LoadSkinRegion(1142);
  ASSERT_TRUE(region.has_value());
  // Writer and reader must agree on the layout, and the rectangles come back in the same order and
  // unmerged.
  EXPECT_EQ(region->rects(), rects);
}

}  // namespace
}  // namespace vexa::ui
