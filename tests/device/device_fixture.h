// A hermetic device setup for one test: a temporary system folder holding copies of the
// simulated reader under reader-kind library names, a registry store, a settings folder,
// and access to each copy's control interface.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sim_reader_control.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::test {

class SimReaderCopy {
 public:
  explicit SimReaderCopy(const std::filesystem::path& path) {
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(::dlerror());
    configure_ = reinterpret_cast<VexaSimReaderConfigureFn>(::dlsym(handle_, VEXA_SIM_READER_CONFIGURE));
    read_log_ = reinterpret_cast<VexaSimReaderReadLogFn>(::dlsym(handle_, VEXA_SIM_READER_READ_LOG));
    clear_log_ = reinterpret_cast<VexaSimReaderClearLogFn>(::dlsym(handle_, VEXA_SIM_READER_CLEAR_LOG));
    live_ = reinterpret_cast<VexaSimReaderLiveSensorsFn>(::dlsym(handle_, VEXA_SIM_READER_LIVE_SENSORS));
  }
  ~SimReaderCopy() { ::dlclose(handle_); }
  SimReaderCopy(const SimReaderCopy&) = delete;
  SimReaderCopy& operator=(const SimReaderCopy&) = delete;

  void Configure(const std::string& script, const std::filesystem::path& base = {}) {
    char error[256] = {};
    ASSERT_EQ(configure_(script.c_str(), base.empty() ? nullptr : base.c_str(), error, sizeof error), 0u) << error;
  }
  // Back to what VEXA_SIM_READER names (or the built-in pattern).
  void UseEnvironment() { ASSERT_EQ(configure_(nullptr, nullptr, nullptr, 0), 0u); }
  std::string Log() const {
    std::string text(read_log_(nullptr, 0) + 1, '\0');
    read_log_(text.data(), static_cast<std::uint32_t>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }
  void ClearLog() { clear_log_(); }
  std::uint32_t LiveSensors() const { return live_(); }
  std::size_t Count(const std::string& line) const {
    const std::string log = "\n" + Log();
    std::size_t n = 0;
    for (std::size_t at = log.find("\n" + line + "\n"); at != std::string::npos;
         at = log.find("\n" + line + "\n", at + 1))
      ++n;
    return n;
  }

 private:
  void* handle_ = nullptr;
  VexaSimReaderConfigureFn configure_ = nullptr;
  VexaSimReaderReadLogFn read_log_ = nullptr;
  VexaSimReaderClearLogFn clear_log_ = nullptr;
  VexaSimReaderLiveSensorsFn live_ = nullptr;
};

class DeviceFixture : public ::testing::Test {
 protected:
  DeviceFixture()
      : system_env_("VEXA_SYSTEM_DIR", (dir_ / "system").string()),
        library_env_("VEXA_LIBRARY_DIR", (dir_ / "lib").string()),
        appdata_env_("VEXA_COMMON_APPDATA", (dir_ / "appdata").string()),
        registry_env_("VEXA_REGISTRY_ROOT", (dir_ / "registry").string()),
        sim_env_("VEXA_SIM_READER", std::nullopt) {
    std::filesystem::create_directories(dir_ / "system" / "drivers");
    std::filesystem::create_directories(dir_ / "lib");
    std::filesystem::create_directories(dir_ / "registry");
  }

  std::filesystem::path SystemDir() const { return dir_ / "system"; }
  std::filesystem::path SettingsFile() const { return dir_ / "appdata" / "VexaBSP.ini"; }

  // Installs a copy of the simulated reader under a library name, scripted (a copy
  // installed before is only scripted anew: a loaded library is never overwritten).
  SimReaderCopy& Install(const std::string& library, const std::string& script = "") {
    auto& copy = copies_[library];
    if (!copy) {
      std::filesystem::copy_file(VEXA_SIM_READER_MODULE, SystemDir() / library);
      copy = std::make_unique<SimReaderCopy>(SystemDir() / library);
    }
    copy->Configure(script);
    copy->ClearLog();
    return *copy;
  }
  SimReaderCopy& Copy(const std::string& library) { return *copies_.at(library); }

  // Writes "<file>.version" beside a file of the system folder (or drivers/), creating
  // the file itself when missing.
  void SetVersion(const std::string& file, const std::string& version, bool kernel = false) {
    const auto folder = kernel ? SystemDir() / "drivers" : SystemDir();
    if (!std::filesystem::exists(folder / file)) std::ofstream(folder / file) << "driver";
    std::ofstream(folder / (file + ".version")) << "version = " << version << "\ntranslation = 0x0409 0x04B0\n";
  }

  // Registers a driver: the values are written as given ("DLL = string:x.dll").
  void Register(const std::string& model_code, const std::string& values) {
    const auto folder = dir_ / "registry" / "SOFTWARE" / "VexaAPI" / "Drivers";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (model_code + ".key")) << values;
  }

  void WriteSettings(const std::string& text) {
    std::filesystem::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << text;
  }

  TempDir dir_;

 private:
  ScopedEnv system_env_, library_env_, appdata_env_, registry_env_, sim_env_;
  std::map<std::string, std::unique_ptr<SimReaderCopy>> copies_;
};

}  // namespace vexa::test
