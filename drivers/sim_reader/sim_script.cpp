/*
 * Turns text or a folder of images into the SimConfig that a sensor plays back. A script is cut
 * into lines and each line into words; one parser object applies them in order to a single
 * configuration, so later settings replace earlier ones while stream entries and image folders add
 * up. The first bad line ends the parse and the half-filled configuration is dropped, so a caller
 * gets a complete configuration or none. Folders skip the text stage: their sorted images are
 * expanded into the same kind of stream entries that a script would write out.
 */
#include "sim_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "grey_image.h"

namespace vexa::sim {
namespace {

constexpr std::size_t kMaxScriptBytes = 1u << 20;
// The refusal text in Apply spells this number out, so the two have to change together.
constexpr std::uint32_t kMaxInstances = 11;

// Splits at blanks, tabs and carriage returns, so CRLF files parse like LF ones. A # starts a
// comment only at the start of a word: "frame 80 # x" gives two words, while "a#b" stays one. The
// views point into the caller's text and must not outlive it.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Base 0 lets strtoull choose the radix from the prefix: "31" and "0x1F" both give 31, and "010"
// gives 8. The end pointer has to reach the end of the word, so "12ab" is refused. A minus sign is
// refused by hand because strtoull would accept it and wrap the value.
std::optional<std::uint32_t> Number(std::string_view word) {
  if (word.empty() || word.size() > 16) return std::nullopt;
  const std::string text(word);
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end != text.c_str() + text.size() || text[0] == '-' || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Reads two digits per byte, so "4142434445464748" gives 0x41 to 0x48. The added "0x" keeps a pair
// such as "08" from being read as octal.
std::optional<Identity> HexIdentity(std::string_view word) {
  if (word.size() != 16) return std::nullopt;
  Identity id{};
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = Number("0x" + std::string(word.substr(2 * i, 2)));
    if (!byte || word[2 * i] == 'x' || word[2 * i + 1] == 'x') return std::nullopt;
    id[i] = static_cast<std::uint8_t>(*byte);
  }
  return id;
}

// Writes straight into the caller's configuration, which must outlive the parser. After a failed
// line that configuration may be partly changed and should be discarded.
class LineParser {
 public:
  LineParser(SimConfig& config, const std::filesystem::path& base) : config_(config), base_(base) {}

  // Applies one line; an empty string on success, else why it failed.
  std::string Apply(const std::vector<std::string_view>& w) {
    // Needs at least one word; ParseScript skips empty lines before calling.
    const std::string_view key = w[0];
    const std::size_t args = w.size() - 1;
    if (key == "size") {
      if (args != 2) return "size takes a width and a height";
      const auto width = Number(w[1]), height = Number(w[2]);
      // Zero is refused here although SimConfig uses it for a size taken from the first image; a
      // script gets that by leaving the size line out.
      if (!width || !height || *width == 0 || *height == 0 || *width > kMaxImageSide || *height > kMaxImageSide)
        return "size is out of range";
      config_.width = *width;
      config_.height = *height;
    } else if (key == "levels") {
      if (args != 3) return "levels takes brightness, second and third level";
      const auto b = Number(w[1]), s = Number(w[2]), t = Number(w[3]);
      if (!b || !s || !t) return "levels must be numbers";
      config_.brightness = *b;
      config_.second_level = *s;
      config_.third_level = *t;
    } else if (key == "sensor-type") {
      return One(w, config_.sensor_type);
    } else if (key == "instances") {
      if (auto why = One(w, config_.instances); !why.empty()) return why;
      if (config_.instances > kMaxInstances) return "at most 11 instances";
    } else if (key == "create-fails") {
      return One(w, config_.create_result);
    } else if (key == "open-fails") {
      return One(w, config_.open_result);
    } else if (key == "info-fails") {
      return One(w, config_.info_result);
    } else if (key == "presence-byte") {
      std::uint32_t byte = 0;
      if (auto why = One(w, byte); !why.empty()) return why;
      if (byte > 255) return "presence-byte is a byte";
      config_.presence_byte = byte;
    } else if (key == "control") {
      if (args != 2) return "control takes a code and a result";
      const auto code = Number(w[1]), result = Number(w[2]);
      if (!code || !result) return "control takes numbers";
      // A second line for the same code replaces the first result.
      config_.control_results[*code] = *result;
    } else if (key == "images") {
      if (args != 1) return "images takes a folder";
      // Joining with an absolute path drops the base folder, so both relative and absolute folders
      // work. Names with blanks cannot be given, since Words has already split them.
      return AddFolder(base_ / std::filesystem::path(std::string(w[1])));
    } else if (key == "interval") {
      return One(w, config_.interval_ms);
    } else if (key == "repeat") {
      if (args != 0) return "repeat takes nothing";
      config_.repeat = true;
    } else if (key == "frame") {
      return Frame(w);
    } else if (key == "lift" || key == "place") {
      if (args != 0) return std::string(key) + " takes nothing";
      StreamEntry e;
      e.kind = key == "lift" ? StreamEntry::Kind::kLift : StreamEntry::Kind::kPlace;
      config_.stream.push_back(e);
    } else if (key == "identity") {
      if (args != 1) return "identity takes 16 hex digits or none";
      StreamEntry e;
      e.kind = StreamEntry::Kind::kIdentity;
      // With "none" the optional stays empty, which later makes the identity request fail.
      if (w[1] != "none") {
        e.identity = HexIdentity(w[1]);
        if (!e.identity) return "identity takes 16 hex digits or none";
      }
      config_.stream.push_back(e);
    } else if (key == "fail" || key == "end") {
      StreamEntry e;
      e.kind = key == "fail" ? StreamEntry::Kind::kFail : StreamEntry::Kind::kEnd;
      // An "end" without a code takes the configuration's end code, 0x35 by default; "fail" has no
      // such fallback.
      e.code = config_.end_code;
      if (args > 1) return std::string(key) + " takes at most a code";
      if (args == 1) {
        const auto code = Number(w[1]);
        if (!code) return "the code must be a number";
        e.code = *code;
      } else if (key == "fail") {
        return "fail takes a code";
      }
      config_.stream.push_back(e);
    } else {
      return "unknown word '" + std::string(key) + "'";
    }
    return {};
  }

