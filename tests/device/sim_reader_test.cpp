// The simulated reader: image decoding, scripts, and the sensor's frame stream.
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "grey_image.h"
#include "sim_script.h"
#include "sim_sensor.h"
#include "support/shared_data.h"
#include "support/temp_dir.h"

namespace vexa::sim {
namespace {

// Tests the simulated reader in layers: images built in memory are decoded and fitted, script text
// is parsed into a SimConfig, and a SimSensor plays the stream of that config to capture
// callbacks. The sensor gets its config from FakeHost when it opens, so a test sets the script
// before calling Open. The callback's return value decides whether a capture goes on, and the
// position in the stream carries over from one capture to the next.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

void PutU16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// PutU16 keeps just the low 16 bits it is given, so writing the low half first yields
// little-endian order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

// A little-endian grey TIFF with the given tags overriding the defaults.
std::vector<std::uint8_t> Tiff(std::uint32_t w, std::uint32_t h, std::uint32_t bits = 8, std::uint32_t comp = 1,
                               std::uint32_t photo = 1, std::uint32_t strip_bytes = 0) {
  std::vector<std::uint8_t> b = {'I', 'I', 42, 0};
  // Must equal the number of tag calls below, because the directory states this count and data_at
  // is computed from it.
  const std::uint32_t entries = 8;
  PutU32(b, 8);
  PutU16(b, entries);
  // Header 8, entry count 2, eight entries of 12 bytes and the 4-byte link to a next directory put
  // the pixels at offset 110, exactly where the final loop appends them.
  const std::uint32_t data_at = 8 + 2 + 12 * entries + 4;
  auto tag = [&](std::uint32_t id, std::uint32_t type, std::uint32_t value) {
    PutU16(b, id);
    PutU16(b, type);
    PutU32(b, 1);
    // Type 3 is a 16-bit value. It fills the first half of the 4-byte value field, and the padding
    // keeps the entry at 12 bytes.
    if (type == 3) {
      PutU16(b, value);
      PutU16(b, 0);
    } else {
      PutU32(b, value);
    }
  };
  // TIFF wants directory entries in ascending tag order, so a new tag belongs at its sorted place.
  tag(256, 4, w);
  tag(257, 4, h);
  tag(258, 3, bits);
  tag(259, 3, comp);
  tag(262, 3, photo);
  tag(273, 4, data_at);
  tag(277, 3, 1);
  tag(279, 4, strip_bytes ? strip_bytes : w * h);
  // A zero link marks this directory as the last one.
  PutU32(b, 0);
  // The ramp makes positions recognisable: pixel 5 is 35. From pixel 37 on the value wraps, 259
  // becoming 3.
  for (std::uint32_t i = 0; i < w * h; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  return b;
}

TEST(GreyImage, DecodesPgmAndTiff) {
  auto raw = Bytes("P5\n# comment\n3 2\n255\n");
  // The pixels are appended as numbers because a string_view made from a literal would end at the
  // zero byte.
  for (std::uint8_t v : {0, 10, 20, 30, 40, 250}) raw.push_back(v);
  const auto pgm = DecodeGreyImage(raw);
  ASSERT_TRUE(pgm);
  EXPECT_EQ(pgm->width, 3u);
  EXPECT_EQ(pgm->height, 2u);
  EXPECT_EQ(pgm->pixels, (std::vector<std::uint8_t>{0, 10, 20, 30, 40, 250}));

  // A plain-text file with maximum 15 is stretched to the full range, so 15 comes out as 255.
  const auto plain = DecodeGreyImage(Bytes("P2 2 1 15 0 15"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pixels, (std::vector<std::uint8_t>{0, 255}));

  const auto tiff = DecodeGreyImage(Tiff(4, 3));
  ASSERT_TRUE(tiff);
  EXPECT_EQ(tiff->width, 4u);
  EXPECT_EQ(tiff->pixels[5], 35);

  // A photometric value of 0 means that white is zero, so the decoder has to invert: the stored 35
  // is read as 220.
  const auto inverted = DecodeGreyImage(Tiff(4, 3, 8, 1, 0));
  ASSERT_TRUE(inverted);
  EXPECT_EQ(inverted->pixels[5], 255 - 35);
}

TEST(GreyImage, RefusesDamagedOrUnsupportedFiles) {
  auto short_pgm = Bytes("P5 4 4 255\n");
  // A 4 by 4 raster needs 16 bytes; this one is a single byte short.
  short_pgm.resize(short_pgm.size() + 15);
  auto truncated_tiff = Tiff(4, 3);
  truncated_tiff.resize(truncated_tiff.size() - 1);
  auto far_strip = Tiff(4, 3);
  // Entry 5, counted from 0, is tag 273, and its value starts 8 bytes into the entry. Byte 3 of
  // that value is the most significant, so this write at index 81 turns the offset 0x6E into
  // 0xF000006E.
  far_strip[8 + 2 + 12 * 5 + 8 + 3] = 0xF0;  // the strip offset points far behind the file
  // Each file breaks one rule, so a refusal points to one check. The huge PGM announces 10^10
  // pixels, a product that does not fit in 32 bits.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"not an image", Bytes("hello world")},
      {"pgm without size", Bytes("P5\n")},
      {"pgm 16-bit", Bytes("P5 1 1 65535\n\0\0")},
      {"pgm zero width", Bytes("P5 0 4 255\n")},
      {"pgm huge", Bytes("P5 100000 100000 255\n")},
      {"pgm short raster", short_pgm},
      {"tiff 16-bit", Tiff(4, 3, 16)},
      {"tiff compressed", Tiff(4, 3, 8, 5)},
      {"tiff rgb", Tiff(4, 3, 8, 1, 2)},
      {"tiff strip outside", far_strip},
      {"tiff truncated", truncated_tiff},
      {"tiff header only", Bytes("II*\0\xff\xff\xff\x0f")},
  };
  for (const auto& [name, bytes] : cases) {
    std::string why;
    EXPECT_FALSE(DecodeGreyImage(bytes, &why)) << name;
    // A refusal has to come with a reason, not just an empty result.
    EXPECT_FALSE(why.empty()) << name;
  }
}

TEST(GreyImage, ReadsThePublicFingerprintImages) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB3_B/101_1.tif");
  const auto image = LoadGreyImage(test::SharedPath("data/fvc2002/DB3_B/101_1.tif"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 300u);
  EXPECT_EQ(image->height, 300u);
}

TEST(GreyImage, FitIntoCentresCropsAndPads) {
  GreyImage src{2, 2, {1, 2, 3, 4}};
  std::vector<std::uint8_t> out(4 * 2);
  // Two columns in a width of four leave one white column, 255, on either side; the height fits
  // exactly.
  FitInto(src, 4, 2, out.data());
  EXPECT_EQ(out, (std::vector<std::uint8_t>{255, 1, 2, 255, 255, 3, 4, 255}));
  std::vector<std::uint8_t> one(1);
  // Cropping 2 to 1 leaves an odd pixel over, and the centre rounds towards the top left, which
  // keeps pixel 1.
  FitInto(src, 1, 1, one.data());
  EXPECT_EQ(one[0], 1);
}

TEST(SimScript, ParsesSettingsAndStream) {
  const auto config = ParseScript(
      "# a reader\n"
      "size 100 80\nlevels 10 20 30\nsensor-type 7\ninstances 3\npresence-byte 0xFF\n"
      "control 0x105 2\ninterval 0\n"
      "identity 0102030405060708\n"
      "frame 40 status 60\nframe 90 image a.pgm\nlift\nidentity none\nfail 0x35\nend 3\n",
      "/base");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->width, 100u);
  EXPECT_EQ(config->third_level, 30u);
  EXPECT_EQ(config->sensor_type, 7u);
  EXPECT_EQ(config->instances, 3u);
  EXPECT_EQ(config->presence_byte, 0xFFu);
  EXPECT_EQ(config->control_results.at(0x105), 2u);
  // Settings such as size or levels fill fields of the config; the seven lines that happen in
  // time, from the first identity to end, become stream entries in script order.
  ASSERT_EQ(config->stream.size(), 7u);
  EXPECT_EQ(config->stream[0].identity, (Identity{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(config->stream[1].status, 60u);
  // A relative image name is resolved against the folder passed as the second argument.
  EXPECT_EQ(config->stream[2].image, std::filesystem::path("/base/a.pgm"));
  EXPECT_EQ(config->stream[3].kind, StreamEntry::Kind::kLift);
  // Taking the identity away is an event of its own: an entry whose identity is empty.
  EXPECT_FALSE(config->stream[4].identity);
  EXPECT_EQ(config->stream[5].code, 0x35u);
  EXPECT_EQ(config->stream[6].kind, StreamEntry::Kind::kEnd);
  EXPECT_EQ(config->stream[6].code, 3u);
}

TEST(SimScript, ReportsTheFaultyLine) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"frame 101", "line 1:"},
      {"\nframe", "line 2:"},
      {"size 0 10", "line 1:"},
      {"bogus", "line 1:"},
      {"identity 0102", "line 1:"},
      {"fail", "line 1:"},
      {"frame 50 status", "line 1:"},
      {"instances 12", "line 1:"},
      {"levels 1 2", "line 1:"},
      {"frame -1", "line 1:"},
      {"images /no/such/folder", "line 1:"},
  };
  for (const auto& [text, prefix] : cases) {
    std::string why;
    EXPECT_FALSE(ParseScript(text, "/", &why)) << text;
    EXPECT_EQ(why.rfind(prefix, 0), 0u) << text << ": " << why;
  }
}

// Hands the sensor whatever config the test has set and gathers its log lines. The mutex covers
// the log, since the sensor runs callbacks on a thread of its own; config is not covered, so
// change it only while no capture is running.
class FakeHost : public SimHost {
 public:
  std::optional<SimConfig> ActiveConfig(std::string* error) override {
    // Without a config the error text is written unconditionally, so the caller must pass a valid
    // pointer.
    if (!config) *error = "no config";
    return config;
  }
  void Log(const std::string& line) override {
    std::lock_guard lock(mutex);
    log += line + "\n";
  }
  std::uint8_t DefaultPresenceByte() override { return 1; }

