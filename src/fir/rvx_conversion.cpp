// The FIR-level conversions of device-family templates: buffers of templates into
// processed FIRs or into the library's own template form, and export records back into
// FIRs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/standard_records.h"
#include "fir/fir_engine.h"
#include "fir/operation_support.h"
#include "fir/rvx_template.h"
#include "vexa/conversion.h"
#include "vexa/result.h"

namespace vexa::fir {
namespace {

constexpr std::uint16_t kRvxQuality = 100;
constexpr std::uint8_t kRvxFingerId = 1;
constexpr std::uint8_t kRvxReserved1 = 1;
constexpr std::uint32_t kMaxRvxTemplates = 255;
// The target code of ConvertRvxData that marks templates read from standard records as
// device conversions.
constexpr std::uint32_t kRvxDataCodeMarkDevice = 250;

// How many templates of templateSize bytes `length` holds: 22 when templateSize is 0
// or the length is no whole number of templates (a length below one template holds
// none, which the callers refuse themselves).
std::uint32_t CountTemplates(std::uint32_t length, std::uint32_t templateSize, std::uint32_t* count) {
  if (templateSize == 0) return VEXA_ERROR_TEMPLATE_LENGTH;
  *count = length / templateSize;
  if (length % templateSize != 0 && length >= templateSize) return VEXA_ERROR_TEMPLATE_LENGTH;
  return VEXA_OK;
}

// The bytes a type-7 template of a 404-byte slot carries ahead of its cipher text.
std::uint32_t LeadOf(std::uint32_t type, std::uint32_t templateSize) {
  return type == VEXA_RVX_AES_404 && templateSize == kRvxAes404Size ? kRvxAes404Lead : 0;
}

// Appends a template entry to the record and counts its bytes.
void AddTemplate(FIRRecord& record, TemplateBytes bytes, std::uint32_t* templateBytes) {
  *templateBytes += static_cast<std::uint32_t>(4 + bytes.size());
  record.templates.push_back(std::move(bytes));
}

}  // namespace

std::uint32_t CFIREngine::RvxToVexaBSPEx(const std::uint8_t* data, std::uint32_t length, std::uint32_t templateSize,
                                         std::uint32_t type, std::uint32_t purpose, FIRHandle* out) {
  if (data == nullptr || out == nullptr) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  std::uint32_t count = 0;
  if (const std::uint32_t code = CountTemplates(length, templateSize, &count)) return code;

  if (const StandardRecordOps* ops = StandardRecordOpsFor(type)) {
    const std::int32_t views = ops->viewCount(data, length);
    if (views <= 0) return VEXA_ERROR_TEMPLATE_LENGTH;
    std::int32_t perFinger[kRvxMaxFingerPosition + 1] = {};
    std::uint8_t fingerCount = 0;
    std::int32_t mostViews = 0;
    for (std::int32_t p = 0; p <= kRvxMaxFingerPosition; ++p) {
      perFinger[p] = ops->fingerViewCount(data, length, p, -1);
      if (perFinger[p] < 0) return VEXA_ERROR_TEMPLATE_CONVERSION;
      if (perFinger[p] == 0) continue;
      ++fingerCount;
      mostViews = std::max(mostViews, perFinger[p]);
    }
    // Views only at positions above 10 make no finger.
    if (fingerCount == 0 || mostViews > static_cast<std::int32_t>(kMaxRvxTemplates)) return VEXA_ERROR_TEMPLATE_LENGTH;
    std::unique_ptr<FIRRecord> record =
        NewFIRRecord(VEXA_FIR_DATA_PROCESSED, static_cast<std::uint16_t>(purpose), kRvxQuality, fingerCount,
                     static_cast<std::uint8_t>(std::min<std::int32_t>(views, kMaxRvxTemplates)),
                     static_cast<std::uint8_t>(mostViews));
    std::uint32_t templateBytes = 0;
    for (std::int32_t p = 0; p <= kRvxMaxFingerPosition; ++p) {
      if (perFinger[p] == 0) continue;
      record->fingers.push_back(FingerEntry{static_cast<std::uint8_t>(p), templateBytes});
      TemplateBytes view;
      for (std::int32_t v = 0; v < perFinger[p]; ++v) {
        if (ReadRecordView(*ops, data, length, p, v, &view) != algorithm::kRecordOk)
          return VEXA_ERROR_TEMPLATE_CONVERSION;
        AddTemplate(*record, view, &templateBytes);
      }
      for (std::int32_t v = perFinger[p]; v < mostViews; ++v) AddTemplate(*record, view, &templateBytes);
    }
    UpdateFIRDataLength(*record, templateBytes);
    return HandOut(std::move(record), out);
  }

  if (count == 0 || count > kMaxRvxTemplates) return VEXA_ERROR_TEMPLATE_LENGTH;
  const RvxKeys keys = CurrentRvxKeys();
  const std::uint32_t lead = LeadOf(type, templateSize);
  std::unique_ptr<FIRRecord> record = NewFIRRecord(VEXA_FIR_DATA_PROCESSED, static_cast<std::uint16_t>(purpose),
                                                   kRvxQuality, 1, kRvxReserved1, static_cast<std::uint8_t>(count));
  record->fingers.push_back(FingerEntry{kRvxFingerId, 0});
  std::uint32_t templateBytes = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    TemplateBytes converted;
    if (ConvertRvxTemplate(type, data + size_t{i} * templateSize + lead, templateSize - lead, VEXA_RVX_NATIVE,
                           &converted, kRvxFingerId, keys) != kRvxConverted)
      return VEXA_ERROR_FAILED;
    AddTemplate(*record, std::move(converted), &templateBytes);
  }
  UpdateFIRDataLength(*record, templateBytes);
  return HandOut(std::move(record), out);
}

