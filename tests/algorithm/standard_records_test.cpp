/*
 * Tests the conversion between the internal minutiae template and ISO or ANSI finger minutiae
 * records, mostly running the same checks on both standards. Templates go through the size query,
 * the writer and the reader, and the result is compared with reference files, hand-written golden
 * bytes or the minutiae that went in. Later tests damage good records byte by byte and expect
 * error codes. A new record has a null existing record, while appending passes the earlier record
 * in and gets a longer one out. Offsets are built from a 24-byte ISO or 26-byte ANSI header, a
 * 4-byte view header, 6 bytes per minutia, a 2-byte block length and the extended data.
 */
#include "algorithm/templates/standard_records.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/template_builders.h"
#include "algorithm/template_files.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {
namespace {

using test::Bytes;
using test::Minutia;
using test::Padded;
using test::ReferenceTemplateFile;
using test::TemplateOf;

constexpr RecordStandard kIsoStd = RecordStandard::Iso;
constexpr RecordStandard kAnsiStd = RecordStandard::Ansi;

// Labels failure messages, since most tests loop over both standards.
const char* Name(RecordStandard s) { return s == kIsoStd ? "ISO" : "ANSI"; }

struct Minutiae {
  TemplateHeaderRecord header;
  std::vector<MinutiaCandidate> list;
};

// The count is known only after parsing, so the list starts at the largest size and is then cut to
// the parsed count. Tests can therefore use list.size() as the number of minutiae.
Minutiae ParseAll(const Bytes& t) {
  Minutiae m;
  m.list.resize(kMaxMinutiaCandidates);
  EXPECT_EQ(ParseTemplate(&m.header, m.list.data(), m.list.size(), t.data(), t.size()), 0);
  m.list.resize(m.header.Count);
  return m;
}

// Writes a new record sized by the size query.
Bytes Write(RecordStandard s, const Bytes& templ, std::uint16_t width, std::uint16_t height, std::uint8_t finger = 1,
            std::int32_t templateSize = 400, const Bytes* existing = nullptr, std::uint8_t viewNumber = 0,
            std::uint8_t quality = 60) {
  // A null pointer with size 0 asks for a new record instead of an appended view.
  const std::uint8_t* ex = existing ? existing->data() : nullptr;
  const std::size_t exSize = existing ? existing->size() : 0;
  // The same existing record and template size must go to the query and to the writer, because
  // both affect the length.
  const std::int32_t size = StandardRecordSize(s, templ.data(), templ.size(), ex, exSize, templateSize);
  EXPECT_GT(size, 0);
  // EXPECT_GT does not stop the test, so an error code such as -4 is clamped to 0 here; cast
  // directly it would become a huge allocation.
  Bytes out(static_cast<std::size_t>(size > 0 ? size : 0), 0);
  // The writer takes height before width, the reverse of this helper's own parameters.
  EXPECT_EQ(WriteStandardRecord(s, quality, finger, viewNumber, 0, height, width, templ.data(), templ.size(), ex,
                                exSize, out.data(), out.size(), templateSize),
            0);
  return out;
}

// Takes finger before view, while ReadStandardRecord takes view before finger. Swapping them
// compiles silently, because both are 32-bit integers.
std::int32_t Read(RecordStandard s, const Bytes& record, std::int32_t finger, std::int32_t view, Bytes& out,
                  std::int32_t templateSize = 400) {
  // Clearing the buffer lets a caller compare it with zeros after a refused read to show that
  // nothing was written.
  out.assign(static_cast<std::size_t>(templateSize), 0);
  return ReadStandardRecord(s, view, finger, record.data(), record.size(), out.data(), out.size(), templateSize);
}

// The reference writer cases, the same for both standards: template, arguments, and
// every read-back. The record of case <stem> is iso_<stem>.ist or ansi_<stem>.ansi, and
// a read-back file <prefix>_<stem>.read_f<finger>_v<view>.tmpl.
struct WriteCase {
  // One row drives the size query, the writer, the counts and up to three read-backs. Sizes and
  // counts are the same for ISO and ANSI, so a row serves both standards.
  const char* stem;
  const char* input;
  std::uint8_t quality, finger, view;
  std::uint16_t height, width;
  std::int32_t templateSize;
  const char* existing;  // the stem of an earlier case's record, or nullptr
  // Rows with fewer than three read-backs leave the rest zero-initialised, and a templateSize of 0
  // ends the list.
  struct ReadBack {
    std::int32_t finger, view, templateSize, result, viewTemplateSize, viewsOfFinger;
  } reads[3];
  std::int32_t viewCount, fingerCount;
};

// The t100 pair writes one template with two size limits. The t0 row is written without error but
// reading it back gives -4, and its 32 bytes are a bare template header. mv1, mv2 and mv3 build on
// one another: finger 1 view 0, then finger 1 view 1, then finger 2 view 0, ending with 3 views of
// 2 fingers. A view size of 400 is 32 + 4 x 80 + 48, the last part being the summary block.
const WriteCase kWriteCases[] = {
    {"t3", "t3.tmpl", 60, 1, 0, 600, 640, 400, nullptr, {{1, 0, 400, 0, 92, 1}}, 1, 1},
    {"t5_w0", "t5.tmpl", 40, 7, 0, 0, 0, 400, nullptr, {{7, 0, 400, 0, 52, 1}}, 1, 1},
    {"t5_odd", "t5.tmpl", 40, 7, 0, 601, 641, 400, nullptr, {{7, 0, 400, 0, 52, 1}}, 1, 1},
    {"t80", "t80.tmpl", 75, 2, 0, 374, 388, 400, nullptr, {{2, 0, 400, 0, 400, 1}}, 1, 1},
    {"t100_s600", "t100.tmpl", 50, 3, 0, 500, 600, 600, nullptr, {{3, 0, 400, 0, 400, 1}}, 1, 1},
    {"t100_s400", "t100.tmpl", 50, 3, 0, 500, 600, 400, nullptr, {{3, 0, 400, 0, 400, 1}}, 1, 1},
    {"t128_s600", "t128.tmpl", 90, 4, 0, 600, 640, 600, nullptr, {{4, 0, 600, 0, 592, 1}}, 1, 1},
    {"t0", "t0.normalized.tmpl", 0, 0, 0, 374, 388, 400, nullptr, {{0, 0, 400, -4, 32, 1}}, 1, 1},
    {"mv1", "t3.tmpl", 60, 1, 0, 600, 640, 400, nullptr, {{1, 0, 400, 0, 92, 1}}, 1, 1},
    {"mv2", "t5.tmpl", 61, 1, 1, 600, 640, 400, "mv1", {{1, 0, 400, 0, 92, 2}, {1, 1, 400, 0, 52, 2}}, 2, 1},
    {"mv3",
     "t8.tmpl",
     62,
     2,
     0,
     600,
     640,
     400,
     "mv2",
     {{1, 0, 400, 0, 92, 2}, {1, 1, 400, 0, 52, 2}, {2, 0, 400, 0, 112, 1}},
     3,
     2},
};

std::string Prefix(RecordStandard s) { return s == kIsoStd ? "iso_" : "ansi_"; }
std::string RecordFile(RecordStandard s, const char* stem) {
  return Prefix(s) + stem + (s == kIsoStd ? ".ist" : ".ansi");
}

TEST(StandardRecords, WriterAndReaderMatchTheReference) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  for (RecordStandard s : {kIsoStd, kAnsiStd}) {
    for (const WriteCase& c : kWriteCases) {
      SCOPED_TRACE(Prefix(s) + c.stem);
      const Bytes templ = ReferenceTemplateFile(c.input);
      const Bytes expected = ReferenceTemplateFile(RecordFile(s, c.stem));
      // An empty expected record would make the comparisons below meaningless, so the test stops
      // here.
      ASSERT_FALSE(expected.empty());
      Bytes existing;
      // The earlier record comes from the reference file, not from this run's output, so a fault
      // in mv1 does not spread to mv2 and mv3.
      if (c.existing) existing = ReferenceTemplateFile(RecordFile(s, c.existing));
      const std::uint8_t* ex = c.existing ? existing.data() : nullptr;

      // The query must be exact, not just large enough: the output below is allocated to the
      // expected size and compared whole.
      EXPECT_EQ(StandardRecordSize(s, templ.data(), templ.size(), ex, existing.size(), c.templateSize),
                static_cast<std::int32_t>(expected.size()));
      Bytes out(expected.size(), 0);
      ASSERT_EQ(WriteStandardRecord(s, c.quality, c.finger, c.view, 0, c.height, c.width, templ.data(), templ.size(),
                                    ex, existing.size(), out.data(), out.size(), c.templateSize),
                0);
      EXPECT_EQ(out, expected);

      // Negative arguments turn the reader into a counter that needs no output buffer. View -1
      // with finger -1 counts the views, view 0 with finger -1 counts the fingers, and view -1
      // with a real finger counts the views of that finger.
      EXPECT_EQ(ReadStandardRecord(s, -1, -1, out.data(), out.size(), nullptr, 0, 400), c.viewCount);
      EXPECT_EQ(ReadStandardRecord(s, 0, -1, out.data(), out.size(), nullptr, 0, 400), c.fingerCount);
      for (const auto& r : c.reads) {
        if (r.templateSize == 0) break;
        SCOPED_TRACE("finger " + std::to_string(r.finger) + " view " + std::to_string(r.view));
        // The size query and the read are checked separately because they can disagree: for t0 the
        // query gives 32 while the read gives -4.
        EXPECT_EQ(StandardViewTemplateSize(s, r.view, r.finger, out.data(), out.size(), r.templateSize),
                  r.viewTemplateSize);
        EXPECT_EQ(ReadStandardRecord(s, -1, r.finger, out.data(), out.size(), nullptr, 0, 400), r.viewsOfFinger);
        Bytes back;
        EXPECT_EQ(Read(s, out, r.finger, r.view, back, r.templateSize), r.result);
        if (r.result == 0) {
          const std::string file =
              Prefix(s) + c.stem + ".read_f" + std::to_string(r.finger) + "_v" + std::to_string(r.view) + ".tmpl";
          // The whole output buffer is compared, so stray bytes after the end of the template fail
          // too.
          EXPECT_EQ(back, Padded(ReferenceTemplateFile(file), back.size()));
        }
      }
    }
  }
}

