// A capture test: an instance with a scripted simulated reader open, the manual clock in
// place, the FIR stand-in, and callbacks that record what the flows report. Time moves
// only when the capture callback advances it, frame by frame.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "device/device_fixture.h"
#include "exports/instance_flow_host.h"
#include "fake_fir_ops.h"
#include "instance/instance.h"
#include "platform/clock.h"
#include "vexa/capture.h"

namespace vexa::test {

// The two fingers the reader can show: every pixel of a finger's image holds its value.
constexpr std::uint8_t kFingerA = 30;
constexpr std::uint8_t kFingerB = 200;
constexpr std::uint32_t kImageSide = 16;

// What the caller's callbacks saw.
struct CallbackLog {
  platform::ManualClock* clock = nullptr;
  std::uint32_t advance_ms = 0;  // time that passes with every frame
  int stop_after = -1;           // the capture callback asks to stop at this frame (0-based)
  int frames = 0;
  std::vector<std::uint32_t> qualities, statuses;
  std::vector<std::uint32_t> events;
  std::vector<std::uint32_t> event_times;  // start, capture-start and end tick of each event

  static std::uint32_t VEXA_CALL OnFrame(void* data, void* user) {
    auto& log = *static_cast<CallbackLog*>(user);
    const auto& frame = *static_cast<CaptureCallbackData*>(data);
    log.qualities.push_back(frame.Quality);
    log.statuses.push_back(frame.Extra[0]);
    const bool stop = log.frames++ == log.stop_after;
    if (log.clock && log.advance_ms) log.clock->Advance(log.advance_ms);
    return stop ? 1 : 0;
  }
  static std::uint32_t VEXA_CALL OnEvent(void* data, void* user) {
    auto& log = *static_cast<CallbackLog*>(user);
    const auto& event = *static_cast<EventCallbackData*>(data);
    log.events.push_back(event.Code);
    // The enrolment wizard's events carry no times.
    if (event.Times) log.event_times.insert(log.event_times.end(), event.Times, event.Times + 3);
    return 0;
  }
};

class CaptureFixture : public DeviceFixture {
 protected:
  // The flows' pauses wait for the test to move time unless it asks for time that
  // moves on by itself with every pause.
  explicit CaptureFixture(platform::ManualClock::SleepMode mode = platform::ManualClock::SleepMode::kWaitForAdvance)
      : clock_(1000, mode), clock_override_(clock_) {
    WriteImage("a.pgm", kFingerA);
    WriteImage("b.pgm", kFingerB);
    log_.clock = &clock_;
  }

  // Opens a reader scripted with the stream; "@A" and "@B" stand for the fingers' images.
  void Open(const std::string& library, std::uint16_t id, std::string script) {
    for (auto [mark, file] : {std::pair{"@A", "a.pgm"}, std::pair{"@B", "b.pgm"}}) {
      const std::string path = (dir_ / file).string();
      for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark, at))
        script.replace(at, 2, path);
    }
    OpenSized(library, id, "size 16 16\n" + script);
  }
  // Opens a reader whose image size is that of its first image.
  void OpenSized(const std::string& library, std::uint16_t id, const std::string& script) {
    reader_ = &Install(library, script);
    ASSERT_EQ(instance_.OpenDevice(id), 0u);
    reader_->ClearLog();
  }
  void OpenPlemar(const std::string& script) { Open("Plemar.dll", 0x0004, script); }

  // A windowless option whose callbacks record into log_.
  WindowOption Windowless(std::uint32_t advance_ms = 0) {
    log_.advance_ms = advance_ms;
    WindowOption window{};
    window.Length = sizeof window;
    window.Style = VEXA_STYLE_NO_WINDOW;
    window.CaptureCallback = {VEXA_CALLBACK_CAPTURE, &CallbackLog::OnFrame, &log_};
    window.EventCallback = {VEXA_CALLBACK_EVENT, &CallbackLog::OnEvent, &log_};
    return window;
  }

  SimReaderCopy& reader() { return *reader_; }

  // Forgets what the callbacks saw, for the next case of a table.
  void ResetLog(int stop_after = -1) {
    log_ = {};
    log_.clock = &clock_;
    log_.stop_after = stop_after;
  }

  platform::ManualClock clock_;
  platform::ScopedClockOverride clock_override_;
  api::CBSPInstance instance_;
  api::InstanceFlowHost host_{instance_};  // what the flows see of instance_
  FakeFirOps fir_;
  CallbackLog log_;

 private:
  void WriteImage(const std::string& name, std::uint8_t value) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << "P5\n" << kImageSide << " " << kImageSide << "\n255\n";
    out << std::string(kImageSide * kImageSide, static_cast<char>(value));
  }

  SimReaderCopy* reader_ = nullptr;
};

}  // namespace vexa::test
