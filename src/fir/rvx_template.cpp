#include "fir/rvx_template.h"

#include <algorithm>
#include <cstring>

#include "algorithm/templates/compact_template.h"
#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/standard_records.h"
#include "algorithm/templates/template_utilities.h"
#include "fir/crypto/aes.h"
#include "fir/crypto/des.h"
#include "fir/crypto/seed.h"
#include "vexa/conversion.h"

namespace vexa::fir {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes of the compact form that are enciphered; the rest travel plain.
constexpr std::size_t kCompactCipherBytes = 192;
// Written in front of the cipher text by Encode. Decode expects a source that starts after it, so
// callers holding a 404-byte template must skip it themselves.
constexpr std::uint8_t kAes404Lead[kRvxAes404Lead] = {0, 0, 0, 3};

// Types that share a cipher and a layout share a form; None stands for an unsupported type.
enum class Form { Des, DesExact, Seed, Plain, Native, Aes404, Compact, Fitted, Ansi, Iso, None };

Form FormOf(std::uint32_t type) noexcept {
  switch (type) {
    case VEXA_RVX_DES:
    case VEXA_RVX_DES_1:
    case VEXA_RVX_DES_5:
    case VEXA_RVX_DES_6: return Form::Des;
    case VEXA_RVX_DES_EXACT: return Form::DesExact;
    case VEXA_RVX_SEED:
    case VEXA_RVX_SEED_8: return Form::Seed;
    case VEXA_RVX_PLAIN: return Form::Plain;
    case VEXA_RVX_NATIVE: return Form::Native;
    case VEXA_RVX_AES_404: return Form::Aes404;
    case VEXA_RVX_COMPACT: return Form::Compact;
    case VEXA_RVX_ANSI: return Form::Ansi;
    case VEXA_RVX_ISO: return Form::Iso;
    // The fitted types form a range, so they are recognised by their nonzero size instead of by
    // case labels.
    default: return RvxFittedSize(type) != 0 ? Form::Fitted : Form::None;
  }
}

// Header and minutiae, with the summary block when the flags declare one.
std::size_t ContentLength(const std::uint8_t* t) noexcept {
  // The count comes straight from the decoded bytes, so the result can exceed the buffer.
  // ConvertRvxTemplate compares the two before it finalises.
  std::size_t n = algorithm::kTemplateHeaderSize + algorithm::kMinutiaSize * t[algorithm::kOffsetCount];
  if (t[algorithm::kOffsetFlags] & algorithm::kFlagSummaryBlock) n += algorithm::kSummaryBlockSize;
  return n;
}

// A decoded template: its bytes (a zeroed work buffer at least as long as the template)
// and its length.
struct Decoded {
  // ConvertRvxTemplate refuses sources above this size, so copying a plain source into the buffer
  // cannot overrun it. Only a standard record's view can make it grow.
  Bytes work = Bytes(kMaxRvxTemplateLength, 0);
  std::size_t length = 0;
};

// The buffer forms of DES and the SEED-based cipher expect the plain length in front of
// the cipher text; the device-family forms carry none, so the given length stands in.
template <typename DecryptBuffer>
std::uint32_t DecodeBufferForm(const std::uint8_t* source, std::uint32_t length, Decoded& d, DecryptBuffer&& decrypt) {
  Bytes cipher(crypto::kLengthPrefixBytes + length);
  crypto::WriteLengthPrefix(cipher.data(), length);
  std::memcpy(cipher.data() + crypto::kLengthPrefixBytes, source, length);
  if (decrypt(d.work.data(), d.work.size(), cipher.data(), static_cast<std::int32_t>(cipher.size())) < 0)
    return kRvxDecodingFailed;
  d.length = length;
  return kRvxConverted;
}

// One AES-128 CBC run over whole 16-byte blocks, since no padding is used: 400 bytes are 25 blocks
// and 192 are 12. A run that writes fewer or more bytes than it was given counts as failed. Encode
// also calls it with the same buffer as input and output.
bool AesCbc(bool encrypt, const std::uint8_t* key, const std::uint8_t* in, std::size_t length, std::uint8_t* out,
            std::size_t capacity) {
  std::uint32_t written = 0;
  const auto call = encrypt ? crypto::AesEncrypt : crypto::AesDecrypt;
  return call(crypto::kAesModeCbc, crypto::kAesPaddingNone, key, 16, in, static_cast<std::uint32_t>(length), out,
              static_cast<std::uint32_t>(capacity), &written) == crypto::kAesOk &&
         written == length;
}

// Takes view 0 of the lowest finger position that has views and ignores the rest of the record.
// The reader's negative codes are returned as unsigned values, so -1 becomes 4294967295, and
// callers must test for nonzero.
std::uint32_t DecodeStandardRecord(const StandardRecordOps& ops, const std::uint8_t* source, std::uint32_t length,
                                   Decoded& d) {
  for (std::int32_t finger = 0; finger <= kRvxMaxFingerPosition; ++finger) {
    const std::int32_t views = ops.fingerViewCount(source, length, finger, -1);
    if (views < 0) return static_cast<std::uint32_t>(views);
    if (views == 0) continue;
    Bytes view;
    const std::int32_t code = ReadRecordView(ops, source, length, finger, 0, &view);
    if (code != 0) return static_cast<std::uint32_t>(code);
    // The record decides the size of its view, which may exceed the work buffer, so the buffer
    // grows before the copy.
    if (view.size() > d.work.size()) d.work.resize(view.size(), 0);
    std::memcpy(d.work.data(), view.data(), view.size());
    d.length = view.size();
    return kRvxConverted;
  }
  return kRvxUnsupportedType;
}

// Step 1: the source into a template.
std::uint32_t Decode(std::uint32_t type, const std::uint8_t* source, std::uint32_t length, std::uint32_t target,
                     const RvxKeys& keys, Decoded& d) {
  switch (FormOf(type)) {
    case Form::Des:
    case Form::DesExact:
      return DecodeBufferForm(source, length, d,
                              [&](std::uint8_t* out, std::size_t cap, const std::uint8_t* in, std::int32_t n) {
                                return crypto::DesDecryptBuffer(out, cap, in, n, keys.des.data());
                              });
    case Form::Seed:
      return DecodeBufferForm(source, length, d,
                              [&](std::uint8_t* out, std::size_t cap, const std::uint8_t* in, std::int32_t n) {
                                return crypto::SeedDecryptBuffer(out, cap, in, n, keys.seed.data());
                              });
    case Form::Plain:
    case Form::Native: {
      std::memcpy(d.work.data(), source, length);
      d.length = length;
      if (target == VEXA_RVX_NATIVE) return kRvxConverted;
      std::uint32_t stripped = 0;
      const std::uint32_t strip = algorithm::StripTrailingBlock(d.work.data(), d.work.size(), &stripped);
      if (strip == algorithm::kTrailingBlockUnusable) return kRvxDecodingFailed;
      d.length = strip == algorithm::kTrailingBlockStripped ? stripped : algorithm::kTemplateSize;
      return kRvxConverted;
    }
    case Form::Aes404:
      if (!AesCbc(false, keys.aes404.data(), source, length, d.work.data(), d.work.size())) return kRvxDecodingFailed;
      d.length = length;
      return kRvxConverted;
    case Form::Compact: {
      if (length < kRvxCompactSize) return kRvxDecodingFailed;
      std::uint8_t compact[kRvxCompactSize];
      if (!AesCbc(false, keys.compact.data(), source, kCompactCipherBytes, compact, sizeof compact))
        return kRvxDecodingFailed;
      std::memcpy(compact + kCompactCipherBytes, source + kCompactCipherBytes, kRvxCompactSize - kCompactCipherBytes);
      if (algorithm::ConvertCompactTemplate(compact, sizeof compact, d.work.data(), d.work.size(), nullptr,
                                            algorithm::kCompactModeDecode) != algorithm::kConvertOk)
        return kRvxDecodingFailed;
      d.length = algorithm::kTemplateSize;
      return kRvxConverted;
    }
    case Form::Fitted:
      if (length != RvxFittedSize(type)) return kRvxBadArguments;
      if (!AesCbc(false, keys.fitted.data(), source, length, d.work.data(), d.work.size())) return kRvxDecodingFailed;
      d.length = algorithm::kTemplateSize;
      return kRvxConverted;
    case Form::Ansi:
    case Form::Iso: return DecodeStandardRecord(*StandardRecordOpsFor(type), source, length, d);
    case Form::None: break;
  }
  return kRvxUnsupportedType;
}

// The buffer form of the template with its length prefix dropped: `size` bytes of cipher
// text, zero beyond what the template needs.
template <typename EncryptBuffer>
std::uint32_t EncodeBufferForm(const Decoded& d, std::size_t size, Bytes* out, EncryptBuffer&& encrypt) {
  // Sized for the larger of target and template, with 16 bytes to spare for rounding up to a whole
  // cipher block.
  Bytes buffer(crypto::kLengthPrefixBytes + std::max(size, d.length) + 16, 0);
  const std::int32_t n = encrypt(buffer.data(), buffer.size(), d.work.data(), static_cast<std::int32_t>(d.length));
  // The returned count includes the prefix. Cipher text longer than the target is an error and is
  // not cut, since a cut would lose template bytes.
  if (n < crypto::kLengthPrefixBytes || static_cast<std::size_t>(n) - crypto::kLengthPrefixBytes > size)
    return kRvxDecodingFailed;
  out->assign(buffer.begin() + crypto::kLengthPrefixBytes,
              buffer.begin() + static_cast<std::ptrdiff_t>(crypto::kLengthPrefixBytes + size));
  return kRvxConverted;
}

// Writes the template as a record with quality 0 and impression type 0. The template stores half
// the image height and width, so both are doubled: a stored 200 gives 400.
std::uint32_t EncodeStandardRecord(const StandardRecordOps& ops, const Decoded& d, std::uint8_t fingerPosition,
                                   Bytes* out) {
  const std::int32_t size = ops.recordSize(d.work.data(), d.length);
  // Tested before the size is cast, since a negative value would turn into a huge allocation.
  if (size <= 0) return kRvxDecodingFailed;
  const auto height = static_cast<std::uint16_t>(2 * algorithm::ReadU16(d.work.data() + algorithm::kOffsetHalfHeight));
  const auto width = static_cast<std::uint16_t>(2 * algorithm::ReadU16(d.work.data() + algorithm::kOffsetHalfWidth));
  Bytes record(static_cast<std::size_t>(size), 0);
  if (ops.fromTemplate(0, fingerPosition, 0, height, width, d.work.data(), d.length, record.data(), record.size()) !=
      algorithm::kRecordOk)
    return kRvxDecodingFailed;
  *out = std::move(record);
  return kRvxConverted;
}

// Step 3: the template into the target form.
std::uint32_t Encode(std::uint32_t type, const Decoded& d, std::uint8_t fingerPosition, const RvxKeys& keys,
                     Bytes* out) {
  const auto des = [&](std::uint8_t* o, std::size_t cap, const std::uint8_t* in, std::int32_t n) {
    return crypto::DesEncryptBuffer(o, cap, in, n, keys.des.data());
  };
  switch (FormOf(type)) {
    case Form::Des: return EncodeBufferForm(d, kRvxFixedCipherSize, out, des);
    // Rounds the length up to whole 8-byte blocks: 242 gives 249 / 8 = 31 blocks, or 248 bytes.
    case Form::DesExact: return EncodeBufferForm(d, (d.length + 7) / 8 * 8, out, des);
    case Form::Seed:
      return EncodeBufferForm(d, kRvxFixedCipherSize, out,
                              [&](std::uint8_t* o, std::size_t cap, const std::uint8_t* in, std::int32_t n) {
                                return crypto::SeedEncryptBuffer(o, cap, in, n, keys.seed.data());
                              });
    // The two forms are written alike; their differences were settled in Decode and in
    // ConvertRvxTemplate.
    case Form::Plain:
    case Form::Native:
      out->assign(d.work.begin(), d.work.begin() + static_cast<std::ptrdiff_t>(d.length));
      return kRvxConverted;
    case Form::Aes404: {
      Bytes result(kRvxAes404Size, 0);
      std::memcpy(result.data(), kAes404Lead, kRvxAes404Lead);
      // The full 400 bytes are enciphered even for a shorter template, whose remainder is zero.
      // Longer ones were fitted to 400 before this step.
      if (!AesCbc(true, keys.aes404.data(), d.work.data(), kRvxFixedCipherSize, result.data() + kRvxAes404Lead,
                  kRvxFixedCipherSize))
        return kRvxDecodingFailed;
      *out = std::move(result);
      return kRvxConverted;
    }
    case Form::Compact: {
      Bytes compact(kRvxCompactSize, 0);
      // The template is packed first, then its first 192 bytes are enciphered in place; the last 8
      // stay plain, as Decode expects.
      if (algorithm::ConvertCompactTemplate(d.work.data(), d.length, compact.data(), compact.size(), nullptr,
                                            algorithm::kCompactModeEncode) != algorithm::kConvertOk ||
          !AesCbc(true, keys.compact.data(), compact.data(), kCompactCipherBytes, compact.data(), kCompactCipherBytes))
        return kRvxDecodingFailed;
      *out = std::move(compact);
      return kRvxConverted;
    }
    case Form::Fitted: {
      const std::uint32_t size = RvxFittedSize(type);
      Bytes fitted(size, 0);
      // kTruncated is the one result accepted as success here. The fitted template is then
      // enciphered in place.
      if (algorithm::ResizeTemplate(fitted.data(), d.work.data(), d.work.size(), static_cast<std::int32_t>(size)) !=
              algorithm::kTruncated ||
          !AesCbc(true, keys.fitted.data(), fitted.data(), size, fitted.data(), size))
        return kRvxDecodingFailed;
      *out = std::move(fitted);
      return kRvxConverted;
    }
    case Form::Ansi:
    case Form::Iso: return EncodeStandardRecord(*StandardRecordOpsFor(type), d, fingerPosition, out);
    case Form::None: break;
  }
  return kRvxUnsupportedType;
}

// Targets whose form has room for at most 400 template bytes.
bool HasFixedRoom(std::uint32_t type) noexcept {
  // The fitted types are left out because Encode resizes for them itself; plain, native and record
  // targets have no 400-byte limit.
  const Form f = FormOf(type);
  return f == Form::Des || f == Form::DesExact || f == Form::Seed || f == Form::Aes404 || f == Form::Compact;
}

const StandardRecordOps kAnsiOps = {algorithm::AnsiGetViewCount,    algorithm::AnsiGetFingerViewCount,
                                    algorithm::AnsiGetTemplateSize, algorithm::AnsiToTemplate,
                                    algorithm::AnsiGetRecordSize,   algorithm::TemplateToAnsi};
const StandardRecordOps kIsoOps = {algorithm::IsoGetViewCount,    algorithm::IsoGetFingerViewCount,
                                   algorithm::IsoGetTemplateSize, algorithm::IsoToTemplate,
                                   algorithm::IsoGetRecordSize,   algorithm::TemplateToIso};

}  // namespace

