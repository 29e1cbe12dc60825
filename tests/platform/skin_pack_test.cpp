#include "platform/skin_pack.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "platform/module_state.h"
#include "support/skin_packs.h"

namespace vexa::platform {
namespace {

using test::Bytes;
using test::PatchU32;
using test::RawEntry;
using test::RawPack;

// Only the first 16 bytes of a bitmap header: header size 40, width 1, height 1, one plane, 24
// bits. The pack accepts it, as it does the text "dib-bytes" below, so these tests rely on bitmap
// payloads being stored without being decoded.
const std::vector<std::uint8_t> kDib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};

// Builds a fresh value on each call, so a test can compare a parsed dialog with a second call or
// alter its own copy.
DialogTemplate SampleDialog() {
  DialogTemplate d;
  d.id = 6020;
  d.width = 381;
  d.height = 452;
  d.caption = "Enrol";
  // Between them the controls cover a negative coordinate, zero sizes, empty text and three
  // different settings of the two flags, so a field that is dropped, swapped or read as unsigned
  // shows up in the comparison.
  d.controls = {{1, "button", 10, 400, 80, 24, "Next >", true, true},
                {2, "static", -5, 0, 0, 0, "", false, true},
                {3, "progress", 0, 30, 200, 12, "", true, false}};
  return d;
}

// Bitmap and region share id 1078 on purpose: a lookup that ignored the kind would return the
// wrong payload or refuse the pack as holding a duplicate.
TEST(SkinPack, RoundTripKeepsEveryKindOfEntry) {
  SkinPackBuilder builder;
  builder.AddString(150, "6").AddString(151, "").AddString(0xFFFFFFFF, "caf\xC3\xA9");
  builder.AddBitmap(1078, kDib).AddNamedBitmap("GuideLeft", Bytes("dib-bytes"));
  builder.AddRegion(1078, test::RgnData({{0, 0, 10, 10}}));
  builder.AddDialog(SampleDialog());
  std::string error;
  std::shared_ptr<const SkinPack> pack = SkinPack::Parse(builder.Serialize(), &error);
  ASSERT_NE(pack, nullptr) << error;

  // Three strings, one bitmap, one named bitmap, one region and one dialog.
  EXPECT_EQ(pack->entry_count(), 7u);
  EXPECT_EQ(pack->FindString(150), "6");
  EXPECT_EQ(pack->FindString(151), "");  // present and empty differs from absent
  EXPECT_EQ(pack->FindString(0xFFFFFFFF), "caf\xC3\xA9");
  EXPECT_EQ(pack->FindString(152), std::nullopt);
  auto bitmap = pack->FindBitmap(1078);
  EXPECT_EQ(std::vector<std::uint8_t>(bitmap.begin(), bitmap.end()), kDib);
  EXPECT_TRUE(pack->FindBitmap(1079).empty());
  auto named = pack->FindNamedBitmap("GUIDELEFT");  // names compare without case
  EXPECT_EQ(std::vector<std::uint8_t>(named.begin(), named.end()), Bytes("dib-bytes"));
  EXPECT_TRUE(pack->FindNamedBitmap("GuideRight").empty());
  // A 32-byte region header followed by one rectangle of four 32-bit values: 32 + 16 = 48.
  EXPECT_EQ(pack->FindRegion(1078).size(), 48u);
  EXPECT_TRUE(pack->FindRegion(150).empty());  // ids are per kind
  ASSERT_NE(pack->FindDialog(6020), nullptr);
  EXPECT_EQ(*pack->FindDialog(6020), SampleDialog());
  EXPECT_EQ(pack->FindDialog(1078), nullptr);
}

// A header with no entries is a valid pack, so absence is reported by the lookups and not by a
// null pack.
TEST(SkinPack, AnEmptyPackAnswersAbsentToEveryLookup) {
  auto pack = SkinPack::Parse(SkinPackBuilder().Serialize());
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->FindString(0), std::nullopt);
  EXPECT_TRUE(pack->FindBitmap(0).empty());
  EXPECT_TRUE(pack->FindNamedBitmap("x").empty());
  EXPECT_EQ(pack->FindDialog(0), nullptr);
}

