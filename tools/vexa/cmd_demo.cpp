// vexa demo: the library's main job end to end with the simulated reader: enrol several
// fingers from captures, verify a genuine and an impostor attempt, identify a probe.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "commands.h"
#include "library.h"
#include "synth.h"
#include "weak_exports.h"

// The system folder relative to the folder of libvexabsp.so, where the simulated reader is
// installed as the kind-4 reader.
#ifndef VEXA_TOOL_SYSTEM_SUBDIR
#define VEXA_TOOL_SYSTEM_SUBDIR "vexa/system"
#endif

namespace vexa::tool {
namespace {

constexpr std::int32_t kCaptureTimeoutMs = 10000;
constexpr std::uint32_t kDemoSecurityLevel = 5;

// The simulated reader installed beside the library this tool runs with; empty when the
// library's file cannot be told.
std::filesystem::path InstalledSimReader() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&VexaAPI_GetVersion), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) return {};
  return library.parent_path() / VEXA_TOOL_SYSTEM_SUBDIR / "Plemar.dll";
}

// A fresh folder removed with everything in it when the demo ends, and also when the
// user interrupts it (Ctrl-C, SIGTERM, SIGHUP). Those signals are blocked in this thread,
// and so in every thread started later, and a thread of the folder's own waits for them:
// it removes the folder and ends the process with the signal's usual exit code. Nothing
// runs in a signal handler.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw ToolError("cannot create a temporary folder");
    path_ = pattern;
    sigemptyset(&signals_);
    for (int signal : kInterrupts) sigaddset(&signals_, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
    watcher_ = std::thread([this] { Watch(); });
  }
  ~TempFolder() {
    stopping_ = true;
    ::pthread_kill(watcher_.native_handle(), SIGINT);
    watcher_.join();
    Remove();
    // A signal that came meanwhile is delivered now, after the folder is gone.
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  static constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

  void Watch() {
    int signal = 0;
    if (::sigwait(&signals_, &signal) != 0 || stopping_) return;
    Remove();
    std::fprintf(stderr, "\nvexa demo: interrupted; %s removed\n", path_.c_str());
    std::_Exit(128 + signal);
  }
  // The demo may still be writing into the folder while it goes: a few rounds take
  // what appeared during the last one.
  void Remove() const {
    for (int round = 0; round < 3; ++round) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
      if (!std::filesystem::exists(path_, ec)) return;
    }
  }

  std::filesystem::path path_;
  sigset_t signals_{};
  sigset_t previous_mask_{};
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
};

// Replaces a value that is already set. The change holds for the whole process and is not undone
// when the demo ends.
void SetEnv(const char* name, const std::filesystem::path& value) {
  if (::setenv(name, value.c_str(), 1) != 0) throw ToolError(std::string("cannot set ") + name);
}