TEST(StandardRecords, CraftedReferenceRecords) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  struct Case {
    const char* file;
    std::int32_t finger, result, viewTemplateSize;
    const char* expected;
  };
  // The bad area sum is refused with -4 but still has an expected output file, so its buffer
  // contents after the refusal are pinned as well. The record with X = 0 gives -5 and leaves the
  // buffer untouched.
  const Case cases[] = {
      {"iso_crafted_direct_subblocks.ist", 1, 0, 92, "iso_crafted_direct_subblocks.read.tmpl"},
      {"iso_crafted_bad_area_sum.ist", 1, -4, 92, "iso_crafted_bad_area_sum.read.tmpl"},
      {"iso_crafted_types_3_0.ist", 7, 0, 52, "iso_crafted_types_3_0.read.tmpl"},
      {"iso_crafted_x0.ist", 7, -5, 52, nullptr},
  };
  for (const Case& c : cases) {
    const Bytes record = ReferenceTemplateFile(c.file);
    Bytes out;
    EXPECT_EQ(Read(kIsoStd, record, c.finger, 0, out), c.result) << c.file;
    // The size query still reports a size for the two records whose read fails, so a positive size
    // does not promise a readable view.
    EXPECT_EQ(IsoGetTemplateSize(record.data(), record.size(), c.finger, 0), c.viewTemplateSize) << c.file;
    if (c.expected) {
      EXPECT_EQ(out, Padded(ReferenceTemplateFile(c.expected), 400)) << c.file;
    } else {
      EXPECT_EQ(out, Bytes(400, 0)) << c.file << ": nothing written";
    }
  }
}

