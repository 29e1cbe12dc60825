/*
 * Prepares and rates the scan buffers of a finger slot. OrderScansByQuality checks that both scans
 * are complete, scores each through ScanQuality and has SwapScans exchange the whole pair, so
 * image, template, length and quality stay together.
 */
#include "ui/enroll_records.h"

#include <algorithm>
#include <utility>

#include "algorithm/quality/quality_estimator.h"

namespace vexa::ui {

void EnrollFingerRecord::AllocateMissingBuffers(std::size_t image_bytes) {
  for (std::size_t j = 0; j < kEnrollSamplesPerFinger; ++j) {
    if (images[j].empty()) images[j].assign(image_bytes, 0);
    if (templates[j].empty()) templates[j].assign(kEnrollTemplateSize, 0);
  }
}

void EnrollFingerRecord::SwapScans() {
  std::swap(images[0], images[1]);
  std::swap(templates[0], templates[1]);
  std::swap(template_lengths[0], template_lengths[1]);
  std::swap(qualities[0], qualities[1]);
}

std::uint32_t CountEnrolledFingers(const EnrollFingerTable& table) {
  return static_cast<std::uint32_t>(
      std::count_if(table.begin(), table.end(), [](const EnrollFingerRecord& slot) { return slot.IsEnrolled(); }));
}

namespace {

std::int32_t ScanQuality(const EnrollFingerRecord& slot, std::size_t j, std::uint32_t width, std::uint32_t height) {
  const std::vector<std::uint8_t>& templ = slot.templates[j];
  // The recorded length is capped at the buffer's size, so the estimator is not told of bytes the
  // vector lacks.
  const std::size_t length = std::min<std::size_t>(slot.template_lengths[j], templ.size());
  return algorithm::EstimateImageQuality(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                         slot.images[j].data(), slot.images[j].size(), templ.data(), length);
}

}  // namespace

bool OrderScansByQuality(EnrollFingerRecord& slot, std::uint32_t width, std::uint32_t height) {
  if (!slot.ScannedThisRun()) return false;
  // Widened before multiplying, so the product is not cut to 32 bits.
  const std::size_t image_bytes = static_cast<std::size_t>(width) * height;
  for (std::size_t j = 0; j < kEnrollSamplesPerFinger; ++j)
    if (slot.images[j].size() < image_bytes || slot.templates[j].empty()) return false;
  // Scores of 70 and 60 exchange the scans; 60 and 60, or 50 and 60, leave them.
  if (ScanQuality(slot, 0, width, height) <= ScanQuality(slot, 1, width, height)) return false;
  slot.SwapScans();
  return true;
}

}  // namespace vexa::ui
