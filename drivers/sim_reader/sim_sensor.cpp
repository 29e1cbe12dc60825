#include "sim_sensor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace vexa::sim {
namespace {

// GetInfo writes this many 32-bit words, so the caller's block must hold 40 bytes.
constexpr std::size_t kSensorInfoWords = 10;
constexpr std::uint32_t kIdentityBytes = 8;
constexpr std::uint32_t kPresenceBytes = 4;
// A capture without a callback stops at a good frame, or gives up after this many.
constexpr std::uint32_t kMaxFramesWithoutCallback = 1000;
// Frames below this quality show an empty platen.
constexpr std::uint32_t kNoFingerQuality = 5;

std::string Hex(std::uint32_t value) {
  // The longest text, "0xFFFFFFFF", needs 11 characters with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

// Keeps a reference to the host, which must outlive the sensor. Setting ops is what lets callers
// of the plain ISensor reach the functions at the end of this file.
SimSensor::SimSensor(SimHost& host) : host_(host) {
  ops = &SimSensorOps();
  interface_version = VEXA_SENSOR_INTERFACE_VERSION;
}

SimSensor::~SimSensor() = default;

// Refuses a sensor that is already open, then a scripted failure, then an instance number out of
// range. Settings are read from the host at each Open, so a changed script takes effect here and
// does not disturb a sensor already open.
std::uint32_t SimSensor::Open(std::uint32_t instance) {
  host_.Log("Open " + std::to_string(instance) + " 0");
  std::string error;
  std::optional<SimConfig> config = host_.ActiveConfig(&error);
  if (!config) {
    host_.Log("refused: " + error);
    return kSimFailed;
  }
  std::lock_guard lock(mutex_);
  if (opened_) return kSimFailed;
  if (config->open_result != 0) return config->open_result;
  // Instance numbers start at 0: with the default of one instance, 0 opens and 1 fails.
  if (instance >= config->instances) return kSimFailed;

  config_ = std::move(*config);
  // Dropping the cache makes each Open read the image files again and retry those that failed.
  images_.clear();
  // A missing width or height makes both come from the first frame's image, even if the other one
  // was given.
  if (config_.width == 0 || config_.height == 0) {
    std::filesystem::path first;
    for (const StreamEntry& e : config_.stream)
      if (e.kind == StreamEntry::Kind::kFrame) {
        // Picks the same image FillFrame will serve first, since next_image_ starts at 0.
        first = e.image.empty() && !config_.images.empty() ? config_.images.front() : e.image;
        break;
      }
    if (first.empty()) {
      config_.width = SimConfig::kDefaultWidth;
      config_.height = SimConfig::kDefaultHeight;
    } else if (const GreyImage* image = Image(first)) {
      config_.width = image->width;
      config_.height = image->height;
    } else {
      host_.Log("refused: cannot read " + first.string());
      return kSimFailed;
    }
  }
  // These working copies can be changed by the level calls; the configured values stay in config_
  // as the reference for brightness.
  brightness = config_.brightness;
  second_level = config_.second_level;
  third_level = config_.third_level;
  cursor_ = 0;
  next_image_ = 0;
  finger_ = config_.finger_placed;
  identity_ = kDefaultIdentity;
  data_.clear();
  opened_ = true;
  closing_ = false;
  NextEntry(false);  // events before the first frame hold from the start
  return 0;
}

// Does not wait for a running capture to end. The configuration stays in place, so GetInfo still
// answers afterwards.
std::uint32_t SimSensor::Close() {
  host_.Log("Close");
  // Set before taking the lock, so that a capture loop sees it at its next turn. A frame already
  // in progress still reaches its callback.
  closing_ = true;
  std::lock_guard lock(mutex_);
  opened_ = false;
  return 0;
}

const StreamEntry* SimSensor::NextEntry(bool take) {
  const std::size_t n = config_.stream.size();
  // One full pass without a frame, fail or end means the stream serves nothing.
  for (std::size_t steps = 0; steps <= n; ++steps) {
    if (cursor_ >= n) {
      if (!config_.repeat || n == 0) return nullptr;
      cursor_ = 0;
    }
    const StreamEntry& e = config_.stream[cursor_];
    switch (e.kind) {
      case StreamEntry::Kind::kFrame:
      case StreamEntry::Kind::kFail:
        if (take) ++cursor_;
        return &e;
      case StreamEntry::Kind::kEnd: return &e;  // stays: every later capture ends the same way
      default: ApplyEvent(e); ++cursor_;
    }
  }
  return nullptr;
}

void SimSensor::ApplyEvent(const StreamEntry& entry) {
  switch (entry.kind) {
    case StreamEntry::Kind::kLift: finger_ = false; break;
    case StreamEntry::Kind::kPlace: finger_ = true; break;
    case StreamEntry::Kind::kIdentity: identity_ = entry.identity; break;
    default: break;
  }
}

// Call with mutex_ held. Map elements do not move when others are added, so the pointer stays good
// until Open clears the cache.
const GreyImage* SimSensor::Image(const std::filesystem::path& path) {
  auto it = images_.find(path);
  if (it == images_.end()) {
    std::string error;
    // A failed load is stored as an empty entry, so a bad file is tried and logged once per Open,
    // not once per frame.
    it = images_.emplace(path, LoadGreyImage(path, &error)).first;
    if (!it->second) host_.Log("cannot read " + path.string() + ": " + error);
  }
  return it->second ? &*it->second : nullptr;
}

// The buffer must hold width times height bytes, one grey byte per pixel.
void SimSensor::FillFrame(const StreamEntry& frame, std::uint8_t* image) {
  const std::size_t bytes = static_cast<std::size_t>(config_.width) * config_.height;
  std::filesystem::path path = frame.image;
  // The turn is used up before the checks below, so a frame without a buffer or with low quality
  // still advances the list. With three images, turn 4 serves index 1.
  if (path.empty() && !config_.images.empty()) path = config_.images[next_image_++ % config_.images.size()];
  if (!image) return;
  // An empty platen is plain white and skips the brightness change.
  if (frame.quality < kNoFingerQuality) {
    std::memset(image, 255, bytes);
    return;
  }
  const GreyImage* grey = path.empty() ? nullptr : Image(path);
  if (grey) {
    FitInto(*grey, config_.width, config_.height, image);
  } else {
    // A ridge-like pattern of diagonal stripes, moving a little from frame to frame.
    ++pattern_phase_;
    // Stripes are four pixels wide: at phase 1 the sums x + y from 0 to 2 give 215, then 3 to 6
    // give 40. An unreadable image also ends up here.
    for (std::uint32_t y = 0; y < config_.height; ++y)
      for (std::uint32_t x = 0; x < config_.width; ++x)
        image[static_cast<std::size_t>(y) * config_.width + x] = ((x + y + pattern_phase_) / 4) % 2 ? 40 : 215;
  }
  // A brightness set away from the configured one lightens or darkens the frame.
  const int shift = (static_cast<int>(brightness) - static_cast<int>(config_.brightness)) * 2;
  // Brightness 60 against a configured 50 adds 20, so 40 becomes 60 and 250 is held at 255.
  if (shift != 0)
    for (std::size_t i = 0; i < bytes; ++i) image[i] = static_cast<std::uint8_t>(std::clamp(image[i] + shift, 0, 255));
}

// Reports through had_callback whether a function ran, because a result of 0 can also come from
// the callback itself. SetCallback stores at kind - 1, so the slots chosen here must agree with
// that.
std::uint32_t SimSensor::CallCallback(Mode mode, FrameInfo* info, bool* had_callback) {
  const int slot = mode == Mode::kCapture ? 0 : 1;
  *had_callback = false;
  {
    std::lock_guard lock(mutex_);
    if (!callbacks_[slot].function) return 0;
  }
  // The gate is taken before mutex_. SetCallback releases mutex_ before it waits for the gate, so
  // the two cannot block each other.
  std::lock_guard gate(callback_gate_);
  Callback callback;
  {
    std::lock_guard lock(mutex_);  // SetCallback may have cleared it while we waited
    callback = callbacks_[slot];
  }
  if (!callback.function) return 0;
  *had_callback = true;
  // mutex_ is free by now, so the callback may call sensor methods that lock it. The thread id
  // lets SetCallback recognise a call made from inside the callback.
  callback_thread_ = std::this_thread::get_id();
  const std::uint32_t result = callback.function(callback.context, info);
  callback_thread_ = std::thread::id{};
  return result;
}

// Serves frames until something ends the run. With a capture callback the quality limit is ignored
// and the callback decides; without one, the first frame that reaches the limit ends it. A limit
// of 50 is met by a folder frame of 80 at once. A roll ends after five frames unless its callback
// stops it earlier.
std::uint32_t SimSensor::Serve(Mode mode, std::uint8_t* image, std::uint32_t quality, std::uint8_t* roll_image) {
  std::uint32_t frames = 0;
  bool had_callback = false;
  for (;;) {
    if (closing_) return config_.end_code;
    FrameInfo info{};
    std::uint32_t interval = 0;
    {
      std::lock_guard lock(mutex_);
      if (!opened_) return kSimFailed;
      const StreamEntry* entry = NextEntry(true);
      if (!entry) return config_.end_code;
      if (entry->kind != StreamEntry::Kind::kFrame) return entry->code;
      FillFrame(*entry, image);
      // Copied under the lock, because the entry may not be used once the lock is released.
      info = {config_.width, config_.height, entry->quality, entry->status};
      interval = config_.interval_ms;
    }
    // Sleeping without the lock lets other threads read state, change levels or close the sensor
    // during the pause.
    if (interval) std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    bool called = false;
    const std::uint32_t result = CallCallback(mode, &info, &called);
    ++frames;
    if (called) {
      had_callback = true;
      if (result == VEXA_FRAME_STOP) return 0;
    } else if (had_callback) {
      return 0;  // the callback was taken away during the capture
    } else if (mode == Mode::kCapture && info.quality >= quality) {
      return 0;
    } else if (mode == Mode::kCapture && frames >= kMaxFramesWithoutCallback) {
      return config_.end_code;
    }
    if (mode == Mode::kRoll && frames >= kRollFrames) {
      // Hands over the last frame served as the finished roll; nothing is stitched together.
      if (roll_image) std::memcpy(roll_image, image, static_cast<std::size_t>(info.width) * info.height);
      return 0;
    }
  }
}

// The caller's thread is blocked throughout, yet callbacks arrive on another thread.
std::uint32_t SimSensor::Capture(std::uint8_t* image, std::uint32_t quality) {
  host_.Log("Capture " + std::to_string(quality));
  if (!image) return kSimBadArgument;
  // With roll mode switched on (address 155 = 1) a capture call rolls, as the roll
  // capture without an image block asks.
  Mode mode = Mode::kCapture;
  {
    std::lock_guard lock(mutex_);
    // Open clears these values, so roll mode has to be switched on again after each Open.
    const auto it = data_.find(VEXA_SENSOR_ADDRESS_ROLL);
    if (it != data_.end() && it->second == 1) mode = Mode::kRoll;
  }
  std::uint32_t result = 0;
  // The lambda refers to locals of this call, which is sound because join comes before the return.
  std::thread driver([&] { result = Serve(mode, image, quality, nullptr); });
  driver.join();
  return result;
}

std::uint32_t SimSensor::RollCapture(std::uint8_t* frame, std::uint32_t quality, std::uint8_t* image) {
  host_.Log("RollCapture " + std::to_string(quality));
  if (!frame) return kSimBadArgument;
  std::uint32_t result = 0;
  std::thread driver([&] { result = Serve(Mode::kRoll, frame, quality, image); });
  driver.join();
  return result;
}

// After a null callback from another thread returns, the old function is no longer running and its
// context can be released. Replacing one callback with another does not wait, so the old one may
// still be finishing.
std::uint32_t SimSensor::SetCallback(std::uint32_t kind, FrameCallback callback, void* context) {
  host_.Log("SetCallback " + std::to_string(kind) + (callback ? " set" : " null"));
  if (kind != VEXA_FRAME_CALLBACK_CAPTURE && kind != VEXA_FRAME_CALLBACK_ROLL) return kSimBadArgument;
  {
    std::lock_guard lock(mutex_);
    callbacks_[kind - 1] = {callback, context};
  }
  // Wait for a callback still running, unless it is the one calling us.
  if (!callback && callback_thread_.load() != std::this_thread::get_id()) std::lock_guard gate(callback_gate_);
  return 0;
}

std::uint32_t SimSensor::CaptureFrame(std::uint8_t* image) {
  host_.Log(image ? "CaptureFrame image" : "CaptureFrame null");
  FrameInfo info{};
  bool taken = false;
  {
    std::lock_guard lock(mutex_);
    if (!opened_) return kSimFailed;
    const StreamEntry* entry = NextEntry(false);  // a trial frame does not use up the stream
    if (image && entry && entry->kind == StreamEntry::Kind::kFrame) {
      const std::size_t saved = next_image_;
      FillFrame(*entry, image);
      next_image_ = saved;
      info = {config_.width, config_.height, entry->quality, entry->status};
      taken = finger_;
    }
    if (!finger_) return kSimNoFinger;
  }
  // A frame taken into a buffer goes to the capture callback, as every frame a reader
  // takes does, so that a preview can show its quality.
  if (taken) {
    bool called = false;
    CallCallback(Mode::kCapture, &info, &called);
  }
  return 0;
}

// Reports the current levels, not the configured ones. Words without an assignment stay zero.
std::uint32_t SimSensor::GetInfo(void* info) {
  host_.Log("GetInfo");
  if (!info) return kSimBadArgument;
  std::lock_guard lock(mutex_);
  if (config_.info_result != 0) return config_.info_result;
  std::uint32_t words[kSensorInfoWords] = {};
  words[1] = config_.sensor_type;
  words[2] = config_.width;
  words[3] = config_.height;
  words[4] = second_level;
  words[5] = brightness;
  words[9] = third_level;
  std::memcpy(info, words, sizeof words);
  return 0;
}

// Has no effect on the stream or the picture; a test sees the call through the log, as with
// ApplySettings and DrawImage.
std::uint32_t SimSensor::Refresh() {
  host_.Log("Refresh");
  return 0;
}

// The level arrives as a reference to one of the public members, so that the write happens under
// the lock. Of the three, brightness alone changes the picture; the others are reported by
// GetInfo.
std::uint32_t SimSensor::SetLevel(const char* name, std::uint32_t& level, std::uint32_t value) {
  host_.Log(std::string(name) + " " + std::to_string(value));
  std::lock_guard lock(mutex_);
  level = value;
  return 0;
}

std::uint32_t SimSensor::ApplySettings(std::uint32_t reserved) {
  host_.Log("ApplySettings " + std::to_string(reserved));
  return 0;
}

std::uint32_t SimSensor::WriteData(std::uint32_t address, std::uint32_t value) {
  host_.Log("WriteData " + std::to_string(address) + " " + std::to_string(value));
  std::lock_guard lock(mutex_);
  data_[address] = value;
  return 0;
}

std::uint32_t SimSensor::ReadData(std::uint32_t address) {
  host_.Log("ReadData " + std::to_string(address));
  std::lock_guard lock(mutex_);
  const auto it = data_.find(address);
  // Values are stored whole but read back as one byte: after writing 0x1FF the answer is 0xFF. An
  // address never written reads as 0.
  return it == data_.end() ? 0 : (it->second & 0xFF);
}

std::uint32_t SimSensor::DrawImage() {
  host_.Log("DrawImage");
  return 0;
}

// Reads config_, so the caller must hold mutex_.
std::uint8_t SimSensor::PresenceByte() const {
  return config_.presence_byte ? static_cast<std::uint8_t>(*config_.presence_byte) : host_.DefaultPresenceByte();
}

std::uint32_t SimSensor::IoControl(std::uint32_t code, void* in, std::uint32_t in_size, void* out,
                                   std::uint32_t out_size, std::uint32_t* returned) {
  (void)in;
  (void)in_size;
  host_.Log("IoControl " + Hex(code));
  std::lock_guard lock(mutex_);
  if (returned) *returned = 0;
  if (const auto it = config_.control_results.find(code); it != config_.control_results.end()) return it->second;
  switch (code) {
    case VEXA_IOCTL_IDENTITY:
      if (!out || out_size < kIdentityBytes) return kSimBadArgument;
      if (!opened_ || !identity_) return kSimFailed;
      std::memcpy(out, identity_->data(), kIdentityBytes);
      if (returned) *returned = kIdentityBytes;
      return 0;
    case VEXA_IOCTL_FINGER_PRESENT: {
      if (!out || out_size < kPresenceBytes) return kSimBadArgument;
      if (!opened_) return kSimFailed;
      NextEntry(false);  // lift and place events due before the next frame
      const std::uint8_t answer[kPresenceBytes] = {finger_ ? PresenceByte() : std::uint8_t{0}, 0, 0, 0};
      std::memcpy(out, answer, kPresenceBytes);
      if (returned) *returned = kPresenceBytes;
      return 0;
    }
    case VEXA_IOCTL_OPEN_CHECK: return 0;
    default: return VEXA_IOCTL_UNSUPPORTED;
  }
}

// Works before Open too, giving the default type 1, and leaves no line in the log.
std::uint32_t SimSensor::GetSensorType() {
  std::lock_guard lock(mutex_);
  return config_.sensor_type;
}

// ---- the operation table ----

namespace {

// The cast is unchecked, so the table must only be attached to objects that really are a
// SimSensor.
SimSensor* S(ISensor* self) { return SimSensor::From(self); }

std::uint32_t VEXA_CALL OpOpen(ISensor* self, std::uint32_t instance, std::uint32_t) { return S(self)->Open(instance); }
std::uint32_t VEXA_CALL OpCaptureFrame(ISensor* self, std::uint8_t* image) { return S(self)->CaptureFrame(image); }
std::uint32_t VEXA_CALL OpGetInfo(ISensor* self, SensorInfo* info) { return S(self)->GetInfo(info); }
std::uint32_t VEXA_CALL OpRefresh(ISensor* self) { return S(self)->Refresh(); }
std::uint32_t VEXA_CALL OpSetBrightness(ISensor* self, std::uint32_t v) {
  return S(self)->SetLevel("SetBrightness", S(self)->brightness, v);
}
std::uint32_t VEXA_CALL OpSetSecondLevel(ISensor* self, std::uint32_t v) {
  return S(self)->SetLevel("SetSecondLevel", S(self)->second_level, v);
}
std::uint32_t VEXA_CALL OpSetThirdLevel(ISensor* self, std::uint32_t v) {
  return S(self)->SetLevel("SetThirdLevel", S(self)->third_level, v);
}
std::uint32_t VEXA_CALL OpApplySettings(ISensor* self, std::uint32_t reserved) {
  return S(self)->ApplySettings(reserved);
}
std::uint32_t VEXA_CALL OpWriteData(ISensor* self, std::uint32_t address, std::uint32_t value) {
  return S(self)->WriteData(address, value);
}
std::uint32_t VEXA_CALL OpReadData(ISensor* self, std::uint32_t address) { return S(self)->ReadData(address); }
std::uint32_t VEXA_CALL OpDrawImage(ISensor* self, std::uint8_t*, std::uint32_t, void*) { return S(self)->DrawImage(); }
// The unnamed parameters are dropped, so no buffer size is checked; the image must fit the size
// GetInfo reports.
std::uint32_t VEXA_CALL OpCapture(ISensor* self, std::uint8_t* image, std::uint32_t, void*, std::uint32_t quality) {
  return S(self)->Capture(image, quality);
}
std::uint32_t VEXA_CALL OpSetCallback(ISensor* self, std::uint32_t kind, FrameCallback callback, void* context) {
  return S(self)->SetCallback(kind, callback, context);
}
std::uint32_t VEXA_CALL OpClose(ISensor* self) { return S(self)->Close(); }
std::uint32_t VEXA_CALL OpIoControl(ISensor* self, std::uint32_t code, void* in, std::uint32_t in_size, void* out,
                                    std::uint32_t out_size, std::uint32_t* returned) {
  return S(self)->IoControl(code, in, in_size, out, out_size, returned);
}
std::uint32_t VEXA_CALL OpGetSensorType(ISensor* self) { return S(self)->GetSensorType(); }
std::uint32_t VEXA_CALL OpRollCapture(ISensor* self, std::uint8_t* frame, std::uint32_t, void*, std::uint32_t quality,
                                      std::uint8_t* image, RollCaptureImage*) {
  return S(self)->RollCapture(frame, quality, image);
}

constexpr ISensorOps kOps = {
    nullptr,   OpOpen,          OpCaptureFrame,  nullptr,          OpGetInfo,   nullptr,
    OpRefresh, nullptr,         OpSetBrightness, OpSetSecondLevel, nullptr,     OpApplySettings,
    nullptr,   OpSetThirdLevel, nullptr,         nullptr,          OpWriteData, OpReadData,
    nullptr,   OpDrawImage,     nullptr,         OpCapture,        nullptr,     OpSetCallback,
    nullptr,   OpClose,         OpIoControl,     OpGetSensorType,  nullptr,     OpRollCapture,
};

}  // namespace

// The table is constant and static, so the reference stays good for as long as the library is
// loaded.
const ISensorOps& SimSensorOps() { return kOps; }

}  // namespace vexa::sim
