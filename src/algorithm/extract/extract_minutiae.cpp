#include "algorithm/extract/extract_minutiae.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/binarize.h"
#include "algorithm/extract/core_detection.h"
#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/extraction_state.h"
#include "algorithm/extract/minutia_detection.h"
#include "algorithm/extract/orientation.h"
#include "algorithm/extract/oriented_smoothing.h"
#include "algorithm/extract/preprocess.h"
#include "algorithm/extract/reference_point.h"
#include "algorithm/extract/ridge_period.h"
#include "algorithm/extract/skeleton_repair.h"
#include "algorithm/extract/thinning.h"
#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/summary_block.h"

namespace vexa::algorithm {
namespace {

using Buffer = std::vector<std::uint8_t>;

constexpr std::uint8_t kFrameWhite = 255;
constexpr std::int32_t kFirstUnreliableRadius = 16;
constexpr std::int32_t kSecondUnreliableRadius = 12;
constexpr std::uint32_t kTemplateFixedLength = 80;  // header and summary block

// The working buffers of one run. Every one is released when the run ends, whatever
// the exit path.
struct RunBuffers {
  Buffer WorkImage, ForegroundMask, BlockDirectionMap, RidgePeriodMap, TemplateArea;
  Buffer PaddedFrame, PixelOrientationMap, HalfImage;  // HalfImage later holds the ReliabilityMap
};

// Publishes the run's maps in the state for the stages that reach them there, and
// withdraws them when the run ends.
class PublishedMaps {
 public:
  PublishedMaps(ExtractionState& state, RunBuffers& b) : state_(state) {
    state.BlockDirectionMap = b.BlockDirectionMap.data();
    state.RidgePeriodMap = b.RidgePeriodMap.data();
    state.TemplateArea = b.TemplateArea.data();
  }
  ~PublishedMaps() { state_.BlockDirectionMap = state_.RidgePeriodMap = state_.TemplateArea = nullptr; }
  PublishedMaps(const PublishedMaps&) = delete;
  PublishedMaps& operator=(const PublishedMaps&) = delete;

 private:
  ExtractionState& state_;
};

class Run {
 public:
  explicit Run(ExtractionState& state) : state_(state), g_(state.Geometry) {}

  void Record(std::string_view name, MapKind kind, std::int32_t w, std::int32_t h, const Buffer& map) const {
    if (state_.Sink != nullptr) state_.Sink->OnMap(name, kind, w, h, map.data());
  }
  void RecordHalf(std::string_view name, MapKind kind, const Buffer& map) const {
    Record(name, kind, g_.HalfWidth(), g_.HalfHeight(), map);
  }
  void RecordFrame(std::string_view name, MapKind kind) const {
    Record(name, kind, g_.PaddedWidth, g_.PaddedHeight, b_.PaddedFrame);
  }
  void RecordBlocks(std::string_view name, MapKind kind, const Buffer& map) const {
    Record(name, kind, g_.BlockColumns, g_.BlockRows, map);
  }

  void AllocateFirstBuffers() {
    b_.WorkImage.assign(MapArea(g_.Width, g_.Height), 0);
    b_.ForegroundMask.assign(MapArea(g_.HalfWidth(), g_.HalfHeight()), 1);
    b_.BlockDirectionMap.assign(MapArea(g_.BlockColumns, g_.BlockRows), 0);
    b_.RidgePeriodMap.assign(MapArea(g_.BlockColumns, g_.BlockRows), 0);
    b_.TemplateArea.assign(static_cast<size_t>(g_.TemplateSize), 0);
  }

  void Preprocess(const std::uint8_t* image) {
    std::memcpy(b_.WorkImage.data(), image, b_.WorkImage.size());
    Record("input", MapKind::Grey, g_.Width, g_.Height, b_.WorkImage);
    PreprocessImage(g_, b_.WorkImage.data(), b_.ForegroundMask.data());
    Record("preprocessed", MapKind::Grey, g_.Width, g_.Height, b_.WorkImage);
    RecordHalf("foreground_mask", MapKind::Mask, b_.ForegroundMask);
  }

