/*
 * Tests reading a file's version from a text sidecar named after it with ".version" added.
 * ReadFileVersion is tried on real files with and without a sidecar, and ParseFileVersion on text
 * alone, where one faulty line makes the whole result empty.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/file_version.h"
#include "support/temp_dir.h"

namespace vexa::platform {
namespace {
using test::TempDir;

TEST(FileVersion, ReadsTheSidecarBesideTheFile) {
  TempDir temp;
  std::ofstream(temp / "VexaFP200.dll") << "driver";
  // Mixes the forms that are allowed: a comment line, blanks around "=", a CRLF ending, a key in
  // either case, and numbers in hex or decimal.
  std::ofstream(temp / "VexaFP200.dll.version") << "# version of the driver\n"
                                                   "version = 2.1.0.37\r\n"
                                                   "translation = 0x0409 0x04B0\n"
                                                   "Translation=0 1200\n";
  const auto info = ReadFileVersion(temp / "VexaFP200.dll");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, (FileVersion{2, 1, 0, 37}));
  // Two 16-bit parts are packed into each half: 2 and 1 give 0x00020001, 0 and 37 give 0x00000025.
  EXPECT_EQ(info->version.most_significant(), 0x00020001u);
  EXPECT_EQ(info->version.least_significant(), 0x00000025u);
  EXPECT_EQ(info->translations, (std::vector<FileTranslation>{{0x0409, 0x04B0}, {0, 1200}}));

  EXPECT_FALSE(ReadFileVersion(temp / "Missing.sys"));
  std::ofstream(temp / "NoSidecar.sys") << "driver";
  EXPECT_FALSE(ReadFileVersion(temp / "NoSidecar.sys"));
  std::ofstream(temp / "Orphan.sys.version") << "version=1.0.0.0\ntranslation=0x0409 0x04B0\n";
  EXPECT_FALSE(ReadFileVersion(temp / "Orphan.sys"));  // the sidecar alone is not a file
}

TEST(FileVersion, OnlyTheExactFormIsAccepted) {
  const std::string_view kTranslation = "translation=0x0409 0x04B0\n";
  struct Case {
    std::string version_line;
    bool valid;
  };
  // Each of the four parts is a plain decimal number up to 65535, with no blanks, sign or hex
  // prefix. A second version line or an unknown key spoils the text as well.
  const Case cases[] = {
      {"version=65535.0.0.65535\n", true},
      {"VERSION = 1.2.3.4\n", true},
      {"version=65536.0.0.0\n", false},
      {"version=1.2.3\n", false},
      {"version=1.2.3.4.5\n", false},
      {"version=1..3.4\n", false},
      {"version=0x1.2.3.4\n", false},
      {"version=1.2.3.-4\n", false},
      {"version=1.2 .3.4\n", false},
      {"", false},
      {"version=1.2.3.4\nversion=1.2.3.4\n", false},
      {"version=1.2.3.4\nproduct=x\n", false},
      {"version=1.2.3.4\ngarbage\n", false},
  };
  for (const Case& c : cases) {
    // A good translation line is added to each case, so the version line decides the outcome.
    EXPECT_EQ(ParseFileVersion(c.version_line + std::string(kTranslation)).has_value(), c.valid) << c.version_line;
  }
  // At least one translation is required, and each must be exactly two numbers of at most 16 bits;
  // 0x10000 is one too many.
  const std::string bad_translations[] = {"", "translation=0x0409\n", "translation=0x10000 0\n", "translation=a b\n",
                                          "translation=1 2 3\n"};
  for (const std::string& t : bad_translations) EXPECT_FALSE(ParseFileVersion("version=1.2.3.4\n" + t)) << t;
}

}  // namespace
}  // namespace vexa::platform