TEST(SkinPack, LookupsGoToTheSelectedPackWithoutFallingBackToTheOwn) {
  auto skin = SkinPack::Parse(SkinPackBuilder().AddString(7, "skin").Serialize());
  ASSERT_NE(skin, nullptr);
  {
    ModuleStateScope use_skin(skin);
    EXPECT_EQ(&CurrentResources(), skin.get());
    EXPECT_EQ(CurrentResources().FindString(7), "skin");
    EXPECT_EQ(CurrentResources().FindString(150), std::nullopt);  // not taken from the own
    // A null pack selects the library's own resources, even inside a scope that selected a skin.
    // Both scopes end at the closing brace, the inner one first, and the check after it needs the
    // selection to be back at the own pack.
    ModuleStateScope use_own(nullptr);
    EXPECT_EQ(&CurrentResources(), &OwnResources());
  }
  EXPECT_EQ(&CurrentResources(), &OwnResources());
}

// The offsets of a pack's fields, for the corruptions below.
constexpr std::size_t kCountAt = 8, kSizeAt = 12;
// The header takes 16 bytes and so does each table entry, so entry 1 starts at 32. Within an
// entry, byte 3 is reserved, the payload offset is at 8 and the length at 12; the length of entry
// 1 is thus at 44.
constexpr std::size_t EntryAt(std::size_t i) { return 16 + 16 * i; }

// Writes a dialog with exactly one control, whatever count claims, so a count of 2 or 0xFFFF
// promises controls that the payload lacks. The defaults used below, count 1, flags 3, width 10
// and class "button", make a payload the parser accepts; each case changes one of them.
std::vector<std::uint8_t> DialogPayload(std::uint16_t count, std::uint8_t flags, std::int32_t width,
                                        std::string_view class_name, bool trailing_byte) {
  std::vector<std::uint8_t> p;
  test::PutU32(p, 100);  // width
  test::PutU32(p, 50);   // height
  test::PutU16(p, 0);    // caption
  test::PutU16(p, count);
  test::PutU32(p, 1);  // control id
  p.push_back(static_cast<std::uint8_t>(class_name.size()));
  p.insert(p.end(), class_name.begin(), class_name.end());
  // The order is x, y, width, height. A width of -1 is written as 0xFFFFFFFF, which the parser has
  // to read as negative and refuse.
  for (std::int32_t v : {0, 0, width, 10}) test::PutU32(p, static_cast<std::uint32_t>(v));
  test::PutU16(p, 2);
  p.push_back('o');
  p.push_back('k');
  p.push_back(flags);
  if (trailing_byte) p.push_back(0);
  return p;
}

// Writes a length byte, the name and the bitmap bytes. A claimed_length of zero or more replaces
// the true length: claiming 200 for "Guide" with no bitmap leaves a six-byte payload whose name
// would run far past its end.
std::vector<std::uint8_t> Named(std::string_view name, std::string_view dib, int claimed_length = -1) {
  // The braces make a vector holding this one byte; parentheses would make that many zero bytes
  // instead.
  std::vector<std::uint8_t> p{static_cast<std::uint8_t>(claimed_length < 0 ? name.size() : claimed_length)};
  p.insert(p.end(), name.begin(), name.end());
  p.insert(p.end(), dib.begin(), dib.end());
  return p;
}

// Holds a function and not the bytes, so the image is built inside the running test.
struct CorruptCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
};

// CTest lists a case by its name instead of the bytes of the record.
void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }

class CorruptPack : public testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptPack, IsRefusedWithAReason) {
  // Kept in a named vector so that the bytes outlive the call to Parse.
  const std::vector<std::uint8_t> bytes = GetParam().make();
  std::string error;
  EXPECT_EQ(SkinPack::Parse(bytes, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// The table of two entries ends at 16 + 32 = 48, where "one" starts; "two" follows at 51 and the
// pack ends at 54. The patched offsets and lengths below are chosen against these numbers.
std::vector<std::uint8_t> TwoStrings() { return RawPack({{1, 1, Bytes("one")}, {1, 2, Bytes("two")}}); }

const CorruptCase kCorruptCases[] = {
    {"Empty", [] { return std::vector<std::uint8_t>{}; }},
    {"ShorterThanHeader",
     [] {
       auto b = TwoStrings();
       b.resize(15);
       return b;
     }},
    {"BadMagic",
     [] {
       auto b = TwoStrings();
       b[0] = 'W';
       return b;
     }},
    {"OtherVersion",
     [] {
       auto b = TwoStrings();
       b[4] = 2;
       return b;
     }},
    {"HeaderReservedSet",
     [] {
       auto b = TwoStrings();
       b[6] = 1;
       return b;
     }},
    {"SizeFieldTooSmall",
     [] {
       auto b = TwoStrings();
       b.push_back(0);
       return b;
     }},
    {"SizeFieldTooLarge",
     [] {
       auto b = TwoStrings();
       b.pop_back();
       return b;
     }},
    {"CountRunsPastTheEnd",
     [] {
       auto b = TwoStrings();
       PatchU32(b, kCountAt, 0x10000000);
       return b;
     }},
    {"CountOneTooMany",
     [] {
       auto b = TwoStrings();
       PatchU32(b, kCountAt, 3);
       return b;
     }},
    {"OffsetInsideTheTable",
     [] {
       auto b = TwoStrings();
       PatchU32(b, EntryAt(0) + 8, 20);
       return b;
     }},
    {"LengthPastTheEnd",
     [] {
       auto b = TwoStrings();
       PatchU32(b, EntryAt(1) + 12, 4);
       return b;
     }},
    {"OffsetPlusLengthWraps",
     [] {
       auto b = TwoStrings();
       PatchU32(b, EntryAt(1) + 8, 0xFFFFFFF0u);
       PatchU32(b, EntryAt(1) + 12, 0x20);
       return b;
     }},
    {"OverlappingPayloads",
     [] {
       auto b = TwoStrings();
       PatchU32(b, EntryAt(1) + 8, 16 + 32 + 2);
       return b;
     }},
    {"SamePayloadTwice",
     [] {
       auto b = TwoStrings();
       PatchU32(b, EntryAt(1) + 8, 16 + 32);
       return b;
     }},
    {"EntryReservedSet",
     [] {
       auto b = TwoStrings();
       b[EntryAt(1) + 3] = 1;
       return b;
     }},
    {"UnknownType",
     [] {
       return RawPack({{6, 1, Bytes("x")}});
     }},
    {"TypeZero",
     [] {
       return RawPack({{0, 1, Bytes("x")}});
     }},
    {"DuplicateString",
     [] {
       return RawPack({{1, 5, Bytes("a")}, {1, 5, Bytes("b")}});
     }},
    {"DuplicateDialog",
     [] {
       return RawPack(
           {{5, 9, DialogPayload(1, 3, 10, "button", false)}, {5, 9, DialogPayload(1, 3, 10, "button", false)}});
     }},
    {"DuplicateNameInOtherCase",
     [] {
       return RawPack({{3, 0, Named("Guide", "d1")}, {3, 0, Named("GUIDE", "d2")}});
     }},
    {"EmptyBitmap",
     [] {
       return RawPack({{2, 1, {}}});
     }},
    {"EmptyRegion",
     [] {
       return RawPack({{4, 1, {}}});
     }},
    {"NamedBitmapWithId",
     [] {
       return RawPack({{3, 4, Named("Guide", "d")}});
     }},
    {"NamedBitmapEmptyName",
     [] {
       return RawPack({{3, 0, Named("", "dib")}});
     }},
    {"NamedBitmapNameLies",
     [] {
       return RawPack({{3, 0, Named("Guide", "", 200)}});
     }},
    {"NamedBitmapWithoutDib",
     [] {
       return RawPack({{3, 0, Named("Guide", "")}});
     }},
    {"NamedBitmapNameWithNul",
     [] {
       return RawPack({{3, 0, Named(std::string_view("Gu\0de", 5), "d")}});
     }},
    {"DialogControlCountLies",
     [] {
       return RawPack({{5, 9, DialogPayload(2, 3, 10, "button", false)}});
     }},
    {"DialogControlCountHuge",
     [] {
       return RawPack({{5, 9, DialogPayload(0xFFFF, 3, 10, "button", false)}});
     }},
    {"DialogTrailingByte",
     [] {
       return RawPack({{5, 9, DialogPayload(1, 3, 10, "button", true)}});
     }},
    {"DialogUnknownFlag",
     [] {
       return RawPack({{5, 9, DialogPayload(1, 4, 10, "button", false)}});
     }},
    {"DialogNegativeWidth",
     [] {
       return RawPack({{5, 9, DialogPayload(1, 3, -1, "button", false)}});
     }},
    {"DialogHugeWidth",
     [] {
       return RawPack({{5, 9, DialogPayload(1, 3, 40000, "button", false)}});
     }},
    {"DialogEmptyClass",
     [] {
       return RawPack({{5, 9, DialogPayload(1, 3, 10, "", false)}});
     }},
    {"DialogCut",
     [] {
       auto p = DialogPayload(1, 3, 10, "button", false);
       p.resize(9);
       return RawPack({{5, 9, p}});
     }},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CorruptPack, testing::ValuesIn(kCorruptCases),
                         [](const testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

TEST(SkinPack, TheRawWriterMakesWhatTheParserAccepts) {
  // The corruptions above start from these; each must be refused for its own fault.
  EXPECT_NE(SkinPack::Parse(TwoStrings()), nullptr);
  EXPECT_NE(SkinPack::Parse(RawPack({{5, 9, DialogPayload(1, 3, 10, "button", false)}})), nullptr);
  // Two named bitmaps may both carry id 0, since the name tells them apart, and a name that merely
  // begins with another is not a duplicate.
  EXPECT_NE(SkinPack::Parse(RawPack({{3, 0, Named("Guide", "d1")}, {3, 0, Named("Guides", "d2")}})), nullptr);
  // Zero-length strings may share an offset: they hold no byte.
  auto b = RawPack({{1, 1, {}}, {1, 2, {}}, {1, 3, Bytes("x")}});
  EXPECT_NE(SkinPack::Parse(b), nullptr);
}

// Without the patched size field each cut would fail on the size mismatch alone, and the bounds
// checks on table and payloads would go untested. Cuts below 16 bytes have no complete header to
// patch.
TEST(SkinPack, EveryCutOfAValidPackIsRefused) {
  SkinPackBuilder builder;
  builder.AddString(1, "12").AddNamedBitmap("n", kDib).AddRegion(3, test::RgnData({{0, 0, 1, 1}}));
  builder.AddDialog(SampleDialog());
  const std::vector<std::uint8_t> full = builder.Serialize();
  for (std::size_t length = 0; length < full.size(); ++length) {
    std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    if (cut.size() >= 16) PatchU32(cut, kSizeAt, static_cast<std::uint32_t>(cut.size()));  // the size agrees
    EXPECT_EQ(SkinPack::Parse(cut), nullptr) << "cut at " << length;
  }
}

TEST(SkinPackBuilder, RefusesWhatAPackCannotHold) {
  SkinPackBuilder builder;
  builder.AddString(1, "a").AddBitmap(1, kDib).AddNamedBitmap("Guide", kDib).AddDialog(SampleDialog());
  EXPECT_THROW(builder.AddString(1, "b"), std::invalid_argument);
  EXPECT_THROW(builder.AddBitmap(1, kDib), std::invalid_argument);
  EXPECT_THROW(builder.AddNamedBitmap("gUIDE", kDib), std::invalid_argument);
  EXPECT_THROW(builder.AddDialog(SampleDialog()), std::invalid_argument);
  EXPECT_THROW(builder.AddBitmap(2, {}), std::invalid_argument);
  // A name's length is stored in one byte, so 255 is the longest that fits.
  EXPECT_THROW(builder.AddNamedBitmap(std::string(256, 'n'), kDib), std::invalid_argument);
  DialogTemplate bad = SampleDialog();
  // A new id, so that the refusal cannot come from the duplicate 6020.
  bad.id = 1;
  bad.controls[0].class_name.clear();
  EXPECT_THROW(builder.AddDialog(bad), std::invalid_argument);
  // Mends the class name first, leaving the coordinate as the only fault.
  bad.controls[0].class_name = "button";
  bad.controls[0].x = 40000;
  EXPECT_THROW(builder.AddDialog(bad), std::invalid_argument);
  // What was added before the refusals is all there.
  auto pack = SkinPack::Parse(builder.Serialize());
  ASSERT_NE(pack, nullptr);
  // The string, the two bitmaps and the dialog. A refused call must leave no partial entry behind,
  // or this count or the parse would fail.
  EXPECT_EQ(pack->entry_count(), 4u);
}

}  // namespace
}  // namespace vexa::platform
