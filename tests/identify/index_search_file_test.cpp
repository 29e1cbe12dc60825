// The database file: layout, round trip, version-2 input, refused files, safe saves.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "algorithm/templates/template_utilities.h"
#include "identify/identify_fixtures.h"
#include "support/scoped_umask.h"
#include "support/temp_dir.h"

namespace vexa::test {
namespace {

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces become the end-of-stream iterator, so the whole file is taken. A path that
  // cannot be opened gives an empty Bytes, not an exception.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  // Truncation lets a test reuse one name, as bad.bin is reused for each refused case, without
  // bytes of a longer earlier file remaining.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes in place and does not grow the buffer, so b must already hold offset + 4
// bytes.
void PutU32(Bytes& b, std::size_t offset, std::uint32_t v) { algorithm::WriteU32(b.data() + offset, v); }

// A file image of the given version holding (user, finger, sample, template) records.
struct FileRecord {
  std::uint32_t User;
  std::uint8_t Finger;
  std::uint8_t Sample;
  Bytes Template;
};
Bytes FileOf(std::uint32_t version, const std::vector<FileRecord>& records) {
  // Versions other than 2 get 400-byte templates, so a record takes 8 + 400 = 408 bytes, against 8
  // + 1024 = 1032 in version 2.
  const std::size_t templateSize = version == 2 ? 1024 : 400;
  Bytes bytes(8, 0);
  PutU32(bytes, 0, version);
  PutU32(bytes, 4, static_cast<std::uint32_t>(records.size()));
  for (const FileRecord& r : records) {
    // Zero fill pads a template shorter than its slot and the copy below clips a longer one, so
    // the records of a file keep one fixed size.
    Bytes record(8 + templateSize, 0);
    PutU32(record, 0, r.User);
    record[4] = r.Finger;
    record[5] = r.Sample;
    record[6] = 0xAA;  // reserved bytes are ignored when read
    record[7] = 0x55;
    std::memcpy(record.data() + 8, r.Template.data(), std::min(r.Template.size(), templateSize));
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

class FileTest : public DatabaseTest {
 protected:
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // Google Test builds a fresh fixture for each test, so file names need to be unique only within
  // one test.
  TempDir dir_;
};

TEST_F(FileTest, SaveWritesVersionOneFieldByFieldAndReloadsByteForByte) {
  OwnedExport fir(
      {{3, {SyntheticTemplate(1), SyntheticTemplate(2)}}, {7, {SyntheticTemplate(3), SyntheticTemplate(4)}}});
  ASSERT_EQ(db_.AddFIR(fir.get(), 0x01020304, nullptr), 0u);
  AddOne(9, SyntheticTemplate(5), 10);
  const std::string path = Path("db.bin");
  ASSERT_EQ(db_.SaveDBToFile(path.c_str()), 0u);
  const Bytes saved = ReadFile(path);
  ASSERT_EQ(saved.size(), 8u + 5 * 408);
  EXPECT_EQ(algorithm::ReadU32(saved.data()), 1u);
  EXPECT_EQ(algorithm::ReadU32(saved.data() + 4), 5u);
  const Bytes head(saved.begin() + 8, saved.begin() + 16);
  EXPECT_EQ(head, (Bytes{4, 3, 2, 1, 3, 0, 0, 0}));
  EXPECT_TRUE(std::equal(saved.begin() + 16, saved.begin() + 416, db_.Records()[0].Template.begin()));
  const Bytes last(saved.begin() + 8 + 4 * 408, saved.begin() + 16 + 4 * 408);
  EXPECT_EQ(last, (Bytes{9, 0, 0, 0, 10, 0, 0, 0}));

  identify::CIndexSearchDB other;
  ASSERT_EQ(other.Initialize(&matcher_), 0u);
  ASSERT_EQ(other.LoadDBFromFile(path.c_str()), 0u);
  ASSERT_EQ(other.SaveDBToFile(Path("again.bin").c_str()), 0u);
  EXPECT_EQ(ReadFile(Path("again.bin")), saved);
  // Loaded records follow those already held.
  identify::CIndexSearchDB third;
  ASSERT_EQ(third.Initialize(&matcher_), 0u);
  ASSERT_EQ(third.AddFIR(ExportOf({SyntheticTemplate(6)})->get(), 1, nullptr), 0u);
  ASSERT_EQ(third.LoadDBFromFile(path.c_str()), 0u);
  ASSERT_EQ(third.Records().size(), 6u);
  EXPECT_EQ(third.Records()[0].UserId, 1u);
  EXPECT_EQ(third.Records()[1].UserId, 0x01020304u);
}

TEST_F(FileTest, EmptyDatabaseGivesAnEightByteFileAndNonPositiveCountsLoadNothing) {
  ASSERT_EQ(db_.SaveDBToFile(Path("empty.bin").c_str()), 0u);
  EXPECT_EQ(ReadFile(Path("empty.bin")), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(db_.LoadDBFromFile(Path("empty.bin").c_str()), 0u);
  EXPECT_EQ(Count(), 0u);
  // As signed 32-bit numbers these are 0, -1 and the lowest value. Taken as unsigned, the last two
  // would ask for far more records than the one the file holds.
  for (std::uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    Bytes file = FileOf(1, {{1, 0, 0, SyntheticTemplate(1)}});
    PutU32(file, 4, count);
    WriteFile(Path("n.bin"), file);
    EXPECT_EQ(db_.LoadDBFromFile(Path("n.bin").c_str()), 0u) << count;
    EXPECT_EQ(Count(), 0u) << count;
  }
}

TEST_F(FileTest, VersionTwoRecordsAreReducedTo400Bytes) {
  // With an input-only trailing block (stripped), without one, and with more minutiae
  // than 400 bytes hold (reduced to the 80 nearest the centre).
  Bytes trailing = SyntheticTemplate(1);
  trailing.resize(1024, 0x77);
  // Assignment replaces whatever flags the template had. The 0x77 bytes appended above play the
  // part of the trailing block.
  trailing[algorithm::kOffsetFlags] = algorithm::kFlagTrailingBlock;
  const Bytes plain = SyntheticTemplate(2);
  Bytes wide(1024, 0);
  {
    // 120 minutiae in a 1024-byte template.
    auto list = RandomFinger(4, 120);
    std::vector<algorithm::MinutiaCandidate> candidates;
    for (const auto& m : list) {
      algorithm::MinutiaCandidate c;
      c.X = static_cast<int>(m.X);
      c.Y = static_cast<int>(m.Y);
      c.Direction = static_cast<std::uint8_t>(m.Direction);
      candidates.push_back(c);
    }
    algorithm::SortCandidatesByX(candidates.data(), candidates.size());
    algorithm::TemplateHeaderRecord h;
    h.Count = 120;
    h.HalfWidth = kSyntheticHalfWidth;
    h.HalfHeight = kSyntheticHalfHeight;
    h.Limit = 128;
    ASSERT_EQ(algorithm::WriteTemplate(wide.data(), wide.size(), h, candidates.data(), {}), 0);
  }
  WriteFile(Path("v2.bin"), FileOf(2, {{1, 0, 0, trailing}, {2, 1, 1, plain}, {3, 2, 0, wide}}));
  ASSERT_EQ(db_.LoadDBFromFile(Path("v2.bin").c_str()), 0u);
  ASSERT_EQ(Count(), 3u);

  // Each equals its 400-byte form added directly.
  identify::CIndexSearchDB direct;
  ASSERT_EQ(direct.Initialize(&matcher_), 0u);
  // Keeps the 32-byte header and 4 bytes for each minutia counted in byte 13, which cuts off the
  // 0x77 block; the flag announcing that block must then go too.
  Bytes stripped(trailing.begin(), trailing.begin() + 32 + 4 * trailing[13]);
  stripped[algorithm::kOffsetFlags] = 0;
  Bytes reduced = wide;
  ASSERT_EQ(algorithm::ReduceTemplate(reduced.data(), reduced.size()), 0);
  // The reduction works in place and leaves the buffer at 1024 bytes, so the new count in byte 13
  // gives the length: 32 + 4 x 80 = 352.
  reduced.resize(32 + 4 * reduced[13]);
  ASSERT_EQ(direct.AddFIR(ExportOf({stripped})->get(), 1, nullptr), 0u);
  ASSERT_EQ(direct.AddFIR(ExportOf({plain}, 1)->get(), 2, nullptr), 0u);
  ASSERT_EQ(direct.AddFIR(ExportOf({reduced}, 2)->get(), 3, nullptr), 0u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(db_.Records()[i].Template, direct.Records()[i].Template) << i;
    EXPECT_EQ(db_.Records()[i].UserId, direct.Records()[i].UserId) << i;
  }
  // The loop above compares templates and user ids only, so the sample number read from the file
  // is checked here.
  EXPECT_EQ(db_.Records()[1].SampleNumber, 1);
  EXPECT_EQ(db_.Records()[2].Template[13], 80);
}

TEST_F(FileTest, RefusedFilesReturnTheirCodeAndLeaveTheDatabaseAsItWas) {
  AddOne(1, SyntheticTemplate(1));
  AddOne(2, SyntheticTemplate(2));
  // A copy, not a reference, so it still shows the old records if a refused load were to change
  // the database.
  const auto before = db_.Records();
  const Bytes good = FileOf(1, {{5, 0, 0, SyntheticTemplate(5)}, {6, 0, 0, SyntheticTemplate(6)}});
  // Each case edits its own copy, so the faults do not add up and good stays loadable for the end
  // of the test.
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  Bytes tooManyMinutiae = SyntheticTemplate(7);
  tooManyMinutiae[13] = 93;  // 32 + 4 x 93 > 400
  Bytes v2Unusable(1024, 0);
  // 32 + 4 x 250 = 1032, just more than a 1024-byte template can hold.
  v2Unusable[13] = 250;
  struct Case {
    const char* name;
    Bytes file;
    std::uint32_t code;
  };
  // Good is 8 + 2 x 408 = 824 bytes. The key cut leaves 419, three bytes into the second record.
  // Read as version 2, even one record would need 1040 bytes. The four-byte file of version 3
  // shows that the version is judged before the count is read.
  const Case cases[] = {
      {"empty file", {}, VEXA_ERROR_INDEX_FILE_READ},
      {"short version", {1, 0}, VEXA_ERROR_INDEX_FILE_READ},
      {"version 0", with([](Bytes& b) { PutU32(b, 0, 0); }), VEXA_ERROR_INDEX_FILE_VERSION},
      {"version 3", with([](Bytes& b) { PutU32(b, 0, 3); }), VEXA_ERROR_INDEX_FILE_VERSION},
      {"unknown version, no count", {3, 0, 0, 0}, VEXA_ERROR_INDEX_FILE_VERSION},
      {"no count", {1, 0, 0, 0, 2}, VEXA_ERROR_INDEX_FILE_READ},
      {"count beyond the records", with([](Bytes& b) { PutU32(b, 4, 3); }), VEXA_ERROR_INDEX_FILE_READ},
      {"huge count", with([](Bytes& b) { PutU32(b, 4, 0x7FFFFFFF); }), VEXA_ERROR_INDEX_FILE_READ},
      {"cut inside a record", with([](Bytes& b) { b.resize(b.size() - 1); }), VEXA_ERROR_INDEX_FILE_READ},
      {"cut inside a key", with([](Bytes& b) { b.resize(8 + 408 + 3); }), VEXA_ERROR_INDEX_FILE_READ},
      {"read as version 2", with([](Bytes& b) { PutU32(b, 0, 2); }), VEXA_ERROR_INDEX_FILE_READ},
      {"minutiae beyond the template", FileOf(1, {{5, 0, 0, SyntheticTemplate(5)}, {6, 0, 0, tooManyMinutiae}}),
       VEXA_ERROR_INDEX_FILE_READ},
      {"version 2 minutiae beyond the template", FileOf(2, {{5, 0, 0, v2Unusable}}), VEXA_ERROR_INDEX_FILE_READ},
      {"duplicate key in the file", FileOf(1, {{5, 0, 0, SyntheticTemplate(5)}, {5, 0, 0, SyntheticTemplate(6)}}),
       VEXA_ERROR_INDEX_KEY_EXISTS},
      {"key already held", FileOf(1, {{5, 0, 0, SyntheticTemplate(5)}, {2, 0, 0, SyntheticTemplate(6)}}),
       VEXA_ERROR_INDEX_KEY_EXISTS},
      // The first fault in file order decides: a duplicate before the cut.
      {"duplicate, then cut", with([](Bytes& b) {
         // Turns the second record's user 6 into 5, repeating the first key, while the count of 3
         // asks for a record that is not there.
         PutU32(b, 8 + 408, 5);
         PutU32(b, 4, 3);
       }),
       VEXA_ERROR_INDEX_KEY_EXISTS},
  };
  for (const Case& c : cases) {
    WriteFile(Path("bad.bin"), c.file);
    EXPECT_EQ(db_.LoadDBFromFile(Path("bad.bin").c_str()), c.code) << c.name;
    ASSERT_EQ(db_.Records().size(), before.size()) << c.name;
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(db_.Records()[i].UserId, before[i].UserId) << c.name;
      EXPECT_EQ(db_.Records()[i].Template, before[i].Template) << c.name;
    }
  }
  EXPECT_EQ(db_.LoadDBFromFile(Path("missing.bin").c_str()), VEXA_ERROR_INDEX_FILE_READ);
  EXPECT_EQ(db_.LoadDBFromFile(nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(Count(), 2u);
  // The good file itself loads, once: a second load finds its keys held.
  WriteFile(Path("good.bin"), good);
  EXPECT_EQ(db_.LoadDBFromFile(Path("good.bin").c_str()), 0u);
  EXPECT_EQ(db_.LoadDBFromFile(Path("good.bin").c_str()), VEXA_ERROR_INDEX_KEY_EXISTS);
  EXPECT_EQ(Count(), 4u);
}

TEST_F(FileTest, AFailedSaveLeavesTheFileItWouldReplace) {
  AddOne(1, SyntheticTemplate(1));
  const std::string path = Path("db.bin");
  ASSERT_EQ(db_.SaveDBToFile(path.c_str()), 0u);
  const Bytes good = ReadFile(path);
  // Three records need 8 + 3 x 408 = 1232 bytes, beyond the 500-byte limit set below; the file
  // already saved has 416.
  AddOne(2, SyntheticTemplate(2));
  AddOne(3, SyntheticTemplate(3));

  // Writes beyond 500 bytes fail (the file-size limit), so the new file cannot be written.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with an error
  // that the save can report.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops. The hard limit stays as it was, so the process may raise the soft
  // one again afterwards.
  small.rlim_cur = 500;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The code is kept and checked only after the limit and handler are restored, so the test's own
  // output is not written under the 500-byte limit.
  const std::uint32_t code = db_.SaveDBToFile(path.c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(code, VEXA_ERROR_INDEX_FILE_WRITE);
  EXPECT_EQ(ReadFile(path), good);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file is left behind

  EXPECT_EQ(db_.SaveDBToFile(Path("no/such/folder/db.bin").c_str()), VEXA_ERROR_INDEX_FILE_WRITE);
  EXPECT_EQ(db_.SaveDBToFile(nullptr), VEXA_ERROR_NULL_ARGUMENT);
}

// The file holds every enrolled user's templates: nobody else may read it.
TEST_F(FileTest, ANewDatabaseFileIsTheUsersAloneAndAReplacedOneKeepsItsMode) {
  const ScopedUmask umask(022);
  AddOne(1, SyntheticTemplate(1));
  const std::string path = Path("db.bin");
  ASSERT_EQ(db_.SaveDBToFile(path.c_str()), 0u);
  EXPECT_EQ(ModeOf(path), 0600u);
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  ASSERT_EQ(db_.SaveDBToFile(path.c_str()), 0u);
  EXPECT_EQ(ModeOf(path), 0640u);
}

}  // namespace
}  // namespace vexa::test