  void FrameImage() {
    b_.PaddedFrame.assign(MapArea(g_.PaddedWidth, g_.PaddedHeight), 0);
    CopyToPaddedFrame(g_, b_.WorkImage.data(), b_.PaddedFrame.data());
    Buffer().swap(b_.WorkImage);
  }

  void SampleHalfImage() {
    const std::int32_t hw = g_.HalfWidth(), hh = g_.HalfHeight(), pw = g_.PaddedWidth;
    for (std::int32_t y = 0; y < hh; ++y)
      for (std::int32_t x = 0; x < hw; ++x)
        b_.HalfImage[static_cast<size_t>(y) * hw + x] = b_.PaddedFrame[static_cast<size_t>(2 * y) * pw + 2 * x];
  }

  void FirstOrientation() {
    std::fill(b_.BlockDirectionMap.begin(), b_.BlockDirectionMap.end(), 0);
    std::fill(b_.RidgePeriodMap.begin(), b_.RidgePeriodMap.end(), 0);
    b_.PixelOrientationMap.assign(MapArea(g_.HalfWidth(), g_.HalfHeight()), 0);
    b_.HalfImage.assign(MapArea(g_.HalfWidth(), g_.HalfHeight()), 0);
    SampleHalfImage();
    const std::int32_t hw = g_.HalfWidth(), hh = g_.HalfHeight();
    ComputePixelOrientation(hw, hh, b_.HalfImage.data(), b_.PixelOrientationMap.data(), b_.ForegroundMask.data());
    MarkUnreliableOrientation(b_.HalfImage.data(), hw, hh, b_.PixelOrientationMap.data(), kFirstUnreliableRadius);
    ComputeBlockOrientation(hw, hh, g_.BlockColumns, g_.BlockRows, b_.PixelOrientationMap.data(),
                            b_.BlockDirectionMap.data());
    SmoothBlockDirections(b_.BlockDirectionMap.data(), g_.BlockColumns, g_.BlockRows);
    RecordHalf("orientation_1", MapKind::Orientation, b_.PixelOrientationMap);
    RecordHalf("reliability_1", MapKind::Grey, b_.HalfImage);
    RecordBlocks("block_orientation_1", MapKind::Orientation, b_.BlockDirectionMap);
  }

  void DetectCore() {
    const std::int32_t hw = g_.HalfWidth(), hh = g_.HalfHeight();
    const std::uint8_t* orientation = b_.PixelOrientationMap.data();
    DetectSingularPoints(hw, hh, orientation, &state_.Points, b_.HalfImage.data());
    if (state_.Points.HasCore())
      state_.Points.CoreDirection =
          EstimateCoreDirection(hw, hh, orientation, state_.Points.CoreY / 2, state_.Points.CoreX / 2);
    if (state_.Sink != nullptr) state_.Sink->OnSingularPoints(state_.Points);
  }

  void SmoothAlongBlocks() {
    SmoothAlongBlockDirections(g_.PaddedWidth, g_.PaddedHeight, b_.PaddedFrame.data(), b_.BlockDirectionMap.data());
    RecordFrame("smoothed_1", MapKind::Grey);
  }

  void SecondOrientation() {
    SampleHalfImage();
    const std::int32_t hw = g_.HalfWidth(), hh = g_.HalfHeight();
    ComputePixelOrientation(hw, hh, b_.HalfImage.data(), b_.PixelOrientationMap.data(), nullptr);
    MarkUnreliableOrientation(b_.HalfImage.data(), hw, hh, b_.PixelOrientationMap.data(), kSecondUnreliableRadius);
    RecordHalf("orientation_2", MapKind::Orientation, b_.PixelOrientationMap);
    RecordHalf("reliability_2", MapKind::Grey, b_.HalfImage);
  }