// Every third-party record is read (reduced to 80 where it holds more), and the
// template written back as ISO and as ANSI reads again to the same minutiae.
TEST(StandardRecords, ThirdPartyRecordsRoundTrip) {
  VEXA_REQUIRE_SHARED("data/iso-ansi/DB1_B");
  int records = 0;
  for (const char* db : {"data/iso-ansi/DB1_B", "data/iso-ansi/DB3_B"}) {
    for (const auto& entry : std::filesystem::directory_iterator(test::SharedPath(db))) {
      const std::string ext = entry.path().extension().string();
      // Files with other extensions are passed over and do not count toward the total at the end.
      if (ext != ".ist" && ext != ".ansi") continue;
      SCOPED_TRACE(entry.path().string());
      const RecordStandard s = ext == ".ist" ? kIsoStd : kAnsiStd;
      const Bytes record = test::ReadFileBytes(entry.path());
      ++records;
      ASSERT_EQ(ReadStandardRecord(s, -1, -1, record.data(), record.size(), nullptr, 0, 400), 1);
      const std::int32_t size = StandardViewTemplateSize(s, 0, 0, record.data(), record.size(), 400);
      // Room for the 32-byte header and at least one 4-byte minutia.
      ASSERT_GE(size, 32 + 4);
      Bytes templ;
      ASSERT_EQ(Read(s, record, 0, 0, templ), 0);
      // Byte 3 of the view header is the minutia count; the view header follows the record header,
      // so this is offset 27 in ISO and 29 in ANSI.
      const std::size_t inRecord = record[(s == kIsoStd ? kIsoHeaderSize : kAnsiHeaderSize) + 3];
      const Minutiae first = ParseAll(templ);
      ASSERT_EQ(first.header.Count, std::min<std::size_t>(inRecord, 80));
      // An exact match leaves no room for a 48-byte summary block, so the templates read from
      // these records have none.
      ASSERT_EQ(size, 32 + 4 * first.header.Count);
      // The template stores half extents. Doubling them gives image sizes that bring back the same
      // half extents after the second read.
      const std::uint16_t w = static_cast<std::uint16_t>(2 * first.header.HalfWidth);
      const std::uint16_t h = static_cast<std::uint16_t>(2 * first.header.HalfHeight);
      for (RecordStandard again : {kIsoStd, kAnsiStd}) {
        SCOPED_TRACE(Name(again));
        const Bytes written = Write(again, templ, w, h, 0);
        Bytes back;
        ASSERT_EQ(Read(again, written, 0, 0, back), 0);
        const Minutiae second = ParseAll(back);
        ASSERT_EQ(second.header.Count, first.header.Count);
        EXPECT_EQ(second.header.HalfWidth, first.header.HalfWidth);
        for (std::size_t i = 0; i < first.list.size(); ++i) {
          EXPECT_EQ(second.list[i].X, first.list[i].X);
          EXPECT_EQ(second.list[i].Y, first.list[i].Y);
          EXPECT_EQ(second.list[i].Type, first.list[i].Type);
          // ANSI angles have 2-degree units: a direction may come back one step lower.
          const int dd = (first.list[i].Direction - second.list[i].Direction + 128) % 128;
          // The difference is taken modulo 128, so it works across the wrap: first 0 and second
          // 127 give 1. A direction that comes back one step higher gives 127 and fails, so the
          // allowance goes one way only.
          EXPECT_LE(dd, again == kIsoStd ? 0 : 1);
        }
      }
    }
  }
  // A fixed total keeps the test from passing when the directories are empty or partly filled,
  // since the loops would then check little or nothing.
  EXPECT_EQ(records, 318);
}

TEST(StandardRecords, EveryDirectionRoundTripsInBothRecords) {
  std::vector<MinutiaCandidate> list;
  // X falls from 200 to -181 without repeats. The comparison below goes by index, and the reader
  // may sort by descending x, so this keeps the order unchanged.
  for (int d = 0; d < 128; ++d) list.push_back(Minutia(d, d % 2, 200 - 3 * d, d - 64));
  const Bytes templ = TemplateOf(list, 320, 300, 0, kLargeTemplateSize);
  for (RecordStandard s : {kIsoStd, kAnsiStd}) {
    // A template size of 600 is needed at both ends; at 400 the list would be cut to 80 minutiae.
    const Bytes record = Write(s, templ, 640, 600, 1, 600);
    Bytes back;
    ASSERT_EQ(Read(s, record, 1, 0, back, 600), 0) << Name(s);
    const Minutiae m = ParseAll(back);
    ASSERT_EQ(m.list.size(), 128u);
    // The match can be exact in ANSI too: 128 directions spread over 180 angle units lie more than
    // one unit apart, so rounding down gives no two of them the same angle.
    for (std::size_t i = 0; i < 128; ++i) EXPECT_EQ(m.list[i].Direction, list[i].Direction) << Name(s) << " " << i;
  }
  // Direction 0 is angle 0 in both; direction 32 is ISO 192 and ANSI 135.
  const Bytes two = TemplateOf({Minutia(0, 1, 10, 0), Minutia(32, 0, 5, 0)}, 320, 300);
  // The index adds the record header, the 4-byte view header and the angle's place, byte 4 of the
  // 6-byte minutia. The second minutia lies 6 bytes further on. Angles turn the other way from
  // directions: 32 becomes 128 - 32 = 96, which gives 96 x 2 = 192 in ISO and 96 x 180 / 128 = 135
  // in ANSI.
  EXPECT_EQ(Write(kIsoStd, two, 640, 600)[24 + 4 + 4], 0);
  EXPECT_EQ(Write(kIsoStd, two, 640, 600)[24 + 4 + 6 + 4], 192);
  EXPECT_EQ(Write(kAnsiStd, two, 640, 600)[26 + 4 + 4], 0);
  EXPECT_EQ(Write(kAnsiStd, two, 640, 600)[26 + 4 + 6 + 4], 135);
}

