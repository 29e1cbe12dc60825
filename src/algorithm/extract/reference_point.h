// Reference point location: the point of the print that minutia selection keeps the
// minutiae nearest to, in input-image pixels.
//
// When core detection found a core, the core is the reference point. Otherwise the
// point is estimated from the labelled skeleton: in the inner half of the finger area
// the stage looks for blocks where a skeleton ridge bends like an arch opening
// downwards, scores them by curvature and nearness to the centre of the finger area
// and takes the best-supported one; failing that, the centre of the finger area.
#pragma once

#include <cstdint>
#include <vector>

#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/singular_points.h"

namespace vexa::algorithm {

// Flags of a ReferenceBlock.
inline constexpr std::uint8_t kBlockNotCandidate = 0;
inline constexpr std::uint8_t kBlockCandidate = 1;
inline constexpr std::uint8_t kBlockRejected = 2;
inline constexpr std::uint8_t kBlockExcluded = 11;  // provisionally: both arch ends on one side

struct ReferenceBlock {
  std::int32_t SampleY = 0;
  std::int32_t SampleX = 0;   // the block's sample point on the skeleton, padded pixels
  std::int32_t Score = 0;     // arch score; 0 takes no part
  std::int32_t Distance = 0;  // of the block's top-left pixel from the foreground centroid
  std::uint8_t Flag = kBlockNotCandidate;
};

// The block grid of one frame (BlockColumns x BlockRows, row-major).
using ReferenceBlocks = std::vector<ReferenceBlock>;

// The reference point in input pixels into refX / refY. Returns 0, or -1 when there is
// no core and the foreground mask (HW x HH, 0 foreground) is empty.
std::int32_t LocateReferencePoint(const ExtractionGeometry& g, const std::uint8_t* frame,
                                  const std::uint8_t* foregroundMask, const std::uint8_t* blockMap,
                                  const SingularPoints& points, std::int32_t* refY, std::int32_t* refX);

// Stages on padded frames of width x height (BW = width / 8 blocks per row), exposed
// for tests.
void MarkDirectionChanges(std::int32_t width, std::int32_t height, const std::uint8_t* foregroundMask,
                          const std::uint8_t* blockMap, ReferenceBlocks& blocks);
void SampleSkeletonBlocks(std::int32_t width, std::int32_t height, const std::uint8_t* frame, ReferenceBlocks& blocks);
// The reference point in padded pixels; 0, or -1 when the foreground mask is empty.
std::int32_t ReferenceFromBlocks(std::int32_t width, std::int32_t height, const std::uint8_t* frame,
                                 const std::uint8_t* foregroundMask, std::int32_t* refY, std::int32_t* refX,
                                 ReferenceBlocks& blocks);

}  // namespace vexa::algorithm
