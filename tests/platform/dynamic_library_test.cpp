#include <fstream>

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "support/temp_dir.h"

namespace vexa::platform {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

using AnswerFunction = std::uint32_t(std::uint32_t);

// A temporary folder holding the test plug-in under the given name.
struct PluginFolder {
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
  AnswerFunction* answer = library.Entry<AnswerFunction>("TestPluginAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(2), 42u);

  EXPECT_EQ(library.Symbol("CreateInstance"), nullptr);
  EXPECT_NE(library.error().find("CreateInstance"), std::string::npos) << library.error();
  EXPECT_TRUE(library.is_open());

  DynamicLibrary moved = std::move(library);
  EXPECT_FALSE(library.is_open());
  EXPECT_NE(moved.Entry<AnswerFunction>("TestPluginAnswer"), nullptr);
  moved.Close();
  EXPECT_FALSE(moved.is_open());
  EXPECT_EQ(moved.Symbol("TestPluginAnswer"), nullptr);
}

TEST(DynamicLibrary, RefusesAnythingButABareFileName) {
  PluginFolder folder("Plugin.dll");
  fs::create_directory(folder.temp / "sub");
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
    EXPECT_NE(library.error().find("refused"), std::string::npos) << library.error();
  }
  DynamicLibrary library;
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
  EXPECT_NE(library.error().find((empty / "Plugin.dll").string()), std::string::npos) << library.error();
}

TEST(DynamicLibrary, AFileThatIsNoLibraryFailsWithAReason) {
  TempDir temp;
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
  ASSERT_TRUE(library.Open(second.temp.path(), "B.dll"));
  EXPECT_EQ(library.path(), second.temp / "B.dll");
  EXPECT_FALSE(library.Open(second.temp.path(), "missing.dll"));
  EXPECT_FALSE(library.is_open());  // a failed open leaves nothing loaded
}

}  // namespace
}  // namespace vexa::platform
