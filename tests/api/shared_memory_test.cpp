// The shared settings block: the variables another process lays out, their bounds, the
// lock across processes, and the instance operations that exchange settings through it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instance/instance.h"
#include "instance/shared_memory.h"
#include "instance/shared_settings.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/last_error.h"
#include "platform/lock_file.h"
#include "platform/shared_block.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/skin_library.h"

namespace vexa::api {
namespace {

namespace fs = std::filesystem;
using platform::SharedBlock;
using test::ChildProcess;

// The same name in both forms: SharedBlock takes the narrow one and CSharedMemory the UTF-16 one,
// and both must lead to the same block.
constexpr char kBlockName[] = "TORVAN_eVBSP";
constexpr std::u16string_view kBlockName16 = u"TORVAN_eVBSP";

// The bytes of a block as its creator lays them out, written independently of the
// reader under test. Names, counts and sizes may lie on purpose.
class BlockBytes {
 public:
  // The header is two words: the number of variables at offset 0 and the block size at offset 4.
  // Variables follow from offset 8.
  explicit BlockBytes(std::uint32_t block_size) : bytes_(block_size, 0) { Word(4, block_size); }

  // Appends a variable; declared_size defaults to the data's size.
  BlockBytes& Add(std::u16string_view name, const std::vector<std::uint8_t>& data,
                  std::optional<std::uint32_t> declared_size = std::nullopt, bool terminate = true) {
    // A variable is a name field of 40 UTF-16 units (80 bytes), a size word and the data. The
    // first one, with four bytes of data, has its name at 8, its size at 88 and its data at 92,
    // and the next starts at 96. The zero-filled array terminates names of up to 39 units.
    std::array<char16_t, 40> units{};
    std::copy(name.begin(), name.end(), units.begin());
    // Filling the rest of the field with x leaves no terminator anywhere in it.
    if (!terminate) std::fill(units.begin() + static_cast<std::ptrdiff_t>(name.size()), units.end(), u'x');
    Put(end_, units.data(), sizeof units);
    Word(end_ + 80, declared_size.value_or(static_cast<std::uint32_t>(data.size())));
    Put(end_ + 84, data.data(), data.size());
    end_ += 84 + data.size();
    // The count is rewritten after each variable, so a test that wants a false count must call
    // Word(0, ...) after its last Add.
    Word(0, ++count_);
    return *this;
  }
  BlockBytes& AddWord(std::u16string_view name, std::uint32_t value) {
    std::vector<std::uint8_t> data(4);
    std::memcpy(data.data(), &value, 4);
    return Add(name, data);
  }
  // Overwrites any word of the block as it stands, which is how tests plant false counts and
  // sizes.
  BlockBytes& Word(std::size_t offset, std::uint32_t value) {
    Put(offset, &value, 4);
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void Put(std::size_t offset, const void* data, std::size_t n) {
    // Bytes past the end are dropped, so a block can be cut in the middle of a variable without
    // writing outside the vector.
    if (offset < bytes_.size()) std::memcpy(bytes_.data() + offset, data, std::min(n, bytes_.size() - offset));
  }
  std::vector<std::uint8_t> bytes_;
  // Where the next variable goes. It moves on by the real data size, whatever size was declared.
  std::size_t end_ = 8;
  std::uint32_t count_ = 0;
};

// A block created and filled the way another process would: its own lock and mapping,
// held for the life of this object.
class HostedBlock {
 public:
  explicit HostedBlock(const BlockBytes& content, const char* name = kBlockName) {
    const auto& bytes = content.bytes();
    // The lock is taken before the block is opened and kept until the bytes are copied, so another
    // holder cannot see it half filled. On failure the constructor returns early and ok() is
    // false.
    if (block_.Lock(name) != 0 || block_.Open(name, static_cast<std::uint32_t>(bytes.size())) != 0) return;
    std::memcpy(block_.data(), bytes.data(), bytes.size());
    block_.Unlock();
  }
  bool ok() const { return block_.is_open(); }
  // Copies straight from the mapping without the lock or a bounds check: the caller keeps offset +
  // n inside the block and reads when nobody is writing.
  std::vector<std::uint8_t> Read(std::size_t offset, std::size_t n) const {
    return {block_.data() + offset, block_.data() + offset + n};
  }
  std::uint32_t Word(std::size_t offset) const {
    std::uint32_t value;
    std::memcpy(&value, block_.data() + offset, 4);
    return value;
  }
  // The direct copy in the constructor does not count, so a fresh host starts at 0 and one
  // SetValue brings it to 1.
  std::uint64_t ChangeCount() const { return block_.ChangeCount(); }

