// vexa eval: the accuracy protocol on a folder of FFF_I images.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>

#include "commands.h"
#include "eval_stats.h"
#include "library.h"
#include "parallel.h"

namespace vexa::tool {
namespace {

// Turns a folder of named fingerprint images into accuracy and timing figures, a table of error
// rates per security level and an optional plot. RunEval lists the images in a fixed order,
// extracts them in parallel, then compares each unordered pair in parallel and reduces the results
// on the calling thread. The workers share the prints and pairs vectors without a lock, because
// each task writes only the element of its own index and uses the library instance of its own
// worker. Images that fail to extract stay in the list, so they weigh on the error rates instead
// of vanishing from them.
constexpr std::uint32_t kLowestLevel = 1, kHighestLevel = 9;

// Filled in two steps: ListImpressions sets the finger, number and path, then one extraction task
// sets either fir and extract_ms or error.
struct Impression {
  // Kept as text, so 001 and 1 count as two different fingers.
  std::string finger;
  int number = 0;
  std::filesystem::path path;
  std::optional<Fir> fir;  // empty when the image failed
  std::string error;
  double extract_ms = 0;
};

// Finds the images directly inside the folder, without descending into subfolders. A folder that
// cannot be opened gives an empty list, which RunEval then refuses for having fewer than two
// fingers.
std::vector<Impression> ListImpressions(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) throw ToolError(folder.string() + " is not a folder");
  // The whole name must fit, in either letter case: 001_2.TIF gives finger "001" and impression
  // "2", while 001_2.png and 001_2_old.pgm are skipped.
  static const std::regex kName(R"(^(\d+)_(\d+)\.(tif|tiff|pgm|bmp)$)", std::regex::icase);
  std::vector<Impression> list;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::smatch match;
    // The match results point into this string, so it has to be a named variable that lives until
    // the groups have been copied out.
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !std::regex_match(name, match, kName)) continue;
    Impression impression;
    impression.finger = match[1];
    impression.number = std::stoi(match[2]);
    impression.path = entry.path();
    list.push_back(std::move(impression));
  }
  // Directory order is unspecified, so sorting makes pair order and warnings repeatable.
  // Impressions compare as numbers, which puts 2 before 10, whereas fingers compare as text.
  std::sort(list.begin(), list.end(), [](const Impression& a, const Impression& b) {
    return a.finger != b.finger ? a.finger < b.finger : a.number < b.number;
  });
  return list;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int RunEval(const Args& args, const Output& out) {
  if (args.positional().size() != 1) throw UsageError("give one folder of FFF_I images");
  const std::filesystem::path folder = args.positional()[0];
  // The lower bound of 1 matters, since this value sizes the instance vector that the workers
  // index.
  const auto threads = static_cast<size_t>(args.Integer("threads", WorkerCount(), 1, 1024));
  std::vector<Impression> prints = ListImpressions(folder);
  std::map<std::string, int> fingers;
  for (const auto& p : prints) ++fingers[p.finger];
  // Two fingers guarantee at least one impostor pair, so the division by impostor.size() further
  // down cannot be by zero.
  if (fingers.size() < 2) throw ToolError(folder.string() + ": needs images NNN_I.* of at least two fingers");
  // The name titles the report and the plot and gives the default plot file. A path that ends in a
  // separator, or ".", normalises to one with no last component and falls back to "eval";
  // data/setA gives "setA".
  const std::string name = std::filesystem::absolute(folder).lexically_normal().filename().string().empty()
                               ? "eval"
                               : std::filesystem::absolute(folder).lexically_normal().filename().string();
  // An empty path means "no plot" from here on, so an empty --plot value is refused rather than
  // silently taken as --no-plot.
  if (args.Has("plot") && args.Value("plot").empty()) throw UsageError("--plot needs a file name");
  if (args.Has("plot") && args.Has("no-plot")) throw UsageError("--plot and --no-plot exclude each other");
  const std::filesystem::path plot = args.Has("no-plot") ? std::string() : args.Value("plot", name + ".svg");
  RequireExports({"VexaAPI_ImageToVexaBSP", "VexaAPI_Process", "VexaAPI_CompareTwoFIR", "VexaAPI_VerifyMatch"},
                 "vexa eval");

  // One instance per thread: an instance serves one thread at a time.
  std::vector<std::unique_ptr<Instance>> instances(threads);
  // Created before any worker starts and used again by the matching pass, indexed by worker number
  // both times.
  for (auto& instance : instances) instance = std::make_unique<Instance>();

  double extract_wall_ms = 0;
  {
    // The wall time covers reading the files as well as extracting, unlike extract_ms, whose clock
    // starts after ReadImage. The enclosing block also destroys the Progress before the warnings
    // are issued.
    const auto extract_start = std::chrono::steady_clock::now();
    // Extractions run at once, each worker on an instance of its own; the FIR of an
    // image is the same whichever worker makes it.
    Progress progress("extract", prints.size());
    ParallelForWorkers(prints.size(), threads, [&](size_t i, size_t worker) {
      Impression& p = prints[i];
      // Catching here turns a bad image into a recorded error on its own entry, and the remaining
      // images are still processed.
      try {
        const GreyImage image = ReadImage(p.path);
        const auto start = std::chrono::steady_clock::now();
        p.fir = ExtractImage(*instances[worker], image);
        p.extract_ms = MillisecondsSince(start);
      } catch (const std::exception& error) {
        p.error = error.what();
      }
      progress.Step();
    });
    extract_wall_ms = MillisecondsSince(extract_start);
  }
  // Warnings wait until the workers are done, so they come out in the sorted order of prints.
  // Failed images add no time to the median.
  int failures = 0;
  std::vector<double> extract_ms;
  for (const auto& p : prints) {
    if (p.fir)
      extract_ms.push_back(p.extract_ms);
    else
      ++failures, out.Warn(p.path.string() + ": " + p.error);
  }

  struct Pair {
    // Indices into prints with a < b; prints must not be reordered or resized once pairs exist.
    size_t a, b;
    bool genuine;
    double score = 0;
    double ms = 0;
    std::uint32_t highest_level = 0;  // the highest security level that accepts the pair, 0 for none
  };
  std::vector<Pair> pairs;
  // Starting b at a + 1 takes each pair once and never an image with itself. Two fingers with 8
  // impressions each give 16 * 15 / 2 = 120 pairs: 2 * 28 = 56 genuine and 64 impostor.
  for (size_t a = 0; a < prints.size(); ++a) {
    for (size_t b = a + 1; b < prints.size(); ++b) pairs.push_back({a, b, prints[a].finger == prints[b].finger});
  }
  {
    Progress progress("match", pairs.size());
    ParallelForWorkers(pairs.size(), threads, [&](size_t i, size_t worker) {
      Pair& pair = pairs[i];
      const Impression &a = prints[pair.a], &b = prints[pair.b];
      if (a.fir && b.fir) {  // a failed image scores 0 against everything
        const auto start = std::chrono::steady_clock::now();
        const std::uint32_t forward = CompareScore(*instances[worker], *a.fir, *b.fir);
        const std::uint32_t backward = CompareScore(*instances[worker], *b.fir, *a.fir);
        // Halved because two comparisons were timed; the verification calls below are not part of
        // it.
        pair.ms = MillisecondsSince(start) / 2;
        pair.score = std::max(forward, backward);
        // The library's own decision at each level, up to the first level that refuses
        // the pair (a higher level never accepts what a lower one refuses).
        for (std::uint32_t level = kLowestLevel; level <= kHighestLevel; ++level) {
          // The level is a setting of the instance and still holds whatever this worker's previous
          // pair left there, so it is set before each verification.
          instances[worker]->SetSecurityLevel(level);
          // Only VEXA_VERIFY_MATCH counts as acceptance; a near copy ends the climb just as a
          // refusal does.
          if (VerifyResult(*instances[worker], *a.fir, *b.fir) != VEXA_VERIFY_MATCH) break;
          pair.highest_level = level;
        }
      }
      progress.Step();
    });
  }
  std::vector<double> genuine, impostor, match_ms;
  for (const auto& pair : pairs) {
    (pair.genuine ? genuine : impostor).push_back(pair.score);
    // Pairs with a failed image keep ms at 0 and are left out, so they do not pull the median
    // match time down.
    if (pair.ms > 0) match_ms.push_back(pair.ms);
  }
  // Happens when every finger has a single image. It must precede the rates below, which divide by
  // genuine.size().
  if (genuine.empty()) throw ToolError(folder.string() + ": no finger has two impressions");
  const AccuracyFigures figures = ComputeAccuracy(genuine, impostor);
  // Error rates of the library's decision at each security level.
  std::vector<ErrorRates> level_rates;
  JsonOut levels = JsonOut::Array();
  for (std::uint32_t level = kLowestLevel; level <= kHighestLevel; ++level) {
    // One stored number per pair answers for all levels. With highest_level 5, a genuine pair
    // counts as refused at levels 6 to 9 and an impostor as accepted at levels 1 to 5; a value of
    // 0 means refused at all nine.
    double accepted_impostors = 0, refused_genuine = 0;
    for (const auto& pair : pairs) {
      if (pair.genuine && pair.highest_level < level) ++refused_genuine;
      if (!pair.genuine && pair.highest_level >= level) ++accepted_impostors;
    }
    ErrorRates rates;
    rates.threshold = level;
    rates.fmr = accepted_impostors / static_cast<double>(impostor.size());
    rates.fnmr = refused_genuine / static_cast<double>(genuine.size());
    level_rates.push_back(rates);
    levels.Push(JsonOut::Object().Set("level", level).Set("fmr", rates.fmr).Set("fnmr", rates.fnmr));
  }

  // The figures come first, so that a plot that cannot be written loses nothing.
  auto percent = [](double v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f%%", 100 * v);
    return std::string(text);
  };
  char times[128];
  std::snprintf(times, sizeof times,
                "median extraction %.1f ms, all extractions %.0f ms, median match %.2f ms (%zu threads)",
                Median(extract_ms), extract_wall_ms, Median(match_ms), threads);
  out.Line(name + ": " + std::to_string(prints.size()) + " images of " + std::to_string(fingers.size()) + " fingers, " +
           std::to_string(failures) + " failures to extract");
  out.Line("genuine pairs " + std::to_string(genuine.size()) + ", impostor pairs " + std::to_string(impostor.size()));
  out.Line("EER " + percent(figures.eer) + "  FMR100 " + percent(figures.fmr100) + "  FMR1000 " +
           percent(figures.fmr1000) + "  ZeroFMR " + percent(figures.zero_fmr));
  std::string level_table = "security level  FMR      FNMR";
  for (const ErrorRates& rates : level_rates) {
    char row[64];
    // Each row begins with the line break instead of ending with it, so the finished table has no
    // trailing blank line.
    std::snprintf(row, sizeof row, "\n  %u             %-8s %s", static_cast<unsigned>(rates.threshold),
                  percent(rates.fmr).c_str(), percent(rates.fnmr).c_str());
    level_table += row;
  }
  out.Line(level_table);
  out.Line(times);

  bool plotted = false;
  if (!plot.empty()) {
    std::ofstream svg(plot);
    svg << AccuracyPlotSvg(genuine, impostor, figures, name);
    // Closing flushes the buffered text, so the test below sees late write errors as well as a
    // failed open.
    svg.close();
    if (svg) {
      plotted = true;
      out.Line("plot: " + plot.string());
    } else {
      out.Warn("cannot write the plot " + plot.string() + " (the figures above stand)");
    }
  }

  // The document names the plot only if it was really written; a plot that was switched off or
  // failed leaves an empty JsonOut there.
  out.Document(JsonOut::Object()
                   .Set("folder", folder.string())
                   .Set("images", static_cast<std::uint64_t>(prints.size()))
                   .Set("fingers", static_cast<std::uint64_t>(fingers.size()))
                   .Set("failures_to_extract", failures)
                   .Set("genuine_pairs", static_cast<std::uint64_t>(genuine.size()))
                   .Set("impostor_pairs", static_cast<std::uint64_t>(impostor.size()))
                   .Set("eer", figures.eer)
                   .Set("fmr100", figures.fmr100)
                   .Set("fmr1000", figures.fmr1000)
                   .Set("zero_fmr", figures.zero_fmr)
                   .Set("median_extract_ms", Median(extract_ms))
                   .Set("extract_wall_ms", extract_wall_ms)
                   .Set("median_match_ms", Median(match_ms))
                   .Set("levels", std::move(levels))
                   .Set("threads", static_cast<std::uint64_t>(threads))
                   .Set("plot", plotted ? JsonOut(plot.string()) : JsonOut()));
  return kExitOk;
}

}  // namespace

