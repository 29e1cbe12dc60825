// The state of one extraction: the geometry of the image at hand, the maps the later
// stages reach through it, the singular points and the minutia working list. Every
// extraction has a state of its own (CFeatureExtractor keeps one per call), so any
// number of extractions run at once and none sees another's work.
#pragma once

#include <cstdint>

#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/minutia_detection.h"
#include "algorithm/extract/singular_points.h"

namespace vexa::algorithm {

class ExtractionSink;

struct ExtractionState {
  // Set by SetExtractionParameters and never cleared.
  bool ParametersSet = false;
  // Set by InitExtractionGeometry, cleared by ResetExtractionParameters.
  bool GeometrySet = false;
  ExtractionGeometry Geometry;

  // The maps of the running extraction, for stages that reach them through the state
  // (null outside a run).
  std::uint8_t* BlockDirectionMap = nullptr;
  std::uint8_t* RidgePeriodMap = nullptr;
  std::uint8_t* TemplateArea = nullptr;

  // Found by core detection.
  SingularPoints Points;

  // Candidate list and header of minutia selection.
  MinutiaSelection Selection;

  // Debug observer of every intermediate map; null (off) by default.
  ExtractionSink* Sink = nullptr;
};

}  // namespace vexa::algorithm