// The reader: one touch per capture, serving the prints in the order of their names.
struct Reader {
  explicit Reader(const Instance& instance) : instance_(instance) {
    std::uint32_t count = 0;
    std::uint16_t* ids = nullptr;
    Check(VexaAPI_EnumerateDevice(instance.get(), &count, &ids), "VexaAPI_EnumerateDevice");
    if (count == 0) throw ToolError("the simulated reader was not found");
    id = ids[0];
    Check(VexaAPI_OpenDevice(instance.get(), id), "VexaAPI_OpenDevice");
  }
  ~Reader() { VexaAPI_CloseDevice(instance_.get(), id); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // One windowless capture: the processed FIR and the raw audit FIR of its image.
  std::pair<Fir, Fir> Capture() const {
    // Zeroed first so that fields not set here hold no stray values; Length carries the
    // structure's size.
    WindowOption window{};
    window.Length = sizeof window;
    window.Style = VEXA_STYLE_NO_WINDOW;
    FIRHandle captured = nullptr, audit = nullptr;
    const VexaResult code =
        VexaAPI_Capture(instance_.get(), VEXA_PURPOSE_VERIFY, &captured, kCaptureTimeoutMs, &audit, &window);
    // A library whose capture flow cannot make FIRs yet answers the first capture with 4.
    if (code == VEXA_ERROR_FAILED && captures_ == 0)
      throw UnavailableError("VexaAPI_Capture of this build makes no FIRs (code 0x4)");
    Check(code, "VexaAPI_Capture");
    // Counts completed captures, so code 4 means "not available in this build" only before the
    // first success; later it is handled as an ordinary failure.
    ++captures_;
    return {Fir(captured), Fir(audit)};
  }

  std::uint16_t id = 0;

 private:
  const Instance& instance_;
  // Mutable because Capture() is const but has to count.
  mutable int captures_ = 0;
};

std::string Verdict(std::uint32_t result) { return result == VEXA_VERIFY_MATCH ? "match" : "no match"; }

int RunDemo(const Args& args, const Output& out) {
  if (!args.positional().empty()) throw UsageError("demo takes no file arguments");
  RequireExports({"VexaAPI_Capture", "VexaAPI_VexaBSPToImage", "VexaAPI_ImageToVexaBSP", "VexaAPI_Process",
                  "VexaAPI_CreateTemplate", "VexaAPI_VerifyMatch"},
                 "vexa demo");
  const auto finger_count = static_cast<std::uint32_t>(args.Integer("fingers", 4, 2, 10));
  const std::filesystem::path reader_module = args.Value("reader", InstalledSimReader().string());
  if (reader_module.empty() || !std::filesystem::is_regular_file(reader_module))
    throw ToolError("the simulated reader module was not found at '" + reader_module.string() +
                    "' (give --reader PATH to vexa_sim_reader.so)");
  const bool identify = HasExport("VexaAPI_IdentifyDataFromIndexSearchDB") &&
                        HasExport("VexaAPI_AddFIRToIndexSearchDB") && HasExport("VexaAPI_InitIndexSearchEngine");

  // A system folder of our own with the reader in it, and settings that touch nothing
  // of the user's.
  const TempFolder temp;
  const auto system = temp.path() / "system", prints = temp.path() / "prints";
  std::filesystem::create_directories(system);
  std::filesystem::create_directories(prints);
  std::filesystem::create_directories(temp.path() / "appdata");
  std::filesystem::create_directories(temp.path() / "registry");
  std::filesystem::copy_file(reader_module, system / "Plemar.dll");
  SetEnv("VEXA_SYSTEM_DIR", system);
  SetEnv("VEXA_COMMON_APPDATA", temp.path() / "appdata");
  SetEnv("VEXA_REGISTRY_ROOT", temp.path() / "registry");
  SetEnv("VEXA_SIM_READER", prints);

  // The prints the reader serves, one per capture, in the order the demo captures them:
  // two scans of each enrolled finger, a genuine attempt on finger 1, an impostor (a
  // finger nobody enrolled) on finger 1, and the identification probe of finger 2.
  SynthOptions synth;
  synth.seed = static_cast<std::uint64_t>(args.Integer("seed", 7, 0, INT64_MAX));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order;  // finger, impression
  for (std::uint32_t f = 0; f < finger_count; ++f) order.insert(order.end(), {{f, 0}, {f, 1}});
  order.insert(order.end(), {{0, 2}, {finger_count, 0}, {1, 3}});
  {
    Progress progress("making prints", finger_count + 1 + order.size());
    std::vector<SynthFinger> masters;
    for (std::uint32_t f = 0; f <= finger_count; ++f) {
      masters.push_back(MakeSynthFinger(synth, f));
      progress.Step();
    }
    for (size_t k = 0; k < order.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%02zu.pgm", k);
      const auto [f, i] = order[k];
      WritePgm(prints / name, MakeImpression(masters[f], synth, f, i));
      progress.Step();
    }
  }

  const auto start = std::chrono::steady_clock::now();
  Instance instance;
  instance.SetSecurityLevel(kDemoSecurityLevel);
  Reader reader(instance);
  out.Line("reader " + std::to_string(reader.id) + " opened from a temporary system folder");

  // Enrolment: two captures per finger, their images as one raw FIR of two samples,
  // processed and made into the template FIR.
  std::vector<Fir> templates;
  JsonOut enrolled = JsonOut::Array();
  for (std::uint32_t f = 0; f < finger_count; ++f) {
    auto [first, first_audit] = reader.Capture();
    auto [second, second_audit] = reader.Capture();
    const std::uint32_t scans = VerifyResult(instance, second, first);
    const auto image1 = RawFirImages(instance, first_audit).at(0).at(0);
    const auto image2 = RawFirImages(instance, second_audit).at(0).at(0);
    const Fir processed = Process(instance, ImagesToRawFir(instance, {{&image1, &image2}}, {VEXA_FINGER_RIGHT_INDEX}));
    FIRHandle made = nullptr;
    Check(VexaAPI_CreateTemplate(instance.get(), processed.input(), nullptr, &made, nullptr), "VexaAPI_CreateTemplate");
    templates.emplace_back(made);
    enrolled.Push(JsonOut::Object().Set("user", f + 1).Set("scans", Verdict(scans)));
    out.Line("enrolled user " + std::to_string(f + 1) + " (right index, two scans: " + Verdict(scans) + ")");
  }

  const Fir genuine = reader.Capture().first;
  const std::uint32_t genuine_result = VerifyResult(instance, genuine, templates[0]);
  out.Line("verify user 1 with user 1's finger: " + Verdict(genuine_result));
  const Fir impostor = reader.Capture().first;
  const std::uint32_t impostor_result = VerifyResult(instance, impostor, templates[0]);
  out.Line("verify user 1 with an unenrolled finger: " + Verdict(impostor_result));

  const Fir probe = reader.Capture().first;
  JsonOut identification;
  bool identified_right = true;
  if (identify) {
    Check(VexaAPI_InitIndexSearchEngine(instance.get()), "VexaAPI_InitIndexSearchEngine");
    for (std::uint32_t f = 0; f < finger_count; ++f)
      Check(VexaAPI_AddFIRToIndexSearchDB(instance.get(), templates[f].input(), f + 1, nullptr),
            "VexaAPI_AddFIRToIndexSearchDB");
    IndexSearchKey key{};
    const VexaResult code =
        VexaAPI_IdentifyDataFromIndexSearchDB(instance.get(), probe.input(), kDemoSecurityLevel, &key, nullptr);
    VexaAPI_TerminateIndexSearchEngine(instance.get());
    const bool found = code == VEXA_OK && key.UserId != 0;
    identified_right = found && key.UserId == 2;
    identification = JsonOut::Object()
                         .Set("database", finger_count)
                         .Set("expected", 2)
                         .Set("found", found ? JsonOut(static_cast<unsigned>(key.UserId)) : JsonOut());
    out.Line("identify user 2's finger among " + std::to_string(finger_count) + " users: " +
             (found ? "user " + std::to_string(key.UserId) : std::string("no match (") + CodeText(code) + ")"));
  } else {
    out.Line("identify: skipped (this build of libvexabsp has no IndexSearch exports)");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool ok = genuine_result == VEXA_VERIFY_MATCH && impostor_result != VEXA_VERIFY_MATCH && identified_right;
  char summary[160];
  std::snprintf(summary, sizeof summary, "%s: %u users enrolled, %zu captures in %.1f s at security level %u",
                ok ? "demo passed" : "demo FAILED", finger_count, order.size(), seconds, kDemoSecurityLevel);
  out.Line(summary);
  out.Document(JsonOut::Object()
                   .Set("reader", static_cast<unsigned>(reader.id))
                   .Set("security_level", kDemoSecurityLevel)
                   .Set("enrolled", std::move(enrolled))
                   .Set("genuine", Verdict(genuine_result))
                   .Set("impostor", Verdict(impostor_result))
                   .Set("identification", std::move(identification))
                   .Set("seconds", seconds)
                   .Set("passed", ok));
  return ok ? kExitOk : kExitFailure;
}

}  // namespace

Command DemoCommand() {
  return {"demo",
          "enrol, verify and identify with the simulated reader",
          "[--fingers N] [--seed S] [--reader PATH]",
          "Installs the simulated reader in a temporary system folder, has it serve\n"
          "synthetic prints, and runs the library's main job without a window: enrols N\n"
          "users (two captures each, made into a template FIR), verifies a genuine and an\n"
          "impostor attempt against user 1, identifies user 2's finger among all users, and\n"
          "prints a short report. Exits 0 when the genuine attempt matches, the impostor is\n"
          "rejected and the probe is identified. Nothing outside the temporary folder is\n"
          "touched, and the folder is removed at the end, also when the demo is interrupted.",
          {{"fingers", 0, true, "N", "users to enrol, 2..10 (4)"},
           {"seed", 0, true, "S", "seed of the synthetic prints (7)"},
           {"reader", 0, true, "PATH", "the simulated reader module (the one installed beside the library)"}},
          RunDemo};
}

}  // namespace vexa::tool
