/*
 * Tests how the library picks its folders: an environment variable first, then a default beside
 * the loaded binary, under /etc or in the user's data folder. Each test sets the environment
 * through scoped objects that put it back on leaving their block, and the nesting of those blocks
 * decides which fallback is reached. The common data folder is also created on request, so it can
 * be missing as a result, while the other three come back as plain paths.
 */
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::platform {
namespace {
namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// /proc/self/exe is a link to the running program; canonical follows it, so the result is the real
// folder and not one under /proc.
fs::path ProgramDir() { return fs::canonical("/proc/self/exe").parent_path(); }

TEST(Folders, VariablesMoveEachFolderAndAreReadAtEveryCall) {
  struct Case {
    const char* variable;
    fs::path (*folder)();
  };
  const Case cases[] = {
      {"VEXA_SYSTEM_DIR", &SystemDir}, {"VEXA_LIBRARY_DIR", &LibraryDir}, {"VEXA_REGISTRY_ROOT", &RegistryRoot}};
  for (const Case& c : cases) {
    {
      // The inner block ends before the second value is set. Asking again with another value shows
      // that the first answer was not cached.
      ScopedEnv env(c.variable, "/tmp/first");
      EXPECT_EQ(c.folder(), fs::path("/tmp/first")) << c.variable;
    }
    ScopedEnv env(c.variable, "/tmp/second");
    EXPECT_EQ(c.folder(), fs::path("/tmp/second")) << c.variable;
  }
}

TEST(Folders, DefaultsLieBesideTheLoadedBinary) {
  // Linked statically into this test, the library's binary is the test program.
  EXPECT_EQ(LibraryBinaryDir(), ProgramDir());
  // nullopt removes the variable for the length of the test, so a value from the developer's own
  // shell cannot hide the default.
  ScopedEnv no_system("VEXA_SYSTEM_DIR", std::nullopt);
  ScopedEnv empty_library("VEXA_LIBRARY_DIR", "");  // empty counts as unset
  ScopedEnv no_registry("VEXA_REGISTRY_ROOT", std::nullopt);
  EXPECT_EQ(SystemDir(), ProgramDir() / "vexa" / "system");
  EXPECT_EQ(LibraryDir(), ProgramDir() / "vexa");
  EXPECT_EQ(RegistryRoot(), fs::path("/etc/vexa/registry"));
}

TEST(Folders, CommonAppDataIsCreatedWhenMissing) {
  TempDir temp;
  {
    ScopedEnv env("VEXA_COMMON_APPDATA", (temp / "a" / "b").string());
    EXPECT_EQ(CommonAppDataDir(), temp / "a" / "b");
    EXPECT_TRUE(fs::is_directory(temp / "a" / "b"));
  }
  // Stays in force to the end of the test, so the steps below fall through to XDG_DATA_HOME and
  // then to HOME.
  ScopedEnv unset("VEXA_COMMON_APPDATA", std::nullopt);
  {
    ScopedEnv xdg("XDG_DATA_HOME", (temp / "xdg").string());
    EXPECT_EQ(CommonAppDataDir(), temp / "xdg" / "vexa");
    EXPECT_TRUE(fs::is_directory(temp / "xdg" / "vexa"));
  }
  ScopedEnv relative_xdg("XDG_DATA_HOME", "relative/data");  // ignored: not absolute
  ScopedEnv home("HOME", (temp / "home").string());
  EXPECT_EQ(CommonAppDataDir(), temp / "home" / ".local" / "share" / "vexa");
  EXPECT_TRUE(fs::is_directory(temp / "home" / ".local" / "share" / "vexa"));
}

TEST(Folders, CommonAppDataThatCannotBeCreatedIsReportedMissing) {
  TempDir temp;
  std::ofstream(temp / "file") << "not a folder";
  // The parent of the wanted folder is a regular file, so it cannot be created.
  ScopedEnv env("VEXA_COMMON_APPDATA", (temp / "file" / "vexa").string());
  EXPECT_EQ(CommonAppDataDir(), std::nullopt);
  // Here the path itself exists but is a file; existing is not enough, it has to be a folder.
  ScopedEnv onto_file("VEXA_COMMON_APPDATA", (temp / "file").string());
  EXPECT_EQ(CommonAppDataDir(), std::nullopt);
}

// A relative value would follow the process's current folder: it names no folder, and
// says so on stderr.
TEST(Folders, RelativeValuesNameNoFolderAndSaySo) {
  TempDir temp;
  const fs::path before = fs::current_path();
  // Moves into the temporary folder so that a relative path made by mistake would show up there,
  // where the last check looks for it.
  fs::current_path(temp.path());
  const struct {
    const char* variable;
    std::function<bool()> names_no_folder;
  } cases[] = {
      {"VEXA_SYSTEM_DIR", [] { return SystemDir().empty(); }},
      {"VEXA_LIBRARY_DIR", [] { return LibraryDir().empty(); }},
      {"VEXA_REGISTRY_ROOT", [] { return RegistryRoot().empty(); }},
      {"VEXA_COMMON_APPDATA", [] { return !CommonAppDataDir().has_value(); }},
  };
  for (const auto& c : cases) {
    ScopedEnv env(c.variable, "relative/folder");
    ::testing::internal::CaptureStderr();
    // The call has to lie between the start and the end of the capture, as the warning is written
    // while the folder is being worked out.
    EXPECT_TRUE(c.names_no_folder()) << c.variable;
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find(std::string(c.variable) + "=\"relative/folder\" is not an absolute path"), std::string::npos)
        << warning;
  }
  EXPECT_FALSE(fs::exists(temp / "relative"));  // nothing made in the current folder
  // The current folder belongs to the whole process; it is put back before temp goes, so later
  // tests do not run in a deleted folder.
  fs::current_path(before);
}

}  // namespace
}  // namespace vexa::platform
