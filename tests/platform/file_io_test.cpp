// The files and folders the library makes: the user's alone whatever the umask, a save
// over a file keeps its mode, and saves killed half-way leave nothing behind for long.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/scoped_umask.h"
#include "support/temp_dir.h"

namespace vexa::platform {
namespace {
namespace fs = std::filesystem;
using test::ModeOf;
using test::TempDir;

// Sorted, because a directory iterator gives entries in no set order and the result is compared as
// a whole.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrivateFiles, WhatTheLibraryCreatesIsTheUsersAloneWhateverTheUmask) {
  // Mask 0000 removes nothing, so a file made with the usual 0666 would come out open to all; the
  // modes checked below must therefore be asked for by the code itself.
  for (const mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE(mask);
    const test::ScopedUmask umask(mask);
    TempDir temp;
    // Two levels are missing, "made" and "vexa", and both are checked, since a parent left at a
    // wider mode would go unnoticed otherwise.
    const test::ScopedEnv appdata("VEXA_COMMON_APPDATA", (temp / "made" / "vexa").string());
    const auto folder = CommonAppDataDir();
    ASSERT_TRUE(folder);
    EXPECT_EQ(ModeOf(temp / "made"), 0700u);
    EXPECT_EQ(ModeOf(*folder), 0700u);

    ASSERT_TRUE(WriteProfileString(*folder / "VexaBSP.ini", "Device", "LastOpenedDeviceID", "2"));
    EXPECT_EQ(ModeOf(*folder / "VexaBSP.ini"), 0600u);
    EXPECT_EQ(ModeOf(*folder / "VexaBSP.ini.lock"), 0600u);
    ASSERT_EQ(ReplaceFileContents(*folder / "templates.db", "db", 2), FileSave::kSaved);
    EXPECT_EQ(ModeOf(*folder / "templates.db"), 0600u);
  }
}

TEST(PrivateFiles, ExistingFoldersAndASavedOverFileKeepTheirModes) {
  const test::ScopedUmask umask(022);
  TempDir temp;
  fs::create_directory(temp / "shared");
  fs::permissions(temp / "shared", fs::perms(0755));
  const test::ScopedEnv appdata("VEXA_COMMON_APPDATA", (temp / "shared").string());
  ASSERT_TRUE(CommonAppDataDir());
  EXPECT_EQ(ModeOf(temp / "shared"), 0755u);

  // Modes wider than the 0600 of a new file, so a save that put a fresh file in place without
  // carrying the mode over would fail here.
  for (const mode_t mode : {0644, 0640, 0604}) {
    const fs::path file = temp / "kept.ini";
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms(mode));
    ASSERT_EQ(ReplaceFileContents(file, "new", 3), FileSave::kSaved);
    EXPECT_EQ(ModeOf(file), mode);
  }
}

TEST(PrivateFiles, ASaveThatCannotStartSaysSo) {
  TempDir temp;
  // The save does not create the missing parent folder, and reports that it could not start.
  EXPECT_EQ(ReplaceFileContents(temp / "missing" / "file", "x", 1), FileSave::kCannotCreate);
  EXPECT_FALSE(fs::exists(temp / "missing"));
}

// Temporaries as a save killed while writing would leave them: "<file>.tmp.<pid>.<n>".
TEST(Leftovers, TheNextSaveRemovesThoseOfProcessesThatDied) {
  TempDir temp;
  const fs::path file = temp / "db.bin";
  const std::string dead = std::to_string(test::DeadProcessId());
  // A child that stays alive during the test, to supply the id of a running process that is not
  // this one.
  test::ChildProcess running([] { return std::make_unique<int>(0); });
  ASSERT_TRUE(running.ready());
  const std::string alive = std::to_string(running.pid());
  const std::string self = std::to_string(::getpid());
  // A temporary goes when its name has the saved file's own name, a process id that is dead and a
  // numeric counter. The last four names each break one part of that form: no counter, a counter
  // that is no number, a signed id, another file's name.
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"db.bin.tmp." + dead + ".0", true},   {"db.bin.tmp." + dead + ".4711", true},
      {"db.bin.tmp." + alive + ".0", false},  // its writer may still be saving
      {"db.bin.tmp." + self + ".0", false},   // another thread of ours may be saving
      {"db.bin.tmp." + dead, false},         {"db.bin.tmp." + dead + ".x", false},
      {"db.bin.tmp.-" + dead + ".0", false}, {"other.bin.tmp." + dead + ".0", false},
  };
  for (const auto& c : cases) std::ofstream(temp / c.name) << "partial";
  // The name fits the form for removal and the process is dead, so being a link is all that keeps
  // it. Its target is removed, which leaves it dangling; hence the check with is_symlink, as
  // exists would follow the link and say no.
  const fs::path link = temp / ("db.bin.tmp." + dead + ".9");
  fs::create_symlink(temp / cases[0].name, link);

  ASSERT_EQ(ReplaceFileContents(file, "whole", 5), FileSave::kSaved);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(temp / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(link));  // only regular files are removed
}

TEST(Leftovers, SavesKilledWhileWritingLeaveOnlyTheFileOnceSavedAgain) {
  TempDir temp;
  const fs::path file = temp / "db.bin";
  // 4 MiB, so that a save takes long enough for the kill to have a good chance of landing in the
  // middle of a write.
  const std::string big(4 << 20, 'x');
  for (int round = 0; round < 6; ++round) {
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    // The child never leaves this loop and so never runs the rest of the test; the SIGKILL below
    // ends it.
    if (saver == 0) {
      for (;;) (void)ReplaceFileContents(file, big.data(), big.size());
    }
    // Pauses of 5, 12, 19, 26, 33 and 40 ms spread the kills over different points of a save. The
    // waitpid that follows reaps the child, so its id no longer belongs to a process when later
    // saves look for leftovers.
    const timespec pause{0, (5 + 7 * round) * 1'000'000L};
    ::nanosleep(&pause, nullptr);
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
  }
  // One completed save must clear what all six rounds left.
  ASSERT_EQ(ReplaceFileContents(file, "whole", 5), FileSave::kSaved);
  EXPECT_EQ(NamesIn(temp.path()), std::vector<std::string>{"db.bin"});
}

}  // namespace
}  // namespace vexa::platform
