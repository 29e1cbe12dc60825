// The windowless flows with the instance's own FIR engine, on real prints: a FIR
// captured from one impression, made a template with a payload, is verified by a second
// impression of the same finger, and not by another finger.
#include <gtest/gtest.h>

#include "capture_fixture.h"
#include "fir/fir_engine.h"
#include "support/shared_data.h"
#include "ui/capture_flow.h"
#include "ui/engine_fir_ops.h"

namespace vexa::ui {
namespace {

using fir::CFIREngine;

// Builds the reader script for one impression: the same image frame twice at 80, then the lines
// lift, frame 0 and place. The text ends in a newline, so touches can be joined end to end into
// one script.
std::string Touch(const std::string& print) {
  const std::string path = test::SharedPath("data/fvc2002/DB1_B/" + print + ".tif").string();
  return "frame 80 image " + path + "\nframe 80 image " + path + "\nlift\nframe 0\nplace\n";
}

class EngineCaptureTest : public test::CaptureFixture {};

TEST_F(EngineCaptureTest, VerifiesTheSameFingerAndNotAnother) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  // The order of the touches is the order in which the flows below take them: 101_1 feeds the
  // capture, 101_2 the verification that matches, and the four 102 prints the one that must not.
  // Moving a touch changes which flow sees it.
  OpenSized(
      "Plemar.dll", 0x0004,
      Touch("101_1") + Touch("101_2") + Touch("102_1") + Touch("102_2") + Touch("102_3") + Touch("102_4") + "repeat\n");
  EngineFirOps fir(instance_.fir_engine());
  CFIREngine& engine = instance_.fir_engine();
  WindowOption window = Windowless();

  FIRHandle captured = nullptr, audit = nullptr;
  ASSERT_EQ(CaptureEx(host_, fir, VEXA_PURPOSE_VERIFY, &captured, 1000, &audit, &window, nullptr, 0), 0u);
  FIRHeader header{};
  ASSERT_EQ(CFIREngine::GetHeaderFromHandle(audit, &header), 0u);
  // The encrypted bit is masked off, so the check holds whether or not the engine encrypted the
  // FIR.
  EXPECT_EQ(header.DataType & ~VEXA_FIR_DATA_ENCRYPTED, VEXA_FIR_DATA_RAW);
  EXPECT_EQ(header.Purpose, VEXA_PURPOSE_AUDIT);
  // Freed now because VerifyEx below writes a new handle into the same variable, and this one
  // would then be lost.
  ASSERT_EQ(CFIREngine::FreeFIRHandle(audit), 0u);
  ASSERT_EQ(CFIREngine::GetHeaderFromHandle(captured, &header), 0u);
  EXPECT_EQ(header.DataType & ~VEXA_FIR_DATA_ENCRYPTED, VEXA_FIR_DATA_PROCESSED);
  EXPECT_EQ(header.Purpose, VEXA_PURPOSE_VERIFY);

  std::uint8_t bound[] = {'k', 'e', 'y'};
  // The payload is three bytes with no terminating zero, so the comparison further down builds its
  // string from pointer and length.
  const FIRPayload payload{sizeof bound, bound};
  const InputFIR captured_input = HandleInput(&captured);
  FIRHandle enrolled = nullptr;
  ASSERT_EQ(engine.CreateTemplate(&captured_input, nullptr, &enrolled, &payload, 0), 0u);
  const InputFIR stored = HandleInput(&enrolled);

  std::uint8_t result = 0;
  FIRPayload received{};
  ASSERT_EQ(VerifyEx(host_, fir, &stored, &result, &received, 1000, &audit, &window, nullptr, 0), 0u);
  EXPECT_EQ(result, 1u);
  ASSERT_EQ(received.Length, sizeof bound);
  EXPECT_EQ(std::string(received.Data, received.Data + received.Length), "key");
  ASSERT_NE(audit, nullptr);
  ASSERT_EQ(CFIREngine::FreeFIRHandle(audit), 0u);
  ASSERT_EQ(CFIREngine::FreePayload(&received), 0u);

  // Clears the log so that the Refresh count below covers the second verification alone.
  ResetLog();
  window = Windowless(100);
  EXPECT_EQ(VerifyEx(host_, fir, &stored, &result, &received, 1000, &audit, &window, nullptr, 0), VEXA_TIMEOUT);
  // The variable still held 1 from the match above, so a 0 shows that the timed-out call wrote it.
  // A finger that does not match does not end the flow either: it goes on to the next one until
  // the time runs out.
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(audit, nullptr);
  EXPECT_EQ(received.Data, nullptr);
  EXPECT_GE(reader().Count("Refresh"), 2u) << "each other finger was verified and refused";

  CFIREngine::FreeFIRHandle(captured);
  CFIREngine::FreeFIRHandle(enrolled);
}

}  // namespace
}  // namespace vexa::ui
