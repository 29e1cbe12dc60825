// A stand-in for the FIR engine: a FIR remembers the finger of its image (the image's
// first byte), so two FIRs match when they were made from the same finger. It counts
// the FIRs it holds so tests can see that nothing leaks or is freed twice.
#pragma once

#include <cstring>
#include <set>
#include <vector>

#include "ui/capture_fir_ops.h"
#include "vexa/result.h"

namespace vexa::test {

struct FakeFir {
  bool raw = false;
  std::uint8_t finger = 0;
  std::uint16_t purpose = 0;
  std::uint16_t quality = 0;
};

class FakeFirOps final : public ui::CaptureFirOps {
 public:
  ~FakeFirOps() override {
    for (FakeFir* fir : live_) delete fir;
  }

  // Makes a FIR of a finger for a test to hand in (freed with the stand-in).
  FIRHandle Make(std::uint8_t finger, bool raw) { return Track(new FakeFir{raw, finger, 1, 80}); }
  static const FakeFir& Of(FIRHandle fir) { return *reinterpret_cast<const FakeFir*>(fir); }
  std::size_t live() const { return live_.size(); }

  std::uint32_t CreateFIRFromImages(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                    FIRHandle* processed, FIRHandle* audit, std::uint32_t) override {
    ++builds;
    if (processed) *processed = nullptr;
    if (failing_builds.count(builds)) return VEXA_ERROR_EXTRACTION;
    images.push_back(image[0]);
    if (processed) *processed = Track(new FakeFir{false, image[0], purpose, quality});
    if (audit) *audit = Track(new FakeFir{true, image[0], 6, quality});
    return VEXA_OK;
  }

  std::uint32_t Process(const InputFIR* raw, FIRHandle* out, std::uint32_t) override {
    ++processed_inputs;
    *out = nullptr;
    const FakeFir* fir = Resolve(raw);
    if (!fir) return VEXA_ERROR_INPUT_FIR_FORM;
    if (!fir->raw) return VEXA_ERROR_FIR_NOT_RAW;
    *out = Track(new FakeFir{false, fir->finger, fir->purpose, fir->quality});
    return VEXA_OK;
  }

  std::uint32_t VerifyMatchEx(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                              FIRPayload* payload, const MatchOption* option, std::uint32_t lp_flag) override {
    ++verifications;
    methods.push_back(option ? option->Method : 0);
    if (!captured || !stored || !result) return VEXA_ERROR_NULL_ARGUMENT;
    *result = 0;
    if (payload) *payload = FIRPayload{0, nullptr};
    if (verify_code) return verify_code;
    const FakeFir* a = Resolve(captured);
    const FakeFir* b = Resolve(stored);
    if (!a || !b) return VEXA_ERROR_NULL_ARGUMENT;
    if (a->raw != (lp_flag != 0)) return lp_flag ? VEXA_ERROR_FIR_NOT_RAW : VEXA_ERROR_FIR_NOT_PROCESSED;
    if (b->raw) return VEXA_ERROR_FIR_NOT_PROCESSED;  // compared FIRs must have been processed first
    if (a->finger != b->finger) return VEXA_OK;
    *result = 1;
    if (payload) {
      payload->Length = 3;
      payload->Data = new std::uint8_t[3]{7, 8, 9};
      ++payloads;
    }
    return VEXA_OK;
  }

  std::uint32_t FreeFIRHandle(FIRHandle fir) override {
    if (!fir) return VEXA_ERROR_NULL_ARGUMENT;
    auto* record = reinterpret_cast<FakeFir*>(fir);
    if (!live_.erase(record)) {
      ++bad_frees;
      return VEXA_ERROR_NULL_ARGUMENT;
    }
    delete record;
    return VEXA_OK;
  }

  std::uint32_t FreePayload(FIRPayload* payload) override {
    if (payload && payload->Length && payload->Data) {
      delete[] payload->Data;
      --payloads;
      *payload = FIRPayload{0, nullptr};
    }
    return VEXA_OK;
  }

  std::set<int> failing_builds;   // builds (counted from 1) that fail with 9
  std::uint32_t verify_code = 0;  // non-zero: every verification fails with it
  int builds = 0, processed_inputs = 0, verifications = 0, payloads = 0, bad_frees = 0;
  std::vector<std::uint8_t> images;  // the finger of every image built into FIRs
  std::vector<std::uint32_t> methods;

 private:
  FIRHandle Track(FakeFir* fir) {
    live_.insert(fir);
    return reinterpret_cast<FIRHandle>(fir);
  }
  const FakeFir* Resolve(const InputFIR* input) const {
    if (!input || input->Form != VEXA_FIR_FORM_HANDLE || !input->FIR.Handle) return nullptr;
    auto* fir = reinterpret_cast<FakeFir*>(*input->FIR.Handle);
    return live_.count(fir) ? fir : nullptr;
  }

  std::set<FakeFir*> live_;
};

}  // namespace vexa::test
