// Judging templates: quality grades of the images of a raw FIR, and the update of a
// stored two-sample template with a new template that matches it but differs enough.
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/quality/quality_estimator.h"
#include "algorithm/templates/template_utilities.h"
#include "fir/fir_engine.h"
#include "fir/operation_support.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace vexa::fir {
namespace {

// The settings file and section of the template-update distances.
constexpr const char* kUpdateSettingsFile = "VexaBSP.ini";
constexpr const char* kUpdateSection = "UpdateFIR";

}  // namespace

// Grade 1..5 of an estimator score.
std::uint8_t QualityGrade(std::int32_t score) {
  if (score <= 45) return 1;
  if (score <= 60) return 2;
  if (score <= 75) return 3;
  if (score <= 85) return 4;
  return 5;
}

namespace {

constexpr std::uint32_t kMatcherMatch = 0;
constexpr size_t kGradedSamples = 2;

using WorkBuffer = std::array<std::uint8_t, kTemplateWorkBytes>;

const std::uint8_t* InWorkBuffer(WorkBuffer& buffer, const TemplateBytes& entry) {
  buffer.fill(0);
  std::memcpy(buffer.data(), entry.data(), entry.size());
  return buffer.data();
}

// The templates of the raw record: those of `processed`, or the raw FIR processed now.
std::uint32_t ResolveTemplates(CFIREngine& engine, const InputFIR* raw, const InputFIR* processed, FIRRecord& out) {
  if (processed) return InputFIRToRecord(processed, out);
  FIRHandle handle = nullptr;
  if (const std::uint32_t code = engine.Process(raw, &handle, 0)) return code;
  const std::uint32_t code = CopyFIRRecord(ToRecord(handle), out);
  CFIREngine::FreeFIRHandle(handle);
  return code;
}

// The entry of finger f, sample s, or an empty one when the record has none there.
const TemplateBytes& EntryOrEmpty(const FIRRecord& record, size_t f, size_t s) {
  static const TemplateBytes kNone;
  if (!record.Consistent() || f >= record.fingers.size() || s >= record.samplesPerFinger) return kNone;
  return record.Template(f, s);
}

}  // namespace

