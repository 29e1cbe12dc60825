/*
 * Exercises DynamicLibrary through a real plug-in file copied into throwaway folders and opened by
 * folder plus bare name. The checks fall into two parts: what a good open yields (path, entries,
 * moving, closing, reopening), and which names, folders and permissions are turned down. Failures
 * are matched against text in error(), since several causes give the same false result and a test
 * could otherwise pass for the wrong one. The permission cases run from one table of layouts, each
 * built in fresh folders before the open.
 */
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vexa::platform {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

using AnswerFunction = std::uint32_t(std::uint32_t);

// A temporary folder holding the test plug-in under the given name.
struct PluginFolder {
  // The member temp is initialised before the constructor's body runs, although it is declared
  // below, so the folder exists when the copy is made.
  explicit PluginFolder(const std::string& name) { fs::copy_file(VEXA_TEST_PLUGIN, temp / name); }
  TempDir temp;
};

TEST(DynamicLibrary, LoadsABareNameFromTheFolderAndResolvesEntries) {
  PluginFolder folder("VDrvCtrlMan.dll");
  DynamicLibrary library;
  ASSERT_TRUE(library.Open(folder.temp.path(), "VDrvCtrlMan.dll")) << library.error();
  EXPECT_TRUE(library.is_open());
  EXPECT_TRUE(library.error().empty());
  EXPECT_EQ(library.path(), folder.temp / "VDrvCtrlMan.dll");
  // Entry returns the symbol typed as a function pointer, so the call below runs code inside the
  // loaded file and shows that the mapping is live.
  AnswerFunction* answer = library.Entry<AnswerFunction>("TestPluginAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(2), 42u);

  // A symbol that is not there is a failed lookup, not a failed library: the result is null and
  // error() names the symbol, while the library stays open.
  EXPECT_EQ(library.Symbol("CreateInstance"), nullptr);
  EXPECT_NE(library.error().find("CreateInstance"), std::string::npos) << library.error();
  EXPECT_TRUE(library.is_open());

  // Moving hands over the loaded library. The source must report closed, or two objects would both
  // release it, and lookups must go on working through the new owner.
  DynamicLibrary moved = std::move(library);
  EXPECT_FALSE(library.is_open());
  EXPECT_NE(moved.Entry<AnswerFunction>("TestPluginAnswer"), nullptr);
  // After Close a lookup gives null and no longer reaches into the released library.
  moved.Close();
  EXPECT_FALSE(moved.is_open());
  EXPECT_EQ(moved.Symbol("TestPluginAnswer"), nullptr);
}

TEST(DynamicLibrary, RefusesAnythingButABareFileName) {
  PluginFolder folder("Plugin.dll");
  fs::create_directory(folder.temp / "sub");
  // Joined to the "sub" folder used below, "../Plugin.dll" and the absolute path would reach the
  // real plug-in, so these names must be turned down as names. The last one is built with an
  // explicit length of 14 (10 + NUL + 3) to keep the NUL inside it; a C string function would stop
  // there and see "Plugin.dll".
  const std::string refused[] = {
      "",
      ".",
      "..",
      "sub/../Plugin.dll",
      "../Plugin.dll",
      "./Plugin.dll",
      "..\\Plugin.dll",
      (folder.temp / "Plugin.dll").string(),
      std::string("Plugin.dll\0.so", 14),
  };
  for (const std::string& name : refused) {
    DynamicLibrary library;
    EXPECT_FALSE(library.Open(folder.temp / "sub", name)) << name;
    EXPECT_FALSE(library.is_open());
    // The word "refused" separates a rejected name from a file that was merely not found in "sub",
    // which would also make Open return false.
    EXPECT_NE(library.error().find("refused"), std::string::npos) << library.error();
  }
  DynamicLibrary library;
  // With no folder given, a loader handed the bare name would fall back on its own search path, so
  // an empty folder has to fail too.
  EXPECT_FALSE(library.Open("", "Plugin.dll"));
  EXPECT_FALSE(library.error().empty());
}

TEST(DynamicLibrary, NeverSearchesOutsideTheFolder) {
  PluginFolder folder("Plugin.dll");
  TempDir empty;
  DynamicLibrary library;
  // libc is on every default search path, and the plug-in sits in another folder.
  EXPECT_FALSE(library.Open(empty.path(), "libc.so.6"));
  EXPECT_FALSE(library.Open(empty.path(), "Plugin.dll"));
  // The message holds the full path that was tried, which shows that the lookup went to the folder
  // named.
  EXPECT_NE(library.error().find((empty / "Plugin.dll").string()), std::string::npos) << library.error();
}

TEST(DynamicLibrary, AFileThatIsNoLibraryFailsWithAReason) {
  TempDir temp;
  // The file exists under a good name, so the failure comes from its contents. The reason must
  // still name the file.
  std::ofstream(temp / "Pellix.dll") << "MZ this is not an ELF file";
  DynamicLibrary library;
  EXPECT_FALSE(library.Open(temp.path(), "Pellix.dll"));
  EXPECT_FALSE(library.is_open());
  EXPECT_NE(library.error().find("Pellix.dll"), std::string::npos) << library.error();
}

TEST(DynamicLibrary, ReopeningReleasesThePreviousLibrary) {
  PluginFolder first("A.dll");
  PluginFolder second("B.dll");
  DynamicLibrary library;
  ASSERT_TRUE(library.Open(first.temp.path(), "A.dll"));
  // The second Open is made without a Close in between; path() then has to follow the new library.
  ASSERT_TRUE(library.Open(second.temp.path(), "B.dll"));
  EXPECT_EQ(library.path(), second.temp / "B.dll");
  // A failed Open does not fall back to the library loaded before it: B.dll is given up as well.
  EXPECT_FALSE(library.Open(second.temp.path(), "missing.dll"));
  EXPECT_FALSE(library.is_open());  // a failed open leaves nothing loaded
}

TEST(DynamicLibrary, RefusesARelativeFolder) {
  DynamicLibrary library;
  EXPECT_FALSE(library.Open("system", "Plugin.dll"));
  EXPECT_NE(library.error().find("not an absolute path"), std::string::npos) << library.error();
}

// A plug-in is loaded only when the file the loader maps (links followed), the folder it
// lies in and the folder named are root's or the user's, and neither group nor others
// can write them. Each case lays out <temp>/named holding "Plugin.dll".
TEST(DynamicLibrary, LoadsOnlyWhatNobodyButRootAndTheUserCanChange) {
  // Empty when the test cannot act as another user; the cases that need one are then skipped.
  const auto other = test::SecondUser();
  using Layout = std::function<void(const fs::path& named, const fs::path& elsewhere)>;
  const auto chmod = [](const fs::path& path, unsigned mode) { fs::permissions(path, fs::perms(mode)); };
  const auto plugin_in = [](const fs::path& folder) { fs::copy_file(VEXA_TEST_PLUGIN, folder / "Plugin.dll"); };
  // The real file goes to target_folder and named gets just a symbolic link, so the folder named
  // and the folder the file lies in can be given different permissions.
  const auto link_to = [&](const fs::path& named, const fs::path& target_folder) {
    plugin_in(target_folder);
    fs::create_symlink(target_folder / "Plugin.dll", named / "Plugin.dll");
  };
  // Changes both owner and group. The "!" uses the result, because a cast to void alone does not
  // quiet GCC's unused-result warning for chown.
  const auto give_to = [&](const fs::path& path) {
    if (other) (void)!::chown(path.c_str(), *other, *other);
  };
  const struct {
    const char* what;
    Layout layout;
    bool loads;
    bool needs_second_user = false;
  } cases[] = {
      {"the user's file in the user's folder", [&](auto& named, auto&) { plugin_in(named); }, true},
      {"a file the group may write",
       [&](auto& named, auto&) {
         plugin_in(named);
         // 0775 adds the group's write bit (020) to the 0755 that would be accepted.
         chmod(named / "Plugin.dll", 0775);
       },
       false},
      {"a file others may write",
       [&](auto& named, auto&) {
         plugin_in(named);
         // 0757 leaves the group without write access and sets the bit for others (002), so this
         // case and the one above test one bit each.
         chmod(named / "Plugin.dll", 0757);
       },
       false},
      {"a folder the group may write",
       [&](auto& named, auto&) {
         plugin_in(named);
         chmod(named, 0775);
       },
       false},
      {"a folder anyone may write, sticky as /tmp",
       [&](auto& named, auto&) {
         plugin_in(named);
         // The sticky bit stops users from removing each other's files, but anyone can still add
         // one, so the folder is refused all the same.
         chmod(named, 01777);
       },
       false},
      {"a link to a file in a folder others may write",
       [&](auto& named, auto& elsewhere) {
         link_to(named, elsewhere);
         // The folder named and the file keep good modes here; the folder behind the link alone
         // decides the case.
         chmod(elsewhere, 0777);
       },
       false},
      {"a link to a file others may write",
       [&](auto& named, auto& elsewhere) {
         link_to(named, elsewhere);
         chmod(elsewhere / "Plugin.dll", 0777);
       },
       false},
      {"a link to a file nobody else can change", [&](auto& named, auto& elsewhere) { link_to(named, elsewhere); },
       true},
      {"a link in a folder others may write",
       [&](auto& named, auto& elsewhere) {
         link_to(named, elsewhere);
         // The reverse of the case two above: the target is fine, but whoever can write the folder
         // could swap the link.
         chmod(named, 0777);
       },
       false},
      {"another user's file",
       [&](auto& named, auto&) {
         plugin_in(named);
         give_to(named / "Plugin.dll");
       },
       false, true},
      {"another user's folder",
       [&](auto& named, auto&) {
         plugin_in(named);
         give_to(named);
       },
       false, true},
      {"a link to another user's file",
       [&](auto& named, auto& elsewhere) {
         link_to(named, elsewhere);
         give_to(elsewhere / "Plugin.dll");
       },
       false, true},
  };
  for (const auto& c : cases) {
    if (c.needs_second_user && !other) continue;  // acting as a second user needs root
    TempDir temp;
    const fs::path named = temp / "named", elsewhere = temp / "elsewhere";
    fs::create_directory(named);
    fs::create_directory(elsewhere);
    // Sets both folders to an accepted mode whatever the umask, so that what the layout changes
    // afterwards decides the result.
    chmod(named, 0755);
    chmod(elsewhere, 0755);
    c.layout(named, elsewhere);
    DynamicLibrary library;
    EXPECT_EQ(library.Open(named, "Plugin.dll"), c.loads) << c.what << ": " << library.error();
    if (!c.loads) {
      // Guards against a case passing because its layout went wrong, as a missing file would also
      // fail to open but with another message.
      EXPECT_NE(library.error().find("refused library"), std::string::npos) << c.what << ": " << library.error();
    }
  }
}

}  // namespace
}  // namespace vexa::platform
