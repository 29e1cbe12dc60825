// The wizard's finger slots: buffers, counting, and the ordering of a finger's two scans
// by the image-quality estimator on real prints.
#include <gtest/gtest.h>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/quality/quality_estimator.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"
#include "ui/enroll_records.h"

namespace vexa::ui {
namespace {

TEST(EnrollRecordsTest, MissingBuffersAreAllocatedZeroedAndExistingOnesKept) {
  EnrollFingerRecord slot;
  // Six bytes of value 7 stand for an image already taken. The values differ from the zero fill,
  // so overwriting them would show.
  slot.images[1].assign(6, 7);
  slot.AllocateMissingBuffers(6);
  EXPECT_EQ(slot.images[0], std::vector<std::uint8_t>(6, 0));
  EXPECT_EQ(slot.images[1], std::vector<std::uint8_t>(6, 7));
  for (const auto& templ : slot.templates) EXPECT_EQ(templ, std::vector<std::uint8_t>(kEnrollTemplateSize, 0));
}

// Slots 0, 3 and 9 are in use, but 3 is also removed, which leaves 2. Slot 5 is removed without
// being in use and must not lower the count; subtracting the removed slots from those in use would
// give 1.
TEST(EnrollRecordsTest, OnlySlotsInUseAndNotRemovedCount) {
  EnrollFingerTable table{};
  table[0].in_use = 1;
  table[3].in_use = 1;
  table[3].removed = 1;
  table[9].in_use = 1;
  table[5].removed = 1;
  EXPECT_EQ(CountEnrolledFingers(table), 2u);
}

// A slot holding two impressions of one finger, extracted as the wizard does.
class ScanOrderTest : public ::testing::Test {
 protected:
  // An ASSERT in here returns from Fill only, and the calling test goes on. The size members keep
  // the values of the last image read, so both prints need the same dimensions.
  void Fill(EnrollFingerRecord& slot, const char* first, const char* second) {
    const char* prints[] = {first, second};
    for (std::size_t j = 0; j < 2; ++j) {
      const std::string path = std::string("data/fvc2002/DB1_B/") + prints[j] + ".tif";
      test::GreyImage image = test::ReadGreyTiff(test::SharedPath(path));
      ASSERT_FALSE(image.empty());
      width_ = static_cast<std::uint32_t>(image.width);
      height_ = static_cast<std::uint32_t>(image.height);
      slot.images[j] = image.pixels;
      // The extractor writes through a raw pointer, so the buffer must have its full size before
      // the call.
      slot.templates[j].assign(kEnrollTemplateSize, 0);
      ASSERT_EQ(extractor_.ExtractFeatures(slot.images[j].data(), 0, image.width, image.height,
                                           slot.templates[j].data(), &slot.template_lengths[j], 0),
                0);
      // 60 and 61 differ, so a swap shows, and neither is 0, a value that keeps a slot from being
      // reordered.
      slot.qualities[j] = 60 + static_cast<std::uint32_t>(j);
    }
  }
  // Rates a scan with the library's estimator, so the tests needn't hard-code which print is
  // better; a higher score is better.
  std::int32_t Score(const EnrollFingerRecord& slot, std::size_t j) const {
    return algorithm::EstimateImageQuality(static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_),
                                           slot.images[j].data(), slot.images[j].size(), slot.templates[j].data(),
                                           slot.template_lengths[j]);
  }

  algorithm::CFeatureExtractor extractor_;
  std::uint32_t width_ = 0, height_ = 0;
};

TEST_F(ScanOrderTest, TheBetterScanBecomesSampleTwoWithItsTemplateAndQuality) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  EnrollFingerRecord slot;
  Fill(slot, "101_1", "101_3");
  if (Score(slot, 0) < Score(slot, 1)) slot.SwapScans();  // start with the better scan first
  ASSERT_GT(Score(slot, 0), Score(slot, 1)) << "the two impressions must rate differently";
  // A full copy, needed because the ordering changes the slot in place.
  const EnrollFingerRecord before = slot;

  EXPECT_TRUE(OrderScansByQuality(slot, width_, height_));
  EXPECT_EQ(slot.images[1], before.images[0]);
  EXPECT_EQ(slot.templates[1], before.templates[0]);
  EXPECT_EQ(slot.template_lengths[1], before.template_lengths[0]);
  EXPECT_EQ(slot.qualities[1], before.qualities[0]);
  EXPECT_EQ(slot.images[0], before.images[1]);

  // The better scan is now second, so another call must not swap it back.
  EXPECT_FALSE(OrderScansByQuality(slot, width_, height_)) << "an ordered slot stays as it is";
  EXPECT_EQ(slot.images[1], before.images[0]);
}

TEST_F(ScanOrderTest, PreFilledAndIncompleteSlotsAreNeverReordered) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  EnrollFingerRecord slot;
  Fill(slot, "101_1", "101_3");
  // With the better scan first, an intact slot would be swapped. Each copy below spoils just one
  // condition, so a refusal comes from that alone.
  if (Score(slot, 0) < Score(slot, 1)) slot.SwapScans();

  EnrollFingerRecord pre_filled = slot;
  pre_filled.qualities = {0, 0};
  EnrollFingerRecord one_scan = slot;
  one_scan.qualities[1] = 0;
  EnrollFingerRecord short_image = slot;
  // One byte less than width times height is enough to make the image incomplete.
  short_image.images[1].resize(short_image.images[1].size() - 1);
  EnrollFingerRecord no_template = slot;
  no_template.templates[0].clear();
  for (EnrollFingerRecord* s : {&pre_filled, &one_scan, &short_image, &no_template}) {
    const EnrollFingerRecord before = *s;
    EXPECT_FALSE(OrderScansByQuality(*s, width_, height_));
    EXPECT_EQ(s->images, before.images);
  }
}

}  // namespace
}  // namespace vexa::ui
