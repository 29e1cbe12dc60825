// The library's application object: the one process-wide skin that every window flow
// of every instance shows.
//
// The skin is a skin pack file (platform/skin_pack.h), never code: its path may come
// from a settings file or a shared settings block that other users can write, so
// loading it must not be able to run anything in the caller's process. The file is
// read with a size cap and parsed with every length checked.
//
// At first use the holder reads the path from TORVAN.ini ([VexaBSP] Skin, in the
// common application-data folder). Afterwards the skin changes only through
// SetSkinResourceA/W (the exports VexaAPI_SetSkinResource and VexaAPI_SetSkinResourceW,
// and the "Skin" value of the shared settings block). A flow that shows windows holds
// the skin it selected (UseSkinResources) alive until it ends, so replacing the skin
// meanwhile never frees what a dialog still draws.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/skin_pack.h"

namespace vexa::ui {

// Skin files larger than this are not read.
inline constexpr std::size_t kMaxSkinPackFileBytes = std::size_t{64} << 20;
// The settings file's path buffer: 260 characters with the terminator.
inline constexpr std::size_t kSkinPathCapacity = 260;

inline constexpr std::string_view kSkinSettingsFileName = "TORVAN.ini";
inline constexpr std::string_view kSkinSettingsSection = "VexaBSP";
inline constexpr std::string_view kSkinSettingsKey = "Skin";

// The skin pack in a file; null when the file is missing, unreadable, larger than
// kMaxSkinPackFileBytes or not a well-formed pack.
std::shared_ptr<const platform::SkinPack> LoadSkinPackFile(const std::filesystem::path& file);

class CVexaBSPApp {
 public:
  CVexaBSPApp() = default;
  ~CVexaBSPApp() { ExitInstance(); }
  CVexaBSPApp(const CVexaBSPApp&) = delete;
  CVexaBSPApp& operator=(const CVexaBSPApp&) = delete;

  // Start-up: no skin, then the skin TORVAN.ini names, when it names one that loads.
  // A missing folder, file or key, or a skin that does not load, leaves no skin.
  bool InitInstance();
  // Releases the skin (a flow still showing it keeps its own reference).
  int ExitInstance();

  // Releases the loaded skin, then loads the one at `path` (UTF-8 or UTF-16). A null
  // path returns 0 and leaves the library's own resources in use. 1 when a skin is
  // loaded afterwards, else 0 (the previous one stays released).
  int SetSkinResourceA(const char* path);
  int SetSkinResourceW(const char16_t* path);

  // The loaded skin; null when the library's own resources are in use.
  std::shared_ptr<const platform::SkinPack> Skin() const;

 private:
  int Replace(const std::filesystem::path* path);

  mutable std::mutex mutex_;  // guards skin_: any thread may replace the skin
  std::shared_ptr<const platform::SkinPack> skin_;
};

// The application object, started (InitInstance) once, at its first use.
CVexaBSPApp& theApp();

// theApp().Skin() as a resource source, for a ModuleStateScope.
std::shared_ptr<const platform::ResourceSource> CurrentSkin();

}  // namespace vexa::ui
