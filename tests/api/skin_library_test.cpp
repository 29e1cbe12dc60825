// The library's skin holder: loading skin packs by path, the "Skin" of TORVAN.ini at
// start-up, the exports, and a skin that stays alive for the flow that selected it.
#include "ui/skin_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "vexa/instance.h"

namespace vexa::ui {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A skin pack file whose string 1 names it.
fs::path WriteSkin(const fs::path& file, std::string_view name) {
  WriteBytes(file, platform::SkinPackBuilder().AddString(1, name).Serialize());
  return file;
}

// Keeps its own pointer to the skin while string 1 is looked up, so a replacement in between
// cannot free it. An empty result means either no skin or a skin without string 1.
std::optional<std::string> SkinName(const CVexaBSPApp& app) {
  auto skin = app.Skin();
  return skin ? skin->FindString(1) : std::nullopt;
}

class SkinLibraryTest : public testing::Test {
 protected:
  test::TempDir dir_;
  // Declared after dir_ because its initializer uses that path; members are built in declaration
  // order. The folder itself is not created here, so a test that needs TORVAN.ini has to create it
  // first.
  test::ScopedEnv appdata_{"VEXA_COMMON_APPDATA", (dir_ / "appdata").string()};
};

TEST_F(SkinLibraryTest, SetSkinResourceLoadsAPackAndReleasesThePreviousSkinFirst) {
  const fs::path a = WriteSkin(dir_ / "a.vxskin", "a");
  const fs::path b = WriteSkin(dir_ / "b.vxskin", "b");
  WriteBytes(dir_ / "garbage.vxskin", {'V', 'X', 'S', 'K', 1, 0});
  // Only the ELF signature and a few header bytes, padded with zeros to 4096, so the file
  // resembles a library but holds no code.
  std::vector<std::uint8_t> elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
  elf.resize(4096);
  WriteBytes(dir_ / "skin.so", elf);

  CVexaBSPApp app;
  EXPECT_EQ(app.SetSkinResourceA(a.c_str()), 1);
  EXPECT_EQ(SkinName(app), "a");
  EXPECT_EQ(app.SetSkinResourceW(b.u16string().c_str()), 1);
  EXPECT_EQ(SkinName(app), "b");

  struct Refused {
    const char* what;
    std::string path;
  };
  const Refused refused[] = {
      {"missing file", (dir_ / "missing.vxskin").string()},
      {"malformed pack", (dir_ / "garbage.vxskin").string()},
      {"a program library, which is never loaded as a skin", (dir_ / "skin.so").string()},
      {"a folder", dir_.path().string()},
      {"empty path", ""},
  };
  for (const Refused& r : refused) {
    // Loading "a" again before each case is what gives the null check below its meaning: the
    // refused call itself must have dropped a skin that was there.
    ASSERT_EQ(app.SetSkinResourceA(a.c_str()), 1);
    EXPECT_EQ(app.SetSkinResourceA(r.path.c_str()), 0) << r.what;
    EXPECT_EQ(app.Skin(), nullptr) << r.what;  // the previous skin is gone as well
  }
  ASSERT_EQ(app.SetSkinResourceA(a.c_str()), 1);
  // The result tells whether a skin is now loaded, not whether the request was valid, so clearing
  // with null answers 0 just like a failed load.
  EXPECT_EQ(app.SetSkinResourceA(nullptr), 0);  // back to the library's own
  EXPECT_EQ(app.Skin(), nullptr);
  ASSERT_EQ(app.SetSkinResourceA(a.c_str()), 1);
  EXPECT_EQ(app.SetSkinResourceW(nullptr), 0);
  EXPECT_EQ(app.Skin(), nullptr);
}

TEST_F(SkinLibraryTest, PathsAreUtf8OrUtf16AndAFileOverTheCapIsNotRead) {
  // The two non-ASCII characters take two and three bytes in UTF-8 but one unit each in UTF-16, so
  // treating one encoding as the other would name a different folder.
  const fs::path dir = dir_ / u8"sk\u00EDn \u6C49";
  fs::create_directories(dir);
  WriteSkin(dir / "s.vxskin", "wide");
  CVexaBSPApp app;
  const std::u8string utf8 = (dir / "s.vxskin").u8string();
  EXPECT_EQ(app.SetSkinResourceA(reinterpret_cast<const char*>(utf8.c_str())), 1);
  EXPECT_EQ(app.SetSkinResourceW((dir / "s.vxskin").u16string().c_str()), 1);
  EXPECT_EQ(SkinName(app), "wide");

  // A pack one byte over the cap (a sparse file: its size is all that matters).
  const fs::path big = dir_ / "big.vxskin";
  WriteSkin(big, "big");
  fs::resize_file(big, kMaxSkinPackFileBytes + 1);
  EXPECT_EQ(app.SetSkinResourceA(big.c_str()), 0);
}

TEST_F(SkinLibraryTest, StartUpLoadsTheSkinTorvanIniNames) {
  fs::create_directories(dir_ / "appdata");
  const fs::path ini = dir_ / "appdata" / "TORVAN.ini";
  const fs::path skin = WriteSkin(dir_ / "from-ini.vxskin", "ini");
  struct Case {
    const char* what;
    std::string ini_text;  // empty: no file
    std::optional<std::string> skin;
  };
  // The two rows that load differ in letter case and in the spaces around the equals sign, and
  // both must find the same file.
  const Case cases[] = {
      {"no file", "", std::nullopt},
      {"no key", "[VexaBSP]\nSkipWelcomePage=1\n", std::nullopt},
      {"empty value", "[VexaBSP]\nSkin=\n", std::nullopt},
      {"other section", "[Other]\nSkin=" + skin.string() + "\n", std::nullopt},
      {"a skin", "[VexaBSP]\nSkin=" + skin.string() + "\n", "ini"},
      {"names compare without case", "[vexabsp]\nSKIN = " + skin.string() + "\n", "ini"},
      {"a path that does not load", "[VexaBSP]\nSkin=" + skin.string() + ".missing\n", std::nullopt},
  };
  for (const Case& c : cases) {
    // Removing a file that does not exist is no error, so this also works on the first pass,
    // before any ini was written.
    fs::remove(ini);
    if (!c.ini_text.empty()) std::ofstream(ini) << c.ini_text;
    CVexaBSPApp app;
    app.SetSkinResourceA(skin.c_str());  // start-up drops whatever was loaded
    // Start-up must succeed in each case, even when the named skin cannot be loaded; only the skin
    // is then absent.
    EXPECT_TRUE(app.InitInstance()) << c.what;
    EXPECT_EQ(SkinName(app), c.skin) << c.what;
  }
}

TEST_F(SkinLibraryTest, TheSkinValueIsCutAt259Characters) {
  fs::create_directories(dir_ / "appdata");
  // A file whose full path is exactly 259 characters long.
  const std::string prefix = (dir_ / "").string();
  // Leaves at least 11 characters for the file name and keeps the unsigned subtraction below from
  // wrapping. The prefix ends in a separator, so a prefix of 20 characters gives a name of 239
  // inside the folder.
  ASSERT_LT(prefix.size(), 259u - 10u);
  const fs::path skin = WriteSkin(prefix + std::string(259 - prefix.size(), 's'), "cut");
  ASSERT_EQ(skin.string().size(), 259u);
  // The file exists only under the first 259 characters, so a cut at another length, or no cut,
  // would name a missing file and load nothing.
  std::ofstream(dir_ / "appdata" / "TORVAN.ini") << "[VexaBSP]\nSkin=" << skin.string() << "-and-more\n";
  CVexaBSPApp app;
  app.InitInstance();
  EXPECT_EQ(SkinName(app), "cut");  // only the first 259 characters are read
}

TEST_F(SkinLibraryTest, AFlowKeepsTheSkinItSelectedWhenTheSkinIsReplaced) {
  const fs::path a = WriteSkin(dir_ / "a.vxskin", "a");
  CVexaBSPApp app;
  ASSERT_EQ(app.SetSkinResourceA(a.c_str()), 1);
  // A weak pointer observes the pack without owning it, so expired() reports the moment the last
  // real owner lets go.
  std::weak_ptr<const platform::SkinPack> watched = app.Skin();
  {
    // From here the scope is a second owner beside the app. Clearing the app's skin then leaves
    // the scope as the only one, and the lookup still answers "a".
    platform::ModuleStateScope flow(app.Skin());
    EXPECT_EQ(app.SetSkinResourceA(nullptr), 0);
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(platform::CurrentResources().FindString(1), "a");
  }
  EXPECT_TRUE(watched.expired());  // released once the flow ends
}

TEST_F(SkinLibraryTest, ThreadsMayReplaceTheSkinWhileOthersUseIt) {
  const fs::path a = WriteSkin(dir_ / "a.vxskin", "a");
  const fs::path b = WriteSkin(dir_ / "b.vxskin", "b");
  CVexaBSPApp app;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      // The offset t keeps the writers out of step: one picks b at i = 0, 3, 6, the other at i =
      // 2, 5, 8.
      for (int i = 0; i < 200; ++i) app.SetSkinResourceA(((i + t) % 3 == 0 ? b : a).c_str());
    });
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // A new scope on each turn picks up whichever skin is current and holds it through the
        // lookup, so the name read must be one of the whole packs.
        platform::ModuleStateScope flow(app.Skin());
        const std::optional<std::string> name = platform::CurrentResources().FindString(1);
        // Between two loads no skin is selected and the library's own string shows.
        if (name && *name != platform::OwnResources().FindString(1)) {
          EXPECT_TRUE(*name == "a" || *name == "b");
        }
      }
    });
  // The threads use app and the paths by reference, so they must be joined before these locals go
  // away.
  for (std::thread& t : threads) t.join();
}

TEST_F(SkinLibraryTest, TheExportsAnswerOneWhenASkinIsLoaded) {
  const fs::path a = WriteSkin(dir_ / "a.vxskin", "a");
  EXPECT_EQ(VexaAPI_SetSkinResource(a.c_str()), 1u);
  EXPECT_EQ(VexaAPI_SetSkinResourceW(a.u16string().c_str()), 1u);
  EXPECT_EQ(VexaAPI_SetSkinResource((dir_ / "missing").c_str()), 0u);
  EXPECT_EQ(VexaAPI_SetSkinResourceW(u"/no/such/skin"), 0u);
  EXPECT_EQ(VexaAPI_SetSkinResource(a.c_str()), 1u);
  // The first null call comes while a skin is loaded and the second when none is; both answer 0.
  EXPECT_EQ(VexaAPI_SetSkinResource(nullptr), 0u);
  EXPECT_EQ(VexaAPI_SetSkinResourceW(nullptr), 0u);
}

}  // namespace
}  // namespace vexa::ui