std::uint32_t CFIREngine::GetQualityInfo(const InputFIR* rawInput, const InputFIR* processed, std::uint8_t mode,
                                         QualityInfo* out) {
  if (!rawInput || !out) return VEXA_ERROR_NULL_ARGUMENT;
  if (mode > VEXA_QUALITY_SCORES) return VEXA_ERROR_UNSUPPORTED;
  std::memset(out, 0, sizeof *out);
  out->Mode = mode;

  FIRRecord raw;
  if (const std::uint32_t code = InputFIRToRecord(rawInput, raw)) return code;
  // The estimator reads width x height bytes per entry: only raw images of that size.
  if (raw.header.DataType != VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_RAW;
  if (!RawImagesFit(raw)) return VEXA_ERROR_FIR_CHECKSUM;
  FIRRecord templates;
  if (const std::uint32_t code = ResolveTemplates(*this, rawInput, processed, templates)) return code;

  for (size_t f = 0; f < raw.fingers.size(); ++f)
    for (size_t s = 0; s < raw.samplesPerFinger && s < kGradedSamples; ++s) {
      // Values[2 x id + sample]; ids beyond the 39 values have no place.
      const size_t index = 2 * size_t{raw.fingers[f].fingerId} + s;
      if (index >= sizeof out->Values) continue;
      const TemplateBytes& image = raw.Template(f, s);
      const TemplateBytes& templ = EntryOrEmpty(templates, f, s);
      const std::int32_t score = algorithm::EstimateImageQuality(raw.imageWidth, raw.imageHeight, image.data(),
                                                                 image.size(), templ.data(), templ.size());
      out->Values[index] = mode == VEXA_QUALITY_GRADES ? QualityGrade(score) : static_cast<std::uint8_t>(score & 0xFF);
    }
  return VEXA_OK;
}

std::uint32_t CFIREngine::UpdateFIR(const InputFIR* newInput, const InputFIR* storedInput, std::uint32_t* updated,
                                    FIRHandle* out) {
  if (!newInput || !storedInput || !updated || !out) return VEXA_ERROR_NULL_ARGUMENT;
  *updated = 0;
  *out = nullptr;
  if (const std::uint32_t code = CreateMatcher()) return code;

  FIRRecord fresh;
  auto stored = std::make_unique<FIRRecord>();
  if (InputFIRToRecord(newInput, fresh) != VEXA_OK || InputFIRToRecord(storedInput, *stored) != VEXA_OK)
    return VEXA_ERROR_NULL_ARGUMENT;
  if (!fresh.Consistent() || !stored->Consistent()) return VEXA_ERROR_NULL_ARGUMENT;
  if (stored->samplesPerFinger != 2) return VEXA_ERROR_NOT_TWO_SAMPLES;
  if (const std::uint32_t code = CheckOptionalData(fresh, *stored)) return code;
  if (fresh.header.DataType == VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_PROCESSED;
  if (!TemplatesFitWorkBuffer(fresh) || !TemplatesFitWorkBuffer(*stored)) return VEXA_ERROR_TEMPLATE_UNUSABLE;
  const std::uint32_t level =
      stored->header.Extension.SecurityLevel != 0 ? stored->header.Extension.SecurityLevel : SecurityLevel();

  const algorithm::CFeatureMatcher& matcher = *Matcher();
  WorkBuffer newBuffer, storedBuffer;
  for (size_t i = 0; i < fresh.fingers.size(); ++i)
    for (size_t j = 0; j < fresh.samplesPerFinger; ++j) {
      const TemplateBytes& candidate = fresh.Template(i, j);
      const std::uint8_t* first = InWorkBuffer(newBuffer, candidate);
      for (size_t k = 0; k < stored->fingers.size(); ++k)
        for (size_t s = 0; s < 2; ++s) {
          const std::uint8_t* second = InWorkBuffer(storedBuffer, stored->Template(k, s));
          if (matcher.Verify(first, newBuffer.size(), second, storedBuffer.size(), level) != kMatcherMatch) continue;
          const TemplateBytes& sample0 = stored->Template(k, 0);
          const TemplateBytes& sample1 = stored->Template(k, 1);
          const std::uint32_t d1 =
              algorithm::GetSummaryBlockDistance(candidate.data(), candidate.size(), sample0.data(), sample0.size());
          const std::uint32_t d2 =
              algorithm::GetSummaryBlockDistance(candidate.data(), candidate.size(), sample1.data(), sample1.size());
          const UpdateDistances limits = ReadUpdateDistances();
          if (!(d1 > limits.dist1 && d2 > limits.dist2)) continue;

          // The first sample is replaced, whichever sample matched.
          stored->Template(k, 0) = candidate;
          UpdateFIRDataLength(*stored, stored->SumTemplateBytes());
          *updated = 1;
          return HandOut(std::move(stored), out);
        }
    }
  return VEXA_OK;
}

CFIREngine::UpdateDistances CFIREngine::ReadUpdateDistances() {
  const std::optional<std::filesystem::path> folder = platform::CommonAppDataDir();
  if (!folder) {  // the last reading stays
    const std::lock_guard<std::mutex> hold(state_mutex_);
    return {update_dist1_, update_dist2_};
  }
  const std::filesystem::path file = *folder / kUpdateSettingsFile;
  const UpdateDistances read{platform::GetProfileInt(file, kUpdateSection, "dist1", 100),
                             platform::GetProfileInt(file, kUpdateSection, "dist2", 100)};
  const std::lock_guard<std::mutex> hold(state_mutex_);
  update_dist1_ = read.dist1;
  update_dist2_ = read.dist2;
  return read;
}

}  // namespace vexa::fir
