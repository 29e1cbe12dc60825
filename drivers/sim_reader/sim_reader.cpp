// Entry points of the simulated reader library: the two a driver exports and the
// control interface of sim_reader_control.h.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>

#include "sim_reader_control.h"
#include "sim_sensor.h"

namespace vexa::sim {
namespace {

// The readers whose finger answer marks a finger with 0xFF; every other reader uses 1.
constexpr const char* kFullBytePresenceLibraries[] = {"Myrta.dll", "VXRD08C.dll", "VXRD09C.dll"};

// The state of this copy of the library: its scripted configuration and call log.
class SimLibrary final : public SimHost {
 public:
  std::optional<SimConfig> ActiveConfig(std::string* error) override {
    {
      // The script is copied out under the lock, and the lock ends with this block. The
      // environment and files below are read without it, so a slow folder does not hold up Log.
      std::lock_guard lock(mutex_);
      if (scripted_) return scripted_;
    }
    // Read anew on each call, so a changed variable takes effect at the next one. An empty value
    // counts as unset.
    const char* source = std::getenv("VEXA_SIM_READER");
    if (source && *source) return ConfigFromPath(source, error);
    return DefaultConfig();
  }

  void Log(const std::string& line) override {
    std::lock_guard lock(mutex_);
    // The limit is tested before the append, so the last line may run past it. Later lines are
    // dropped until ClearLog.
    if (log_.size() < kMaxLogBytes) log_ += line + "\n";
  }

  std::uint8_t DefaultPresenceByte() override {
    const std::string name = OwnFileName();
    // The comparison is exact, case included. An empty name from OwnFileName matches none and
    // gives 1.
    for (const char* full : kFullBytePresenceLibraries)
      if (name == full) return 0xFF;
    return 1;
  }

  // Parses before taking the lock and stores only on success, so a bad script leaves the earlier
  // configuration in force. A null script stores nullopt, which sends ActiveConfig back to its
  // other sources.
  bool Configure(const char* script, const char* base, std::string* error) {
    std::optional<SimConfig> config;
    if (script) {
      config = ParseScript(script, base ? std::filesystem::path(base) : std::filesystem::current_path(), error);
      if (!config) return false;
    }
    std::lock_guard lock(mutex_);
    scripted_ = std::move(config);
    return true;
  }

  std::string LogText() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
  }

  int live = 0;  // guarded by mutex()
  // Lent out because the entry points change live themselves. Log takes the same non-recursive
  // mutex, so it must not be called while this is held.
  std::mutex& mutex() { return mutex_; }

 private:
  static constexpr std::size_t kMaxLogBytes = 1u << 20;

  static std::string OwnFileName() {
    Dl_info info{};
    // Looks up the file that holds this very function, so each copy learns the name it was loaded
    // under.
    if (dladdr(reinterpret_cast<void*>(&OwnFileName), &info) == 0 || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).filename().string();
  }

  std::mutex mutex_;
  std::optional<SimConfig> scripted_;
  std::string log_;
};

SimLibrary& Library() {
  static SimLibrary library;  // lives as long as the copy is loaded
  return library;
}

// Cuts to size - 1 bytes and terminates: "Hello" with size 4 becomes "Hel". Size 0 must return
// early, since size - 1 would wrap.
void CopyText(const std::string& text, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace
}  // namespace vexa::sim

using vexa::sim::Library;

extern "C" {

__attribute__((visibility("default"))) std::uint32_t VEXA_CALL CreateISensor(std::uint32_t* reserved, ISensor** out) {
  if (!out) return vexa::sim::kSimBadArgument;
  *out = nullptr;
  // A null reserved skips the version check. The refusal comes before Log, so such a call leaves
  // no line.
  if (reserved && *reserved != VEXA_SENSOR_INTERFACE_VERSION) return vexa::sim::kSimFailed;
  std::string error;
  const auto config = Library().ActiveConfig(&error);
  Library().Log("CreateISensor");
  if (config && config->create_result != 0) return config->create_result;
  auto* sensor = new (std::nothrow) vexa::sim::SimSensor(Library());
  if (!sensor) return vexa::sim::kSimFailed;
  {
    std::lock_guard lock(Library().mutex());
    ++Library().live;
  }
  *out = sensor;
  return 0;
}

__attribute__((visibility("default"))) std::uint32_t VEXA_CALL DestroyISensor(ISensor* sensor) {
  Library().Log("DestroyISensor");
  if (!sensor) return vexa::sim::kSimBadArgument;
  // Deleted as the SimSensor that CreateISensor allocated, so its own destructor runs. This
  // precedes the lock because a Log call during destruction would need the same mutex.
  delete vexa::sim::SimSensor::From(sensor);
  std::lock_guard lock(Library().mutex());
  --Library().live;
  return 0;
}

__attribute__((visibility("default"))) std::uint32_t VexaSimReader_Configure(const char* script,
                                                                             const char* base_folder, char* error,
                                                                             std::uint32_t error_size) {
  std::string why;
  const bool ok = Library().Configure(script, base_folder, &why);
  vexa::sim::CopyText(why, error, error_size);
  return ok ? 0 : 1;
}

// With a null buffer or size 0 nothing is copied but the length is still returned, so a caller can
// allocate length + 1 and call again.
__attribute__((visibility("default"))) std::uint32_t VexaSimReader_ReadLog(char* buffer, std::uint32_t size) {
  const std::string log = Library().LogText();
  vexa::sim::CopyText(log, buffer, size);
  return static_cast<std::uint32_t>(log.size());
}

__attribute__((visibility("default"))) void VexaSimReader_ClearLog(void) { Library().ClearLog(); }

__attribute__((visibility("default"))) std::uint32_t VexaSimReader_LiveSensors(void) {
  std::lock_guard lock(Library().mutex());
  return static_cast<std::uint32_t>(Library().live);
}

}  // extern "C"
