// vexa extract: images to processed FIR files.
#include <chrono>
#include <filesystem>

#include "commands.h"
#include "dump.h"
#include "library.h"

namespace vexa::tool {
namespace {

int RunExtract(const Args& args, const Output& out) {
  if (args.positional().empty()) throw UsageError("give at least one image");
  const std::filesystem::path folder = args.Value("out", ".");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw ToolError("cannot create " + folder.string() + ": " + ec.message());
  const bool dump = args.Has("dump");
  const std::filesystem::path dump_folder = args.Value("dump");

  Instance instance;
  JsonOut results = JsonOut::Array();
  int failures = 0;
  // The text report has a line per image already; with --json the bar shows the work.
  Progress progress("extract", out.json() ? args.positional().size() : 0);
  for (const std::filesystem::path image_path : args.positional()) {
    JsonOut entry = JsonOut::Object();
    entry.Set("image", image_path.string());
    try {
      GreyImage image;
      try {
        image = ReadImage(image_path);
      } catch (const ImageError& error) {
        throw ToolError(error.what());
      }
      // Checked once an image is readable, so bad files are reported in every build.
      RequireExports({"VexaAPI_ImageToVexaBSP", "VexaAPI_Process", "VexaAPI_GetFIRFromHandle"}, "vexa extract");
      const auto start = std::chrono::steady_clock::now();
      const Fir fir = Process(instance, ImageToRawFir(instance, image));
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const std::vector<std::uint8_t> bytes = FirBytes(instance, fir);
      const std::filesystem::path fir_path = folder / image_path.filename().replace_extension(".fir");
      WriteFile(fir_path, bytes);
      entry.Set("fir", fir_path.string())
          .Set("bytes", static_cast<std::uint64_t>(bytes.size()))
          .Set("milliseconds", ms);
      std::string line = image_path.string() + " -> " + fir_path.string() + " (" + std::to_string(bytes.size()) +
                         " bytes, " + std::to_string(static_cast<int>(ms + 0.5)) + " ms)";
      if (dump) {
        const std::filesystem::path maps = dump_folder / image_path.stem();
        const DumpSummary summary = DumpExtraction(image, maps);
        entry.Set("dump", maps.string()).Set("minutiae", summary.minutiae).Set("maps", summary.maps);
        line += ", " + std::to_string(summary.maps) + " maps and " + std::to_string(summary.minutiae) +
                " minutiae in " + maps.string();
      }
      out.Line(line);
    } catch (const ToolError& error) {
      ++failures;
      entry.Set("error", error.what());
      std::fprintf(stderr, "vexa extract: %s: %s\n", image_path.c_str(), error.what());
    }
    results.Push(std::move(entry));
    progress.Step();
  }
  out.Document(JsonOut::Object().Set("results", std::move(results)).Set("failures", failures));
  return failures == 0 ? kExitOk : kExitFailure;
}

}  // namespace

Command ExtractCommand() {
  return {"extract",
          "turn fingerprint images into processed FIR files",
          "IMAGE... [-o DIR] [--dump DIR]",
          "Reads each image (8-bit PGM, BMP or TIFF), extracts its minutiae through the\n"
          "library and writes the processed FIR as DIR/<name>.fir (format word, header and\n"
          "encrypted data block, the bytes VexaAPI_ImportBioAPIOpaqueToFIRHandle reads).\n"
          "With --dump, the extraction's intermediate maps are written as PNG files into\n"
          "DIR/<name>/, with the minutiae drawn over the print. The exit code is 1 when any\n"
          "image fails; the others are still written.",
          {{"out", 'o', true, "DIR", "folder for the FIR files (the current folder)"},
           {"dump", 0, true, "DIR", "folder for the intermediate maps"}},
          RunExtract};
}

}  // namespace vexa::tool
