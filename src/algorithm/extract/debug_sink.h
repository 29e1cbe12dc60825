// An optional observer of extraction that receives every intermediate map and the
// singular points, for tests and for looking at what a stage did. Off unless one is
// installed on an extractor (CFeatureExtractor::SetSink).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "algorithm/extract/singular_points.h"

namespace vexa::algorithm {

// How the bytes of a map are to be read when it is shown as an image.
enum class MapKind {
  Grey,         // grey values as they are
  Mask,         // 0 foreground, 1 background
  Orientation,  // codes 0..119, 127 none, bit 7 unreliable
  Sector,       // sectors 0..7, 8 unusable
  Period,       // ridge period in tenths of a pixel, 252..255 none
  Skeleton,     // 0 background, 1 ridge, 3 ending, 5 bifurcation, 9 crossing
};

class ExtractionSink {
 public:
  virtual ~ExtractionSink() = default;
  // Called on the extracting thread with a map that stays valid only during the call.
  virtual void OnMap(std::string_view name, MapKind kind, std::int32_t width, std::int32_t height,
                     const std::uint8_t* pixels) = 0;
  // Called on the extracting thread once core detection has run.
  virtual void OnSingularPoints(const SingularPoints& /*points*/) {}
};

// Keeps the singular points of the extraction it observed last; the maps it ignores.
// For one extracting thread at a time.
class SingularPointsSink : public ExtractionSink {
 public:
  void OnMap(std::string_view, MapKind, std::int32_t, std::int32_t, const std::uint8_t*) override {}
  void OnSingularPoints(const SingularPoints& points) override { points_ = points; }
  const SingularPoints& Points() const { return points_; }

 private:
  SingularPoints points_;
};

// Maps a map's bytes to displayable grey (0 black, 255 white) by its kind.
std::uint8_t DisplayGrey(MapKind kind, std::uint8_t value);

// Writes every map as a binary PGM file "<prefix><nn>_<name>.pgm" into a folder
// (created when missing); nn counts the maps of the sink.
class PgmFolderSink : public ExtractionSink {
 public:
  explicit PgmFolderSink(std::filesystem::path folder, std::string prefix = {});
  void OnMap(std::string_view name, MapKind kind, std::int32_t width, std::int32_t height,
             const std::uint8_t* pixels) override;

 private:
  std::filesystem::path folder_;
  std::string prefix_;
  int count_ = 0;
};

}  // namespace vexa::algorithm