// One record of each standard, field by field from the 2005 ISO and 2004 ANSI layouts.
// Template: 2 minutiae of a 300 x 400 image (half extents 150, 200), no summary block,
// reference point (1, 2), header word 0x04030201, ridge value byte 7.
Bytes GoldenTemplate() {
  // TemplateOf supplies a buffer of the right size, which is then rewritten with header values
  // that differ from one another, so a field stored in the wrong place shows in the golden bytes.
  Bytes t = TemplateOf({Minutia(32, 1, 100, -50), Minutia(96, 0, -149, 199)}, 150, 200);
  TemplateHeaderRecord h;
  h.Count = 2;
  h.HalfWidth = 150;
  h.HalfHeight = 200;
  h.Limit = 80;
  // Its bytes appear as 01 02 03 04 in the record's extended data, because template fields are
  // copied in little-endian order while the record's own numbers are big-endian.
  h.HeaderWord = 0x04030201;
  h.RidgeValue = 7;
  const MinutiaCandidate list[] = {Minutia(32, 1, 100, -50), Minutia(96, 0, -149, 199)};
  EXPECT_EQ(WriteTemplate(t.data(), t.size(), h, list, {1, 2}), 0);
  return t;
}

TEST(StandardRecords, GoldenIsoRecord) {
  // The total of 68 is 24 + 4 + 2 x 6 + 2 + 26. The 26 bytes of extended data are a 4-byte area
  // header, a 4-byte sub-block header, 9 + 7 template bytes, the ridge value and the limit.
  const Bytes expected = {
      'F', 'M', 'R', 0,        // format identifier
      ' ', '2', '0', 0,        // version
      0x00, 0x00, 0x00, 0x44,  // record length: 68
      0x00, 0x00,              // capture equipment
      0x01, 0x2C,              // image width 300
      0x01, 0x90,              // image height 400
      0x00, 0xC5,              // x resolution 197 pixels/cm
      0x00, 0xC5,              // y resolution 197
      0x01,                    // number of finger views
      0x00,                    // reserved
      // finger view
      0x05,  // finger position 5
      0x00,  // view number 0 << 4 | impression type 0
      0x3C,  // finger quality 60
      0x02,  // number of minutiae
      // minutia: type 01 | X = 100 + 150 = 250, Y = -50 + 200 = 150, angle 2 x 96 = 192
      0x40, 0xFA, 0x00, 0x96, 0xC0, 0x00,
      // minutia: type 10 | X = 1, Y = 399, angle 2 x 32 = 64
      0x80, 0x01, 0x01, 0x8F, 0x40, 0x00, 0x00, 0x1A,        // extended data block length 26
      0xA5, 0x12,                                            // area type: owner mark, (0x23 >> 1) + 1
      0x00, 0x1A,                                            // area length 26
      0x03, 0x23, 0x00, 0x10,                                // template sub-block, 16 declared bytes
      0x01, 0x00, 0x02, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00,  // template bytes 4..12
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // template bytes 21..27
      0x07,                                                  // ridge value byte
      0x50,                                                  // minutiae limit 80
  };
  const Bytes t = GoldenTemplate();
  EXPECT_EQ(Write(kIsoStd, t, 300, 400, 5), expected);
}

TEST(StandardRecords, GoldenAnsiRecord) {
  // The header is 26 bytes, not 24: the length field shrinks from 4 bytes to 2, and the product
  // owner and type add 4. From the view header on, the bytes match the ISO record except for the
  // two angles.
  const Bytes expected = {
      'F',
      'M',
      'R',
      0,  // format identifier
      ' ',
      '2',
      '0',
      0,  // version
      0x00,
      0x46,  // record length: 70
      0x00,
      0xA5,  // CBEFF product owner
      0x00,
      0x00,  // CBEFF product type
      0x00,
      0x00,  // capture equipment compliance / id
      0x01,
      0x2C,  // image width 300
      0x01,
      0x90,  // image height 400
      0x00,
      0xC5,  // x resolution 197 pixels/cm
      0x00,
      0xC5,  // y resolution 197
      0x01,  // number of finger views
      0x00,  // reserved
      0x05,
      0x00,
      0x3C,
      0x02,  // finger position 5, view 0 / impression 0, quality 60, 2 minutiae
      // minutia: type 01 | X = 250, Y = 150, angle floor(96 x 180 / 128) = 135 (2-degree units)
      0x40,
      0xFA,
      0x00,
      0x96,
      0x87,
      0x00,
      // minutia: type 10 | X = 1, Y = 399, angle floor(32 x 180 / 128) = 45
      0x80,
      0x01,
      0x01,
      0x8F,
      0x2D,
      0x00,
      0x00,
      0x1A,
      0xA5,
      0x12,
      0x00,
      0x1A,  // extended data length, area type, area length
      0x03,
      0x23,
      0x00,
      0x10,
      0x01,
      0x00,
      0x02,
      0x00,
      0x01,
      0x02,
      0x03,
      0x04,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x07,
      0x50,
  };
  const Bytes t = GoldenTemplate();
  EXPECT_EQ(Write(kAnsiStd, t, 300, 400, 5), expected);

  // Reading it back restores the whole template header.
  Bytes back;
  // The hand-written bytes are read, not the writer's output, so the reader is checked
  // independently of the writer.
  ASSERT_EQ(Read(kAnsiStd, expected, 5, 0, back), 0);
  // Covers the 32-byte header and two 4-byte minutiae.
  EXPECT_TRUE(std::equal(t.begin(), t.begin() + 40, back.begin()));
}

