// Making FIRs: the raw and audit FIRs of a captured image, processing raw images into
// templates, template FIRs merged with a stored FIR and carrying a payload, resolution
// conversion and the LP conversion.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/feature_matcher.h"
#include "algorithm/templates/compact_template.h"
#include "fir/fir_engine.h"
#include "fir/operation_support.h"

namespace vexa::fir {
namespace {

// Processing modes: 0 plain, 1 the LP extraction, 2 and above the template size asked
// of the extractor, which must fit the work buffer.
constexpr std::uint32_t kModePlain = 0;
constexpr std::uint32_t kModeLP = 1;
constexpr std::uint32_t kMaxProcessingMode = kTemplateWorkBytes;

// Room of a template merge: the fingers of the new FIR and the stored fingers added.
constexpr size_t kMergeNewFingers = 10;
constexpr size_t kMergeAddedFingers = 12;

using WorkBuffer = std::array<std::uint8_t, kTemplateWorkBytes>;

// Processes a record held by the engine's caller (through a handle of its own).
std::uint32_t ProcessRecord(CFIREngine& engine, FIRRecord& raw, FIRHandle* out, std::uint32_t mode) {
  FIRHandle handle = ToHandle(&raw);
  const InputFIR input = HandleInputFIR(&handle);
  return engine.Process(&input, out, mode);
}

// The stored fingers whose ids the new record lacks, in stored order.
std::vector<size_t> FingersToAdd(const FIRRecord& target, const FIRRecord& stored) {
  std::vector<size_t> added;
  for (size_t k = 0; k < stored.fingers.size(); ++k) {
    const std::uint8_t id = stored.fingers[k].fingerId;
    const bool present = std::any_of(target.fingers.begin(), target.fingers.end(),
                                     [id](const FingerEntry& f) { return f.fingerId == id; });
    if (!present) added.push_back(k);
  }
  return added;
}

// Adds the stored fingers the new record lacks, after its own (its samples per finger).
std::uint32_t MergeStoredFingers(FIRRecord& target, const FIRRecord& stored) {
  if (!target.Consistent() || !stored.Consistent()) return VEXA_ERROR_FIR_CHECKSUM;
  const std::vector<size_t> added = FingersToAdd(target, stored);
  if (added.empty()) return VEXA_OK;
  if (target.fingers.size() > kMergeNewFingers || added.size() > kMergeAddedFingers) return VEXA_ERROR_TOO_MANY_FINGERS;
  if (stored.samplesPerFinger != target.samplesPerFinger) return VEXA_ERROR_SAMPLE_COUNT_DIFFERS;

  std::uint32_t templateBytes = target.SumTemplateBytes();
  for (const size_t k : added) {
    target.fingers.push_back(FingerEntry{stored.fingers[k].fingerId, templateBytes});
    for (size_t s = 0; s < target.samplesPerFinger; ++s) {
      const TemplateBytes& copy = stored.Template(k, s);
      target.templates.push_back(copy);
      templateBytes += static_cast<std::uint32_t>(4 + copy.size());
    }
  }
  target.fingerCount = static_cast<std::uint8_t>(target.fingers.size());
  UpdateFIRDataLength(target, templateBytes);
  return VEXA_OK;
}

}  // namespace

std::uint32_t CFIREngine::CreateFIRFromImages(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                              FIRHandle* processed, FIRHandle* audit, std::uint32_t mode) {
  if (processed) *processed = nullptr;
  if (audit) *audit = nullptr;
  if (!image) return VEXA_ERROR_NULL_ARGUMENT;

  std::unique_ptr<FIRRecord> raw = NewFIRRecord(VEXA_FIR_DATA_RAW, purpose, quality, 1, 0, 1);
  raw->fingers.push_back(FingerEntry{0, 0});
  raw->templates.emplace_back(image, image + ImageBytes(*raw));
  UpdateFIRDataLength(*raw, static_cast<std::uint32_t>(4 + ImageBytes(*raw)));

  if (processed && ProcessRecord(*this, *raw, processed, mode) != VEXA_OK) return VEXA_ERROR_EXTRACTION;
  if (audit) {
    raw->header.Purpose = VEXA_PURPOSE_AUDIT;
    return HandOut(std::move(raw), audit);
  }
  return VEXA_OK;
}

std::uint32_t CFIREngine::Process(const InputFIR* rawInput, FIRHandle* out, std::uint32_t mode) {
  if (!rawInput || !out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  if (mode > kMaxProcessingMode) return VEXA_ERROR_UNSUPPORTED;

  FIRRecord raw;
  if (const std::uint32_t code = InputFIRToRecord(rawInput, raw)) return code;
  if (raw.header.DataType != VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_RAW;
  if (const std::uint32_t code = CreateExtractor()) return code;
  if (!RawImagesFit(raw)) return VEXA_ERROR_FIR_CHECKSUM;

  std::unique_ptr<FIRRecord> result =
      NewFIRRecord(mode == kModePlain ? VEXA_FIR_DATA_PROCESSED : VEXA_FIR_DATA_PROCESSED_LP, raw.header.Purpose,
                   raw.header.Quality, raw.fingerCount, raw.reserved1, raw.samplesPerFinger);
  std::uint32_t templateBytes = 0;
  WorkBuffer buffer;
  for (size_t f = 0; f < raw.fingers.size(); ++f) {
    result->fingers.push_back(FingerEntry{raw.fingers[f].fingerId, templateBytes});
    for (size_t s = 0; s < raw.samplesPerFinger; ++s) {
      buffer.fill(0);
      std::uint32_t length = 0;
      const std::uint8_t* image = raw.Template(f, s).data();
      const std::int32_t code =
          mode == kModeLP
              ? Extractor()->ExtractFeaturesLP(image, raw.imageWidth, raw.imageHeight, buffer.data(), &length)
              : Extractor()->ExtractFeatures(image, DeviceId(), raw.imageWidth, raw.imageHeight, buffer.data(), &length,
                                             mode == kModePlain ? 0 : static_cast<std::int32_t>(mode));
      if (code != 0 || length > buffer.size()) return VEXA_ERROR_EXTRACTION;
      result->templates.emplace_back(buffer.begin(), buffer.begin() + length);
      templateBytes += 4 + length;
    }
  }
  UpdateFIRDataLength(*result, templateBytes);
  return HandOut(std::move(result), out);
}

std::uint32_t CFIREngine::CreateTemplate(const InputFIR* newFIR, const InputFIR* stored, FIRHandle* out,
                                         const FIRPayload* payload, std::uint32_t mode) {
  if (!newFIR || !out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  if (!IsResolvableForm(newFIR)) return VEXA_ERROR_NULL_ARGUMENT;
  if (payload && payload->Length != 0 && !payload->Data) return VEXA_ERROR_NULL_ARGUMENT;

  ResolvedFIR fresh;
  if (const std::uint32_t code = fresh.Resolve(newFIR)) return code;
  ResolvedFIR old;
  if (stored) {
    if (!IsResolvableForm(stored)) return VEXA_ERROR_NULL_ARGUMENT;
    if (const std::uint32_t code = old.Resolve(stored)) return code;
    if (old.record().header.DataType == VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_PROCESSED;
  }

  // A raw new FIR is processed first; the processed record takes its place.
  FIRRecord* target = &fresh.record();
  std::unique_ptr<FIRRecord> processed;
  if (target->header.DataType == VEXA_FIR_DATA_RAW) {
    FIRHandle handle = nullptr;
    if (const std::uint32_t code = ProcessRecord(*this, *target, &handle, mode)) return code;
    processed.reset(ToRecord(handle));
    target = processed.get();
  }
  // A processed handle's own record receives the merged fingers.
  if (stored)
    if (const std::uint32_t code = MergeStoredFingers(*target, old.record())) return code;

  auto result = std::make_unique<FIRRecord>();
  if (const std::uint32_t code = Reserialize(*target, *result)) return code;
  if (payload) {
    // A payload that would make the FIR too long to write out is refused before the copy.
    if (DataBlockBytes(payload->Length, result->fingerCount, result->templateBytes) > kMaxDataBlockBytes)
      return VEXA_ERROR_UNSUPPORTED;
    result->payload.assign(payload->Data, payload->Data + payload->Length);
  }
  UpdateFIRDataLength(*result, result->templateBytes);
  return HandOut(std::move(result), out);
}

std::uint32_t CFIREngine::ConvertDPI(const InputFIR* input, FIRHandle* out, std::uint32_t from, std::uint32_t to) {
  if (!input || !out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  FIRRecord record;
  if (const std::uint32_t code = InputFIRToRecord(input, record)) return code;
  if (from > INT32_MAX || to > INT32_MAX) return VEXA_ERROR_TEMPLATE_CONVERSION;

  std::unique_ptr<FIRRecord> processed;
  FIRRecord* source = &record;
  if (record.header.DataType == VEXA_FIR_DATA_RAW) {
    FIRHandle handle = nullptr;
    if (const std::uint32_t code = ProcessRecord(*this, record, &handle, kModePlain)) return code;
    processed.reset(ToRecord(handle));
    source = processed.get();
  }

  auto result = std::make_unique<FIRRecord>();
  if (const std::uint32_t code = Reserialize(*source, *result)) return code;
  UpdateFIRDataLength(*result, result->templateBytes);
  WorkBuffer in;
  WorkBuffer scaled;
  for (TemplateBytes& entry : result->templates) {
    if (entry.size() > in.size()) return VEXA_ERROR_TEMPLATE_CONVERSION;
    in.fill(0);
    scaled.fill(0);
    std::copy(entry.begin(), entry.end(), in.begin());
    if (algorithm::ScaleTemplateResolution(in.data(), in.size(), scaled.data(), scaled.size(),
                                           static_cast<std::int32_t>(from), static_cast<std::int32_t>(to)) != 0)
      return VEXA_ERROR_TEMPLATE_CONVERSION;
    std::copy(scaled.begin(), scaled.begin() + static_cast<std::ptrdiff_t>(entry.size()), entry.begin());
  }
  return HandOut(std::move(result), out);
}

std::uint32_t CFIREngine::LP_ConvertToNormalFIR(const InputFIR* input, FIRHandle* out) {
  if (!input || !out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  if (const std::uint32_t code = CreateMatcher()) return code;
  FIRRecord record;
  if (InputFIRToRecord(input, record) != VEXA_OK) return VEXA_ERROR_NULL_ARGUMENT;
  if (record.header.DataType == VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_PROCESSED;

  WorkBuffer buffer;
  for (TemplateBytes& entry : record.templates) {
    if (entry.size() > buffer.size()) continue;  // longer than the conversion takes
    buffer.fill(0);
    std::copy(entry.begin(), entry.end(), buffer.begin());
    std::uint32_t length = static_cast<std::uint32_t>(entry.size());
    if (Matcher()->ConvertLPTemplate(buffer.data(), &length) != 0 || length > buffer.size()) continue;
    const std::uint32_t oldLength = static_cast<std::uint32_t>(entry.size());
    entry.assign(buffer.begin(), buffer.begin() + length);
    record.header.DataLength = record.header.DataLength - oldLength + length;
    record.templateBytes = record.templateBytes - oldLength + length;
    auto result = std::make_unique<FIRRecord>(std::move(record));
    return HandOut(std::move(result), out);
  }
  // No template converts: a failure, never a success without a FIR.
  return VEXA_ERROR_TEMPLATE_CONVERSION;
}

}  // namespace vexa::fir
