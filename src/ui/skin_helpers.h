// Helpers that read the current skin: layout numbers from its string table, window
// regions, and the scope that points a window flow's lookups at the loaded skin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/module_state.h"
#include "platform/ui/geometry.h"

namespace vexa::ui {

// The string `string_id` of the current resources read as a decimal number the way
// atoi reads one (leading blanks, an optional sign, then digits; no digits gives 0;
// a value beyond the int range saturates); `default_value` when the string is absent.
int GetSkinInt(std::uint32_t string_id, int default_value);

// The same reading of a text, for callers that hold the text already.
int ParseSkinInt(std::string_view text);

// The window region of the "SkinRegion" resource `id` of the current resources;
// nullopt (a null region: the window keeps its whole rectangle) when the resource is
// missing or malformed.
std::optional<platform::ui::Region> LoadSkinRegion(std::uint32_t id);

// A region from RGNDATA bytes: a 32-byte header (header size 32, type 1, rectangle
// count, rectangle bytes = count x 16, bounding rectangle), then the rectangles as
// four i32 each (left, top, right, bottom). nullopt when the bytes are not that.
std::optional<platform::ui::Region> RegionFromRgnData(std::span<const std::uint8_t> bytes);

// Points this thread's resource lookups at the loaded skin (or the library's own when
// none is loaded) for the life of the returned scope; a flow holds it while it shows
// windows. The skin stays alive until the scope ends, even if it is replaced meanwhile.
platform::ModuleStateScope UseSkinResources();

}  // namespace vexa::ui