TEST(StandardRecords, SummaryBlockTravelsInTheExtendedData) {
  std::vector<MinutiaCandidate> list;
  // X drops by 9 each time, from 140 to -121, so there are no ties, and every point lies inside
  // the 300 x 400 image.
  for (int i = 0; i < 30; ++i) list.push_back(Minutia(i * 4, i % 2, 140 - 9 * i, (i * 13) % 190 - 95));
  Bytes t = TemplateOf(list, 150, 200, kFlagSummaryBlock);
  // The summary block follows the minutiae at 32 + 4 x 30 = 152. Its 48 bytes all differ, so a
  // shifted or partial copy is noticed.
  for (int i = 0; i < 48; ++i) t[32 + 4 * 30 + i] = static_cast<std::uint8_t>(0x80 + i);
  for (RecordStandard s : {kIsoStd, kAnsiStd}) {
    const Bytes record = Write(s, t, 300, 400, 1);
    const std::size_t header = s == kIsoStd ? 24 : 26;
    // 180 is 6 x 30 and 2 is the block length field. The extended data grows from 26 to 78 bytes:
    // 48 for the summary and 4 more around it.
    EXPECT_EQ(record.size(), header + 4 + 180 + 2 + 78) << Name(s);
    const std::size_t ext = header + 4 + 180;
    // Lengths are two bytes with the high byte first. Below 256 the low byte holds the whole
    // value, so checking that one is enough.
    EXPECT_EQ(record[ext + 1], 78);  // block length
    EXPECT_EQ(record[ext + 3], 36);  // area type second byte
    EXPECT_EQ(record[ext + 5], 78);  // area length
    Bytes back;
    ASSERT_EQ(Read(s, record, 1, 0, back), 0);
    EXPECT_EQ(back[kOffsetFlags], kFlagSummaryBlock);
    EXPECT_TRUE(std::equal(t.begin() + 152, t.begin() + 200, back.begin() + 152)) << "summary bytes";
    EXPECT_EQ(StandardViewTemplateSize(s, 0, 1, record.data(), record.size(), 400), 32 + 120 + 48);

    // The summary bytes stay in the buffer and only the flag is cleared, which shows that the flag
    // alone decides whether the writer includes them.
    t[kOffsetFlags] = 0;
    const Bytes plain = Write(s, t, 300, 400, 1);
    EXPECT_EQ(plain.size(), header + 4 + 180 + 2 + 26);
    EXPECT_EQ(plain[header + 4 + 180 + 3], 18);
    // The template is shared by both passes of the loop, so the flag has to be set again before
    // the ANSI pass.
    t[kOffsetFlags] = kFlagSummaryBlock;
  }
}

TEST(StandardRecords, ReducesToTheLimitNearestTheCentroid) {
  // 100 minutiae: 80 in a cluster near (40, 40) and 20 far out; the reader keeps the
  // cluster, in descending x with ascending y on ties.
  std::vector<MinutiaCandidate> list;
  // Ten columns, x 35 to 44, by eight rows, y 36 to 43. Eight points share each x, which exercises
  // the tie rule. Type 1 marks the cluster and type 0 the far points, so the type later tells
  // where a kept minutia came from.
  for (int i = 0; i < 80; ++i) list.push_back(Minutia(i, 1, 40 + (i % 10) - 5, 40 + i / 10 - 4));
  // These points pull the centroid to about (-7, -16), outside the cluster. The cluster still lies
  // within about 80 pixels of it, while the nearest far point is more than 240 away.
  for (int i = 0; i < 20; ++i) list.push_back(Minutia(i, 0, -290 + 10 * i, -240));
  const Bytes t = TemplateOf(list, 300, 250, 0, kLargeTemplateSize);
  // Written with size 600 so that all 100 minutiae enter the record. The cut to 80 then happens in
  // the read below, which uses 400.
  const Bytes record = Write(kIsoStd, t, 600, 500, 1, 600);
  Bytes back;
  ASSERT_EQ(Read(kIsoStd, record, 1, 0, back), 0);
  const Minutiae m = ParseAll(back);
  ASSERT_EQ(m.list.size(), 80u);
  // The limit stored in the template is the reader's own, although the source template was built
  // for the larger size.
  EXPECT_EQ(back[kOffsetLimit], 80);
  for (std::size_t i = 0; i < 80; ++i) {
    EXPECT_EQ(m.list[i].Type, 1) << "only the cluster is kept";
    if (i > 0) {
      const auto& a = m.list[i - 1];
      const auto& b = m.list[i];
      EXPECT_TRUE(a.X > b.X || (a.X == b.X && a.Y <= b.Y)) << i;
    }
  }
}