  // Collects into a local list first, so a folder that fails adds nothing to the configuration.
  std::string AddFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && IsGreyImageName(it->path())) found.push_back(it->path());
    if (ec) return "cannot list " + folder.string();
    if (found.empty()) return "no PGM or TIFF images in " + folder.string();
    // Directory order is unspecified, so sorting makes runs repeatable. Only the new names are
    // sorted: several folders stay in the order they were added.
    std::sort(found.begin(), found.end());
    config_.images.insert(config_.images.end(), found.begin(), found.end());
    return {};
  }

 private:
  // Leaves out untouched unless the word count and the number are both good.
  static std::string One(const std::vector<std::string_view>& w, std::uint32_t& out) {
    if (w.size() != 2) return std::string(w[0]) + " takes one number";
    const auto value = Number(w[1]);
    if (!value) return std::string(w[0]) + " takes one number";
    out = *value;
    return {};
  }

  std::string Frame(const std::vector<std::string_view>& w) {
    StreamEntry e;
    if (w.size() < 2) return "frame takes a quality";
    const auto quality = Number(w[1]);
    if (!quality || *quality > 100) return "frame quality is 0..100";
    e.quality = *quality;
    // Options come in pairs after the quality. In "frame 80 status 3 image a.pgm" the loop stops
    // at words 2 and 4; "frame 80 status" has no word 3 and is refused. A repeated option keeps
    // its last value.
    for (std::size_t i = 2; i < w.size(); i += 2) {
      if (i + 1 >= w.size()) return "frame: '" + std::string(w[i]) + "' needs a value";
      if (w[i] == "status") {
        const auto status = Number(w[i + 1]);
        if (!status) return "frame status must be a number";
        e.status = *status;
      } else if (w[i] == "image") {
        e.image = base_ / std::filesystem::path(std::string(w[i + 1]));
      } else {
        return "frame: unknown word '" + std::string(w[i]) + "'";
      }
    }
    config_.stream.push_back(e);
    return {};
  }

  SimConfig& config_;
  std::filesystem::path base_;
};

}  // namespace

std::optional<SimConfig> ParseScript(std::string_view text, const std::filesystem::path& base_folder,
                                     std::string* error) {
  SimConfig config;
  LineParser parser(config, base_folder);
  std::size_t line_no = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // file.
    ++line_no;
    const std::size_t cut = text.find('\n');
    const std::string_view line = text.substr(0, cut);
    // A last line without a newline leaves nothing to cut, and the empty view ends the loop.
    text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    const auto words = Words(line);
    if (words.empty()) continue;
    if (std::string why = parser.Apply(words); !why.empty()) {
      if (error) *error = "line " + std::to_string(line_no) + ": " + why;
      return std::nullopt;
    }
  }
  return config;
}

// One touch of a finger: two good frames (a capture ends on the second), then the
// finger is lifted for a frame, then placed again.
void AppendTouch(SimConfig& config, const std::filesystem::path& image) {
  // Adds five entries: frame 80, frame 80, lift, frame 0, place. The lift comes before the empty
  // frame so that the finger state already says "gone" when that frame is served.
  StreamEntry frame;
  frame.quality = kFolderFrameQuality;
  frame.image = image;
  config.stream.push_back(frame);
  config.stream.push_back(frame);
  StreamEntry lift, empty, place;
  lift.kind = StreamEntry::Kind::kLift;
  place.kind = StreamEntry::Kind::kPlace;
  config.stream.push_back(lift);
  config.stream.push_back(empty);  // quality 0: nothing on the platen
  config.stream.push_back(place);
}

SimConfig DefaultConfig() {
  SimConfig config;
  // With no image path and no image list the frames fall back to the drawn pattern.
  AppendTouch(config, {});
  config.repeat = true;
  config.interval_ms = kFolderFrameIntervalMs;
  return config;
}

std::optional<SimConfig> ConfigFromFolder(const std::filesystem::path& folder, std::string* error) {
  // The listing is only a scratch configuration. Its images are named in the frames instead of
  // being copied to the result's image list, where the empty frame, having no path, would use up a
  // turn.
  SimConfig listing;
  LineParser parser(listing, folder);
  if (std::string why = parser.AddFolder(folder); !why.empty()) {
    if (error) *error = why;
    return std::nullopt;
  }
  SimConfig config;
  for (const auto& image : listing.images) AppendTouch(config, image);
  config.repeat = true;
  config.interval_ms = kFolderFrameIntervalMs;
  return config;
}

std::optional<SimConfig> ConfigFromPath(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return ConfigFromFolder(path, error);
  const auto size = std::filesystem::file_size(path, ec);
  // Refuses scripts over 1 MiB (1048576 bytes) before reading them.
  if (ec || size > kMaxScriptBytes) {
    if (error) *error = "cannot read the script " + path.string();
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Tests the file stream, not the string stream: copying an empty file marks only the latter as
  // failed. An empty script is therefore accepted and gives a configuration without stream
  // entries.
  if (!in) {
    if (error) *error = "cannot read the script " + path.string();
    return std::nullopt;
  }
  // Relative images are looked up beside the script, not in the current folder.
  return ParseScript(text.str(), path.parent_path(), error);
}
}  // namespace vexa::sim
