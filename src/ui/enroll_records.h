// The records the enrolment flow and the enrolment wizard share: the wizard's table of
// finger slots, the parameters the flow sets on the wizard before showing it, and the
// wizard's command numbers that decide how the flow ends.
//
// The flow (ui/enroll_flow.h) fills the parameters and pre-fills slots from a stored
// FIR, shows the wizard, and afterwards reads the slots, the finger count, the last
// command and the last accepted quality. Once the wizard finished with IDOK the flow
// orders each newly scanned finger's two scans by OrderScansByQuality; the wizard
// leaves the scans in the order they were taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/capture.h"
#include "vexa/sensor_plugin.h"

namespace vexa::algorithm {
class CFeatureExtractor;
class CFeatureMatcher;
}  // namespace vexa::algorithm

namespace vexa::ui {

class FlowHost;

// Slots of the wizard's finger table, one per finger id 1..10.
inline constexpr std::size_t kEnrollSlotCount = 10;
// Scans (samples) kept per finger.
inline constexpr std::size_t kEnrollSamplesPerFinger = 2;
// Bytes of every template buffer of a slot; a template never grows beyond it.
inline constexpr std::uint32_t kEnrollTemplateSize = 1024;

// One finger slot. A buffer that does not exist is an empty vector; an existing image
// holds width x height bytes and an existing template kEnrollTemplateSize bytes.
struct EnrollFingerRecord {
  std::uint32_t in_use = 0;    // 1 once the slot holds an enrolled finger
  std::uint32_t removed = 0;   // 1 when the user removed the finger again
  std::uint8_t finger_id = 0;  // 1..10; a pre-filled slot keeps the stored FIR's id as it is
  std::array<std::vector<std::uint8_t>, kEnrollSamplesPerFinger> images;     // grey scans
  std::array<std::uint32_t, kEnrollSamplesPerFinger> template_lengths{};     // bytes used
  std::array<std::vector<std::uint8_t>, kEnrollSamplesPerFinger> templates;  // MinutiaeTemplate buffers
  // The accepted quality of each scan in this run of the wizard; 0 for a pre-filled finger.
  std::array<std::uint32_t, kEnrollSamplesPerFinger> qualities{};

  // A slot counts as enrolled only while it is in use and not removed.
  bool IsEnrolled() const { return in_use == 1 && removed == 0; }
  // Both scans were accepted in this run (pre-filled fingers have quality 0).
  bool ScannedThisRun() const { return qualities[0] != 0 && qualities[1] != 0; }

  // Allocates the buffers that do not exist yet (zeroed), leaving existing ones as they are.
  void AllocateMissingBuffers(std::size_t image_bytes);
  // Exchanges scan 1 and scan 2: images, templates, template lengths and qualities.
  void SwapScans();
};

using EnrollFingerTable = std::array<EnrollFingerRecord, kEnrollSlotCount>;

// The number of enrolled slots.
std::uint32_t CountEnrolledFingers(const EnrollFingerTable& table);

// For a finger scanned in this run, rates both scans with the image-quality estimator
// and exchanges them when the first rates higher, so that the better scan is sample 2
// (equal scores keep the order). Pre-filled fingers and slots without both buffers are
// left alone. Returns whether the scans were exchanged.
bool OrderScansByQuality(EnrollFingerRecord& slot, std::uint32_t width, std::uint32_t height);

// What the flow sets on the wizard before showing it. The brackets give the wizard's
// own defaults, which stand when the wizard is made without the flow. The caption and
// the cancel prompt default to string table entries 1 and 2, read by the wizard at
// construction; the flow replaces them when the caller gives its own.
struct EnrollWizardParams {
  FlowHost* host = nullptr;     // the calling instance (adjustment runs on it)
  ISensor* sensor = nullptr;    // the open reader's sensor
  std::uint16_t device_id = 0;  // the instance's opened device id
  std::uint32_t width = 0;      // the open reader's image size
  std::uint32_t height = 0;
  std::uint32_t template_size = kEnrollTemplateSize;
  algorithm::CFeatureExtractor* extractor = nullptr;
  const algorithm::CFeatureMatcher* matcher = nullptr;
  std::uint32_t quality_threshold = 50;  // EnrollImageQuality [50]
  std::uint32_t max_fingers = 1;         // MaxFingersForEnroll [1]
  VexaWindowHandle parent_window = 0;    // set only with VEXA_STYLE_AT_PARENT: the wizard is embedded
  // The flow's copies of the caller's callbacks (valid while the wizard runs), or null.
  const CallbackInfo* capture_callback = nullptr;
  const CallbackInfo* event_callback = nullptr;
  const WindowOption2* finger_options = nullptr;  // fingers not offered, or null
  std::string caption;                            // UTF-8 [string table entry 1]
  std::string cancel_prompt;                      // UTF-8 [string table entry 2]
  std::uint32_t topmost = 0;                      // 1 unless VEXA_STYLE_NOT_TOPMOST [0]
  std::uint32_t skip_welcome = 0;                 // the style's VEXA_STYLE_SKIP_WELCOME bit [0]
  // Milliseconds a scan may wait for a good frame; 0 and negative values (as i32) mean
  // none [0]. The flow passes the caller's time-out, DefaultTimeout for -1.
  std::uint32_t timeout = 0;
  std::uint32_t lp_flag = 0;      // scans are extracted and matched on the LP path [0]
  std::uint32_t match_level = 5;  // EnrollSecurityLevel: the two scans must match at it [5]
  std::uint32_t min_fingers = 0;  // MinFingersForEnroll [0]
};

// The wizard's commands: each is a timer identifier whose handler carries it out. The
// last command the wizard requested tells the flow how the wizard ended.
enum EnrollCommand : std::uint32_t {
  kEnrollCancel = 0,              // Cancel confirmed: the wizard ends, the flow returns VEXA_CANCELLED
  kEnrollBackFromFirstPage = 1,   // Back on the first page of an embedded wizard: IDOK, VEXA_ENROLL_BACK
  kEnrollFirstScanAccepted = 2,   // start the second scan
  kEnrollSecondScanAccepted = 3,  // compare after a new second scan
  kEnrollFirstScanAgain = 4,      // compare after a new first scan
  kEnrollDone = 5,                // Done: the wizard ends with IDOK
  kEnrollRetryBothScans = 6,      // after a failed match
  kEnrollRetrySecondScan = 7,     // after a failed match
  kEnrollAdjust = 11,
  kEnrollNext = 12,
  kEnrollBack = 13,                // Back, scan time-out, capture-callback stop
  kEnrollReaderFailure = 14,       // the wizard ends, the flow returns VEXA_ERROR_DEVICE_LOST
  kEnrollWorkerStartFailure = 15,  // the wizard ends, the flow returns VEXA_ERROR_FAILED
};

}  // namespace vexa::ui
