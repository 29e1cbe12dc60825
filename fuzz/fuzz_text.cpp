// UTF-8 / UTF-16 conversion: any input converts, and converting back and forth is stable.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/text.h"

using vexa::platform::Utf16ToUtf8;
using vexa::platform::Utf8ToUtf16;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string wide = Utf8ToUtf16(bytes);
  const std::string narrow = Utf16ToUtf8(wide);
  // The output is valid, so a second round trip changes nothing.
  if (Utf8ToUtf16(narrow) != wide) std::abort();
  // The same bytes read as UTF-16 code units.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  const std::string from_units = Utf16ToUtf8(units);
  if (Utf16ToUtf8(Utf8ToUtf16(from_units)) != from_units) std::abort();
  return 0;
}
