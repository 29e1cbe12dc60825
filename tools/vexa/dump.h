// The extraction's intermediate maps as PNG files. The maps are internal to the
// library, so this one path runs the extractor of the internal algorithm library
// (linked into the tool) with a debug sink, beside the extraction through the C
// interface that makes the FIR.
#pragma once

#include <filesystem>

#include "image_io.h"

namespace vexa::tool {

struct DumpSummary {
  int maps = 0;
  int minutiae = 0;
};

// Writes NN_<map>.png for every map and minutiae.png (the print with ridge endings in
// red and bifurcations in blue, a tick along each direction) into folder.
DumpSummary DumpExtraction(const GreyImage& image, const std::filesystem::path& folder);

}  // namespace vexa::tool