std::uint32_t RvxFittedSize(std::uint32_t type) noexcept {
  if (type < VEXA_RVX_AES_FITTED_FIRST || type > VEXA_RVX_AES_FITTED_LAST) return 0;
  // Gives 128 bytes for type 17 and 400 for type 34, in steps of one AES block.
  return (type - 9) * 16;
}

const StandardRecordOps* StandardRecordOpsFor(std::uint32_t type) noexcept {
  if (type == VEXA_RVX_ANSI) return &kAnsiOps;
  if (type == VEXA_RVX_ISO) return &kIsoOps;
  return nullptr;
}

// Asks for the view's size, then reads it into a zeroed vector of that size. Failures can be
// negative reader codes or the positive 3, so callers must compare with 0 and not test for a
// negative value.
std::int32_t ReadRecordView(const StandardRecordOps& ops, const std::uint8_t* record, std::size_t size,
                            std::int32_t finger, std::int32_t view, std::vector<std::uint8_t>* out) {
  const std::int32_t templateSize = ops.templateSize(record, size, finger, view);
  if (templateSize < 0) return templateSize;
  if (templateSize < static_cast<std::int32_t>(algorithm::kTemplateHeaderSize))
    return static_cast<std::int32_t>(kRvxDecodingFailed);
  out->assign(static_cast<std::size_t>(templateSize), 0);
  return ops.toTemplate(record, size, finger, view, out->data(), out->size());
}

