// The FIR engine of an instance: what the FIR operations need from the instance (the
// opened reader, the default security level, the lazily made extractor and matcher, the
// pending optional data), the resolution of an InputFIR into a record, the making of new
// records, and the static functions that hand FIRs out of handles and release what the
// library allocated.
//
// Several threads may run the operations of one engine at once, as long as none changes
// its settings (SetSecurityLevel, SetDevice) meanwhile: the few things every operation
// may change (the pending block, the id generator, the lazily made extractor and matcher,
// the template-update distances) are kept under a lock of the engine's own. The
// instance's lock (instance/instance_lock.h) keeps the settings still.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

#include "fir/fir_record.h"
#include "vexa/conversion.h"
#include "vexa/device.h"
#include "vexa/fir.h"
#include "vexa/match.h"

namespace vexa::algorithm {
class CFeatureExtractor;
class CFeatureMatcher;
}  // namespace vexa::algorithm

namespace vexa::fir {

class CFIREngine {
 public:
  CFIREngine();
  ~CFIREngine();
  CFIREngine(const CFIREngine&) = delete;
  CFIREngine& operator=(const CFIREngine&) = delete;

  std::uint16_t Version() const { return version_; }

  void SetSecurityLevel(std::uint32_t level) { security_level_ = level; }
  std::uint32_t SecurityLevel() const { return security_level_; }

  // Remembers the opened reader's id (0 when closed) and a copy of its sensor
  // information; a null pointer keeps the previous information.
  void SetDevice(std::uint16_t id, const SensorInfo* sensor_info);
  std::uint16_t DeviceId() const { return device_id_; }
  const SensorInfo& Sensor() const { return sensor_; }

  // A copy of the pending optional-data block (Length 44, all else 0 when empty).
  FIRExtension Pending() const;

  // Make the extractor / matcher on first use: 0, or 7 when it cannot be made.
  std::uint32_t CreateExtractor();
  std::uint32_t CreateMatcher();
  algorithm::CFeatureExtractor* Extractor() const { return extractor_.get(); }
  algorithm::CFeatureMatcher* Matcher() const { return matcher_.get(); }

  // A new empty record for the caller to fill (then UpdateFIRDataLength): HeaderLength
  // 64, the engine's Version, the given type, purpose and quality, extension Length 44, a
  // random id from the engine's own generator, the reader's device bytes and image size,
  // the given counts, empty tables.
  std::unique_ptr<FIRRecord> NewFIRRecord(std::uint16_t dataType, std::uint16_t purpose, std::uint16_t quality,
                                          std::uint8_t fingerCount, std::uint8_t reserved1,
                                          std::uint8_t samplesPerFinger);

  // ---- Creation and processing (fir_processing.cpp) ----
  // Every operation that makes a FIR hands out a handle only on success (*out stays null
  // otherwise).

  // The raw FIR of one captured image of the open reader's size (one finger, id 0, one
  // sample) and, when asked, its processed FIR (mode as for Process: 9 when that fails,
  // with no output at all) and the raw FIR itself as the audit FIR (Purpose 6).
  std::uint32_t CreateFIRFromImages(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                    FIRHandle* processed, FIRHandle* audit, std::uint32_t mode);
  // Extracts every image of a raw FIR into a processed FIR: mode 0 plain templates
  // (DataType 0x02), 1 the LP extraction, 2..1024 plain extraction with the mode as the
  // template size (both DataType 0x22); modes above 1024 give 3.
  std::uint32_t Process(const InputFIR* raw, FIRHandle* out, std::uint32_t mode);
  // The new FIR (processed first when raw) completed with the stored FIR's fingers it
  // lacks, re-serialised, carrying a copy of the payload. Refuses a merge beyond 10 new
  // and 12 added fingers (0x1D), stored fingers of another sample count (0x1E) and a
  // payload that would take the data block beyond kMaxDataBlockBytes (3).
  std::uint32_t CreateTemplate(const InputFIR* newFIR, const InputFIR* stored, FIRHandle* out,
                               const FIRPayload* payload, std::uint32_t mode);
  // Every template rescaled from `from` to `to` dots per inch (raw FIRs processed first).
  std::uint32_t ConvertDPI(const InputFIR* fir, FIRHandle* out, std::uint32_t from, std::uint32_t to);
  // The first template the LP conversion accepts, converted; 23 when none converts.
  std::uint32_t LP_ConvertToNormalFIR(const InputFIR* fir, FIRHandle* out);

  // ---- Verification, comparison and optional data (fir_verification.cpp) ----

