/*
 * Tests the INI-style settings files at three levels: ProfileText edits text in memory,
 * ParseProfileInt reads numbers, and the GetProfile and WriteProfileString calls work on files. A
 * write loads the file, changes one key and saves the whole again under a ".lock" file beside it,
 * so the later tests deal with that lock: held by another user, held for ever, and contended by
 * threads and a second process. Throughout, a refused or failed write must leave the file as it
 * was, or absent if it did not exist.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/lock_file.h"
#include "platform/profile.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vexa::platform {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAllText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(ProfileText, FindFollowsTheProfileRules) {
  // One text that gathers the awkward inputs: a byte order mark, a key before any section, both
  // line endings, comment lines, matched and unmatched quotes, a line without "=", a repeated key
  // and a repeated section.
  const ProfileText text(
      "\xEF\xBB\xBF"
      "orphan=ignored before any section\n"
      "[VexaBSP]\r\n"
      "  Skin =  /opt/skins/blue.skin  \r\n"
      "; Skin=commented out\n"
      "# SkipWelcomePage=1\n"
      "Quoted=\"  keeps blanks  \"\n"
      "Single='x'\n"
      "Unbalanced=\"x\n"
      "Empty=\n"
      "no equals sign\n"
      "[ Device ]\n"
      "LastOpenedDeviceID=264\n"
      "LastOpenedDeviceID=999\n"
      "[vexabsp]\n"
      "Late=from the second copy of the section\n"
      "Skin=not the first\n");
  struct Case {
    std::string_view section, key;
    std::optional<std::string> expected;
  };
  // Names match without regard to case, and the first match wins: LastOpenedDeviceID gives 264,
  // not 999. The search goes on into a second copy of a section, so "Late" is found there, while
  // "Skin" keeps its earlier value. A matched pair of quotes is dropped and the blanks inside it
  // stay; a lone quote is part of the value. An empty value is found as "", which differs from a
  // key that is missing.
  const Case cases[] = {
      {"VexaBSP", "Skin", "/opt/skins/blue.skin"},
      {"VEXABSP", "skin", "/opt/skins/blue.skin"},
      {"VexaBSP", "Quoted", "  keeps blanks  "},
      {"VexaBSP", "Single", "x"},
      {"VexaBSP", "Unbalanced", "\"x"},
      {"VexaBSP", "Empty", ""},
      {"VexaBSP", "SkipWelcomePage", std::nullopt},
      {"VexaBSP", "no equals sign", std::nullopt},
      {"VexaBSP", "orphan", std::nullopt},
      {"VexaBSP", "Late", "from the second copy of the section"},
      {"device", "LastOpenedDeviceID", "264"},
      {"Device", "Skin", std::nullopt},
      {"UpdateFIR", "dist1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(text.Find(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST(ProfileText, SetKeepsEveryOtherLine) {
  const std::string original =
      "; settings of the enrolment wizard\n"
      "[VexaBSP]\n"
      "Skin=/a\n"
      "\n"
      "; device settings\n"
      "[Device]\n"
      "  lastopeneddeviceid = 2\n";
  ProfileText text(original);
  // The matched line is written anew as key=value: the key keeps the file's lower-case spelling,
  // but the indent and the blanks around "=" go.
  ASSERT_TRUE(text.Set("device", "LastOpenedDeviceID", "264"));  // replaced in place, spelling kept
  // Goes in before the blank line, so the comment that introduces [Device] stays next to its
  // section.
  ASSERT_TRUE(text.Set("VEXABSP", "SkipWelcomePage", "1"));      // added after the section's last key
  ASSERT_TRUE(text.Set("UpdateFIR", "dist1", "100"));            // new section at the end
  EXPECT_EQ(text.ToString(),
            "; settings of the enrolment wizard\n"
            "[VexaBSP]\n"
            "Skin=/a\n"
            "SkipWelcomePage=1\n"
            "\n"
            "; device settings\n"
            "[Device]\n"
            "lastopeneddeviceid=264\n"
            "\n"
            "[UpdateFIR]\n"
            "dist1=100\n");
}

TEST(ProfileText, SetFollowsTheFilesLineEndingsAndBom) {
  // An added line takes the CRLF that the file already uses, and the byte order mark stays in
  // front.
  ProfileText crlf("\xEF\xBB\xBF[Device]\r\nA=1\r\n");
  ASSERT_TRUE(crlf.Set("Device", "B", "2"));
  EXPECT_EQ(crlf.ToString(), "\xEF\xBB\xBF[Device]\r\nA=1\r\nB=2\r\n");

  // The last line has no newline; one must be added first, or the result would read "A=1B=2".
  ProfileText no_final_newline("[Device]\nA=1");
  ASSERT_TRUE(no_final_newline.Set("Device", "B", "2"));
  EXPECT_EQ(no_final_newline.ToString(), "[Device]\nA=1\nB=2\n");

  // In an empty text the new section comes without the blank line that otherwise sets it apart.
  ProfileText empty("");
  ASSERT_TRUE(empty.Set("Device", "A", "1"));
  EXPECT_EQ(empty.ToString(), "[Device]\nA=1\n");
}

TEST(ProfileText, RefusesNamesAndValuesThatWouldChangeTheFilesStructure) {
  struct Case {
    std::string_view section, key, value;
  };
  // Written as given, the first value would end its line and open a section of its own. The key
  // cases would read back differently: "a=b" would split at its "=", "[Key" looks like a section
  // line, and ";Key" and "#Key" like comments. The NUL case carries an explicit length of 3, as
  // the literal would otherwise end after "a".
  const Case refused[] = {
      {"Device", "Key", "1\n[Other]\nInjected=1"},
      {"Device", "Key", "a\rb"},
      {"Device", "Key", std::string_view("a\0b", 3)},
      {"Dev]ice", "Key", "1"},
      {"", "Key", "1"},
      {"  ", "Key", "1"},
      {"Device", "", "1"},
      {"Device", "a=b", "1"},
      {"Device", "[Key", "1"},
      {"Device", ";Key", "1"},
      {"Device", "#Key", "1"},
      {"Dev\nice", "Key", "1"},
  };
  for (const Case& c : refused) {
    ProfileText text("[Device]\nKey=0\n");
    EXPECT_FALSE(text.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
    // A refusal must come before any change is made to the text.
    EXPECT_EQ(text.ToString(), "[Device]\nKey=0\n");
  }
}

TEST(Profile, IntegersTakeASignAndDecimalDigitsOnly) {
  struct Case {
    std::string_view text;
    std::uint32_t expected;
  };
  // Reading stops at the first character that is no digit, so "12abc" gives 12 and "0x10" gives 0.
  // A minus sign wraps modulo 2^32, so "-1" gives 0xFFFFFFFF. A number past 32 bits gives 0 and is
  // not held at the maximum.
  const Case cases[] = {
      {"264", 264u},
      {"  42  ", 42u},
      {"+7", 7u},
      {"-1", 0xFFFFFFFFu},
      {"-0", 0u},
      {"12abc", 12u},
      {"0x10", 0u},
      {"abc", 0u},
      {"", 0u},
      {"- 5", 0u},
      {"4294967295", 0xFFFFFFFFu},
      {"4294967296", 0u},
      {"007", 7u},
      {"3.9", 3u},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.expected) << "'" << c.text << "'";
}

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault) {
  TempDir temp;
  const fs::path ini = temp / "VexaBSP.ini";
  // The file does not exist yet, so both reads fall back to the default.
  EXPECT_EQ(GetProfileString(ini, "Device", "LastOpenedDeviceID", "none"), "none");
  EXPECT_EQ(GetProfileInt(ini, "UpdateFIR", "dist1", 100), 100u);
  WriteAllText(ini, "[UpdateFIR]\ndist1=0\ndist2=oops\n");
  // A stored 0 is a real value and must not be taken for a missing key.
  EXPECT_EQ(GetProfileInt(ini, "UpdateFIR", "dist1", 100), 0u);
  EXPECT_EQ(GetProfileInt(ini, "UpdateFIR", "dist2", 100), 0u);  // present but no digits
  EXPECT_EQ(GetProfileInt(ini, "UpdateFIR", "dist3", 100), 100u);
  EXPECT_EQ(GetProfileInt(ini, "Device", "dist1", 100), 100u);
  // A folder in place of the file reads as a missing file.
  EXPECT_EQ(GetProfileInt(temp.path(), "UpdateFIR", "dist1", 100), 100u);
}

TEST(Profile, BufferReadsCutTheValueToFit) {
  TempDir temp;
  const fs::path ini = temp / "TORVAN.ini";
  // 7 + 300 = 307 bytes, longer than the 260-byte buffers below.
  const std::string long_path = "/skins/" + std::string(300, 'k');
  WriteAllText(ini, "[VexaBSP]\nSkin=" + long_path + "\nWide=\xE2\x82\xAC\xF0\x9D\x84\x9E\n");

  char narrow[260];
  // 259 characters and the terminator fill the 260 bytes; the result counts the characters without
  // the terminator.
  EXPECT_EQ(GetProfileString(ini, "VexaBSP", "Skin", "", narrow, sizeof narrow), 259u);
  EXPECT_EQ(std::string(narrow), long_path.substr(0, 259));
  // The default is cut by the same rule: a capacity of 4 leaves room for "def".
  EXPECT_EQ(GetProfileString(ini, "VexaBSP", "Missing", "default", narrow, 4), 3u);
  EXPECT_EQ(std::string(narrow), "def");

  char16_t wide[260];
  EXPECT_EQ(GetProfileString(ini, "VexaBSP", "Skin", u"", wide, 260), 259u);
  EXPECT_EQ(wide[259], u'\0');
  // The value is one UTF-16 unit and a surrogate pair, three in all. A capacity of 3 leaves two
  // units before the terminator; after the first unit one is free, and half a pair is not written,
  // so the count is 1.
  EXPECT_EQ(GetProfileString(ini, "VexaBSP", "Wide", u"", wide, 3), 1u);  // the pair does not fit after the euro
  EXPECT_EQ(std::u16string(wide), u"\u20AC");
  EXPECT_EQ(GetProfileString(ini, "VexaBSP", "Missing", u"dflt", wide, 260), 4u);
  EXPECT_EQ(std::u16string(wide), u"dflt");
  // With no room even for a terminator the result is 0.
  EXPECT_EQ(GetProfileString(ini, "VexaBSP", "Skin", u"", wide, 0), 0u);
}

TEST(Profile, WriteCreatesTheFileAndKeepsWhatWasThere) {
  TempDir temp;
  const fs::path ini = temp / "VexaBSP.ini";
  ASSERT_TRUE(WriteProfileString(ini, "Device", "LastOpenedDeviceID", "2"));
  EXPECT_EQ(ReadAll(ini), "[Device]\nLastOpenedDeviceID=2\n");
  EXPECT_EQ(GetProfileInt(ini, "device", "lastopeneddeviceid", 0), 2u);

  // Written from outside to give the file a comment and a second section, which the next write has
  // to carry over.
  WriteAllText(ini, "; kept\n[Device]\nLastOpenedDeviceID=2\n[UpdateFIR]\ndist1=5\n");
  ::chmod(ini.c_str(), 0600);
  ASSERT_TRUE(WriteProfileString(ini, "Device", "LastOpenedDeviceID", "264"));
  EXPECT_EQ(ReadAll(ini), "; kept\n[Device]\nLastOpenedDeviceID=264\n[UpdateFIR]\ndist1=5\n");
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  // The save must not change the mode of a file that is already there.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Nothing but the file and its lock is left in the folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The lock file stays after the write; any temporary used for the save must be gone.
  EXPECT_EQ(names, (std::vector<std::string>{"VexaBSP.ini", "VexaBSP.ini.lock"}));
}

TEST(Profile, WriteFailsWithoutHarm) {
  TempDir temp;
  // A missing folder makes the write fail and is not created on the way.
  EXPECT_FALSE(WriteProfileString(temp / "missing" / "VexaBSP.ini", "Device", "A", "1"));
  EXPECT_FALSE(fs::exists(temp / "missing"));

  const fs::path ini = temp / "VexaBSP.ini";
  // The value would add a line of its own, so it is refused before the file comes into being.
  EXPECT_FALSE(WriteProfileString(ini, "Device", "A", "1\nB=2"));
  EXPECT_FALSE(fs::exists(ini));

  // A file too large to load is never replaced by a shortened copy.
  const std::string big = "[Device]\n" + std::string(kMaxProfileBytes, ';') + "\n";
  WriteAllText(ini, big);
  EXPECT_FALSE(WriteProfileString(ini, "Device", "A", "1"));
  EXPECT_EQ(fs::file_size(ini), big.size());
  // Reading treats the oversized file like a missing one and gives the default.
  EXPECT_EQ(GetProfileString(ini, "Device", "A", "default"), "default");
}

// A settings folder several users can write: another user's lock file is refused at
// once, where the writer used to wait on it for ever. The file is left as it was.
TEST(Profile, ALockFileAnotherUserMadeIsRefusedAtOnce) {
  const auto other = test::SecondUser();
  if (!other) GTEST_SKIP() << "acting as a second user needs root";
  TempDir temp;
  // Lets the second user create the lock file in a folder that belongs to this one.
  fs::permissions(temp.path(), fs::perms(0777));
  const fs::path ini = temp / "VexaBSP.ini";
  WriteAllText(ini, "[Device]\nLastOpenedDeviceID=2\n");
  // Appending to a copy of ini gives "VexaBSP.ini.lock", the very name the writer uses. ready()
  // below confirms that the lock is held before the write starts.
  test::ChildProcess holder([&] { return test::HoldLockFile(fs::path(ini) += ".lock"); }, *other);
  ASSERT_TRUE(holder.ready());
  // The deadline turns an endless wait into an empty result, so the test fails instead of hanging.
  // The boolean is passed back as a number, 0 meaning that the write failed.
  const auto written = test::RunWithDeadline(std::chrono::seconds(20), [&] {
    return static_cast<std::uint32_t>(WriteProfileString(ini, "Device", "LastOpenedDeviceID", "5"));
  });
  ASSERT_TRUE(written) << "the writer waited for the other user's lock";
  EXPECT_EQ(*written, 0u);
  EXPECT_EQ(ReadAll(ini), "[Device]\nLastOpenedDeviceID=2\n");
}

// The user's own lock file held by a process that never lets go: the write gives up
// after the bounded wait (on a manual clock that each poll moves on).
TEST(Profile, AHeldLockIsWaitedForOnlySoLong) {
  TempDir temp;
  const fs::path ini = temp / "VexaBSP.ini";
  // No user is given this time, so the lock file is this user's own and the writer has a reason to
  // wait for it.
  test::ChildProcess holder([&] { return test::HoldLockFile(fs::path(ini) += ".lock"); });
  ASSERT_TRUE(holder.ready());
  // The clock starts at 0 and moves when the code sleeps, so TickCount after the write is the time
  // waited, and the test need not spend that time for real.
  ManualClock clock(0, ManualClock::SleepMode::kAdvanceOnSleep);
  const ScopedClockOverride use_clock(clock);
  const auto waited = test::RunWithDeadline(std::chrono::seconds(20), [&] {
    // A write that wrongly succeeds yields 0, which the lower bound below then rejects.
    return WriteProfileString(ini, "Device", "LastOpenedDeviceID", "5") ? 0u : TickCount();
  });
  ASSERT_TRUE(waited) << "the writer waited for ever";
  EXPECT_GE(*waited, kLockWaitMs);
  // Leaves 100 ms for the last poll to overshoot the limit.
  EXPECT_LT(*waited, kLockWaitMs + 100);
  EXPECT_FALSE(fs::exists(ini));
}

TEST(Profile, ConcurrentWritersOfDifferentKeysLoseNone) {
  TempDir temp;
  const fs::path ini = temp / "VexaBSP.ini";
  constexpr int kWriters = 4;
  constexpr int kKeysEach = 25;
  // Keys differ between writers, but all share Section0 to Section2, so they keep rewriting the
  // same file. If two writers loaded it at once, the later save would drop the other's key.
  auto write_keys = [&](int writer) {
    for (int k = 0; k < kKeysEach; ++k) {
      const std::string key = "w" + std::to_string(writer) + "k" + std::to_string(k);
      ASSERT_TRUE(WriteProfileString(ini, "Section" + std::to_string(k % 3), key, std::to_string(k)));
    }
  };
  // One writer is another process, the others are threads of this one.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child cannot report through the test's assertions, which would be lost with its memory,
    // so it answers by exit code. _exit skips destructors, among them that of temp, which would
    // delete the folder under the other writers.
    for (int k = 0; k < kKeysEach; ++k) {
      // The threads are numbered 0 to 3, so the child takes 4 and its keys stay distinct.
      const std::string key = "w" + std::to_string(kWriters) + "k" + std::to_string(k);
      if (!WriteProfileString(ini, "Section" + std::to_string(k % 3), key, std::to_string(k))) ::_exit(1);
    }
    ::_exit(0);
  }
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) threads.emplace_back(write_keys, w);
  for (std::thread& t : threads) t.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Runs up to and including kWriters to cover the child: 5 writers of 25 keys make 125 to find. A
  // key that went missing shows as "lost".
  for (int w = 0; w <= kWriters; ++w) {
    for (int k = 0; k < kKeysEach; ++k) {
      const std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
      EXPECT_EQ(GetProfileString(ini, "Section" + std::to_string(k % 3), key, "lost"), std::to_string(k)) << key;
    }
  }
}

}  // namespace
}  // namespace vexa::platform