std::uint32_t CFIREngine::RvxToVexaBSP(const std::uint8_t* data, std::uint32_t length, std::uint32_t type,
                                       std::uint32_t purpose, FIRHandle* out) {
  std::uint32_t templateSize = kRvxFixedCipherSize;
  if (type == VEXA_RVX_AES_404)
    templateSize = kRvxAes404Size;
  else if (type == VEXA_RVX_COMPACT)
    templateSize = kRvxCompactSize;
  else if (type == VEXA_RVX_PLAIN || type == VEXA_RVX_DES_EXACT || (type >= VEXA_RVX_NATIVE && type <= VEXA_RVX_ISO))
    templateSize = length;
  return RvxToVexaBSPEx(data, length, templateSize, type, purpose, out);
}

std::uint32_t CFIREngine::ImportDataToVexaBSPEx(const ExportData* data, std::uint32_t purpose, std::uint32_t dataType,
                                                FIRHandle* out) {
  if (data == nullptr || out == nullptr) return VEXA_ERROR_NULL_ARGUMENT;
  if (data->FingerCount == 0 || data->SamplesPerFinger == 0) return VEXA_ERROR_TEMPLATE_LENGTH;
  // No reader makes more: each template costs a conversion here and a comparison in
  // every later verification.
  if (data->FingerCount > VEXA_EXPORT_MAX_FINGERS ||
      std::uint32_t{data->FingerCount} * data->SamplesPerFinger > VEXA_EXPORT_MAX_TEMPLATES)
    return VEXA_ERROR_TEMPLATE_LENGTH;
  if (data->Slots == nullptr && data->Lists == nullptr) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  for (size_t f = 0; f < data->FingerCount; ++f) {
    const std::uint8_t fingerId = data->Lists != nullptr ? data->Lists[f].FingerId : data->Slots[f].FingerId;
    if (fingerId > VEXA_FINGER_LEFT_LITTLE) return VEXA_ERROR_TEMPLATE_LENGTH;
  }
  // The record holds minutiae templates: only the processed data types describe it.
  if (dataType != VEXA_FIR_DATA_PROCESSED && dataType != VEXA_FIR_DATA_PROCESSED_LP) return VEXA_ERROR_UNSUPPORTED;

  const RvxKeys keys = CurrentRvxKeys();
  const std::uint32_t type = data->TemplateType;
  const bool fromLists = data->Lists != nullptr;
  std::unique_ptr<FIRRecord> record =
      NewFIRRecord(static_cast<std::uint16_t>(dataType), static_cast<std::uint16_t>(purpose), kRvxQuality,
                   data->FingerCount, data->Reserved1, data->SamplesPerFinger);
  std::uint32_t templateBytes = 0;
  for (size_t f = 0; f < data->FingerCount; ++f) {
    const std::uint8_t fingerId = fromLists ? data->Lists[f].FingerId : data->Slots[f].FingerId;
    record->fingers.push_back(FingerEntry{fingerId, templateBytes});
    const ExportTemplate* entries = fromLists ? data->Lists[f].Templates : nullptr;
    const ExportTemplateSlot* slots = fromLists ? nullptr : data->Slots[f].Slots;
    if (entries == nullptr && slots == nullptr) return VEXA_ERROR_FAILED;
    for (size_t s = 0; s < data->SamplesPerFinger; ++s) {
      const std::uint8_t* source = fromLists ? entries[s].Data : slots[s].Template;
      std::uint32_t length = fromLists ? entries[s].Length : VEXA_EXPORT_SLOT_TEMPLATE_BYTES;
      if (fromLists && type == VEXA_RVX_AES_404 && length == kRvxAes404Size && source != nullptr) {
        source += kRvxAes404Lead;
        length -= kRvxAes404Lead;
      }
      TemplateBytes converted;
      if (ConvertRvxTemplate(type, source, length, VEXA_RVX_NATIVE, &converted, fingerId, keys) != kRvxConverted ||
          converted.size() < VEXA_EXPORT_MIN_TEMPLATE_BYTES)
        return VEXA_ERROR_FAILED;
      AddTemplate(*record, std::move(converted), &templateBytes);
    }
  }
  UpdateFIRDataLength(*record, templateBytes);
  return HandOut(std::move(record), out);
}

