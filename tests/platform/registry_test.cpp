#include <fstream>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::platform {
namespace {
namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

constexpr std::string_view kDriversKey = "SOFTWARE\\VexaAPI\\Drivers";

// A registry store in a temporary folder, selected through VEXA_REGISTRY_ROOT.
class RegistryStore : public ::testing::Test {
 protected:
  // The parent folders are made first because a file stream does not create them. Empty text still
  // leaves a file, which is enough for a key to exist.
  void Put(const fs::path& relative, const std::string& text) {
    fs::create_directories((temp_ / relative).parent_path());
    std::ofstream(temp_ / relative, std::ios::binary) << text;
  }
  fs::path drivers() const { return fs::path("SOFTWARE") / "VexaAPI" / "Drivers"; }

  TempDir temp_;
  // Must stay below temp_, whose path it uses: members are constructed in this order and destroyed
  // in reverse, so the variable is restored before temp_ goes.
  ScopedEnv root_{"VEXA_REGISTRY_ROOT", temp_.path().string()};
};

TEST_F(RegistryStore, ReadsValuesByNameAndExactType) {
  Put(drivers() / "FP200.key",
      "# a registered reader\r\n"
      "DLL = string:VexaFP200.dll\r\n"
      "ID = u32:0x10\r\n"
      "AutoOn=u32:1\n"
      "Description=string: keeps = and : and blanks \n"
      "SYS=string:\n"
      "Bad=u32:12abc\n"
      "Overflow=u32:4294967296\n"
      "Unknown=binary:00ff\n"
      "no separator line\n"
      "id=u32:99\n");
  const auto key = RegistryKey::Open(std::string(kDriversKey) + "\\FP200");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("DLL"), "VexaFP200.dll");
  EXPECT_EQ(key->ReadString("dll"), "VexaFP200.dll");
  EXPECT_EQ(key->ReadU32("ID"), 0x10u);  // the first of two lines with one name
  EXPECT_EQ(key->ReadU32("AutoOn"), 1u);
  EXPECT_EQ(key->ReadString("Description"), " keeps = and : and blanks ");
  EXPECT_EQ(key->ReadString("SYS"), "");
  EXPECT_EQ(key->ReadString("ID"), std::nullopt);  // a u32 is no string
  EXPECT_EQ(key->ReadU32("DLL"), std::nullopt);    // and a string no u32
  EXPECT_EQ(key->ReadU32("Bad"), std::nullopt);
  EXPECT_EQ(key->ReadU32("Overflow"), std::nullopt);
  EXPECT_EQ(key->ReadString("Unknown"), std::nullopt);
  EXPECT_EQ(key->ReadString("Missing"), std::nullopt);
  EXPECT_EQ(key->ValueCount(), 5u);
}

TEST_F(RegistryStore, EnumeratesSubkeysOnceEachInAStableOrder) {
  Put(drivers() / "fp300.key", "ID=u32:17\n");
  Put(drivers() / "FP200.key", "ID=u32:16\n");
  Put(drivers() / "alpha" / "Inner.key", "");   // the key's subkeys, in a folder spelt otherwise
  Put(drivers() / "Alpha.key", "ID=u32:18\n");  // the same key's values
  Put(drivers() / "beta" / "Only.key", "");     // a key held only as a folder
  Put(drivers() / "beta.key", "");
  Put(drivers() / "notes.txt", "not a key");
  Put(drivers() / ".key", "a file with no key name");
  const auto key = RegistryKey::Open(kDriversKey);
  ASSERT_TRUE(key);
  const std::vector<std::string> expected = {"Alpha", "beta", "FP200", "fp300"};
  EXPECT_EQ(key->SubkeyNames(), expected);
  EXPECT_EQ(RegistryKey::Open(kDriversKey)->SubkeyNames(), expected);
  EXPECT_EQ(key->OpenSubkey("beta")->SubkeyNames(), std::vector<std::string>{"Only"});
  EXPECT_TRUE(key->OpenSubkey("FP200")->SubkeyNames().empty());
  EXPECT_EQ(key->ValueCount(), 0u);  // Drivers itself has no values file

  // Subkeys open by the name enumeration gave, whatever the case of the request.
  for (const std::string& name : key->SubkeyNames()) EXPECT_TRUE(key->OpenSubkey(name)) << name;
  const auto alpha = RegistryKey::Open("software\\vexaapi\\drivers\\ALPHA");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->ReadU32("id"), 18u);
  EXPECT_EQ(alpha->SubkeyNames(), std::vector<std::string>{"Inner"});
  EXPECT_TRUE(key->OpenSubkey("Alpha\\Inner"));
}

TEST_F(RegistryStore, MissingKeysAndBadPathsOpenNothing) {
  Put(drivers() / "FP200.key", "ID=u32:16\n");
  Put("secret.key", "Password=string:x\n");
  const std::string refused[] = {
      "SOFTWARE\\VexaAPI\\Missing",
      "SOFTWARE\\VexaAPI\\Drivers\\FP200\\Sub",
      "SOFTWARE\\\\VexaAPI",
      "\\SOFTWARE",
      "SOFTWARE\\",
      "SOFTWARE/VexaAPI",
      "SOFTWARE\\VexaAPI\\Drivers\\..\\..\\..\\secret",
      "SOFTWARE\\.",
      std::string("SOFTWARE\0x", 10),
  };
  for (const std::string& path : refused) EXPECT_FALSE(RegistryKey::Open(path)) << path;
  const auto drivers_key = RegistryKey::Open(kDriversKey);
  ASSERT_TRUE(drivers_key);
  EXPECT_FALSE(drivers_key->OpenSubkey(".."));
  EXPECT_FALSE(drivers_key->OpenSubkey("..\\..\\..\\secret"));
  EXPECT_TRUE(RegistryKey::Open(""));  // the root itself

  ScopedEnv moved("VEXA_REGISTRY_ROOT", (temp_ / "absent").string());
  EXPECT_FALSE(RegistryKey::Open(kDriversKey));
  EXPECT_FALSE(RegistryKey::Open(""));
}

}  // namespace
}  // namespace vexa::platform