  // *result 1 match, 107 near copies (method 1), 0 no match; on 1 or 107 a given payload
  // output receives a copy of the stored payload. lpFlag 1 matches the captured raw
  // images on the LP path. A non-match is no error; 0x1F when no pair of templates could
  // be compared at all (a template unusable for the matcher or too long for it).
  std::uint32_t VerifyMatchEx(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                              FIRPayload* payload, const MatchOption* option, std::uint32_t lpFlag);
  std::uint32_t VerifyMatch(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                            FIRPayload* payload, std::uint32_t lpFlag);
  // Binds all of `data` to the pending block, then verifies without an option.
  std::uint32_t VerifyMatchWithOptionalData(const InputFIR* captured, const InputFIR* stored, const OptionalData* data,
                                            std::uint32_t* result, FIRPayload* payload, std::uint32_t lpFlag);
  // The matcher's score and matched pairs of the first template pair that gets one.
  std::uint32_t CompareTwoFIR(const InputFIR* a, const InputFIR* b, std::uint32_t* score, std::uint32_t* matchedPairs,
                              const MatchOption* option);
  // Writes the flagged fields into a copy of `fir` handed out through `out`, or into the
  // pending block when there is no FIR or no `out`.
  std::uint32_t SetOptionalData(const InputFIR* fir, const OptionalData* data, std::uint8_t flags, FIRHandle* out);
  // The binding check of the pending block against two FIRs (VEXA_ERROR_OPTIONAL_KEY to
  // VEXA_ERROR_OPTIONAL_STAMP); the pending block is emptied whatever the outcome. With
  // `bound`, the check is made against that block, taken in the same step as the pending
  // block is emptied (a verification that binds its own data).
  std::uint32_t CheckOptionalData(const FIRRecord& first, const FIRRecord& second, const FIRExtension* bound = nullptr);

  // ---- Quality grades and template update (fir_quality.cpp) ----

  // Grades (mode 0: 1 poor .. 5 excellent) or scores (mode 1, the low byte) of every
  // image of a raw FIR, written at Values[2 x finger id + sample] for samples 0 and 1
  // (entries beyond the 39 values are not written). The templates come from
  // `processed`, or from the raw FIR processed now when it is null. 3 for a mode above
  // 1 (the output untouched), 6 when `raw` holds no raw images.
  std::uint32_t GetQualityInfo(const InputFIR* raw, const InputFIR* processed, std::uint8_t mode, QualityInfo* out);
  // Replaces sample 0 of the first stored finger that a new template matches when the
  // new template lies farther than "dist1" from its sample 0 and "dist2" from its
  // sample 1 (summary-block distances); *updated 1 and *out the updated copy, else
  // *updated 0 and *out null.
  std::uint32_t UpdateFIR(const InputFIR* newFIR, const InputFIR* stored, std::uint32_t* updated, FIRHandle* out);

  // ---- Image and ridge data (image_data.cpp) ----

  // A raw FIR (Purpose 6, Quality 100) of the caller's images; asIs 0 rewrites the four
  // corner pixels of every image first. 3 for an image side beyond 16 bits, and for images
  // whose data block would exceed kMaxDataBlockBytes (before anything is copied).
  std::uint32_t ImageToVexaBSPEx(const ExportAuditData* images, FIRHandle* out, std::uint32_t asIs);
  std::uint32_t ImageToVexaBSP(const ExportAuditData* images, FIRHandle* out) {
    return ImageToVexaBSPEx(images, out, 1);
  }
  // The images of a raw FIR, released with FreeExportAuditData.
  static std::uint32_t VexaBSPToImage(const InputFIR* raw, ExportAuditData* out);
  static std::uint32_t FreeExportAuditData(ExportAuditData* data);
  // The ridge value of every template of a processed FIR, released with FreeExportRidgeData.
  static std::uint32_t VexaBSPToRidge(const InputFIR* processed, ExportRidgeData* out);
  static std::uint32_t FreeExportRidgeData(ExportRidgeData* data);

  // ---- Device-family templates (rvx_conversion.cpp) ----

  // A processed FIR (DataType 0x02, Quality 100) of the templates in `length` bytes of
  // `data`, each `templateSize` bytes of `type` (a type-7 template of 404 bytes without
  // its lead): one finger (id 1, Reserved1 1) with one sample per template. ANSI and
  // ISO records (types 35, 36) give one finger per finger position 0 to 10, Reserved1
  // the number of views, and a finger with fewer views than the most repeats its last.
  // 2 null data or out; 22 a templateSize of 0, a length that is no whole number of
  // templates or none, more than 255 templates, or no view at positions 0 to 10; 4 a
  // template that does not convert; 23 a record view that does not convert.
  std::uint32_t RvxToVexaBSPEx(const std::uint8_t* data, std::uint32_t length, std::uint32_t templateSize,
                               std::uint32_t type, std::uint32_t purpose, FIRHandle* out);
  // RvxToVexaBSPEx with the template size of the type: 404 for 7, 200 for 9, the whole
  // length for 3, 4, 10 and 11 to 36, 400 otherwise.
  std::uint32_t RvxToVexaBSP(const std::uint8_t* data, std::uint32_t length, std::uint32_t type, std::uint32_t purpose,
                             FIRHandle* out);
  // A FIR of the export record's templates (from the lists when present, else the
  // slots), of the given processed DataType (0x02 or 0x22; others give 3). 2 null record
  // or out, or neither slots nor lists; 22 no fingers or samples, more than 10 fingers or
  // 255 templates, or a finger id above 10; 4 a template that does not convert or decodes
  // to less than an empty template.
  std::uint32_t ImportDataToVexaBSPEx(const ExportData* data, std::uint32_t purpose, std::uint32_t dataType,
                                      FIRHandle* out);
  std::uint32_t ImportDataToVexaBSP(const ExportData* data, std::uint32_t purpose, FIRHandle* out) {
    return ImportDataToVexaBSPEx(data, purpose, VEXA_FIR_DATA_PROCESSED, out);
  }
  // Converts each templateSize-byte template of `data` to type 10 into a new buffer of
  // totalLength bytes, slot by slot (zero after a shorter template), released with
  // FreeData. `code` 250 turns flags with bit 0x02 into 1; any other code gives 3 with the
  // buffer still made. 2 null data or out; 22 as RvxToVexaBSPEx; 4 when a template does
  // not convert or does not fit its slot: the conversions stop and the remaining slots
  // stay zero, the buffer still being handed out.
  static std::uint32_t ConvertRvxData(const std::uint8_t* data, std::uint32_t totalLength, std::uint32_t templateSize,
                                      std::uint32_t type, std::uint32_t code, std::uint8_t** out);
  // Releases a buffer of ConvertRvxData (null: nothing); 0.
  static std::uint32_t FreeData(std::uint8_t* buffer);

