// The FIR engine of an instance: what the FIR operations need from the instance (the
// opened reader, the default security level, the lazily made extractor and matcher, the
// pending optional data), the resolution of an InputFIR into a record, the making of new
// records, and the static functions that hand FIRs out of handles and release what the
// library allocated.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "fir/fir_record.h"
#include "vexa/device.h"
#include "vexa/fir.h"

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

  uint16_t Version() const { return version_; }

  void SetSecurityLevel(uint32_t level) { security_level_ = level; }
  uint32_t SecurityLevel() const { return security_level_; }

  // Remembers the opened reader's id (0 when closed) and a copy of its 40-byte sensor
  // information; a null pointer keeps the previous information.
  void SetDevice(uint16_t id, const void* sensor_info);
  uint16_t DeviceId() const { return device_id_; }
  const SensorInfo& Sensor() const { return sensor_; }

  // The pending optional-data block (Length 44, all else 0 when empty).
  FIRExtension& Pending() { return pending_; }

  // Make the extractor / matcher on first use: 0, or 7 when it cannot be made.
  uint32_t CreateExtractor();
  uint32_t CreateMatcher();
  algorithm::CFeatureExtractor* Extractor() const { return extractor_.get(); }
  algorithm::CFeatureMatcher* Matcher() const { return matcher_.get(); }

  // A new empty record for the caller to fill (then UpdateFIRDataLength): HeaderLength
  // 64, the engine's Version, the given type, purpose and quality, extension Length 44, a
  // random id from the engine's own generator, the reader's device bytes and image size,
  // the given counts, empty tables.
  std::unique_ptr<FIRRecord> NewFIRRecord(uint16_t dataType, uint16_t purpose, uint16_t quality,
                                          uint8_t fingerCount, uint8_t reserved1, uint8_t samplesPerFinger);

  // ---- Static functions (the exports pass an instance handle they do not use) ----

  static uint32_t FreeFIRHandle(FIRHandle handle);
  // Format 1, encrypted.
  static uint32_t GetFIRFromHandle(FIRHandle handle, StandardFIR* out);
  // A StandardFIR or ExtendedFIR by format, encrypted.
  static uint32_t GetExtendedFIRFromHandle(FIRHandle handle, void* out, uint32_t format);
  // The header the record has once serialised encrypted in `format` (20 or 64 bytes).
  static uint32_t GetExtendedHeaderFromHandle(FIRHandle handle, void* out, uint32_t format);
  static uint32_t GetHeaderFromHandle(FIRHandle handle, FIRHeader* out);
  static uint32_t FreeFIR(void* fir);
  static uint32_t FreeTextFIR(TextFIR* text);
  // Null, Length 0 or a null pointer: 0 with nothing changed.
  static uint32_t FreePayload(FIRPayload* payload);

 private:
  uint16_t version_ = VEXA_FIR_HEADER_VERSION;
  std::unique_ptr<algorithm::CFeatureExtractor> extractor_;
  std::unique_ptr<algorithm::CFeatureMatcher> matcher_;
  uint16_t device_id_ = 0;
  SensorInfo sensor_{};
  FIRExtension pending_{};
  uint32_t security_level_ = 5;
  std::minstd_rand random_;
};

// Resolves an InputFIR into a record of the caller's own (cleared by the caller): Form 0
// an empty record, 2 a copy of the handle's record (a null handle gives an empty record),
// 3 the parsed structure, 4 the parsed text; 26 for other forms, 2 for a null input. On
// failure `out` is empty.
uint32_t InputFIRToRecord(const InputFIR* input, FIRRecord& out);

// In-place resolution: Form 2 uses the handle's record itself (a null handle is 2);
// forms 0, 3 and 4 resolve into a record this object owns.
class ResolvedFIR {
 public:
  uint32_t Resolve(const InputFIR* input);
  FIRRecord& record() { return *record_; }
  const FIRRecord& record() const { return *record_; }
  // True when record() is a handle's record (never to be released by the operation).
  bool borrowed() const { return record_ != &local_; }

 private:
  FIRRecord local_;
  FIRRecord* record_ = &local_;
};

}  // namespace vexa::fir