std::uint32_t CFIREngine::ConvertRvxData(const std::uint8_t* data, std::uint32_t totalLength,
                                         std::uint32_t templateSize, std::uint32_t type, std::uint32_t code,
                                         std::uint8_t** out) {
  if (data == nullptr || out == nullptr) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  std::uint32_t count = 0;
  if (const std::uint32_t c = CountTemplates(totalLength, templateSize, &count)) return c;
  if (count == 0) return VEXA_ERROR_TEMPLATE_LENGTH;

  const RvxKeys keys = CurrentRvxKeys();
  const bool wholeRecord = StandardRecordOpsFor(type) != nullptr;
  const std::uint32_t lead = LeadOf(type, templateSize);
  std::uint32_t result = VEXA_OK;
  std::vector<TemplateBytes> converted;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* source = wholeRecord ? data : data + size_t{i} * templateSize + lead;
    TemplateBytes t;
    // A template longer than its slot must lose nothing but zero bytes.
    if (ConvertRvxTemplate(type, source, templateSize - lead, VEXA_RVX_NATIVE, &t, kRvxFingerId, keys) !=
            kRvxConverted ||
        std::any_of(t.begin() + std::min<size_t>(t.size(), templateSize), t.end(),
                    [](std::uint8_t b) { return b != 0; })) {
      result = VEXA_ERROR_FAILED;
      break;
    }
    t.resize(std::min<size_t>(t.size(), templateSize));
    converted.push_back(std::move(t));
  }
  if (result == VEXA_OK) {
    if (code == kRvxDataCodeMarkDevice) {
      for (TemplateBytes& t : converted)
        if (t.size() > algorithm::kOffsetFlags && (t[algorithm::kOffsetFlags] & algorithm::kFlagStandardRecord))
          t[algorithm::kOffsetFlags] = algorithm::kFlagDeviceConversion;
    } else {
      result = VEXA_ERROR_UNSUPPORTED;
    }
  }
  auto buffer = std::make_unique<std::uint8_t[]>(totalLength);  // zeroed
  for (size_t i = 0; i < converted.size(); ++i)
    std::memcpy(buffer.get() + i * templateSize, converted[i].data(), converted[i].size());
  *out = buffer.release();
  return result;
}

std::uint32_t CFIREngine::FreeData(std::uint8_t* buffer) {
  delete[] buffer;
  return VEXA_OK;
}

}  // namespace vexa::fir