 private:
  SharedBlock block_;
};

// A hosted block for a child process to hold; null when it could not be made.
std::unique_ptr<HostedBlock> Hosted(const BlockBytes& content) {
  auto host = std::make_unique<HostedBlock>(content);
  if (!host->ok()) host.reset();
  return host;
}

// Gives a braced list a type, so that it can be used inside the assertion macros and compared with
// a vector.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> list) { return list; }

// Every test gets its own settings folder, its own runtime folder (private to the user,
// as a login gives one) and its own namespace of names.
class SharedMemoryTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedEnv appdata_{"VEXA_COMMON_APPDATA", dir_.path().string()};
  test::TempDir runtime_;
  test::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_.path().string()};
  test::ScopedEnv prefix_{"VEXA_SHM_PREFIX",
                          "vexa-test." + std::to_string(::getpid()) + "." + std::to_string(counter_++) + "."};
  static inline std::atomic<int> counter_{0};
};

TEST_F(SharedMemoryTest, CreatesAnEmptyBlockThatDisappearsWithItsLastHolder) {
  {
    CSharedMemory first(kBlockName16, 512);
    ASSERT_TRUE(first.IsCreated());
    EXPECT_TRUE(first.first_creator());
    EXPECT_EQ(first.block_size(), 512u);
    EXPECT_FALSE(first.ValueExists(u"InitInfo0"));

    // The creator's size wins: 64 is asked for, but the block and its mapping stay at 512.
    CSharedMemory second(kBlockName16, 64);  // opens the same block at its own size
    ASSERT_TRUE(second.IsCreated());
    EXPECT_FALSE(second.first_creator());
    EXPECT_EQ(second.block_size(), 512u);
    EXPECT_EQ(second.block().size(), 512u);
  }
  // Both holders ended with the scope above, so this call creates a new block and its own size of
  // 128 applies.
  CSharedMemory again(kBlockName16, 128);
  EXPECT_TRUE(again.first_creator());
  EXPECT_EQ(again.block_size(), 128u);
}

TEST_F(SharedMemoryTest, BlockIsPrivateToTheUser) {
  for (const bool runtime_folder : {true, false}) {
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_folder ? std::optional(runtime_.path().string()) : std::nullopt);
    CSharedMemory block(kBlockName16, 512);
    ASSERT_TRUE(block.IsCreated());
    struct stat info {};
    ASSERT_EQ(::stat(block.block().path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << block.block().path();
  }
}

// The runtime folder is used only when only the user can make names in it.
TEST_F(SharedMemoryTest, BlocksLiveInTheRuntimeFolderWhenItIsTheUsersAloneElseInDevShm) {
  test::TempDir open_to_others;
  fs::permissions(open_to_others.path(), fs::perms(0755));
  const auto object = SharedBlock::ObjectName(kBlockName);
  ASSERT_TRUE(object);
  const struct {
    const char* what;
    std::optional<std::string> runtime;
    fs::path block_folder;
    fs::path lock_folder;
  } cases[] = {
      {"the user's runtime folder", runtime_.path().string(), runtime_.path(), runtime_.path()},
      {"no runtime folder", std::nullopt, "/dev/shm", dir_.path()},
      {"a relative one", "run/user", "/dev/shm", dir_.path()},
      {"one others may enter", open_to_others.path().string(), "/dev/shm", dir_.path()},
  };
  for (const auto& c : cases) {
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    CSharedMemory block(kBlockName16, 512);
    ASSERT_TRUE(block.IsCreated()) << c.what;
    EXPECT_EQ(fs::path(block.block().path()), c.block_folder / *object) << c.what;
    EXPECT_TRUE(fs::exists(c.lock_folder / (*object + "_Sync.lock"))) << c.what;
  }
}

TEST_F(SharedMemoryTest, NamesAreEscapedIntoOneComponent) {
  // Overrides the fixture's prefix for this test. The slash becomes %2F, the space %20 and the
  // percent sign %25; escaping the percent sign as well keeps an escaped name from colliding with
  // a literal one.
  test::ScopedEnv prefix("VEXA_SHM_PREFIX", "p/");
  EXPECT_EQ(SharedBlock::ObjectName("a/b c%"), "p%2Fa%2Fb%20c%25");
  EXPECT_EQ(SharedBlock::ObjectName(""), std::nullopt);
  // 300 characters exceed the 255 bytes that a Linux file name may have, so there is no object
  // name to give.
  EXPECT_EQ(SharedBlock::ObjectName(std::string(300, 'n')), std::nullopt);
}

TEST_F(SharedMemoryTest, FailuresLeaveSystemCodesAsTheLastError) {
  // Octal 01000 lies outside the nine permission bits 0777, so the access value itself is refused.
  CSharedMemory bad_access(kBlockName16, 512, nullptr, nullptr, 01000);
  EXPECT_FALSE(bad_access.IsCreated());
  EXPECT_EQ(bad_access.last_error(), 87u);

  std::uint32_t size = 4;
  std::uint8_t buffer[4];
  // The three calls run in order while this array is initialised, before the loop below. The code
  // checked after the loop is therefore the one left by SetValue.
  const struct {
    const char* what;
    bool result;
  } not_open[] = {
      {"ValueExists", bad_access.ValueExists(u"x")},
      {"GetValue", bad_access.GetValue(u"x", buffer, &size)},
      {"SetValue", bad_access.SetValue(u"x", buffer, 4)},
  };
  for (const auto& call : not_open) {
    EXPECT_FALSE(call.result) << call.what;
  }
  EXPECT_EQ(bad_access.last_error(), 0x10D8u);
  EXPECT_EQ(platform::GetLastError(), 0x10D8u);
  // A block that is not open gives the caller's default.
  EXPECT_EQ(bad_access.GetDwordValue(u"x", 77), 77u);
}

TEST_F(SharedMemoryTest, GetValueReportsSizesAndCopiesWhatFits) {
  HostedBlock host(BlockBytes(512).Add(u"Four", Bytes({1, 2, 3, 4})).AddWord(u"Word", 0xCAFEF00D));
  ASSERT_TRUE(host.ok());
  CSharedMemory block(kBlockName16, 512);
  ASSERT_TRUE(block.IsCreated());
  EXPECT_FALSE(block.first_creator());

  struct Case {
    const char* what;
    std::u16string_view name;
    bool pass_buffer;
    std::uint32_t capacity;
    bool result;
    std::uint32_t size_after;
    std::uint32_t last_error;
  } cases[] = {
      {"too small", u"Four", true, 2, false, 4, 122}, {"null buffer asks the size", u"Four", false, 0, true, 4, 0},
      {"exact", u"Four", true, 4, true, 4, 0},        {"roomy", u"Four", true, 16, true, 4, 0},
      {"missing", u"Fou", true, 16, false, 16, 2},    {"case matters", u"four", true, 16, false, 16, 2},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 16> buffer{};
    std::uint32_t size = c.capacity;
    platform::SetLastError(0);
    EXPECT_EQ(block.GetValue(c.name, c.pass_buffer ? buffer.data() : nullptr, &size), c.result) << c.what;
    EXPECT_EQ(size, c.size_after) << c.what;
    EXPECT_EQ(platform::GetLastError(), c.last_error) << c.what;
    if (c.result && c.pass_buffer) {
      EXPECT_EQ(std::vector(buffer.begin(), buffer.begin() + 4), Bytes({1, 2, 3, 4})) << c.what;
    }
  }
  EXPECT_EQ(block.GetDwordValue(u"Word", 5), 0xCAFEF00Du);
  EXPECT_EQ(block.GetDwordValue(u"Four", 5), 0x04030201u);
  EXPECT_EQ(block.GetDwordValue(u"None", 5), 5u);
  std::uint32_t size = 4;
  EXPECT_FALSE(block.GetValue(u"Four", nullptr, nullptr));
  EXPECT_TRUE(block.GetValue(u"Four", nullptr, &size));
}

TEST_F(SharedMemoryTest, SetValueOverwritesInPlaceAndKeepsTheStoredSize) {
  HostedBlock host(BlockBytes(512)
                       .Add(u"Four", Bytes({0xFF, 0xFF, 0xFF, 0xFF}))
                       .Add(u"Four", Bytes({0xEE, 0xEE, 0xEE, 0xEE}))
                       .AddWord(u"After", 0x11111111));
  ASSERT_TRUE(host.ok());
  CSharedMemory block(kBlockName16, 512);
  const std::uint8_t data[] = {7, 8, 9, 10, 11};
  // These come to 92, 88 and 180: 8 bytes of header, 80 of name and 4 of size lead to the first
  // data, and 4 bytes of data plus another 84 lead to the second.
  const std::size_t first_data = 8 + 84, first_size = 8 + 80, second_data = first_data + 4 + 84;

  EXPECT_TRUE(block.SetValue(u"Four", data, 3));
  // Three bytes go into a variable of four: the fourth is cleared, not left at 0xFF, and the
  // stored size stays 4.
  EXPECT_EQ(host.Read(first_data, 4), Bytes({7, 8, 9, 0}));
  EXPECT_EQ(host.Word(first_size), 4u);
  EXPECT_EQ(host.Read(second_data, 4), Bytes({0xEE, 0xEE, 0xEE, 0xEE}));  // the first of two names wins
  EXPECT_EQ(host.ChangeCount(), 1u);

  const struct {
    const char* what;
    std::u16string_view name;
    std::uint32_t n;
    std::uint32_t code;
  } refused[] = {{"zero length", u"Four", 0, 24}, {"too long", u"Four", 5, 8}, {"missing", u"Five", 1, 2}};
  // Zero bytes give 24, five bytes for a variable of four give 8, and an unknown name gives 2.
  for (const auto& r : refused) {
    EXPECT_FALSE(block.SetValue(r.name, data, r.n)) << r.what;
    EXPECT_EQ(block.last_error(), r.code) << r.what;
    EXPECT_EQ(platform::GetLastError(), r.code) << r.what;
  }
  EXPECT_EQ(host.Read(first_data, 4), Bytes({7, 8, 9, 0}));
  // The variable after both copies starts at 184, so its data is at 268. It shows that the refused
  // five-byte write did not spill over.
  EXPECT_EQ(host.Word(second_data + 4 + 84), 0x11111111u);
  EXPECT_EQ(host.ChangeCount(), 1u);  // only successful writes count
}

// Blocks whose words lie: the walk stops at the bounded size and finds nothing beyond it.
TEST_F(SharedMemoryTest, HostileBlocksAreNeverReadPastTheirEnd) {
  const auto data4 = Bytes({1, 2, 3, 4});
  struct Case {
    const char* what;
    BlockBytes bytes;
    std::u16string_view probe;
    bool found;
  };
  // The smallest block that holds a four-byte variable is 8 + 84 + 4 = 96 bytes: at 96 the
  // variable is found, while a size word of 95 hides it. With a count of 0xFFFFFFFF it is the
  // size, not the count, that must end the walk.
  Case cases[] = {
      {"count larger than the variables", BlockBytes(256).AddWord(u"A", 1).Word(0, 0xFFFFFFFF), u"B", false},
      {"count zero hides all", BlockBytes(256).AddWord(u"A", 1).Word(0, 0), u"A", false},
      {"data size past the mapping", BlockBytes(256).Add(u"A", data4, 4096), u"A", false},
      {"data size past the mapping hides later ones", BlockBytes(256).Add(u"A", data4, 0xFFFFFFF0).AddWord(u"B", 1),
       u"B", false},
      {"data size exactly to the end", BlockBytes(8 + 84 + 4).Add(u"A", data4), u"A", true},
      {"header cut by the end", BlockBytes(8 + 83).Add(u"A", {}), u"A", false},
      {"unterminated name", BlockBytes(256).Add(u"A", data4, std::nullopt, false), u"A", false},
      {"block size word past the mapping", BlockBytes(256).AddWord(u"A", 1).Word(4, 0x7FFFFFFF), u"A", true},
      {"block size word cuts the variable", BlockBytes(256).AddWord(u"A", 1).Word(4, 8 + 84 + 3), u"A", false},
      {"block size word below the header", BlockBytes(256).AddWord(u"A", 1).Word(4, 4), u"A", false},
  };
  for (Case& c : cases) {
    // Made before the CSharedMemory below, which then opens this block instead of creating an
    // empty one.
    HostedBlock host(c.bytes);
    ASSERT_TRUE(host.ok()) << c.what;
    CSharedMemory block(kBlockName16, 512);
    ASSERT_TRUE(block.IsCreated()) << c.what;
    // A size word larger than the mapping is cut down to it: 0x7FFFFFFF in a block of 256 reports
    // no more than 256.
    EXPECT_LE(block.block_size(), c.bytes.bytes().size()) << c.what;
    EXPECT_EQ(block.ValueExists(c.probe), c.found) << c.what;
    std::uint32_t size = 0;
    EXPECT_EQ(block.GetValue(c.probe, nullptr, &size), c.found) << c.what;
    // One byte fits the four-byte variable of the rows that are found, so existence, reading and
    // writing must agree on the same answer.
    const std::uint8_t one = 9;
    EXPECT_EQ(block.SetValue(c.probe, &one, 1), c.found) << c.what;
  }
}

TEST_F(SharedMemoryTest, NamesOfFortyUnitsNeverMatch) {
  // Forty units fill the whole name field and leave no room for a terminator; 39 is the longest
  // name that can match.
  const std::u16string long_name(40, u'n');
  HostedBlock host(BlockBytes(256).Add(long_name, Bytes({1})).AddWord(std::u16string(39, u'm'), 3));
  CSharedMemory block(kBlockName16, 512);
  EXPECT_FALSE(block.ValueExists(long_name));
  // Asking for the first 39 units of the stored name must not match either, since the stored name
  // goes on after them.
  EXPECT_FALSE(block.ValueExists(std::u16string(39, u'n')));
  EXPECT_EQ(block.GetDwordValue(std::u16string(39, u'm'), 0), 3u);
}

TEST_F(SharedMemoryTest, FindStaysInsideTheBytesItIsGiven) {
  // On the heap with its exact size, so that any read past the end is caught.
  const auto bytes = BlockBytes(8 + 84 + 4).Add(u"A", Bytes({1, 2, 3, 4})).bytes();
  // Tries the lengths from 0 to 96. At 95 the last data byte is missing, so the variable appears
  // at 96 and not before.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto found = FindSharedVariable(prefix, u"A");
    EXPECT_EQ(found.has_value(), cut == bytes.size()) << cut;
  }
}

TEST_F(SharedMemoryTest, CallbackRunsOnceTheBlockIsOpen) {
  struct Seen {
    // These defaults would remain, and fail the checks below, if the callback did not run.
    bool created = false;
    std::uint32_t block_size = 0;
  } seen;
  CSharedMemory block(
      kBlockName16, 300,
      [](CSharedMemory& self, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->created = self.IsCreated();
        s->block_size = self.block_size();
        // If the lock were still held by the outer constructor, this one could not get it and open
        // the block.
        CSharedMemory nested(kBlockName16, 300);  // the lock is free while it runs
        s->created = s->created && nested.IsCreated();
      },
      &seen);
  EXPECT_TRUE(seen.created);
  EXPECT_EQ(seen.block_size, 300u);
}

TEST_F(SharedMemoryTest, AHolderThatDiesBlocksNobody) {
  ChildProcess holder([] {
    // The child takes the lock without opening a block, so the test is about the lock alone.
    auto lock = std::make_unique<SharedBlock>();
    if (lock->Lock(kBlockName) != 0) lock.reset();
    return lock;
  });
  ASSERT_TRUE(holder.ready());
  // The child dies inside the locked section. The kernel drops its lock, and the constructor below
  // can go ahead.
  holder.Kill();
  CSharedMemory block(kBlockName16, 512);
  EXPECT_TRUE(block.IsCreated());
}

// Two processes writing at once: the counter, read and bumped under the lock, loses no
// write, and every value read is one that was written whole.
TEST_F(SharedMemoryTest, WritersInTwoProcessesExcludeEachOther) {
  constexpr int kWrites = 5000;
  // Held throughout the test, so the block and its change count outlast either writer.
  HostedBlock host(BlockBytes(512).Add(u"Pair", std::vector<std::uint8_t>(8)));
  ASSERT_TRUE(host.ok());
  // Both halves of a pair carry the same number, so a read that mixed two writes would show
  // unequal halves. The tags keep the values of the two processes apart: 0 to 4999 in one, 1000000
  // to 1004999 in the other. The loop stops at the first failure.
  auto write_pairs = [](std::uint32_t tag) {
    CSharedMemory block(kBlockName16, 512);
    bool whole = block.IsCreated();
    for (int i = 0; i < kWrites && whole; ++i) {
      const std::uint32_t pair[2] = {tag + static_cast<std::uint32_t>(i), tag + static_cast<std::uint32_t>(i)};
      std::uint32_t read[2] = {};
      std::uint32_t size = sizeof read;
      whole = block.SetValue(u"Pair", pair, sizeof pair) && block.GetValue(u"Pair", read, &size) && read[0] == read[1];
    }
    return whole;
  };
  const pid_t other = ::fork();
  // The child leaves through _exit with its result as the exit status, so it does not go on to run
  // the remaining tests.
  if (other == 0) ::_exit(write_pairs(1000000) ? 0 : 1);
  ASSERT_GT(other, 0);
  EXPECT_TRUE(write_pairs(0));
  int status = -1;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Two processes with 5000 writes each make 10000; a lost update of the counter would leave it
  // lower.
  EXPECT_EQ(host.ChangeCount(), 2u * kWrites);
}

TEST_F(SharedMemoryTest, ABlockLeftByADeadCreatorStartsAfresh) {
  ChildProcess creator([] { return Hosted(BlockBytes(512).AddWord(u"Stale", 1)); });
  ASSERT_TRUE(creator.ready());
  {
    // Scoped so that this process lets go before the creator is killed. Otherwise the block would
    // still have a living holder and would not start afresh.
    CSharedMemory alive(kBlockName16, 512);
    EXPECT_FALSE(alive.first_creator());
    EXPECT_TRUE(alive.ValueExists(u"Stale"));
  }
  creator.Kill();
  CSharedMemory block(kBlockName16, 512);
  ASSERT_TRUE(block.IsCreated());
  EXPECT_TRUE(block.first_creator());
  EXPECT_FALSE(block.ValueExists(u"Stale"));
}

// Without a runtime folder the lock lives in the settings folder.
TEST_F(SharedMemoryTest, NoSettingsFolderMeansNoBlock) {
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const auto file = dir_ / "not-a-folder";
  std::ofstream(file) << "x";
  test::ScopedEnv appdata("VEXA_COMMON_APPDATA", (file / "sub").string());
  CSharedMemory block(kBlockName16, 512);
  EXPECT_FALSE(block.IsCreated());
  EXPECT_NE(block.last_error(), 0u);
  EXPECT_FALSE(block.ValueExists(u"x"));
  EXPECT_EQ(block.last_error(), 0x10D8u);
}

// --- Other users and holders that never let go -------------------------------------

// What another user can put at the block's name in /dev/shm before the owner comes.
enum class Squat { kFileAnyoneMayWrite, kFileOfTheirOwn, kLinkToTheOwnersFile };

std::unique_ptr<int> SquatName(const std::string& path, Squat squat, const fs::path& owners_file) {
  bool made = false;
  if (squat == Squat::kLinkToTheOwnersFile) {
    made = ::symlink(owners_file.c_str(), path.c_str()) == 0;
  } else {
    const mode_t mode = squat == Squat::kFileAnyoneMayWrite ? 0666 : 0600;
    const platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    made = fd.valid() && ::fchmod(fd.get(), mode) == 0 && ::ftruncate(fd.get(), 512) == 0;
  }
  return made ? std::make_unique<int>(0) : nullptr;
}

// The block's name in /dev/shm, removed again at the end of the test.
class DevShmName {
 public:
  DevShmName() : path_("/dev/shm/" + SharedBlock::ObjectName(kBlockName).value_or("?")) {}
  ~DevShmName() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST_F(SharedMemoryTest, ANameAnotherUserTookInDevShmDoesNotStopTheOwner) {
  const auto other = test::SecondUser();
  if (!other) GTEST_SKIP() << "acting as a second user needs root";
  const DevShmName name;
  {
    ChildProcess squatter([&] { return SquatName(name.path(), Squat::kFileAnyoneMayWrite, {}); }, *other);
    ASSERT_TRUE(squatter.ready());
  }
  CSharedMemory block(kBlockName16, 512);
  ASSERT_TRUE(block.IsCreated()) << block.last_error();
  EXPECT_EQ(fs::path(block.block().path()).parent_path(), runtime_.path());
  CBSPInstance instance;
  EXPECT_EQ(instance.GetInitInfoEx(), 0u);
}

TEST_F(SharedMemoryTest, WithoutARuntimeFolderANameAnotherUserHoldsIsReportedAsSuch) {
  const auto other = test::SecondUser();
  if (!other) GTEST_SKIP() << "acting as a second user needs root";
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const fs::path owners_file = dir_ / "owners-file";
  std::ofstream(owners_file) << "not to be mapped";
  const struct {
    const char* what;
    Squat squat;
  } cases[] = {
      {"a file anyone may write", Squat::kFileAnyoneMayWrite},
      {"a file of their own", Squat::kFileOfTheirOwn},
      {"a link to the owner's file", Squat::kLinkToTheOwnersFile},
  };
  for (const auto& c : cases) {
    const DevShmName name;
    {
      ChildProcess squatter([&] { return SquatName(name.path(), c.squat, owners_file); }, *other);
      ASSERT_TRUE(squatter.ready()) << c.what;
    }
    ::testing::internal::CaptureStderr();
    CSharedMemory block(kBlockName16, 512);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(block.IsCreated()) << c.what;
    EXPECT_EQ(block.last_error(), SharedBlock::kHeldByAnotherUser) << c.what;
    EXPECT_NE(warning.find(name.path() + " belongs to user " + std::to_string(*other)), std::string::npos)
        << c.what << ": " << warning;

    ::testing::internal::CaptureStderr();
    CBSPInstance instance;
    EXPECT_EQ(instance.GetInitInfoEx(), 4u) << c.what;
    EXPECT_EQ(platform::GetLastError(), SharedBlock::kHeldByAnotherUser) << c.what;
    ::testing::internal::GetCapturedStderr();
  }
  std::ifstream kept(owners_file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not to be mapped");
}

// A settings folder that several users can write: another user makes the block's lock
// file first and holds it. The owner is refused at once instead of waiting for ever.
TEST_F(SharedMemoryTest, ALockFileAnotherUserMadeIsRefusedAtOnce) {
  const auto other = test::SecondUser();
  if (!other) GTEST_SKIP() << "acting as a second user needs root";
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  fs::permissions(dir_.path(), fs::perms(0777));
  const fs::path lock = dir_ / (SharedBlock::ObjectName(kBlockName).value() + "_Sync.lock");
  ChildProcess holder([&] { return test::HoldLockFile(lock); }, *other);
  ASSERT_TRUE(holder.ready());
  const auto code =
      test::RunWithDeadline(std::chrono::seconds(20), [] { return CSharedMemory(kBlockName16, 512).last_error(); });
  ASSERT_TRUE(code) << "the owner waited for the other user's lock";
  EXPECT_EQ(*code, SharedBlock::kHeldByAnotherUser);
}

// The user's own lock file, held by a process that never lets go: the wait ends with a
// time-out code (on a manual clock that each poll moves on).
TEST_F(SharedMemoryTest, AHeldLockIsWaitedForOnlySoLong) {
  const fs::path lock = runtime_ / (SharedBlock::ObjectName(kBlockName).value() + "_Sync.lock");
  ChildProcess holder([&] { return test::HoldLockFile(lock); });
  ASSERT_TRUE(holder.ready());
  platform::ManualClock clock(0, platform::ManualClock::SleepMode::kAdvanceOnSleep);
  const platform::ScopedClockOverride use_clock(clock);
  const auto code = test::RunWithDeadline(std::chrono::seconds(20), [] {
    const CSharedMemory block(kBlockName16, 512);
    return platform::TickCount() >= platform::kLockWaitMs ? block.last_error() : 0u;
  });
  ASSERT_TRUE(code) << "the wait for the lock did not end";
  EXPECT_EQ(*code, SharedBlock::kTimedOut);
  const auto from_set = test::RunWithDeadline(std::chrono::seconds(20), [] {
    CBSPInstance instance;
    return instance.SetInitInfoEx(nullptr) == 0 ? platform::GetLastError() : 0u;
  });
  ASSERT_TRUE(from_set) << "SetInitInfoEx waited for ever";
  EXPECT_EQ(*from_set, SharedBlock::kTimedOut);
}

// --- The instance operations ------------------------------------------------------

using Info0 = InstanceSettings::Info0;
constexpr Info0 kDefaults{0, 10, 2, 10000, 50, 30, 50, 5};

Info0 ReadInfo0(const CBSPInstance& instance) { return instance.settings().info0(); }

// What the exports hand SetInitInfoEx: the block's skin path goes to the process's skin.
void ApplySkin(const char16_t* path) { ui::theApp().SetSkinResourceW(path); }

class SharedSettingsTest : public SharedMemoryTest {
 protected:
  // Points at a folder in which these tests install no plug-in, so the instances use the built-in
  // device manager.
  test::ScopedEnv library_{"VEXA_LIBRARY_DIR", (dir_ / "lib").string()};
};

TEST_F(SharedSettingsTest, GetInitInfoExWritesInitInfo0WhenTheBlockAsksForIt) {
  CBSPInstance instance;
  const Info0 mine{0, 8, 3, 0, 60, 40, 70, 7};
  ASSERT_EQ(instance.SetInitInfo(0, mine.data()), 0u);
  // The 0xEE filler differs from the expected record, so finding that record proves the bytes were
  // written. "Before" shifts the target away from the start of the block.
  HostedBlock host(BlockBytes(512).AddWord(u"Before", 1).Add(u"InitInfo0", std::vector<std::uint8_t>(32, 0xEE)));
  ASSERT_TRUE(host.ok());

  EXPECT_EQ(instance.GetInitInfoEx(), 0u);
  Info0 written;
  // The header takes 8 bytes, "Before" takes 84 + 4 = 88 and the name and size of "InitInfo0" take
  // 84, so its data starts at 180.
  const auto bytes = host.Read(8 + 88 + 84, 32);
  std::memcpy(written.data(), bytes.data(), 32);
  EXPECT_EQ(written, mine);
  EXPECT_EQ(host.ChangeCount(), 1u);
}

TEST_F(SharedSettingsTest, WithoutAnotherProcessNothingIsExchanged) {
  CBSPInstance instance;
  HostedBlock other(BlockBytes(512).Add(u"InitInfo0", std::vector<std::uint8_t>(32, 0xEE)), "OtherBlock");
  EXPECT_EQ(instance.GetInitInfoEx(), 0u);
  EXPECT_EQ(instance.SetInitInfoEx(ApplySkin), 0u);
  EXPECT_EQ(ReadInfo0(instance), kDefaults);
  EXPECT_EQ(other.Read(8 + 84, 4), Bytes({0xEE, 0xEE, 0xEE, 0xEE}));
  // The empty block made for the call is gone again.
  CSharedMemory probe(kBlockName16, 512);
  EXPECT_TRUE(probe.first_creator());
}

TEST_F(SharedSettingsTest, GetInitInfoExFailsOnlyWhenNoBlockCanBeMade) {
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  CBSPInstance instance;
  std::ofstream(dir_ / "file") << "x";
  test::ScopedEnv appdata("VEXA_COMMON_APPDATA", (dir_ / "file" / "sub").string());
  EXPECT_EQ(instance.GetInitInfoEx(), 4u);
  EXPECT_EQ(instance.SetInitInfoEx(ApplySkin), 0u);
  EXPECT_EQ(ReadInfo0(instance), kDefaults);
}

TEST_F(SharedSettingsTest, SetInitInfoExAppliesTheSevenValuesOrNone) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::uint32_t>> values;
    Info0 expected;
    std::uint32_t last_error;
  } cases[] = {
      {"all seven",
       {{u"MaxFingersForEnroll", 4},
        {u"SamplesPerFinger", 3},
        {u"DefaultTimeout", 0xFFFFFFFF},
        {u"EnrollImageQuality", 30},
        {u"VerifyImageQuality", 0},
        {u"IdentifyImageQuality", 100},
        {u"SecurityLevel", 9}},
       {0, 4, 3, 0xFFFFFFFF, 30, 0, 100, 9},
       0},
      {"some, the others kept", {{u"DefaultTimeout", 0}, {u"SecurityLevel", 1}}, {0, 10, 2, 0, 50, 30, 50, 1}, 0},
      {"one out of range refuses all", {{u"DefaultTimeout", 5}, {u"SecurityLevel", 10}}, kDefaults, 21},
      {"enrol quality 29", {{u"EnrollImageQuality", 29}, {u"SamplesPerFinger", 4}}, kDefaults, 18},
      {"other names ignored", {{u"securitylevel", 2}, {u"Skin2", 3}}, kDefaults, 0},
  };
  for (const Case& c : cases) {
    BlockBytes bytes(1024);
    for (const auto& [name, value] : c.values) bytes.AddWord(name, value);
    HostedBlock host(bytes);
    ASSERT_TRUE(host.ok()) << c.what;
    CBSPInstance instance;
    EXPECT_EQ(instance.SetInitInfoEx(ApplySkin), 0u) << c.what;
    EXPECT_EQ(ReadInfo0(instance), c.expected) << c.what;
    EXPECT_EQ(platform::GetLastError(), c.last_error) << c.what;
    EXPECT_EQ(instance.fir_engine().SecurityLevel(), c.expected[InstanceSettings::kSecurityLevel]) << c.what;
  }
}

TEST_F(SharedSettingsTest, ValuesOfTheWrongSizeFallBackToTheirDefaults) {
  CBSPInstance instance;
  const Info0 mine{0, 8, 3, 0, 60, 40, 70, 7};
  ASSERT_EQ(instance.SetInitInfo(0, mine.data()), 0u);
  HostedBlock host(BlockBytes(512)
                       .Add(u"DefaultTimeout", std::vector<std::uint8_t>(8, 1))  // too long: default 10000
                       .Add(u"SamplesPerFinger", Bytes({4, 0}))                  // two bytes: 4
                       .Add(u"Skin", std::vector<std::uint8_t>(300, 'a')));      // too long: ignored
  EXPECT_EQ(instance.SetInitInfoEx(ApplySkin), 0u);
  EXPECT_EQ(ReadInfo0(instance), (Info0{0, 8, 4, 10000, 60, 40, 70, 7}));
}

TEST_F(SharedSettingsTest, ABlockFromAForkedProcessIsApplied) {
  ChildProcess provider([] {
    return Hosted(BlockBytes(512).AddWord(u"SecurityLevel", 8).Add(u"InitInfo0", std::vector<std::uint8_t>(32)));
  });
  ASSERT_TRUE(provider.ready());
  CBSPInstance instance;
  EXPECT_EQ(instance.SetInitInfoEx(ApplySkin), 0u);
  EXPECT_EQ(ReadInfo0(instance)[InstanceSettings::kSecurityLevel], 8u);
  EXPECT_EQ(instance.GetInitInfoEx(), 0u);
  CSharedMemory block(kBlockName16, 512);
  std::array<std::uint32_t, 8> written{};
  std::uint32_t size = 32;
  ASSERT_TRUE(block.GetValue(u"InitInfo0", written.data(), &size));
  EXPECT_EQ(written[InstanceSettings::kSecurityLevel], 8u);
}

std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text, bool terminate) {
  std::vector<std::uint8_t> bytes;
  // Low byte first: the letter 's', 0x0073, becomes 73 00.
  for (char16_t unit : text) bytes.insert(bytes.end(), {std::uint8_t(unit & 0xFF), std::uint8_t(unit >> 8)});
  if (terminate) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST_F(SharedSettingsTest, TheBlocksSkinPathReplacesTheSkinTerminatedOrNot) {
  const std::filesystem::path skin = dir_ / "block.vxskin";
  const auto pack = platform::SkinPackBuilder().AddString(1, "block").Serialize();
  std::ofstream(skin, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), pack.size());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> value;
    bool loaded;
  };
  const Case cases[] = {
      {"terminated", Utf16Bytes(skin.u16string(), true), true},
      {"unterminated, bounded by its length", Utf16Bytes(skin.u16string(), false), true},
      {"a path that does not load", Utf16Bytes(skin.u16string() + u".missing", true), false},
  };
  for (const Case& c : cases) {
    ui::theApp().SetSkinResourceA(skin.c_str());
    HostedBlock host(BlockBytes(512).Add(u"Skin", c.value));
    ASSERT_TRUE(host.ok());
    CBSPInstance instance;
    EXPECT_EQ(instance.SetInitInfoEx(ApplySkin), 0u);
    auto loaded = ui::theApp().Skin();
    EXPECT_EQ(loaded != nullptr, c.loaded) << c.what;  // a failed load leaves no skin
    if (loaded) {
      EXPECT_EQ(loaded->FindString(1), "block") << c.what;
    }
  }
  ui::theApp().SetSkinResourceA(nullptr);
}

TEST(SkinPathFromBlockValue, StopsAtTheTerminatorOrTheLength) {
  // The array is eight units, 16 bytes, with its own terminator. The letters after the embedded
  // zero would show up if the scan ran past it.
  const char16_t text[] = u"skin\0zz";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  EXPECT_EQ(SkinPathFromBlockValue(bytes, sizeof text), u"skin");
  EXPECT_EQ(SkinPathFromBlockValue(bytes, 6), u"ski");  // unterminated
  EXPECT_EQ(SkinPathFromBlockValue(bytes, 7), u"ski");  // odd last byte dropped
  EXPECT_EQ(SkinPathFromBlockValue(bytes, 0), u"");
}

}  // namespace
}  // namespace vexa::api