  void SmoothAlongPixels() {
    SmoothAlongPixelOrientation(g_.PaddedWidth, g_.PaddedHeight, b_.PaddedFrame.data(), b_.PixelOrientationMap.data());
    RecordFrame("smoothed", MapKind::Grey);
  }

  void BlockSectors() {
    ComputeBlockOrientation(g_.HalfWidth(), g_.HalfHeight(), g_.BlockColumns, g_.BlockRows,
                            b_.PixelOrientationMap.data(), b_.BlockDirectionMap.data());
    QuantizeBlockDirections(state_, b_.BlockDirectionMap.data(), g_.BlockColumns, g_.BlockRows);
    RecordBlocks("block_sectors", MapKind::Sector, b_.BlockDirectionMap);
  }

  void RidgePeriod() {
    if (!EstimateRidgePeriod(g_.PaddedWidth, g_.PaddedHeight, b_.PaddedFrame.data(), b_.BlockDirectionMap.data(),
                             b_.RidgePeriodMap.data()))
      throw std::bad_alloc();
    RecordBlocks("ridge_period", MapKind::Period, b_.RidgePeriodMap);
  }

  void Binarize() {
    if (!BinarizeRidges(g_.PaddedWidth, g_.PaddedHeight, b_.PaddedFrame.data(), b_.PixelOrientationMap.data(),
                        b_.RidgePeriodMap.data()))
      throw std::bad_alloc();
    RecordFrame("binarised", MapKind::Grey);
  }

  void ThinAndLabel() {
    const std::int32_t pw = g_.PaddedWidth, ph = g_.PaddedHeight;
    std::uint8_t* frame = b_.PaddedFrame.data();
    ThinRidges(pw, ph, pw - kThinningMargin, ph - kThinningMargin, frame);
    RemoveStaircasePixels(kThinningMargin, pw, ph, kThinningMargin, pw - kThinningMargin, ph - kThinningMargin, frame);
    RecordFrame("thinned", MapKind::Skeleton);
    RepairSkeleton(g_, frame, b_.BlockDirectionMap.data());
    RecordFrame("skeleton", MapKind::Skeleton);
  }

  // The reference point in input pixels; a non-zero code ends the run with it.
  std::int32_t LocateReference(ReferencePoint& reference) const {
    const SingularPoints points = state_.Points;
    return LocateReferencePoint(g_, b_.PaddedFrame.data(), b_.ForegroundMask.data(), b_.BlockDirectionMap.data(),
                                points, &reference.Y, &reference.X);
  }

  std::uint8_t* Template(ReferencePoint reference) {
    return BuildTemplate(state_, b_.PaddedFrame.data(), b_.HalfImage.data(), reference.X, reference.Y);
  }

  RunBuffers& Buffers() { return b_; }

