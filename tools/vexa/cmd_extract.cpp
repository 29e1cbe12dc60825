// vexa extract: images to processed FIR files.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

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
  if (dump && dump_folder.empty()) throw UsageError("--dump needs a folder");

  Instance instance;
  JsonOut results = JsonOut::Array();
  int failures = 0;
  // Each output name belongs to the first input that gets it: a later input of the same
  // name (another folder, another extension) is refused instead of replacing its FIR.
  std::map<std::filesystem::path, std::string> written;
  // The text report has a line per image already; with --json the bar shows the work.
  Progress progress("extract", out.json() ? args.positional().size() : 0);
  for (const std::filesystem::path image_path : args.positional()) {
    JsonOut entry = JsonOut::Object();
    entry.Set("image", image_path.string());
    try {
      const std::filesystem::path fir_path = folder / image_path.filename().replace_extension(".fir");
      if (const auto taken = written.find(fir_path); taken != written.end())
        throw ToolError(fir_path.string() + " is already written for " + taken->second +
                        "; give the images different names or extract them into different folders");
      GreyImage image;
      try {
        image = ReadImage(image_path);
      } catch (const ImageError& error) {
        throw ToolError(error.what());
      }
      // Checked once an image is readable, so bad files are reported in every build.
      RequireExports({"VexaAPI_ImageToVexaBSP", "VexaAPI_Process", "VexaAPI_GetFIRFromHandle"}, "vexa extract");
      if (const std::string refusal = SizeRefusal(image); !refusal.empty()) throw ToolError(refusal);
      written.emplace(fir_path, image_path.string());
      std::string dumped;
      // The maps are written before the library's extraction, so that they are there to
      // look at also when it fails.
      if (dump) {
        const std::filesystem::path maps = dump_folder / image_path.stem();
        const DumpSummary summary = DumpExtraction(image, maps);
        entry.Set("dump", maps.string()).Set("minutiae", summary.minutiae).Set("maps", summary.maps);
        dumped = std::to_string(summary.maps) + " maps and " + std::to_string(summary.minutiae) + " minutiae in " +
                 maps.string();
      }
      const auto start = std::chrono::steady_clock::now();
      Fir fir;
      try {
        fir = ExtractImage(instance, image);
      } catch (const ToolError& error) {
        throw ToolError(std::string(error.what()) + (dumped.empty() ? "" : " (" + dumped + ")"));
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const std::vector<std::uint8_t> bytes = FirBytes(instance, fir);
      WriteFile(fir_path, bytes);
      entry.Set("fir", fir_path.string())
          .Set("bytes", static_cast<std::uint64_t>(bytes.size()))
          .Set("milliseconds", ms);
      out.Line(image_path.string() + " -> " + fir_path.string() + " (" + std::to_string(bytes.size()) + " bytes, " +
               std::to_string(static_cast<int>(ms + 0.5)) + " ms)" + (dumped.empty() ? "" : ", " + dumped));
    } catch (const UnavailableError&) {
      throw;
    } catch (const std::exception& error) {
      // Whatever goes wrong with one input is that input's error; the others still run.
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
          "Reads each image (PGM, PNG, BMP or TIFF, turned to 8-bit grey; sides 16..1031),\n"
          "extracts its minutiae through the library and writes the processed FIR as\n"
          "DIR/<name>.fir (format word, header and encrypted data block, the bytes\n"
          "VexaAPI_ImportBioAPIOpaqueToFIRHandle reads). Two images of one name (from two\n"
          "folders, or with two extensions) would share a FIR file: the second is refused.\n"
          "With --dump, the extraction's intermediate maps are written as PNG files into\n"
          "DIR/<name>/, with the minutiae drawn over the print; the maps made before a\n"
          "failure are kept. The exit code is 1 when any image fails (a folder, a bad file, a\n"
          "size or a print the extractor refuses); the others are still written.",
          {{"out", 'o', true, "DIR", "folder for the FIR files (the current folder)"},
           {"dump", 0, true, "DIR", "folder for the intermediate maps"}},
          RunExtract};
}

}  // namespace vexa::tool
