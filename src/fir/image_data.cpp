// Images and ridge values in and out of FIRs: the grey images of a raw FIR, a raw FIR of
// the caller's images, and the ridge value of every template of a processed FIR.
#include "fir/image_data.h"

#include <cstdlib>
#include <cstring>

#include "algorithm/templates/template_utilities.h"
#include "fir/fir_engine.h"
#include "fir/operation_support.h"

namespace vexa::fir {
namespace {

constexpr std::uint16_t kImportQuality = 100;
constexpr std::uint32_t kMaxImageSide = 0xFFFF;  // the record keeps 16-bit sizes

// A count of 0 still allocates one element, so a null result always means failure. The zero fill
// matters too: pointers not yet filled in stay null, which the release functions rely on. Memory
// comes from calloc and must go back through std::free.
template <typename T>
T* AllocateZeroed(size_t count) {
  return static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
}

// One corner: the sum s of its two edge neighbours; s mod 10 = 0 gives s / 2, otherwise
// pixel r (1..9, reading order) of the 3 x 3 block one pixel in from the corner.
void RewriteCorner(std::uint8_t* image, size_t width, size_t corner, size_t neighbourA, size_t neighbourB,
                   size_t blockRow, size_t blockColumn) {
  const unsigned sum = unsigned{image[neighbourA]} + image[neighbourB];
  const unsigned r = sum % 10;
  if (r == 0) {
    image[corner] = static_cast<std::uint8_t>(sum / 2);
    return;
  }
  image[corner] = image[(blockRow + (r - 1) / 3) * width + blockColumn + (r - 1) % 3];
}

std::uint32_t CheckImages(const ExportAuditData& images) {
  if (images.ImageWidth > kMaxImageSide || images.ImageHeight > kMaxImageSide) return VEXA_ERROR_UNSUPPORTED;
  for (size_t f = 0; f < images.FingerCount; ++f) {
    const ExportAuditFinger& finger = images.Fingers[f];
    if (images.SamplesPerFinger != 0 && !finger.Images) return VEXA_ERROR_NULL_ARGUMENT;
    for (size_t s = 0; s < images.SamplesPerFinger; ++s)
      if (!finger.Images[s].Data) return VEXA_ERROR_NULL_ARGUMENT;
  }
  return VEXA_OK;
}

}  // namespace

bool RewriteImageCorners(std::uint8_t* image, std::uint32_t width, std::uint32_t height) {
  if (!image || width < kMinCornerImageSide || height < kMinCornerImageSide) return false;
  const size_t w = width;
  const size_t h = height;
  const size_t bottom = (h - 1) * w;
  RewriteCorner(image, w, 0, 1, w, 1, 1);
  RewriteCorner(image, w, w - 1, w - 2, w + w - 1, 1, w - 4);
  RewriteCorner(image, w, bottom, bottom - w, bottom + 1, h - 4, 1);
  RewriteCorner(image, w, bottom + w - 1, bottom + w - 2, bottom - 1, h - 4, w - 4);
  return true;
}

std::uint32_t CFIREngine::ImageToVexaBSPEx(const ExportAuditData* images, FIRHandle* out, std::uint32_t asIs) {
  if (!images || !out || !images->Fingers) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  if (const std::uint32_t code = CheckImages(*images)) return code;
  const bool rewrite = asIs == 0;
  const bool hasImages = images->FingerCount != 0 && images->SamplesPerFinger != 0;
  // Images need a size, and the corner rewrite needs at least 4 x 4 pixels.
  const std::uint32_t minSide = rewrite ? kMinCornerImageSide : 1;
  if (hasImages && (images->ImageWidth < minSide || images->ImageHeight < minSide)) return VEXA_ERROR_UNSUPPORTED;
  // A FIR that could not be written out is refused before any image is copied.
  const std::uint64_t imageBytes = std::uint64_t{images->ImageWidth} * images->ImageHeight;
  const std::uint64_t allImageBytes = std::uint64_t{images->FingerCount} * images->SamplesPerFinger * (4 + imageBytes);
  if (DataBlockBytes(0, images->FingerCount, allImageBytes) > kMaxDataBlockBytes) return VEXA_ERROR_UNSUPPORTED;

  const std::uint8_t firstId = images->FingerCount != 0 ? images->Fingers[0].FingerId : 0;
  std::unique_ptr<FIRRecord> record = NewFIRRecord(VEXA_FIR_DATA_RAW, VEXA_PURPOSE_AUDIT, kImportQuality,
                                                   images->FingerCount, firstId, images->SamplesPerFinger);
  record->imageWidth = static_cast<std::uint16_t>(images->ImageWidth);
  record->imageHeight = static_cast<std::uint16_t>(images->ImageHeight);
  const size_t bytes = ImageBytes(*record);
  std::uint32_t templateBytes = 0;
  for (size_t f = 0; f < images->FingerCount; ++f) {
    const ExportAuditFinger& finger = images->Fingers[f];
    record->fingers.push_back(FingerEntry{finger.FingerId, templateBytes});
    for (size_t s = 0; s < images->SamplesPerFinger; ++s) {
      const std::uint8_t* pixels = finger.Images[s].Data;
      TemplateBytes& entry = record->templates.emplace_back(pixels, pixels + bytes);
      if (rewrite) RewriteImageCorners(entry.data(), images->ImageWidth, images->ImageHeight);
      templateBytes += static_cast<std::uint32_t>(4 + bytes);
    }
  }
  UpdateFIRDataLength(*record, templateBytes);
  return HandOut(std::move(record), out);
}

std::uint32_t CFIREngine::VexaBSPToImage(const InputFIR* raw, ExportAuditData* out) {
  if (!raw || !out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = ExportAuditData{};
  out->Length = sizeof(ExportAuditData);
  FIRRecord record;
  if (const std::uint32_t code = InputFIRToRecord(raw, record)) return code;
  if (record.header.DataType != VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_RAW;
  if (!RawImagesFit(record)) return VEXA_ERROR_FIR_CHECKSUM;

  auto* fingers = AllocateZeroed<ExportAuditFinger>(record.fingerCount);
  if (!fingers) return VEXA_ERROR_FAILED;
  out->FingerCount = record.fingerCount;
  out->SamplesPerFinger = record.samplesPerFinger;
  out->ImageWidth = record.imageWidth;
  out->ImageHeight = record.imageHeight;
  out->Fingers = fingers;
  for (size_t f = 0; f < record.fingerCount; ++f) {
    fingers[f].Length = sizeof(ExportAuditFinger);
    fingers[f].FingerId = record.fingers[f].fingerId;
    fingers[f].Images = AllocateZeroed<ExportImage>(record.samplesPerFinger);
    if (!fingers[f].Images) break;
    for (size_t s = 0; s < record.samplesPerFinger; ++s) {
      const TemplateBytes& image = record.Template(f, s);
      ExportImage& entry = fingers[f].Images[s];
      entry.Length = sizeof(ExportImage);
      entry.Data = AllocateZeroed<std::uint8_t>(image.size());
      if (!entry.Data) break;
      std::memcpy(entry.Data, image.data(), image.size());
    }
  }
  // A failed allocation leaves a null pointer somewhere: release everything.
  for (size_t f = 0; f < record.fingerCount; ++f) {
    bool complete = fingers[f].Images != nullptr;
    for (size_t s = 0; complete && s < record.samplesPerFinger; ++s) complete = fingers[f].Images[s].Data;
    if (!complete) {
      FreeExportAuditData(out);
      out->Length = sizeof(ExportAuditData);
      return VEXA_ERROR_FAILED;
    }
  }
  return VEXA_OK;
}

std::uint32_t CFIREngine::FreeExportAuditData(ExportAuditData* data) {
  if (!data) return VEXA_OK;
  if (data->Fingers) {
    for (size_t f = 0; f < data->FingerCount; ++f) {
      ExportImage* images = data->Fingers[f].Images;
      if (!images) continue;
      for (size_t s = 0; s < data->SamplesPerFinger; ++s) std::free(images[s].Data);
      std::free(images);
    }
    std::free(data->Fingers);
  }
  std::memset(data, 0, sizeof *data);
  return VEXA_OK;
}

std::uint32_t CFIREngine::VexaBSPToRidge(const InputFIR* processed, ExportRidgeData* out) {
  if (!processed || !out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = ExportRidgeData{};
  out->Length = sizeof(ExportRidgeData);
  FIRRecord record;
  if (const std::uint32_t code = InputFIRToRecord(processed, record)) return code;
  if (record.header.DataType == VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_PROCESSED;
  if (!record.Consistent()) return VEXA_ERROR_FIR_CHECKSUM;

  auto* fingers = AllocateZeroed<ExportRidgeFinger>(record.fingerCount);
  if (!fingers) return VEXA_ERROR_FAILED;
  out->FingerCount = record.fingerCount;
  out->SamplesPerFinger = record.samplesPerFinger;
  out->Fingers = fingers;
  for (size_t f = 0; f < record.fingerCount; ++f) {
    fingers[f].Length = sizeof(ExportRidgeFinger);
    fingers[f].FingerId = record.fingers[f].fingerId;
    fingers[f].Values = AllocateZeroed<std::uint8_t>(record.samplesPerFinger);
    if (!fingers[f].Values) {
      FreeExportRidgeData(out);
      out->Length = sizeof(ExportRidgeData);
      return VEXA_ERROR_FAILED;
    }
    for (size_t s = 0; s < record.samplesPerFinger; ++s) {
      const TemplateBytes& templ = record.Template(f, s);
      fingers[f].Values[s] = algorithm::GetTemplateRidgeValue(templ.data(), templ.size());
    }
  }
  return VEXA_OK;
}

std::uint32_t CFIREngine::FreeExportRidgeData(ExportRidgeData* data) {
  if (!data) return VEXA_OK;
  if (data->Fingers) {
    for (size_t f = 0; f < data->FingerCount; ++f) std::free(data->Fingers[f].Values);
    std::free(data->Fingers);
  }
  std::memset(data, 0, sizeof *data);
  return VEXA_OK;
}

}  // namespace vexa::fir