 private:
  ExtractionState& state_;
  const ExtractionGeometry g_;
  RunBuffers b_;
};

bool SizeFits(const ExtractionGeometry& g) {
  return g.Width >= kMinImageSide && g.Width <= kMaxImageSide && g.Height >= kMinImageSide && g.Height <= kMaxImageSide;
}

std::int32_t RunPipeline(ExtractionState& state, Run& run, const std::uint8_t* image, std::uint8_t* outTemplate,
                         std::uint32_t* outLength) {
  const ExtractionGeometry& g = state.Geometry;
  run.AllocateFirstBuffers();
  PublishedMaps published(state, run.Buffers());

  // The geometry is the state's own, so nothing clears it while the stages run.
  run.Preprocess(image);
  run.FrameImage();
  run.FirstOrientation();
  run.DetectCore();
  run.SmoothAlongBlocks();
  run.SecondOrientation();
  run.SmoothAlongPixels();
  run.BlockSectors();
  run.RidgePeriod();
  run.Binarize();
  run.ThinAndLabel();
  ReferencePoint reference;
  if (const std::int32_t code = run.LocateReference(reference); code != 0) return code;
  std::uint8_t* templ = run.Template(reference);
  if (templ == nullptr) return kExtractNoGeometry;
  AppendSummaryBlock(templ, static_cast<size_t>(g.TemplateSize));

  const std::uint32_t count = templ[kOffsetCount];
  if (outLength != nullptr) *outLength = 4 * count + kTemplateFixedLength;
  std::memcpy(outTemplate, templ, static_cast<size_t>(g.TemplateSize));
  return 0;
}

}  // namespace

std::int32_t SetExtractionParameters(ExtractionState& state, std::int32_t width, std::int32_t height,
                                     std::int32_t templateSize) {
  state.ParametersSet = true;
  if (!state.GeometrySet) InitExtractionGeometry(state, width, height, templateSize);
  return 0;
}

std::int32_t ResetExtractionParameters(ExtractionState& state) {
  state.GeometrySet = false;
  return 0;
}

void InitExtractionGeometry(ExtractionState& state, std::int32_t width, std::int32_t height,
                            std::int32_t templateSize) {
  state.Geometry = MakeExtractionGeometry(width, height, templateSize);
  state.GeometrySet = true;
}

std::int32_t ExtractTemplate(ExtractionState& state, const std::uint8_t* image, std::uint8_t* outTemplate,
                             std::uint32_t* outLength) {
  return ExtractMinutiae(state, image, outTemplate, outLength);
}

std::int32_t ExtractMinutiae(ExtractionState& state, const std::uint8_t* image, std::uint8_t* outTemplate,
                             std::uint32_t* outLength) {
  if (image == nullptr || outTemplate == nullptr) return -1;
  const ExtractionGeometry g = state.Geometry;
  std::memset(outTemplate, 0, static_cast<size_t>(std::max(g.TemplateSize, 0)));
  if (!state.ParametersSet) return kExtractNoParameters;
  if (!state.GeometrySet) return kExtractNoGeometry;
  if (!SizeFits(g)) return -1;
  try {
    Run run(state);
    const std::int32_t result = RunPipeline(state, run, image, outTemplate, outLength);
    if (result != 0) std::memset(outTemplate, 0, static_cast<size_t>(g.TemplateSize));
    return result;
  } catch (const std::bad_alloc&) {
    std::memset(outTemplate, 0, static_cast<size_t>(g.TemplateSize));
    return -1;
  }
}

std::int32_t CopyToPaddedFrame(const ExtractionGeometry& g, const std::uint8_t* image, std::uint8_t* frame) {
  std::memset(frame, kFrameWhite, MapArea(g.PaddedWidth, g.PaddedHeight));
  for (std::int32_t row = 0; row < g.Height; ++row)
    std::memcpy(frame + static_cast<size_t>(g.PadY + row) * g.PaddedWidth + g.PadX,
                image + static_cast<size_t>(row) * g.Width, static_cast<size_t>(g.Width));
  return 0;
}

void QuantizeBlockDirections(const ExtractionState& state, std::uint8_t* blockDirections, std::int32_t columns,
                             std::int32_t rows) {
  if (!state.GeometrySet) return;
  const auto& sectors = Tables().SectorTable;
  for (size_t i = 0; i < MapArea(columns, rows); ++i) blockDirections[i] = sectors[blockDirections[i]];
}

std::uint8_t* BuildTemplate(ExtractionState& state, std::uint8_t* frame, const std::uint8_t* reliabilityMap,
                            std::int32_t refX, std::int32_t refY) {
  if (state.TemplateArea == nullptr || state.BlockDirectionMap == nullptr) return nullptr;
  const ExtractionGeometry& g = state.Geometry;
  std::memset(state.TemplateArea, 0, static_cast<size_t>(g.TemplateSize));
  const MinutiaScanMaps maps{state.BlockDirectionMap, reliabilityMap};
  CollectMinutiae(g, frame, g.MinutiaeLimit, maps, refX, refY, state.Selection, state.TemplateArea);
  return state.TemplateArea;
}

}  // namespace vexa::algorithm
