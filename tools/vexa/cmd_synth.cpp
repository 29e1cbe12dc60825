// vexa synth: writes synthetic prints, several impressions per finger.
#include <atomic>
#include <filesystem>
#include <thread>

#include "commands.h"
#include "parallel.h"
#include "synth.h"

namespace vexa::tool {
namespace {

// Generates synthetic fingers in parallel and writes several impressions of each as PGM files. One
// task handles one finger: it builds the master once, derives every impression from it and writes
// them under names made by ImpressionName. That function turns zero-based indices into one-based
// names, so finger 0, impression 0 becomes 001_1.pgm, and finger 999 becomes 1000_1.pgm because
// the three digits are only a minimum width. The pattern names are collected on the side and
// reported once all tasks are done.
std::string ImpressionName(std::uint32_t finger, std::uint32_t impression) {
  char name[32];
  std::snprintf(name, sizeof name, "%03u_%u.pgm", finger + 1, impression + 1);
  return name;
}

// The ranges of the options, shared by the parser and --help.
constexpr std::int64_t kMaxFingers = 1000, kMaxImpressions = 100, kMinSide = 64, kMaxSide = 1024;

int RunSynth(const Args& args, const Output& out) {
  if (!args.positional().empty()) throw UsageError("synth takes no file arguments");
  if (!args.Has("out")) throw UsageError("--out DIR is required");
  const std::filesystem::path folder = args.Value("out");
  // The limits keep the narrowing casts lossless, and the largest product, 1000 * 100 = 100000
  // images, fits in 32 bits.
  const auto fingers = static_cast<std::uint32_t>(args.Integer("fingers", 10, 1, kMaxFingers));
  const auto impressions = static_cast<std::uint32_t>(args.Integer("impressions", 8, 1, kMaxImpressions));
  SynthOptions options;
  // Parsed as a signed 64-bit number, so the upper half of the unsigned seed range cannot be
  // given.
  options.seed = static_cast<std::uint64_t>(args.Integer("seed", 1, 0, INT64_MAX));
  options.width = static_cast<std::int32_t>(args.Integer("width", 300, kMinSide, kMaxSide));
  options.height = static_cast<std::int32_t>(args.Integer("height", 300, kMinSide, kMaxSide));
  std::error_code ec;
  // A folder that already exists is no error; images of the same name in it are written anew.
  std::filesystem::create_directories(folder, ec);
  if (ec) throw ToolError("cannot create " + folder.string() + ": " + ec.message());

  // Sized up front so that each task assigns its own slot; appending from the workers would race
  // and lose the finger order.
  std::vector<std::string> patterns(fingers);
  Progress progress("synth", fingers);
  ParallelFor(fingers, [&](size_t f) {
    const auto finger = static_cast<std::uint32_t>(f);
    // The generator is given the finger and impression indices, never the worker, so no argument
    // depends on how the work is scheduled.
    const SynthFinger master = MakeSynthFinger(options, finger);
    patterns[f] = master.pattern;
    for (std::uint32_t i = 0; i < impressions; ++i)
      WritePgm(folder / ImpressionName(finger, i), MakeImpression(master, options, finger, i));
    progress.Step();
  });

  JsonOut list = JsonOut::Array();
  for (std::uint32_t f = 0; f < fingers; ++f) {
    JsonOut entry = JsonOut::Object();
    // One-based, to agree with the number in the file names.
    entry.Set("finger", f + 1).Set("pattern", patterns[f]);
    list.Push(std::move(entry));
  }
  out.Document(JsonOut::Object()
                   .Set("folder", folder.string())
                   .Set("fingers", fingers)
                   .Set("impressions", impressions)
                   .Set("seed", options.seed)
                   .Set("width", options.width)
                   .Set("height", options.height)
                   .Set("patterns", std::move(list)));
  out.Line("wrote " + std::to_string(fingers * impressions) + " images of " + std::to_string(fingers) + " fingers to " +
           folder.string());
  return kExitOk;
}

}  // namespace

// The ranges in the help come from the constants, but the defaults in parentheses are plain text
// and must be changed together with the Integer calls in RunSynth.
Command SynthCommand() {
  return {"synth",
          "write synthetic fingerprint images",
          "--out DIR [--fingers N] [--impressions M] [--seed S] [--width W] [--height H]",
          "Writes M impressions of each of N synthetic fingers as 8-bit PGM files NNN_I.pgm\n"
          "(finger NNN from 001, impression I from 1), the naming `vexa eval` reads. Each\n"
          "finger has its own orientation field with cores and deltas and its own ridges;\n"
          "each impression is moved, rotated, distorted, pressed and noised differently.\n"
          "The same seed gives the same images.",
          {{"out", 'o', true, "DIR", "folder for the images (created when missing)"},
           {"fingers", 0, true, "N", "number of fingers, 1.." + std::to_string(kMaxFingers) + " (10)"},
           {"impressions", 0, true, "M", "impressions per finger, 1.." + std::to_string(kMaxImpressions) + " (8)"},
           {"seed", 0, true, "S", "seed of the generator, 0 or more (1)"},
           {"width", 0, true, "W",
            "image width in pixels, " + std::to_string(kMinSide) + ".." + std::to_string(kMaxSide) + " (300)"},
           {"height", 0, true, "H",
            "image height in pixels, " + std::to_string(kMinSide) + ".." + std::to_string(kMaxSide) + " (300)"}},
          RunSynth};
}

}  // namespace vexa::tool
