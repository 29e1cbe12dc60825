// The process-wide state of extraction: one state object shared by every
// extraction of the process and owned by whoever holds its ExtractionLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/minutia_detection.h"
#include "algorithm/extract/singular_points.h"

namespace vexa::algorithm {

class ExtractionSink;

struct ExtractionState {
  // Held around every extraction. It lives as long as the process, so creating and
  // destroying extractors never races with it.
  std::mutex ExtractionLock;

  // Number of live CFeatureExtractor objects, under its own guard.
  std::mutex CountGuard;
  std::int32_t ExtractorCount = 0;

  // Set by the first SetExtractionParameters of the process and never cleared.
  bool ParametersSet = false;
  // Set by InitExtractionGeometry, cleared by ResetExtractionParameters (possibly
  // from another thread, so atomic); a running extraction stops at its next check.
  std::atomic<bool> GeometrySet{false};
  ExtractionGeometry Geometry;

  // The maps of the running extraction, for stages that reach them through the state
  // (null outside a run).
  std::uint8_t* BlockDirectionMap = nullptr;
  std::uint8_t* RidgePeriodMap = nullptr;
  std::uint8_t* TemplateArea = nullptr;

  // Found by core detection; kept until the next run overwrites them.
  SingularPoints Points;

  // Candidate list and header of minutia selection.
  MinutiaSelection Selection;

  // Debug observer of every intermediate map; null (off) by default.
  ExtractionSink* Sink = nullptr;
};

// The one state object of the process.
ExtractionState& ProcessExtractionState();

}  // namespace vexa::algorithm
