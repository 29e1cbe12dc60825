// Profile text: parsing keeps the bytes exactly, and a write changes only its own key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "platform/ascii.h"
#include "platform/profile.h"

using vexa::platform::EqualsIgnoreCase;
using vexa::platform::ProfileText;
using vexa::platform::TrimBlanks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(16);
  const std::string key = input.ConsumeRandomLengthString(16);
  const std::string value = input.ConsumeRandomLengthString(32);
  const std::string other_section = input.ConsumeRandomLengthString(16);
  const std::string other_key = input.ConsumeRandomLengthString(16);
  const std::string file = input.ConsumeRemainingBytesAsString();

  ProfileText text(file);
  if (text.ToString() != file) std::abort();
  (void)vexa::platform::ParseProfileInt(file);

  const auto other_before = text.Find(other_section, other_key);
  if (!text.Set(section, key, value)) return 0;
  const std::string written = text.ToString();
  const ProfileText reread(written);

  // The key reads back as written (blanks around it and wrapping quotes aside).
  const std::string_view trimmed = TrimBlanks(value);
  const bool plain = trimmed == value && !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                                           value.back() == value.front());
  if (plain && reread.Find(TrimBlanks(section), TrimBlanks(key)) != value) std::abort();

  // Every other key keeps its value.
  const bool same_key =
      EqualsIgnoreCase(other_section, TrimBlanks(section)) && EqualsIgnoreCase(other_key, TrimBlanks(key));
  if (!same_key && reread.Find(other_section, other_key) != other_before) std::abort();
  return 0;
}
