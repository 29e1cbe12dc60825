// Records and byte helpers shared by the FIR tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm/templates/minutiae_template.h"
#include "fir/fir_codec.h"
#include "fir/fir_record.h"
#include "support/json.h"

namespace vexa::fir::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes FromHex(const std::string& hex) { return vexa::test::HexBytes(hex); }

inline std::string ToHex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

// A raw record of one finger with two 4-byte samples and a payload "PAY", its data
// length set as every producer sets it.
inline FIRRecord OneFingerRecord() {
  FIRRecord r;
  r.header.HeaderLength = VEXA_EXTENDED_FIR_HEADER_LENGTH;
  r.header.Version = 1;
  r.header.DataType = VEXA_FIR_DATA_RAW;
  r.header.Purpose = 3;
  r.header.Quality = 77;
  r.header.Extension.Length = VEXA_FIR_EXTENSION_LENGTH;
  r.randomId = 0xCAFEBABE;
  r.deviceKind = 3;
  r.brightness = 0x7F;
  r.secondLevel = 1;
  r.thirdLevel = 2;
  r.imageWidth = 2;
  r.imageHeight = 2;
  r.always12 = kAlways12;
  r.fingerCount = 1;
  r.samplesPerFinger = 2;
  r.fingers = {{7, 0}};
  r.templates = {{0x10, 0x20, 0x30, 0x40}, {0x50, 0x60, 0x70, 0x80}};
  r.payload = {'P', 'A', 'Y'};
  UpdateFIRDataLength(r, r.SumTemplateBytes());
  return r;
}

// The same record with the extension of the extended header filled.
inline FIRRecord OneFingerRecordWithExtension() {
  FIRRecord r = OneFingerRecord();
  for (std::uint8_t i = 0; i < 20; ++i) r.header.Extension.Key[i] = static_cast<std::uint8_t>(i + 1);
  r.header.Extension.TextChecksum = 0x11223344;
  r.header.Extension.SecurityLevel = 6;
  r.header.Extension.Tag = 0x0102;
  r.header.Extension.Stamp = 0x00050003;
  return r;
}

// A minutiae template of `count` minutiae; with `trailing` it declares an input-only
// trailing block of `trailingBytes` bytes behind them.
inline Bytes MinutiaeTemplateBytes(std::uint8_t count, bool trailing, size_t trailingBytes = 40) {
  Bytes t(algorithm::kTemplateHeaderSize + 4u * count + (trailing ? trailingBytes : 0));
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * 7 + 1);
  t[algorithm::kOffsetCount] = count;
  t[algorithm::kOffsetLimit] = 0;
  t[algorithm::kOffsetFlags] = trailing ? algorithm::kFlagTrailingBlock : 0;
  return t;
}

// A processed record of two fingers with two samples each, every template with a
// trailing block, and a payload.
inline FIRRecord ProcessedRecord() {
  FIRRecord r = OneFingerRecord();
  r.header.DataType = VEXA_FIR_DATA_PROCESSED;
  r.fingerCount = 2;
  r.fingers = {{2, 0}, {7, 0}};
  r.templates = {MinutiaeTemplateBytes(5, true), MinutiaeTemplateBytes(9, true, 100), MinutiaeTemplateBytes(12, true),
                 MinutiaeTemplateBytes(3, true, 7)};
  r.fingers[1].offset = static_cast<std::uint32_t>(8 + r.templates[0].size() + r.templates[1].size());
  r.payload = Bytes(300, 0xA5);
  UpdateFIRDataLength(r, r.SumTemplateBytes());
  return r;
}

// A record as the parser gives it back from a FIR of `format`: the extension is kept only
// by the extended form, and the checksum is the one written.
inline FIRRecord AsParsedFrom(FIRRecord r, std::uint32_t format, std::uint32_t writtenChecksum) {
  if (!IsExtendedFormat(format)) {
    r.header.Extension = FIRExtension{};
    r.header.Extension.Length = VEXA_FIR_EXTENSION_LENGTH;
  }
  r.checksum = writtenChecksum;
  return r;
}

inline constexpr std::uint32_t kAllFormats[] = {1, 2, 3, 4, 5, 6};

}  // namespace vexa::fir::test