TEST(StandardRecords, ViewWalkCountsFingersAndViews) {
  const Bytes a = TemplateOf({Minutia(1, 1, 10, 10)}, 150, 200);
  const Bytes b = TemplateOf({Minutia(2, 0, 20, 20), Minutia(3, 0, 5, 5)}, 150, 200);
  const Bytes c = TemplateOf({Minutia(4, 1, 30, 30)}, 150, 200);
  for (RecordStandard s : {kIsoStd, kAnsiStd}) {
    SCOPED_TRACE(Name(s));
    // r1 holds finger 1 view 0, r2 adds finger 1 view 1 and r3 adds finger 2 view 0. Each step
    // passes the whole previous record as the existing one.
    const Bytes r1 = Write(s, a, 300, 400, 1);
    const Bytes r2 = Write(s, b, 300, 400, 1, 400, &r1, 1);
    const Bytes r3 = Write(s, c, 300, 400, 2, 400, &r2, 0);
    EXPECT_EQ(ReadStandardRecord(s, -1, -1, r3.data(), r3.size(), nullptr, 0, 400), 3);
    EXPECT_EQ(ReadStandardRecord(s, 0, -1, r3.data(), r3.size(), nullptr, 0, 400), 2);
    EXPECT_EQ(ReadStandardRecord(s, -1, 1, r3.data(), r3.size(), nullptr, 0, 400), 2);
    // Counting the views of an absent finger gives 0, not an error, whereas reading an absent view
    // gives -4.
    EXPECT_EQ(ReadStandardRecord(s, -1, 3, r3.data(), r3.size(), nullptr, 0, 400), 0);
    Bytes back;
    ASSERT_EQ(Read(s, r3, 1, 1, back), 0);
    // Template b is the one with two minutiae, so a count of 2 proves that the walk stopped at the
    // right view.
    EXPECT_EQ(back[kOffsetCount], 2) << "view 1 of finger 1 is the second view";
    EXPECT_EQ(Read(s, r3, 2, 1, back), -4);
    EXPECT_EQ(Read(s, r3, 1, 3, back), -4);
    // 32 + 4 x 2 = 40. For an absent finger or a negative view the size query answers 0 where the
    // reader would answer -4.
    EXPECT_EQ(StandardViewTemplateSize(s, 1, 1, r3.data(), r3.size(), 400), 40);
    EXPECT_EQ(StandardViewTemplateSize(s, 0, 11, r3.data(), r3.size(), 400), 0);
    EXPECT_EQ(StandardViewTemplateSize(s, -1, 1, r3.data(), r3.size(), 400), 0);
  }
}

TEST(StandardRecords, WriterRefusals) {
  const Bytes t = TemplateOf({Minutia(1, 1, 10, 10)}, 150, 200);
  // In record coordinates its X is -300 + 150 = -150, which the unsigned field cannot hold.
  const Bytes far = TemplateOf({Minutia(1, 1, -300, 10)}, 300, 200);  // left of a 300-wide image
  const Bytes record = Write(kIsoStd, t, 300, 400);
  Bytes badViews = record;
  // Byte 22 is the number of finger views in the ISO header.
  badViews[22] = 0;  // an existing record without views
  Bytes lying = record;
  // Byte 11 is the low byte of the 4-byte ISO length.
  lying[11] = static_cast<std::uint8_t>(lying[11] + 1);  // length one past the buffer
  struct Case {
    const char* what;
    RecordStandard s;
    const Bytes* templ;
    std::uint16_t width;
    std::uint8_t view;
    const Bytes* existing;
    std::size_t outSize;
  };
  // The short output of 61 bytes is one less than the 24 + 4 + 6 + 2 + 26 = 62 that a one-minutia
  // ISO record needs. The remaining cases get 1000 bytes, so lack of space cannot be the reason
  // for their refusal.
  const Case cases[] = {
      {"new ANSI record with view number 1", kAnsiStd, &t, 300, 1, nullptr, 1000},
      {"out too short", kIsoStd, &t, 300, 0, nullptr, 61},
      {"minutia left of the image", kIsoStd, &far, 300, 0, nullptr, 1000},
      {"existing record without views", kIsoStd, &t, 300, 0, &badViews, 1000},
      {"existing record longer than its buffer", kIsoStd, &t, 300, 0, &lying, 1000},
      {"existing record of the other standard", kAnsiStd, &t, 300, 0, &record, 1000},
  };
  for (const Case& c : cases) {
    // The fill value shows whether a refused call wrote anything, which means the checks must come
    // before the first output byte.
    Bytes out(1000, 0xEE);
    const std::uint8_t* ex = c.existing ? c.existing->data() : nullptr;
    const std::size_t exSize = c.existing ? c.existing->size() : 0;
    EXPECT_EQ(WriteStandardRecord(c.s, 60, 1, c.view, 0, 400, c.width, c.templ->data(), c.templ->size(), ex, exSize,
                                  out.data(), c.outSize, 400),
              -4)
        << c.what;
    EXPECT_EQ(out, Bytes(1000, 0xEE)) << c.what << ": nothing written";
  }
  Bytes out(1000, 0);
  EXPECT_EQ(WriteStandardRecord(kIsoStd, 60, 1, 0, 0, 400, 300, nullptr, 0, nullptr, 0, out.data(), 1000, 400), -4);
  EXPECT_EQ(StandardRecordSize(kIsoStd, nullptr, 0, nullptr, 0, 400), -4);
  // The size query has two failure values: -4 for a null template, but 0 for an existing record it
  // cannot accept. Callers need to test for a positive size.
  EXPECT_EQ(StandardRecordSize(kIsoStd, t.data(), t.size(), lying.data(), lying.size(), 400), 0);
  // Finger position 16 is refused by the writer, and the reader refuses it as well in the
  // malformed cases below.
  EXPECT_EQ(WriteStandardRecord(kIsoStd, 60, 16, 0, 0, 400, 300, t.data(), t.size(), nullptr, 0, out.data(), 1000, 400),
            -4);

  // Width or height 0 takes twice the template's half extents for both.
  const Bytes sized = Write(kIsoStd, t, 0, 0);
  EXPECT_EQ(sized[14] << 8 | sized[15], 300);
  EXPECT_EQ(sized[16] << 8 | sized[17], 400);
  // Appending must not push an ANSI record past 65535 bytes (its length is 16 bits).
  std::vector<MinutiaCandidate> many;
  // 128 minutiae make the appended view large: 4 + 768 + 2 + 26 = 800 bytes.
  for (int i = 0; i < 128; ++i) many.push_back(Minutia(i, 1, 100 - i, 0));
  const Bytes big = TemplateOf(many, 150, 200, 0, kLargeTemplateSize);
  const std::size_t added = 4 + 6 * 128 + 2 + 26;
  // The two lengths are 64735 and 64736. Adding 800 gives exactly 65535, which still fits, and
  // 65536, which does not.
  for (std::size_t length : {std::size_t{65535} - added, std::size_t{65535} - added + 1}) {
    Bytes existing = Write(kAnsiStd, t, 300, 400);  // one view of one minutia
    // The 64-byte record is stretched inside its extended data rather than by adding views, so it
    // remains one view of one minutia.
    const std::size_t grow = length - existing.size();
    existing.resize(length, 0);
    // The block length follows the header, the view header and the single minutia, at offset 36.
    // It must grow by the same amount as the record length at bytes 8 and 9; if the two disagreed,
    // the record could be refused for that reason and not for its size.
    const std::size_t extLengthAt = 26 + 4 + 6;
    const std::size_t ext = (existing[extLengthAt] << 8 | existing[extLengthAt + 1]) + grow;
    existing[extLengthAt] = static_cast<std::uint8_t>(ext >> 8);
    existing[extLengthAt + 1] = static_cast<std::uint8_t>(ext);
    existing[8] = static_cast<std::uint8_t>(length >> 8);
    existing[9] = static_cast<std::uint8_t>(length);
    // Large enough for both results, so the 16-bit length alone can cause the refusal.
    Bytes next(70000, 0);
    EXPECT_EQ(WriteStandardRecord(kAnsiStd, 60, 1, 0, 0, 400, 300, big.data(), big.size(), existing.data(),
                                  existing.size(), next.data(), next.size(), 600),
              length + added <= 65535 ? 0 : -4)
        << length;
  }
}

