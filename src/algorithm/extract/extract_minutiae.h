// The extraction pipeline: the entries that set up the geometry and the driver that
// runs every stage from the grey image to the minutiae template.
//
// Every entry here works on the ExtractionState it is given, which belongs to one
// extraction: calls on different states may run at once on any threads.
#pragma once

#include <cstdint>

#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/extraction_state.h"

namespace vexa::algorithm {

// Result codes of ExtractMinutiae besides 0 and -1.
inline constexpr std::int32_t kExtractNoParameters = 102;  // SetExtractionParameters never ran on the state
inline constexpr std::int32_t kExtractNoGeometry = 106;    // the state holds no geometry

// Image sides the pipeline can hold: below 16 pixels the sampling grids of the ridge
// stages reach past the frame, and from 1032 on the template's 9-bit coordinates
// cannot encode every minutia.
inline constexpr std::int32_t kMinImageSide = 16;
inline constexpr std::int32_t kMaxImageSide = 1031;

// Marks the parameters set and, unless a geometry is set already, derives it. Returns 0.
std::int32_t SetExtractionParameters(ExtractionState& state, std::int32_t width, std::int32_t height,
                                     std::int32_t templateSize);
// Clears the geometry so that the next extraction on the state derives its own. Returns 0.
std::int32_t ResetExtractionParameters(ExtractionState& state);
void InitExtractionGeometry(ExtractionState& state, std::int32_t width, std::int32_t height, std::int32_t templateSize);
// Runs ExtractMinutiae.
std::int32_t ExtractTemplate(ExtractionState& state, const std::uint8_t* image, std::uint8_t* outTemplate,
                             std::uint32_t* outLength);

// The driver. `image` is Width x Height of the state's geometry; `outTemplate` holds
// at least TemplateSize bytes. 0 on success (the template may still hold no
// minutiae), -1 for an absent buffer, a size the pipeline cannot hold or memory
// exhaustion; 102, 106 as above; a non-zero code of the reference-point stage.
// After the null checks the output holds TemplateSize zero bytes unless 0 is returned.
std::int32_t ExtractMinutiae(ExtractionState& state, const std::uint8_t* image, std::uint8_t* outTemplate,
                             std::uint32_t* outLength);

// Frames the W x H image with white into the PW x PH frame. Returns 0.
std::int32_t CopyToPaddedFrame(const ExtractionGeometry& geometry, const std::uint8_t* image, std::uint8_t* frame);

// Rewrites every block orientation byte as its sector 0..7 (8 unusable); does nothing
// while the state holds no geometry.
void QuantizeBlockDirections(const ExtractionState& state, std::uint8_t* blockDirections, std::int32_t columns,
                             std::int32_t rows);

// Zeroes the template area of the state's running extraction, collects the minutiae
// into it and returns it (null when no run is in progress).
std::uint8_t* BuildTemplate(ExtractionState& state, std::uint8_t* frame, const std::uint8_t* reliabilityMap,
                            std::int32_t refX, std::int32_t refY);

}  // namespace vexa::algorithm
