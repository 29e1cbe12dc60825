// Minutia detection and selection: ridge endings and bifurcations of the labelled
// skeleton become candidates where the ridge flow is usable and the image reliable;
// each gets a direction traced along its ridges; clusters and facing pairs are
// removed; the candidates nearest the reference point are written as the template.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/thinning.h"  // the skeleton labels
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {

// Temporary mark of a pixel while a trace runs over it.
inline constexpr std::uint8_t kVisitedMark = 0x80;
// Direction result of an estimate that found none.
inline constexpr std::int32_t kNoDirection = 128;
// Points a ridge trace can hold: the start points and at most 19 traced ones.
inline constexpr int kTraceCapacity = 21;

// Working storage of one selection: the candidate list in the order found, with the
// squared distance of each to the reference point as its key.
struct MinutiaSelection {
  std::array<MinutiaCandidate, kMaxMinutiaCandidates> Candidates{};
  std::array<std::int32_t, kMaxMinutiaCandidates> Keys{};
  std::int32_t Count = 0;
  std::int32_t HalfWidth = 0;   // input width / 2
  std::int32_t HalfHeight = 0;  // input height / 2
  ReferencePoint Reference{};
  TemplateHeaderRecord Header{};
};

// What the candidate scan reads besides the frame.
struct MinutiaScanMaps {
  const std::uint8_t* Sectors = nullptr;      // quantised block map, BW x BH, 8 unusable
  const std::uint8_t* Reliability = nullptr;  // HW x HH, lower is more reliable
};

// Scans, selects and writes the template into `templ` (geometry.TemplateSize bytes,
// zeroed by the caller). The reference point is in input pixels. Returns the result
// of WriteTemplate (0, or -1 when the template could not be written).
int CollectMinutiae(const ExtractionGeometry& geometry, std::uint8_t* frame, std::int32_t limit,
                    const MinutiaScanMaps& maps, std::int32_t refX, std::int32_t refY, MinutiaSelection& work,
                    std::uint8_t* templ);

// The candidate scan over the labelled frame (work.HalfWidth, HalfHeight and Reference
// must be set).
void FindMinutiaCandidates(const ExtractionGeometry& geometry, std::uint8_t* frame, const MinutiaScanMaps& maps,
                           MinutiaSelection& work);

// Cluster and facing-pair removal, then compaction of the list.
void RemoveFalseMinutiae(MinutiaSelection& work);

// Removal, selection of the `limit` nearest candidates in descending x, header fields.
void SelectMinutiae(MinutiaSelection& work, std::int32_t limit);

// Direction 0..127 of the ending or bifurcation at (x, y), or 128 when none is found.
// The frame is left as it was.
std::int32_t EstimateMinutiaDirection(std::uint8_t* frame, std::int32_t width, std::int32_t height, std::int32_t x,
                                      std::int32_t y);

// Follows the skeleton from point k0 - 1 of xs / ys (arrays of kTraceCapacity), storing
// at most maxPoints points; returns the number of points, or 0 when the line dies with
// 10 points or fewer. maxPoints must stay below kTraceCapacity.
std::int32_t TraceRidge(std::int32_t width, std::int32_t height, std::int32_t* xs, std::int32_t* ys, std::int32_t k0,
                        std::uint8_t* frame, std::int32_t maxPoints);

// Direction of a bifurcation from the directions of its three branches: the mean of
// the two branches closest in direction.
std::int32_t CombineBranchDirections(std::int32_t d1, std::int32_t d2, std::int32_t d3);

}  // namespace vexa::algorithm