// RunEval looks its options up by the names listed here, so a renamed option has to change in both
// places.
Command EvalCommand() {
  return {"eval",
          "measure accuracy on a folder of FFF_I images",
          "DIR [--plot FILE | --no-plot] [--threads N]",
          "Extracts every image DIR/FFF_I.{tif,tiff,pgm,bmp} (FFF the finger, I the\n"
          "impression) and scores every pair: genuine pairs are all pairs of impressions of\n"
          "one finger, impostor pairs all pairs of impressions of different fingers. A pair's\n"
          "score is the larger of its two directions, as verification decides. Prints the\n"
          "equal error rate, the lowest false non-match rates at a false match rate of 1%\n"
          "(FMR100), 0.1% (FMR1000) and 0 (ZeroFMR), the false match and false non-match\n"
          "rates of the library's verification at each security level 1..9, the failures to\n"
          "extract (their pairs score 0), the median extraction and match times and the time\n"
          "all extractions took together; then writes score histograms and the DET curve as\n"
          "SVG (a plot that cannot be written is a warning). Extraction and matching use every\n"
          "core (VEXA_THREADS or --threads caps them); an extraction time is that of one image\n"
          "on its worker.",
          {{"plot", 0, true, "FILE", "SVG file for the plot (<folder name>.svg)"},
           {"no-plot", 0, false, "", "write no plot"},
           {"threads", 0, true, "N", "worker threads (all cores, capped by VEXA_THREADS)"}},
          RunEval};
}

}  // namespace vexa::tool
