// The simulated reader's sensor object: an ISensor that serves frames from a SimConfig.
//
// Capture and RollCapture run the frame stream on a thread of their own and call the
// frame callback there, as real drivers do; the calling thread waits for the result.
// SetCallback with a null callback waits until a running callback has returned (unless
// it is called from that callback).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "grey_image.h"
#include "sim_script.h"
#include "vexa/sensor_plugin.h"

namespace vexa::sim {

// What a sensor needs from its library: the configuration in force and the call log.
class SimHost {
 public:
  virtual ~SimHost() = default;
  // The configuration to use now; nullopt (with why) when the configured source is bad.
  virtual std::optional<SimConfig> ActiveConfig(std::string* error) = 0;
  virtual void Log(const std::string& line) = 0;
  // The first answer byte of a finger when the script names none.
  virtual std::uint8_t DefaultPresenceByte() = 0;
};

// A sensor's own failures, returned where a driver reports one.
constexpr std::uint32_t kSimFailed = 1;
constexpr std::uint32_t kSimBadArgument = 2;
constexpr std::uint32_t kSimNoFinger = 1;
// Frames a roll takes before the reader ends it.
constexpr std::uint32_t kRollFrames = 5;

class SimSensor : public ISensor {
 public:
  explicit SimSensor(SimHost& host);
  ~SimSensor();
  SimSensor(const SimSensor&) = delete;
  SimSensor& operator=(const SimSensor&) = delete;

  static SimSensor* From(ISensor* sensor) { return static_cast<SimSensor*>(sensor); }

  std::uint32_t Open(std::uint32_t instance);
  std::uint32_t CaptureFrame(std::uint8_t* image);
  std::uint32_t GetInfo(void* info);
  std::uint32_t Refresh();
  std::uint32_t SetLevel(const char* name, std::uint32_t& level, std::uint32_t value);
  std::uint32_t ApplySettings(std::uint32_t reserved);
  std::uint32_t WriteData(std::uint32_t address, std::uint32_t value);
  std::uint32_t ReadData(std::uint32_t address);
  std::uint32_t DrawImage();
  std::uint32_t Capture(std::uint8_t* image, std::uint32_t quality);
  std::uint32_t RollCapture(std::uint8_t* frame, std::uint32_t quality, std::uint8_t* image);
  std::uint32_t SetCallback(std::uint32_t kind, FrameCallback callback, void* context);
  std::uint32_t Close();
  std::uint32_t IoControl(std::uint32_t code, void* in, std::uint32_t in_size, void* out, std::uint32_t out_size,
                          std::uint32_t* returned);
  std::uint32_t GetSensorType();

  std::uint32_t brightness = 0, second_level = 0, third_level = 0;

 private:
  struct Callback {
    FrameCallback function = nullptr;
    void* context = nullptr;
  };
  enum class Mode { kCapture, kRoll };

  std::uint32_t Serve(Mode mode, std::uint8_t* image, std::uint32_t quality, std::uint8_t* roll_image);
  // Runs events up to the next frame, fail or end entry and returns it (consumed when
  // take is true); null means the stream holds no frame at all.
  const StreamEntry* NextEntry(bool take);
  void ApplyEvent(const StreamEntry& entry);
  void FillFrame(const StreamEntry& frame, std::uint8_t* image);
  const GreyImage* Image(const std::filesystem::path& path);
  std::uint32_t CallCallback(Mode mode, FrameInfo* info, bool* had_callback);
  std::uint8_t PresenceByte() const;

  SimHost& host_;
  std::mutex mutex_;  // everything below except the callback gate
  SimConfig config_;
  bool opened_ = false;
  std::size_t cursor_ = 0;
  std::size_t next_image_ = 0;
  std::uint32_t pattern_phase_ = 0;
  bool finger_ = true;
  std::optional<Identity> identity_;
  std::map<std::uint32_t, std::uint32_t> data_;
  std::map<std::filesystem::path, std::optional<GreyImage>> images_;
  Callback callbacks_[2];

  std::mutex callback_gate_;  // held while a callback runs
  std::atomic<std::thread::id> callback_thread_{};
  std::atomic<bool> closing_{false};
};

// The operation table shared by every simulated sensor.
const ISensorOps& SimSensorOps();

}  // namespace vexa::sim
