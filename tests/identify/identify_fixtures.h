// Building export data, templates with hand-made summary blocks and initialised
// databases for the identification tests.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/synthetic_minutiae.h"
#include "algorithm/templates/minutiae_template.h"
#include "identify/index_search_db.h"

namespace vexa::test {

using Bytes = std::vector<std::uint8_t>;

// One finger of export data: its id and the bytes of its samples.
struct FingerSamples {
  std::uint8_t FingerId = 0;
  std::vector<Bytes> Samples;
};

// Export data of template lists over storage it owns. Every finger must have the same
// number of samples.
class OwnedExport {
 public:
  explicit OwnedExport(std::vector<FingerSamples> fingers) : fingers_(std::move(fingers)) {
    data_.Length = sizeof(ExportData);
    data_.TemplateType = VEXA_RVX_PLAIN;
    data_.FingerCount = static_cast<std::uint8_t>(fingers_.size());
    data_.SamplesPerFinger = fingers_.empty() ? 0 : static_cast<std::uint8_t>(fingers_[0].Samples.size());
    templates_.resize(fingers_.size());
    for (std::size_t f = 0; f < fingers_.size(); ++f) {
      for (Bytes& sample : fingers_[f].Samples)
        templates_[f].push_back({static_cast<std::uint32_t>(sample.size()), sample.data()});
      lists_.push_back({sizeof(ExportFingerTemplates), fingers_[f].FingerId, {0, 0, 0}, templates_[f].data()});
    }
    data_.Lists = lists_.empty() ? nullptr : lists_.data();
  }
  OwnedExport(const OwnedExport&) = delete;
  OwnedExport& operator=(const OwnedExport&) = delete;

  ExportData* get() { return &data_; }
  std::vector<ExportFingerTemplates>& lists() { return lists_; }

 private:
  std::vector<FingerSamples> fingers_;
  std::vector<std::vector<ExportTemplate>> templates_;
  std::vector<ExportFingerTemplates> lists_;
  ExportData data_{};
};

// One finger (id 0) with the given samples.
inline std::unique_ptr<OwnedExport> ExportOf(std::vector<Bytes> samples, std::uint8_t fingerId = 0) {
  return std::make_unique<OwnedExport>(std::vector<FingerSamples>{{fingerId, std::move(samples)}});
}

// A 400-byte template of a random synthetic finger (30 minutiae); different seeds give
// templates that do not match each other.
inline Bytes SyntheticTemplate(std::uint64_t seed, int minutiae = 30) {
  return TemplateOf(RandomFinger(seed, minutiae));
}

// The template with a summary block whose 48 values are `values` (sign-magnitude),
// declared by flags 0x04.
inline Bytes WithSummary(Bytes templ, const std::vector<int>& values) {
  const std::size_t offset = algorithm::kTemplateHeaderSize + algorithm::kMinutiaSize * templ[algorithm::kOffsetCount];
  for (std::size_t k = 0; k < algorithm::kSummaryBlockSize; ++k) {
    const int v = values[k % values.size()];
    templ.at(offset + k) = static_cast<std::uint8_t>(v < 0 ? 0x80 | -v : v);
  }
  templ[algorithm::kOffsetFlags] |= algorithm::kFlagSummaryBlock;
  return templ;
}

// A database initialised with a matcher of its own.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db_.Initialize(&matcher_), 0u); }

  // Adds one template under (user, finger 0, sample 0).
  void AddOne(std::uint32_t user, const Bytes& templ, std::uint8_t fingerId = 0) {
    ASSERT_EQ(db_.AddFIR(ExportOf({templ}, fingerId)->get(), user, nullptr), 0u);
  }
  std::uint32_t Count() {
    std::uint32_t n = 0;
    EXPECT_EQ(db_.GetDataCount(&n), 0u);
    return n;
  }

  algorithm::CFeatureMatcher matcher_;
  identify::CIndexSearchDB db_;
};

}  // namespace vexa::test
