#include "fir/fir_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "fir/byte_io.h"
#include "fir/fir_codec.h"
#include "fir/text_codec.h"
#include "platform/text.h"

namespace vexa::fir {
namespace {

// The text pointer, whichever member of the union it was stored through.
void* TextPointer(const TextFIR& text) {
  void* pointer = nullptr;
  // Copies the pointer's bytes instead of reading one member, so the caller need not know whether
  // the text is wide or narrow.
  std::memcpy(&pointer, &text.Text, sizeof pointer);
  return pointer;
}

template <typename Char>
Char* CopyText(const std::string& encoded) {
  // Allocated with malloc because FreeTextFIR releases it with free; the extra element holds the
  // terminating zero.
  auto* text = static_cast<Char*>(std::malloc((encoded.size() + 1) * sizeof(Char)));
  if (!text) throw std::bad_alloc();
  for (size_t i = 0; i < encoded.size(); ++i) text[i] = static_cast<Char>(static_cast<unsigned char>(encoded[i]));
  text[encoded.size()] = 0;
  return text;
}

}  // namespace

std::uint32_t GetExtendedTextFIRFromHandle(const FIRRecord* record, TextFIR* out, std::uint32_t isWideChar,
                                           std::uint32_t format) {
  if (!record || !out) return VEXA_ERROR_NULL_ARGUMENT;
  if (!IsKnownFormat(format)) return VEXA_ERROR_FIR_FORMAT;
  SerializedFIR fir;
  if (const std::uint32_t code = SerializeRecord(*record, format, true, fir)) return code;
  const std::vector<std::uint8_t> bytes = fir.Bytes();
  CTextBaseEnDe codec;
  const std::string& encoded = codec.Encode(bytes.data(), bytes.size());
  // The encoded text is ASCII: its UTF-16 form widens each character.
  out->IsWideChar = isWideChar;
  if (isWideChar)
    out->Text.Wide = CopyText<char16_t>(encoded);
  else
    out->Text.Ansi = CopyText<char>(encoded);
  return VEXA_OK;
}

std::uint32_t GetTextFIRFromHandle(const FIRRecord* record, TextFIR* out, std::uint32_t isWideChar) {
  return GetExtendedTextFIRFromHandle(record, out, isWideChar, VEXA_FIR_FORMAT_STANDARD);
}

std::uint32_t DecodeTextFIR(const TextFIR* text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!text || !TextPointer(*text)) return VEXA_ERROR_NULL_ARGUMENT;
  CTextBaseEnDe codec;
  if (text->IsWideChar) {
    const char16_t* wide = text->Text.Wide;
    const std::string narrow = platform::Utf16ToUtf8(std::u16string_view(wide));
    // The converted length counts the NUL (it decodes as 255 and may add a byte that
    // nothing reads).
    bytes = codec.Decode(narrow.c_str(), narrow.size() + 1);
  } else {
    bytes = codec.Decode(text->Text.Ansi, std::strlen(text->Text.Ansi));
  }
  return VEXA_OK;
}

std::uint32_t TextFIRToRecord(const TextFIR* text, FIRRecord& out) {
  ClearFIRRecord(out);
  std::vector<std::uint8_t> bytes;
  if (const std::uint32_t code = DecodeTextFIR(text, bytes)) return code;
  return ParseFIRBytes(bytes.data(), bytes.size(), out);
}

std::uint32_t ImportBioAPIOpaqueToFIRHandle(const std::uint8_t* bytes, FIRHandle* out, size_t byteCount) {
  if (!out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  if (!bytes) return VEXA_ERROR_NULL_ARGUMENT;
  size_t size = byteCount;
  if (size == 0) {
    // No length from the caller: the format word and header say how far the FIR reaches.
    const std::uint32_t format = LoadU32(bytes);
    if (!IsKnownFormat(format)) return VEXA_ERROR_FIR_FORMAT;
    const std::uint64_t whole =
        std::uint64_t{kFormatWordBytes} + HeaderBytes(format) + LoadU32(bytes + kFormatWordBytes + 4);
    size = whole > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(whole);
  }
  auto record = std::make_unique<FIRRecord>();
  if (const std::uint32_t code = ParseFIRBytes(bytes, size, *record)) return code;
  *out = ToHandle(record.release());
  return VEXA_OK;
}

std::uint32_t FreeTextFIR(TextFIR* text) {
  if (!text) return VEXA_OK;
  std::free(TextPointer(*text));
  std::memset(text, 0, sizeof *text);
  return VEXA_OK;
}

}  // namespace vexa::fir
