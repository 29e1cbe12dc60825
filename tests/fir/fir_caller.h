// What a caller of the library does in the FIR operation tests: an instance, raw FIRs
// made from grey images, processing, and the InputFIR forms. Everything goes through
// the exported functions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/grey_tiff.h"
#include "support/shared_data.h"
#include "vexa/vexa.h"

namespace vexa::fir::test {

inline constexpr const char* kPrintFolder = "data/fvc2002/DB1_B";

// One print of the DB1_B set, e.g. Print(101, 1); empty when the set is absent.
inline vexa::test::GreyImage Print(int finger, int impression) {
  return vexa::test::ReadGreyTiff(vexa::test::SharedPath(std::string(kPrintFolder) + "/" + std::to_string(finger) +
                                                         "_" + std::to_string(impression) + ".tif"));
}

inline InputFIR HandleInput(FIRHandle* handle) {
  InputFIR input{};
  input.Form = VEXA_FIR_FORM_HANDLE;
  input.FIR.Handle = handle;
  return input;
}

// An instance for one test, terminated at its end.
class FIRCaller : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(VexaAPI_Init(&handle_), VEXA_OK); }
  void TearDown() override {
    for (FIRHandle fir : owned_) VexaAPI_FreeFIRHandle(nullptr, fir);
    VexaAPI_Terminate(handle_);
  }

  // Keeps a handle until the test ends.
  FIRHandle Own(FIRHandle fir) {
    if (fir) owned_.push_back(fir);
    return fir;
  }

  // A raw FIR of one finger whose samples are the given images (all of one size).
  FIRHandle RawFIR(const std::vector<const vexa::test::GreyImage*>& samples, std::uint8_t fingerId = 1) {
    std::vector<ExportImage> images;
    for (const auto* image : samples)
      images.push_back(ExportImage{sizeof(ExportImage), const_cast<std::uint8_t*>(image->pixels.data())});
    ExportAuditFinger finger{sizeof(ExportAuditFinger), fingerId, {}, images.data()};
    ExportAuditData data{};
    data.Length = sizeof data;
    data.FingerCount = 1;
    data.SamplesPerFinger = static_cast<std::uint8_t>(samples.size());
    data.ImageWidth = static_cast<std::uint32_t>(samples.front()->width);
    data.ImageHeight = static_cast<std::uint32_t>(samples.front()->height);
    data.Fingers = &finger;
    FIRHandle raw = nullptr;
    EXPECT_EQ(VexaAPI_ImageToVexaBSP(handle_, &data, &raw), VEXA_OK);
    return Own(raw);
  }

  FIRHandle Processed(FIRHandle raw) {
    const InputFIR input = HandleInput(&raw);
    FIRHandle processed = nullptr;
    EXPECT_EQ(VexaAPI_Process(handle_, &input, &processed), VEXA_OK);
    return Own(processed);
  }

  // The processed FIR of prints of one finger, one sample each.
  FIRHandle ProcessedPrints(const std::vector<const vexa::test::GreyImage*>& samples, std::uint8_t fingerId = 1) {
    return Processed(RawFIR(samples, fingerId));
  }

  // VerifyMatch of two handles: the call's code and the result word.
  struct Verdict {
    std::uint32_t code;
    std::uint32_t result;
  };
  Verdict Verify(FIRHandle captured, FIRHandle stored, FIRPayload* payload = nullptr,
                 const MatchOption* option = nullptr) {
    const InputFIR a = HandleInput(&captured);
    const InputFIR b = HandleInput(&stored);
    Verdict verdict{0, 99};
    verdict.code = VexaAPI_VerifyMatchEx(handle_, &a, &b, &verdict.result, payload, option);
    return verdict;
  }

  VexaHandle handle_ = nullptr;
  std::vector<FIRHandle> owned_;
};

}  // namespace vexa::fir::test
