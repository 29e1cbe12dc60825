/*
 * Keeps one process-wide skin behind a mutex and swaps it on request. Both setters turn their text
 * into a filesystem path and go through Replace, which drops the old skin, loads the file unlocked
 * and stores the result. Readers take a shared reference through Skin, and theApp runs the
 * settings-file load before it first hands out the object.
 */
#include "ui/skin_library.h"

#include <array>
#include <span>
#include <string>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace vexa::ui {

std::shared_ptr<const platform::SkinPack> LoadSkinPackFile(const std::filesystem::path& file) {
  std::optional<std::string> bytes = platform::ReadSmallFile(file, kMaxSkinPackFileBytes);
  if (!bytes) return nullptr;
  return platform::SkinPack::Parse(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

bool CVexaBSPApp::InitInstance() {
  {
    // The lock ends with this block because SetSkinResourceW below locks mutex_ again inside
    // Replace, and std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    skin_.reset();
  }
  std::optional<std::filesystem::path> folder = platform::CommonAppDataDir();
  if (!folder) return true;
  std::array<char16_t, kSkinPathCapacity> value{};
  const std::size_t length = platform::GetProfileString(*folder / kSkinSettingsFileName, kSkinSettingsSection,
                                                        kSkinSettingsKey, u"", value.data(), value.size());
  if (length > 0) SetSkinResourceW(value.data());
  return true;
}

int CVexaBSPApp::ExitInstance() {
  std::lock_guard lock(mutex_);
  skin_.reset();
  return 0;
}

int CVexaBSPApp::SetSkinResourceA(const char* path) {
  if (!path) return Replace(nullptr);
  const std::filesystem::path file(std::u8string(reinterpret_cast<const char8_t*>(path)));
  return Replace(&file);
}

int CVexaBSPApp::SetSkinResourceW(const char16_t* path) {
  if (!path) return Replace(nullptr);
  const std::string utf8 = platform::Utf16ToUtf8(path);
  // The u8string makes the path take these bytes as UTF-8; a plain std::string would be read in
  // the platform's narrow encoding.
  const std::filesystem::path file(std::u8string(utf8.begin(), utf8.end()));
  return Replace(&file);
}

int CVexaBSPApp::Replace(const std::filesystem::path* path) {
  {
    std::lock_guard lock(mutex_);
    skin_.reset();  // released first, so a path that does not load leaves no skin
  }
  if (!path || path->empty()) return 0;
  // Read without the lock, so flows starting meanwhile are not held up by the file.
  std::shared_ptr<const platform::SkinPack> loaded = LoadSkinPackFile(*path);
  if (!loaded) return 0;
  std::lock_guard lock(mutex_);
  skin_ = std::move(loaded);
  return 1;
}

std::shared_ptr<const platform::SkinPack> CVexaBSPApp::Skin() const {
  std::lock_guard lock(mutex_);
  return skin_;
}

CVexaBSPApp& theApp() {
  static CVexaBSPApp app;
  static std::once_flag started;
  // InitInstance must not call theApp() itself: that would enter call_once again on the same flag
  // while it is still running.
  std::call_once(started, [] { app.InitInstance(); });
  return app;
}

std::shared_ptr<const platform::ResourceSource> CurrentSkin() { return theApp().Skin(); }

}  // namespace vexa::ui