// Malformed records: truncation at every field boundary, lying lengths, bad angles,
// bad types, versions and forms.
TEST(StandardRecords, MalformedRecordsAreRefused) {
  const Bytes t = TemplateOf({Minutia(1, 1, 10, 10), Minutia(2, 0, -20, 30)}, 150, 200, kFlagSummaryBlock);
  for (RecordStandard s : {kIsoStd, kAnsiStd}) {
    SCOPED_TRACE(Name(s));
    const Bytes good = Write(s, t, 300, 400, 1);
    const std::size_t header = s == kIsoStd ? 24 : 26;
    // Takes the record by value and returns a changed copy, leaving the original intact. The
    // length is big-endian from byte 8 in both standards, over 4 bytes in ISO and 2 in ANSI, so
    // the buffer must already reach past that field.
    auto withLength = [&](Bytes r, std::size_t length) {
      if (s == kIsoStd) {
        r[8] = static_cast<std::uint8_t>(length >> 24);
        r[9] = static_cast<std::uint8_t>(length >> 16);
        r[10] = static_cast<std::uint8_t>(length >> 8);
        r[11] = static_cast<std::uint8_t>(length);
      } else {
        r[8] = static_cast<std::uint8_t>(length >> 8);
        r[9] = static_cast<std::uint8_t>(length);
      }
      return r;
    };
    // Cut at every boundary of the header, the view header, the minutiae, the block
    // length and the extended data, with the length field telling the truth or not.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
      const Bytes shortBuffer(good.begin(), good.begin() + cut);
      Bytes out;
      // The length field still names the full size here, so the buffer is shorter than the record
      // claims.
      EXPECT_EQ(Read(s, shortBuffer, 1, 0, out), -4) << "buffer cut at " << cut;
      // Shorter cuts may lack the length field itself, so the corrected variant starts once the
      // header is complete. With length and buffer in agreement, the parser has to find the cut
      // from the inner structure.
      if (cut >= header) {
        Bytes consistent = withLength(shortBuffer, cut);
        EXPECT_EQ(Read(s, consistent, 1, 0, out), -4) << "record cut at " << cut;
        EXPECT_EQ(StandardViewTemplateSize(s, 0, 1, consistent.data(), consistent.size(), 400), 0) << cut;
      }
    }
    struct Case {
      const char* what;
      std::size_t offset;
      std::uint8_t value;
    };
    const std::size_t m0 = header + 4;
    // Each row damages one byte of a good record. A view count of 2 sends the walk past the end,
    // and 40 minutiae would need 240 bytes where 92 remain. The byte at m0 + 12 is the high byte
    // of the block length, right after the two minutiae, so 0x10 there means at least 4096 bytes.
    const Case cases[] = {
        {"format id", 0, 'X'},
        {"version", 5, '1'},
        {"version terminator", 7, 1},
        {"view count 0", header - 2, 0},
        {"view count beyond the views", header - 2, 2},
        {"finger position 16", header, 16},
        {"minutia count 0", header + 3, 0},
        {"minutia count past the block", header + 3, 40},
        {"block length past the record", m0 + 12, 0x10},
    };
    for (const Case& c : cases) {
      // Starts from a fresh copy so that the damage from one case does not carry into the next.
      Bytes r = good;
      r[c.offset] = c.value;
      Bytes out;
      EXPECT_EQ(Read(s, r, 1, 0, out), -4) << c.what;
    }
    Bytes out;
    EXPECT_EQ(Read(s, withLength(good, good.size() + 1), 1, 0, out), -4) << "length past the buffer";
    EXPECT_EQ(Read(s, withLength(good, header - 1), 1, 0, out), -4) << "length inside the header";
    // A record in a larger buffer reads by its own length.
    Bytes padded = good;
    padded.resize(good.size() + 100, 0xEE);
    EXPECT_EQ(Read(s, padded, 1, 0, out), 0);
    // Minutia outside the image: X = 0, or X at the width.
    Bytes r = good;
    // The top two bits of the first byte hold the type and the low six are the high part of X.
    // Clearing these and the next byte makes X 0 and leaves the type as it was.
    r[m0] = static_cast<std::uint8_t>(r[m0] & 0xC0);
    r[m0 + 1] = 0;
    // A coordinate outside the image has its own code, -5, while structural errors give -4.
    EXPECT_EQ(Read(s, r, 1, 0, out), -5);
    EXPECT_EQ(out, Bytes(400, 0));
    // Types: 3 reads as a ridge ending, 0 as a bifurcation.
    r = good;
    // Sets both type bits of the first minutia; the next line clears those of the second, 6 bytes
    // on.
    r[m0] = static_cast<std::uint8_t>(r[m0] | 0xC0);
    r[m0 + 6] = static_cast<std::uint8_t>(r[m0 + 6] & 0x3F);
    ASSERT_EQ(Read(s, r, 1, 0, out), 0);
    const Minutiae m = ParseAll(out);
    EXPECT_EQ(m.list[0].Type, 1);
    EXPECT_EQ(m.list[1].Type, 0);
    // Output shorter than the template.
    out.assign(400, 0);
    // The template needs 32 + 8 + 48 = 88 bytes and gets 87.
    EXPECT_EQ(ReadStandardRecord(s, 0, 1, good.data(), good.size(), out.data(), 32 + 8 + 47, 400), -4);
    EXPECT_EQ(ReadStandardRecord(s, 0, 1, good.data(), good.size(), nullptr, 400, 400), -4);
    EXPECT_EQ(ReadStandardRecord(s, -1, -1, nullptr, 0, nullptr, 0, 400), -4);
  }
  // ANSI only: angles above 179 and the long-length form.
  const Bytes ansi = Write(kAnsiStd, t, 300, 400, 1);
  Bytes out;
  Bytes r = ansi;
  // The angle byte of the first minutia. In units of 2 degrees, 179 stands for 358 degrees, the
  // last value below a full turn, so 180 is the first one refused.
  r[26 + 4 + 4] = 180;
  EXPECT_EQ(Read(kAnsiStd, r, 1, 0, out), -4);
  r[26 + 4 + 4] = 179;
  EXPECT_EQ(Read(kAnsiStd, r, 1, 0, out), 0);
  r = ansi;
  r[8] = 0;
  r[9] = 0;  // long form: a 4-byte length would follow
  EXPECT_EQ(Read(kAnsiStd, r, 1, 0, out), -4);
  // The view counter reports the same -4, so a caller that only counts views also learns that the
  // record is refused.
  EXPECT_EQ(AnsiGetViewCount(r.data(), r.size()), -4);
}