  std::optional<SimConfig> config;
  std::mutex mutex;
  std::string log;
};

class SimSensorTest : public ::testing::Test {
 protected:
  // A failed ASSERT_TRUE leaves only this helper, not the calling test. The config is then empty,
  // which makes the following Open fail.
  void Script(std::string_view text) {
    std::string why;
    host.config = ParseScript(text, "/", &why);
    ASSERT_TRUE(host.config) << why;
  }

  // Captures with a callback that records frames and stops on a quality of 90 or more.
  struct Recorder {
    std::vector<FrameInfo> frames;
    std::vector<std::thread::id> threads;
    // Being static, it fits the plain function pointer of the interface, and the context carries
    // the Recorder. It runs on the sensor's thread without a lock, so read the vectors after
    // Capture has returned.
    static std::uint32_t VEXA_CALL Callback(void* context, FrameInfo* frame) {
      auto* self = static_cast<Recorder*>(context);
      self->frames.push_back(*frame);
      self->threads.push_back(std::this_thread::get_id());
      return frame->quality >= 90 ? VEXA_FRAME_STOP : VEXA_FRAME_CONTINUE;
    }
  };

  // The host comes before the sensor because the sensor is built from it; members are destroyed in
  // reverse order, so the host also outlives the sensor.
  FakeHost host;
  SimSensor sensor{host};
};

TEST_F(SimSensorTest, ServesFramesOnItsOwnThreadUntilTheCallbackStops) {
  Script("size 8 4\nframe 40 status 60\nframe 0\nframe 95\nframe 70\nfail 0x35\nend 3\n");
  ASSERT_EQ(sensor.Open(0), 0u);
  Recorder recorder;
  ASSERT_EQ(sensor.SetCallback(VEXA_FRAME_CALLBACK_CAPTURE, &Recorder::Callback, &recorder), 0u);
  std::vector<std::uint8_t> image(8 * 4);
  EXPECT_EQ(sensor.Capture(image.data(), 100), 0u);
  // Qualities 40 and 0 let the capture continue and 95 stops it, which leaves frame 70 for the
  // next capture.
  ASSERT_EQ(recorder.frames.size(), 3u);
  EXPECT_EQ(recorder.frames[0].status, 60u);
  EXPECT_EQ(recorder.frames[0].width, 8u);
  EXPECT_EQ(recorder.frames[2].quality, 95u);
  EXPECT_NE(recorder.threads[0], std::this_thread::get_id());
  // The next capture sees frame 70, then the failure, then the end for good.
  EXPECT_EQ(sensor.Capture(image.data(), 100), 0x35u);
  EXPECT_EQ(recorder.frames.size(), 4u);
  EXPECT_EQ(sensor.Capture(image.data(), 100), 3u);
  EXPECT_EQ(sensor.Capture(image.data(), 100), 3u);
}

TEST_F(SimSensorTest, OpenHonoursInstancesAndFailures) {
  Script("instances 2\n");
  // Two instances means that indexes 0 and 1 exist, so 2 is the first one refused.
  EXPECT_EQ(sensor.Open(2), kSimFailed);
  EXPECT_EQ(sensor.Open(1), 0u);
  EXPECT_EQ(sensor.Open(0), kSimFailed) << "already open";
  sensor.Close();
  // The new script is set while the sensor is closed, and the next Open picks it up.
  Script("open-fails 9\n");
  EXPECT_EQ(sensor.Open(0), 9u);
  host.config.reset();
  EXPECT_EQ(sensor.Open(0), kSimFailed);
}

TEST_F(SimSensorTest, ReportsInfoAndLevels) {
  Script("size 30 20\nlevels 11 22 33\nsensor-type 5\n");
  ASSERT_EQ(sensor.Open(0), 0u);
  std::uint32_t words[10] = {};
  ASSERT_EQ(sensor.GetInfo(words), 0u);
  EXPECT_EQ(words[2], 30u);
  EXPECT_EQ(words[3], 20u);
  // The words do not follow the script's order: the first level, 11, is in word 5, the second in
  // word 4 and the third in word 9.
  EXPECT_EQ(words[4], 22u);
  EXPECT_EQ(words[5], 11u);
  EXPECT_EQ(words[9], 33u);
  EXPECT_EQ(sensor.GetSensorType(), 5u);
}

TEST_F(SimSensorTest, BrightnessShiftsTheFrame) {
  Script("size 4 1\nlevels 50 50 50\nframe 80\nrepeat\n");
  ASSERT_EQ(sensor.Open(0), 0u);
  // The repeated stream has no end, so the callback stops at once and each capture delivers one
  // frame.
  auto stop = [](void*, FrameInfo*) -> std::uint32_t { return VEXA_FRAME_STOP; };
  sensor.SetCallback(VEXA_FRAME_CALLBACK_CAPTURE, stop, nullptr);
  std::uint8_t plain[4], brighter[4];
  ASSERT_EQ(sensor.Capture(plain, 50), 0u);
  sensor.SetLevel("SetBrightness", sensor.brightness, 60);
  ASSERT_EQ(sensor.Capture(brighter, 50), 0u);
  for (std::uint8_t v : plain) EXPECT_TRUE(v == 40 || v == 215) << int(v);
  // Ten steps above 50 add 20 to each grey value: 40 becomes 60 and 215 becomes 235.
  for (std::uint8_t v : brighter) EXPECT_TRUE(v == 60 || v == 235) << int(v);
}

TEST_F(SimSensorTest, FingerAndIdentityFollowTheScript) {
  Script(
      "identity 0102030405060708\nframe 80\nlift\nidentity none\nframe 0\nplace\nidentity 1111111111111111\n"
      "frame 80\n");
  ASSERT_EQ(sensor.Open(0), 0u);
  std::uint8_t id[8] = {};
  std::uint32_t returned = 0;
  ASSERT_EQ(sensor.IoControl(VEXA_IOCTL_IDENTITY, nullptr, 0, id, 8, &returned), 0u);
  EXPECT_EQ(returned, 8u);
  EXPECT_EQ(id[7], 8);
  EXPECT_EQ(sensor.CaptureFrame(nullptr), 0u) << "finger on";

  std::vector<std::uint8_t> image(SimConfig::kDefaultWidth * SimConfig::kDefaultHeight);
  Recorder recorder;
  sensor.SetCallback(VEXA_FRAME_CALLBACK_CAPTURE, &Recorder::Callback, &recorder);
  std::uint32_t answer = 0;
  // Without a callback stop at 90, the first capture runs through "frame 80" and
  // "frame 0": drive it frame by frame with a callback that stops every time.
  auto stop_always = [](void*, FrameInfo*) -> std::uint32_t { return VEXA_FRAME_STOP; };
  sensor.SetCallback(VEXA_FRAME_CALLBACK_CAPTURE, stop_always, nullptr);
  ASSERT_EQ(sensor.Capture(image.data(), 50), 0u);  // frame 80
  EXPECT_EQ(sensor.CaptureFrame(nullptr), kSimNoFinger);
  ASSERT_EQ(sensor.IoControl(VEXA_IOCTL_FINGER_PRESENT, nullptr, 0, &answer, 4, &returned), 0u);
  EXPECT_EQ(answer, 0u);
  EXPECT_NE(sensor.IoControl(VEXA_IOCTL_IDENTITY, nullptr, 0, id, 8, &returned), 0u) << "identity vanished";
  ASSERT_EQ(sensor.Capture(image.data(), 50), 0u);  // frame 0: an empty platen
  EXPECT_EQ(image[0], 255);
  ASSERT_EQ(sensor.IoControl(VEXA_IOCTL_FINGER_PRESENT, nullptr, 0, &answer, 4, &returned), 0u);
  EXPECT_EQ(answer, 1u);
  ASSERT_EQ(sensor.IoControl(VEXA_IOCTL_IDENTITY, nullptr, 0, id, 8, &returned), 0u);
  EXPECT_EQ(id[0], 0x11);
  EXPECT_EQ(sensor.IoControl(0x999, nullptr, 0, nullptr, 0, nullptr), VEXA_IOCTL_UNSUPPORTED);
  EXPECT_EQ(sensor.IoControl(VEXA_IOCTL_IDENTITY, nullptr, 0, id, 4, &returned), kSimBadArgument);
}

TEST_F(SimSensorTest, ServesFolderImagesInNameOrder) {
  test::TempDir dir;
  for (int i = 0; i < 2; ++i) {
    // The stream closes at the end of each pass, so both files are complete on disk before the
    // folder is read.
    std::ofstream out(dir / ("img" + std::to_string(i) + ".pgm"), std::ios::binary);
    out << "P5 2 2 255\n" << std::string(4, static_cast<char>(10 + i));
  }
  std::string why;
  host.config = ConfigFromFolder(dir.path(), &why);
  ASSERT_TRUE(host.config) << why;
  host.config->interval_ms = 0;
  ASSERT_EQ(sensor.Open(0), 0u);
  std::uint32_t words[10] = {};
  sensor.GetInfo(words);
  // No size was given: it comes from the 2 by 2 images.
  EXPECT_EQ(words[2], 2u);
  // Holds the capture buffer beside the results, so that the callback can look at the pixels of
  // the frame being reported.
  struct Ctx {
    std::uint8_t image[4] = {};
    std::vector<std::uint8_t> seen;
    std::vector<std::uint32_t> qualities;
  } ctx;
  auto record = [](void* c, FrameInfo* frame) -> std::uint32_t {
    auto* ctx = static_cast<Ctx*>(c);
    ctx->seen.push_back(ctx->image[0]);
    ctx->qualities.push_back(frame->quality);
    // Two images make six frames, so stopping at eight also shows the stream starting over with
    // the first image.
    return ctx->seen.size() == 8 ? VEXA_FRAME_STOP : VEXA_FRAME_CONTINUE;
  };
  sensor.SetCallback(VEXA_FRAME_CALLBACK_CAPTURE, record, &ctx);
  ASSERT_EQ(sensor.Capture(ctx.image, 50), 0u);
  // Each image is one touch: two good frames, then a frame with the finger lifted.
  EXPECT_EQ(ctx.seen, (std::vector<std::uint8_t>{10, 10, 255, 11, 11, 255, 10, 10}));
  EXPECT_EQ(ctx.qualities, (std::vector<std::uint32_t>{80, 80, 0, 80, 80, 0, 80, 80}));
  // The eighth frame was the second good one of its touch, so the lift behind it has already taken
  // effect.
  EXPECT_EQ(sensor.CaptureFrame(nullptr), kSimNoFinger) << "lifted after the touch";
}

TEST_F(SimSensorTest, RollEndsAfterTheReaderRolled) {
  Script("size 4 4\nframe 60\nrepeat\n");
  ASSERT_EQ(sensor.Open(0), 0u);
  // Atomic because the callback increments it on the sensor's thread.
  std::atomic<int> calls{0};
  auto count = [](void* c, FrameInfo*) -> std::uint32_t {
    ++*static_cast<std::atomic<int>*>(c);
    // The callback never asks to stop, so the roll has to end by itself after kRollFrames calls.
    return VEXA_FRAME_ROLL_FIRST;
  };
  sensor.SetCallback(VEXA_FRAME_CALLBACK_ROLL, count, &calls);
  std::vector<std::uint8_t> frame(16), image(16, 0);
  EXPECT_EQ(sensor.RollCapture(frame.data(), 50, image.data()), 0u);
  EXPECT_EQ(calls.load(), static_cast<int>(kRollFrames));
  // With a single frame repeated, the rolled image must equal that frame.
  EXPECT_EQ(image, frame);
}

// SetCallback(null) returns only after a running callback has returned.
TEST_F(SimSensorTest, ClearingTheCallbackWaitsForARunningOne) {
  Script("size 4 4\nframe 10\nrepeat\n");
  ASSERT_EQ(sensor.Open(0), 0u);
  // The flags order the threads: entered tells that the callback is running, release lets it go
  // on, and finished is set just before it returns.
  struct Gate {
    std::atomic<bool> entered{false}, release{false}, finished{false};
  } gate;
  auto blocking = [](void* c, FrameInfo*) -> std::uint32_t {
    auto* g = static_cast<Gate*>(c);
    g->entered = true;
    while (!g->release) std::this_thread::yield();
    g->finished = true;
    return VEXA_FRAME_CONTINUE;
  };
  sensor.SetCallback(VEXA_FRAME_CALLBACK_CAPTURE, blocking, &gate);
  std::vector<std::uint8_t> image(16);
  // Starts at 99 so that a 0 at the end can only come from Capture.
  std::uint32_t capture_result = 99;
  // Capture blocks until its callback returns, and this thread has to open the gate, so it needs a
  // separate thread.
  std::thread capture([&] { capture_result = sensor.Capture(image.data(), 100); });
  while (!gate.entered) std::this_thread::yield();

  std::atomic<bool> clearing{false};
  bool finished_when_cleared = false;
  std::thread clearer([&] {
    clearing = true;
    sensor.SetCallback(VEXA_FRAME_CALLBACK_CAPTURE, nullptr, nullptr);
    // Sampled right after SetCallback returns: false would mean that it did not wait for the
    // callback. A plain bool is enough, as it is read only after the join.
    finished_when_cleared = gate.finished;
  });
  while (!clearing) std::this_thread::yield();
  // clearing says only that the thread is about to call SetCallback; the yields give it time to
  // get inside and wait before the gate opens.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  gate.release = true;
  clearer.join();
  capture.join();
  EXPECT_TRUE(finished_when_cleared);
  // The callback asked to continue, yet the capture ends with 0 because there is no callback left
  // to serve.
  EXPECT_EQ(capture_result, 0u) << "a capture whose callback is taken away ends";
}

}  // namespace
}  // namespace vexa::sim
