// Templates of the public fingerprint sets for the matcher's measuring programs: made
// by this library's extraction from the images, or read from the third-party ISO
// records of the same prints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vexa::bench {

enum class TemplateSource { Extracted, IsoRecords };

struct PrintTemplate {
  int Finger = 0;                   // 101..110
  int Impression = 0;               // 1..8
  std::vector<std::uint8_t> Bytes;  // empty when no template could be made
};

// The folder holding data/ and reference/ (VEXA_SHARED_DIR, else the build's setting).
std::filesystem::path SharedDir();

// All 80 prints of a set ("DB1_B", "DB3_B") in finger and impression order; empty when
// the set is missing.
std::vector<PrintTemplate> LoadPrintTemplates(const std::string& set, TemplateSource source);

const char* SourceName(TemplateSource source);

}  // namespace vexa::bench
