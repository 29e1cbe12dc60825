/*
 * Keeps the state the FIR operations share, builds new records from it, and turns caller input
 * into records and handles into output structures. A handle stands for a heap FIRRecord, so the
 * functions that take one convert it with ToRecord and pass the record to the codec, which does
 * the serialising. Input goes the other way: InputFIRToRecord picks a parser by Form and fills a
 * separate record, while ResolvedFIR avoids the copy when the input is a handle. The extractor,
 * the matcher, the pending block and the id generator are touched here under state_mutex_; the
 * device fields are read without it and rely on settings staying still during an operation.
 */
#include "fir/fir_engine.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/feature_matcher.h"
#include "fir/fir_codec.h"
#include "fir/fir_text.h"

namespace vexa::fir {
namespace {

// 0..32767, the range record ids have always had.
constexpr std::uint32_t kRandomIdMask = 0x7FFF;

// The caller holds state_mutex_, so two threads cannot both find the slot empty. Any exception
// from the allocation or the constructor becomes an error code and leaves the slot empty, so a
// later call tries again.
template <typename T>
std::uint32_t CreateOnce(std::unique_ptr<T>& slot) {
  if (slot) return VEXA_OK;
  try {
    slot = std::make_unique<T>();
  } catch (...) {
    return VEXA_ERROR_ENGINE_CREATION;
  }
  return VEXA_OK;
}

}  // namespace

CFIREngine::CFIREngine() : random_(std::random_device{}()) { pending_.Length = VEXA_FIR_EXTENSION_LENGTH; }

// Defined here, where the extractor and matcher headers are included, because unique_ptr needs the
// complete types to delete them.
CFIREngine::~CFIREngine() = default;

void CFIREngine::SetDevice(std::uint16_t id, const SensorInfo* sensor_info) {
  device_id_ = id;
  if (sensor_info) sensor_ = *sensor_info;
}

std::uint32_t CFIREngine::CreateExtractor() {
  const std::lock_guard<std::mutex> hold(state_mutex_);
  return CreateOnce(extractor_);
}

std::uint32_t CFIREngine::CreateMatcher() {
  const std::lock_guard<std::mutex> hold(state_mutex_);
  return CreateOnce(matcher_);
}

FIRExtension CFIREngine::Pending() const {
  const std::lock_guard<std::mutex> hold(state_mutex_);
  return pending_;
}

std::unique_ptr<FIRRecord> CFIREngine::NewFIRRecord(std::uint16_t dataType, std::uint16_t purpose,
                                                    std::uint16_t quality, std::uint8_t fingerCount,
                                                    std::uint8_t reserved1, std::uint8_t samplesPerFinger) {
  auto record = std::make_unique<FIRRecord>();
  record->header.HeaderLength = VEXA_EXTENDED_FIR_HEADER_LENGTH;
  record->header.Version = version_;
  record->header.DataType = dataType;
  record->header.Purpose = purpose;
  record->header.Quality = quality;
  record->header.Extension.Length = VEXA_FIR_EXTENSION_LENGTH;
  {
    const std::lock_guard<std::mutex> hold(state_mutex_);
    // Drawing a number changes the generator's state, hence the lock even though the record is
    // still private to this call. The mask keeps the low 15 bits: a draw of 40000 gives 7232.
    record->randomId = static_cast<std::uint32_t>(random_()) & kRandomIdMask;
  }
  // The casts keep only the low bits that the record's fields hold: a device id of 0x0102 is
  // stored as 0x02.
  record->deviceKind = static_cast<std::uint8_t>(device_id_);
  record->brightness = static_cast<std::uint8_t>(sensor_.Brightness);
  record->secondLevel = static_cast<std::uint8_t>(sensor_.SecondLevel);
  record->thirdLevel = static_cast<std::uint8_t>(sensor_.ThirdLevel);
  record->imageWidth = static_cast<std::uint16_t>(sensor_.ImageWidth);
  record->imageHeight = static_cast<std::uint16_t>(sensor_.ImageHeight);
  record->always12 = kAlways12;
  record->fingerCount = fingerCount;
  record->reserved1 = reserved1;
  record->samplesPerFinger = samplesPerFinger;
  return record;
}

std::uint32_t CFIREngine::FreeFIRHandle(FIRHandle handle) {
  if (!handle) return VEXA_ERROR_NULL_ARGUMENT;
  delete ToRecord(handle);
  return VEXA_OK;
}

std::uint32_t CFIREngine::GetFIRFromHandle(FIRHandle handle, StandardFIR* out) {
  return GetExtendedFIRFromHandle(handle, out, VEXA_FIR_FORMAT_STANDARD);
}

std::uint32_t CFIREngine::GetExtendedFIRFromHandle(FIRHandle handle, void* out, std::uint32_t format) {
  if (!handle) return VEXA_ERROR_NULL_ARGUMENT;
  return RecordToFIR(ToRecord(handle), out, format, true);
}

std::uint32_t CFIREngine::GetExtendedHeaderFromHandle(FIRHandle handle, void* out, std::uint32_t format) {
  if (!handle || !out) return VEXA_ERROR_NULL_ARGUMENT;
  SerializedFIR fir;
  // The whole record is serialised just to obtain its header; on failure the caller's buffer is
  // left untouched.
  if (const std::uint32_t code = SerializeRecord(*ToRecord(handle), format, true, fir)) return code;
  std::memcpy(out, &fir.header, HeaderBytes(format));
  return VEXA_OK;
}

std::uint32_t CFIREngine::GetHeaderFromHandle(FIRHandle handle, FIRHeader* out) {
  return GetExtendedHeaderFromHandle(handle, out, VEXA_FIR_FORMAT_STANDARD);
}

std::uint32_t CFIREngine::FreeFIR(void* fir) { return fir::FreeFIR(fir); }

std::uint32_t CFIREngine::FreeTextFIR(TextFIR* text) { return fir::FreeTextFIR(text); }

std::uint32_t CFIREngine::FreePayload(FIRPayload* payload) {
  if (!payload || payload->Length == 0 || !payload->Data) return VEXA_OK;
  std::free(payload->Data);
  // Zeroing clears the pointer and Length, so a second call with the same payload returns at the
  // check above.
  std::memset(payload, 0, sizeof *payload);
  return VEXA_OK;
}

std::uint32_t InputFIRToRecord(const InputFIR* input, FIRRecord& out) {
  ClearFIRRecord(out);
  if (!input) return VEXA_ERROR_NULL_ARGUMENT;
  std::uint32_t code = VEXA_OK;
  switch (input->Form) {
    case VEXA_FIR_FORM_EMPTY: break;
    case VEXA_FIR_FORM_HANDLE:
      if (input->FIR.Handle && *input->FIR.Handle) code = CopyFIRRecord(ToRecord(*input->FIR.Handle), out);
      break;
    case VEXA_FIR_FORM_STRUCTURE: code = FIRToRecord(input->FIR.Any, out); break;
    case VEXA_FIR_FORM_TEXT: code = TextFIRToRecord(input->FIR.Text, out); break;
    default: code = VEXA_ERROR_INPUT_FIR_FORM;
  }
  // A parser may fail after filling part of the record; clearing it keeps callers from seeing a
  // partial result.
  if (code != VEXA_OK) ClearFIRRecord(out);
  return code;
}

std::uint32_t ResolvedFIR::Resolve(const InputFIR* input) {
  // Points back at the local record first, so a reused object does not keep an earlier handle's
  // record when this call fails.
  record_ = &local_;
  ClearFIRRecord(local_);
  if (input && input->Form == VEXA_FIR_FORM_HANDLE) {
    if (!input->FIR.Handle || !*input->FIR.Handle) return VEXA_ERROR_NULL_ARGUMENT;
    // No copy is made: changes through record() reach the handle's own record, and the handle must
    // outlive this object's use of it.
    record_ = ToRecord(*input->FIR.Handle);
    return VEXA_OK;
  }
  return InputFIRToRecord(input, local_);
}

}  // namespace vexa::fir