  // ---- Static functions (the exports pass an instance handle they do not use) ----

  static std::uint32_t FreeFIRHandle(FIRHandle handle);
  // Format 1, encrypted.
  static std::uint32_t GetFIRFromHandle(FIRHandle handle, StandardFIR* out);
  // A StandardFIR or ExtendedFIR by format, encrypted.
  static std::uint32_t GetExtendedFIRFromHandle(FIRHandle handle, void* out, std::uint32_t format);
  // The header the record has once serialised encrypted in `format` (20 or 64 bytes).
  static std::uint32_t GetExtendedHeaderFromHandle(FIRHandle handle, void* out, std::uint32_t format);
  static std::uint32_t GetHeaderFromHandle(FIRHandle handle, FIRHeader* out);
  static std::uint32_t FreeFIR(void* fir);
  static std::uint32_t FreeTextFIR(TextFIR* text);
  // Null, Length 0 or a null pointer: 0 with nothing changed.
  static std::uint32_t FreePayload(FIRPayload* payload);

 private:
  struct UpdateDistances {
    std::uint32_t dist1;
    std::uint32_t dist2;
  };
  // Reads "dist1" and "dist2" of the template update (default 100); when the settings
  // folder cannot be found the last values stay.
  UpdateDistances ReadUpdateDistances();
  // VerifyMatchEx; with `bound`, against that optional data in place of the pending
  // block, *consumed telling whether the verification came as far as the check.
  std::uint32_t VerifyMatchBound(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                                 FIRPayload* payload, const MatchOption* option, std::uint32_t lpFlag,
                                 const FIRExtension* bound, bool* consumed);

  std::uint16_t version_ = VEXA_FIR_HEADER_VERSION;
  // Guards what the operations change: extractor_ and matcher_ while they are made,
  // pending_, the update distances and random_.
  mutable std::mutex state_mutex_;
  std::unique_ptr<algorithm::CFeatureExtractor> extractor_;
  std::unique_ptr<algorithm::CFeatureMatcher> matcher_;
  std::uint16_t device_id_ = 0;
  SensorInfo sensor_{};
  FIRExtension pending_{};
  std::uint32_t security_level_ = 5;
  // Template-update distances as last read from the settings file.
  std::uint32_t update_dist1_ = 100;
  std::uint32_t update_dist2_ = 100;
  std::minstd_rand random_;
};

// Grade 1 (score up to 45), 2 (to 60), 3 (to 75), 4 (to 85) or 5 of an estimator score.
std::uint8_t QualityGrade(std::int32_t score);

// Resolves an InputFIR into a record of the caller's own (cleared by the caller): Form 0
// an empty record, 2 a copy of the handle's record (a null handle gives an empty record),
// 3 the parsed structure, 4 the parsed text; 26 for other forms, 2 for a null input. On
// failure `out` is empty.
std::uint32_t InputFIRToRecord(const InputFIR* input, FIRRecord& out);

// In-place resolution: Form 2 uses the handle's record itself (a null handle is 2);
// forms 0, 3 and 4 resolve into a record this object owns.
class ResolvedFIR {
 public:
  ResolvedFIR() = default;
  ResolvedFIR(const ResolvedFIR&) = delete;  // record() may point into the object
  ResolvedFIR& operator=(const ResolvedFIR&) = delete;

  std::uint32_t Resolve(const InputFIR* input);
  FIRRecord& record() { return *record_; }
  const FIRRecord& record() const { return *record_; }
  // True when record() is a handle's record (never to be released by the operation).
  bool borrowed() const { return record_ != &local_; }

 private:
  FIRRecord local_;
  FIRRecord* record_ = &local_;
};

}  // namespace vexa::fir