// The named ISO and ANSI functions take no template size argument, so their results have to show
// the 80-minutia limit that goes with 400.
TEST(StandardRecords, AdaptersUseTemplateSize400) {
  std::vector<MinutiaCandidate> list;
  for (int i = 0; i < 100; ++i) list.push_back(Minutia(i, 1, 140 - 2 * i, (i * 7) % 100 - 50));
  const Bytes t = TemplateOf(list, 150, 200, 0, kLargeTemplateSize);
  for (RecordStandard s : {kIsoStd, kAnsiStd}) {
    const bool iso = s == kIsoStd;
    const std::int32_t size = iso ? IsoGetRecordSize(t.data(), t.size()) : AnsiGetRecordSize(t.data(), t.size());
    // 100 minutiae go in and 80 are counted: 32 is the view header, block length and 26 bytes of
    // extended data, followed by 6 bytes per minutia. For ISO that makes 24 + 32 + 480 = 536.
    EXPECT_EQ(size, static_cast<std::int32_t>((iso ? 24 : 26) + 32 + 6 * 80));
    Bytes record(static_cast<std::size_t>(size), 0);
    ASSERT_EQ(iso ? TemplateToIso(50, 2, 0, 400, 300, t.data(), t.size(), record.data(), record.size())
                  : TemplateToAnsi(50, 2, 0, 400, 300, t.data(), t.size(), record.data(), record.size()),
              0);
    EXPECT_EQ(iso ? IsoGetViewCount(record.data(), record.size()) : AnsiGetViewCount(record.data(), record.size()), 1);
    EXPECT_EQ(CountRecordFingers(s, record.data(), record.size()), 1);
    // These adapters take finger before view, the reverse of ReadStandardRecord; view -1 again
    // asks for the number of views of that finger.
    EXPECT_EQ(iso ? IsoGetFingerViewCount(record.data(), record.size(), 2, -1)
                  : AnsiGetFingerViewCount(record.data(), record.size(), 2, -1),
              1);
    // A 32-byte header and 80 minutiae of 4 bytes, with no summary block.
    EXPECT_EQ(iso ? IsoGetTemplateSize(record.data(), record.size(), 2, 0)
                  : AnsiGetTemplateSize(record.data(), record.size(), 2, 0),
              32 + 320);
    Bytes back(400, 0);
    ASSERT_EQ(iso ? IsoToTemplate(record.data(), record.size(), 2, 0, back.data(), back.size())
                  : AnsiToTemplate(record.data(), record.size(), 2, 0, back.data(), back.size()),
              0);
    EXPECT_EQ(back[kOffsetCount], 80);
  }
}

}  // namespace
}  // namespace vexa::algorithm