std::uint32_t ConvertRvxTemplate(std::uint32_t sourceType, const std::uint8_t* source, std::uint32_t length,
                                 std::uint32_t targetType, std::vector<std::uint8_t>* out, std::uint8_t fingerPosition,
                                 const RvxKeys& keys) {
  if (source == nullptr || out == nullptr || length == 0 || length > kMaxRvxTemplateLength) return kRvxBadArguments;
  out->clear();

  Decoded d;
  if (const std::uint32_t code = Decode(sourceType, source, length, targetType, keys, d)) return code;
  if (ContentLength(d.work.data()) > d.work.size()) return kRvxDecodingFailed;
  algorithm::FinalizeTemplate(d.work.data(), d.work.size());
  // A plain template keeps its summary block: it is no part of the trailing block.
  if (targetType == VEXA_RVX_PLAIN && d.length < algorithm::kTemplateSize)
    d.length = std::max(d.length, ContentLength(d.work.data()));

  if (HasFixedRoom(targetType) && d.length > algorithm::kTemplateSize) {
    Bytes fitted(algorithm::kTemplateSize, 0);
    if (algorithm::ResizeTemplate(fitted.data(), d.work.data(), d.work.size(),
                                  static_cast<std::int32_t>(algorithm::kTemplateSize)) != algorithm::kTruncated)
      return kRvxDecodingFailed;
    std::fill(d.work.begin(), d.work.end(), 0);
    std::memcpy(d.work.data(), fitted.data(), fitted.size());
    d.length = fitted.size();
  }

  Bytes result;
  if (const std::uint32_t code = Encode(targetType, d, fingerPosition, keys, &result)) return code;
  *out = std::move(result);
  return kRvxConverted;
}

std::uint32_t ConvertRvxTemplate(std::uint32_t sourceType, const std::uint8_t* source, std::uint32_t length,
                                 std::uint32_t targetType, std::vector<std::uint8_t>* out,
                                 std::uint8_t fingerPosition) {
  // Reads the settings on each call; code that converts many templates should fetch the keys once
  // and pass them in, as the FIR conversions do.
  return ConvertRvxTemplate(sourceType, source, length, targetType, out, fingerPosition, CurrentRvxKeys());
}

}  // namespace vexa::fir
