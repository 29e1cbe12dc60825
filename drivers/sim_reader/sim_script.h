// What the simulated reader serves: its settings and its stream of frames and events,
// read from a script text or made from a folder of images. docs/simulated-reader.md
// describes the script format.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::sim {

using Identity = std::array<std::uint8_t, 8>;

// One step of the frame stream, taken in order by Capture.
struct StreamEntry {
  enum class Kind { kFrame, kLift, kPlace, kIdentity, kFail, kEnd };
  Kind kind = Kind::kFrame;
  std::uint32_t quality = 0;         // kFrame
  std::uint32_t status = 0;          // kFrame
  std::filesystem::path image;       // kFrame: empty serves the next image of the folder or a pattern
  std::optional<Identity> identity;  // kIdentity: nullopt makes the identity unreadable
  std::uint32_t code = 0;            // kFail, kEnd: what Capture returns
};

struct SimConfig {
  std::uint32_t width = 0;   // 0: the first image's width, else kDefaultWidth
  std::uint32_t height = 0;  // 0: the first image's height, else kDefaultHeight
  std::uint32_t brightness = 50;
  std::uint32_t second_level = 50;
  std::uint32_t third_level = 50;
  std::uint32_t sensor_type = 1;
  std::uint32_t instances = 1;                             // Open succeeds for instance numbers below this
  std::uint32_t create_result = 0;                         // non-zero: CreateISensor refuses with it
  std::uint32_t open_result = 0;                           // non-zero: Open fails with it
  std::uint32_t info_result = 0;                           // non-zero: GetInfo fails with it
  std::optional<std::uint32_t> presence_byte;              // first answer byte of a finger; default by library name
  bool finger_placed = true;                               // before the first lift/place entry
  std::map<std::uint32_t, std::uint32_t> control_results;  // result of other control codes
  std::vector<std::filesystem::path> images;               // served in turn by frames without an image
  std::uint32_t interval_ms = 0;                           // pause before each frame
  bool repeat = false;                                     // after the last entry start again, else end
  std::uint32_t end_code = kDefaultEndCode;
  std::vector<StreamEntry> stream;

  static constexpr std::uint32_t kDefaultWidth = 256;
  static constexpr std::uint32_t kDefaultHeight = 288;
  static constexpr std::uint32_t kDefaultEndCode = 0x35;
};

// The identity a reader reports unless a script says otherwise.
constexpr Identity kDefaultIdentity = {'V', 'X', 'S', 'I', 'M', '0', '0', '1'};
// The quality of frames made from a folder: passes every default threshold.
constexpr std::uint32_t kFolderFrameQuality = 80;
// Frames of a folder come at this pace, like a real reader.
constexpr std::uint32_t kFolderFrameIntervalMs = 50;

// Parses a script; relative image paths are taken from base_folder. On a fault returns
// nullopt with "line N: why" in error.
std::optional<SimConfig> ParseScript(std::string_view text, const std::filesystem::path& base_folder,
                                     std::string* error = nullptr);

// A configuration serving the folder's images in name order, repeating: each image as
// one touch of a finger (two good frames, a lifted frame, the finger placed again).
std::optional<SimConfig> ConfigFromFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// The value of VEXA_SIM_READER: a folder of images or a script file.
std::optional<SimConfig> ConfigFromPath(const std::filesystem::path& path, std::string* error = nullptr);

// A reader with a synthetic pattern, touched and lifted like a folder's images: what
// serves when nothing is configured.
SimConfig DefaultConfig();

}  // namespace vexa::sim
