#include "fir/fir_codec.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "algorithm/templates/template_utilities.h"
#include "fir/byte_io.h"
#include "fir/crc32.h"
#include "fir/format_cipher.h"

namespace vexa::fir {
namespace {

// These fields fill the 44 bytes by which the 64-byte header exceeds the 20-byte one: 24 bytes of
// integers and 20 of Key.
void AppendExtension(ByteWriter& w, const FIRExtension& e) {
  w.U32(e.Length);
  w.Bytes(e.Key, sizeof e.Key);
  w.U32(e.TextChecksum);
  w.U16(e.SecurityLevel);
  w.U16(e.Tag);
  w.U32(e.RequiredStamp);
  w.U32(e.Stamp);
  w.U32(e.Reserved);
}

FIRExtension ReadExtension(ByteReader& r) {
  FIRExtension e{};
  e.Length = r.U32();
  if (const std::uint8_t* key = r.Bytes(sizeof e.Key)) std::memcpy(e.Key, key, sizeof e.Key);
  e.TextChecksum = r.U32();
  e.SecurityLevel = r.U16();
  e.Tag = r.U16();
  e.RequiredStamp = r.U32();
  e.Stamp = r.U32();
  e.Reserved = r.U32();
  return e;
}

// The template bytes the writer stores for one entry: a processed template loses an
// input-only trailing block; anything else is stored whole.
void AppendTemplate(ByteWriter& w, const TemplateBytes& entry, bool strip) {
  if (strip && !entry.empty()) {
    TemplateBytes work(entry);
    std::uint32_t length = 400;
    if (algorithm::StripTrailingBlock(work.data(), work.size(), &length) == algorithm::kTrailingBlockStripped &&
        length <= entry.size()) {
      w.U32(length);
      w.Bytes(work.data(), length);
      return;
    }
  }
  w.U32(static_cast<std::uint32_t>(entry.size()));
  w.Bytes(entry.data(), entry.size());
}

// Processed templates are stripped in every format but 3 (which keeps them whole).
bool StripsTemplates(const FIRRecord& record, std::uint32_t format) {
  return (record.header.DataType & VEXA_FIR_DATA_PROCESSED) != 0 && format != 3;
}

void WriteDataBlock(const FIRRecord& record, std::uint32_t format, std::vector<std::uint8_t>& block) {
  block.clear();
  block.reserve(kDataBlockFixedBytes + kFingerEntryBytes * record.fingers.size() + record.SumTemplateBytes() +
                record.payload.size());
  ByteWriter w(block);
  w.U32(record.randomId);
  w.U8(record.deviceKind);
  w.U8(record.brightness);
  w.U8(record.secondLevel);
  w.U8(record.thirdLevel);
  w.U16(record.imageWidth);
  w.U16(record.imageHeight);
  w.U32(record.always12);
  w.U32(record.templateBytes);
  w.U8(record.fingerCount);
  w.U8(record.reserved1);
  w.U8(record.samplesPerFinger);
  w.U8(record.reserved2);
  for (const auto& finger : record.fingers) {
    w.U8(finger.fingerId);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U32(finger.offset);
  }
  const bool strip = StripsTemplates(record, format);
  for (const auto& entry : record.templates) AppendTemplate(w, entry, strip);
  w.U32(static_cast<std::uint32_t>(record.payload.size()));
  w.Bytes(record.payload.data(), record.payload.size());
  w.U32(record.checksum);  // placeholder, replaced by the checksum
}

// Reads the fields and tables of a plain block whose checksum was checked; every length
// and count must add up to exactly the block's size.
std::uint32_t ReadDataBlock(const std::uint8_t* block, size_t size, FIRRecord& out) {
  if (size < kDataBlockFixedBytes) return VEXA_ERROR_FIR_CHECKSUM;
  ByteReader r(block, size - 4);
  out.randomId = r.U32();
  out.deviceKind = r.U8();
  out.brightness = r.U8();
  out.secondLevel = r.U8();
  out.thirdLevel = r.U8();
  out.imageWidth = r.U16();
  out.imageHeight = r.U16();
  out.always12 = r.U32();
  out.templateBytes = r.U32();
  out.fingerCount = r.U8();
  out.reserved1 = r.U8();
  out.samplesPerFinger = r.U8();
  out.reserved2 = r.U8();
  if (size_t{kFingerEntryBytes} * out.fingerCount > r.remaining()) return VEXA_ERROR_FIR_CHECKSUM;
  out.fingers.resize(out.fingerCount);
  for (auto& finger : out.fingers) {
    finger.fingerId = r.U8();
    r.Bytes(3);
    finger.offset = r.U32();
  }
  const size_t entries = size_t{out.fingerCount} * out.samplesPerFinger;
  if (entries * 4 > r.remaining()) return VEXA_ERROR_FIR_CHECKSUM;
  out.templates.resize(entries);
  for (auto& entry : out.templates) {
    const std::uint32_t length = r.U32();
    const std::uint8_t* bytes = r.Bytes(length);
    if (!bytes) return VEXA_ERROR_FIR_CHECKSUM;
    entry.assign(bytes, bytes + length);
  }
  const std::uint32_t payloadLength = r.U32();
  const std::uint8_t* payload = r.Bytes(payloadLength);
  if (!payload || r.remaining() != 0) return VEXA_ERROR_FIR_CHECKSUM;
  out.payload.assign(payload, payload + payloadLength);
  out.checksum = LoadU32(block + size - 4);
  return VEXA_OK;
}

std::uint32_t ParseInto(std::uint32_t format, const ExtendedFIRHeader& header, const std::uint8_t* data,
                        size_t available, FIRRecord& out) {
  if (!IsKnownFormat(format)) return VEXA_ERROR_FIR_FORMAT;
  if (header.Version != VEXA_FIR_HEADER_VERSION) return VEXA_ERROR_FIR_HEADER_VERSION;
  if (header.HeaderLength != HeaderBytes(format)) return VEXA_ERROR_FIR_CHECKSUM;
  if (header.DataLength > available) return VEXA_ERROR_FIR_CHECKSUM;
  if (data == nullptr && header.DataLength != 0) return VEXA_ERROR_NULL_ARGUMENT;

  // An encrypted block is read from its decryption, a plain one where it stands.
  std::vector<std::uint8_t> decrypted;
  const std::uint8_t* block = data;
  size_t size = header.DataLength;
  if (header.DataType & VEXA_FIR_DATA_ENCRYPTED) {
    if (const std::uint32_t code = DecryptDataBlock(format, data, header.DataLength, decrypted)) return code;
    block = decrypted.data();
    size = decrypted.size();
  }
  if (size < kDataBlockFixedBytes) return VEXA_ERROR_FIR_CHECKSUM;

  ExtendedFIRHeader checked = header;
  checked.DataLength = static_cast<std::uint32_t>(size);
  const size_t covered = size - 4;
  if (FIRChecksum(format, checked, block, covered) != LoadU32(block + covered)) return VEXA_ERROR_FIR_CHECKSUM;

  if (const std::uint32_t code = ReadDataBlock(block, size, out)) return code;
  out.header.HeaderLength = VEXA_EXTENDED_FIR_HEADER_LENGTH;
  out.header.DataLength = checked.DataLength;
  out.header.Version = header.Version;
  out.header.DataType = static_cast<std::uint16_t>(header.DataType & ~VEXA_FIR_DATA_ENCRYPTED);
  out.header.Purpose = header.Purpose;
  out.header.Quality = header.Quality;
  out.header.Reserved = header.Reserved;
  if (IsExtendedFormat(format)) out.header.Extension = header.Extension;
  out.header.Extension.Length = VEXA_FIR_EXTENSION_LENGTH;
  return VEXA_OK;
}

std::uint8_t* CopyToMalloc(const std::vector<std::uint8_t>& bytes) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!block) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

}  // namespace

std::vector<std::uint8_t> SerializedFIR::Bytes() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kFormatWordBytes + HeaderBytes(format) + data.size());
  ByteWriter(bytes).U32(format);
  AppendHeader(bytes, header, format);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

ExtendedFIRHeader ReadHeader(ByteReader& r, std::uint32_t format) {
  ExtendedFIRHeader h{};
  h.HeaderLength = r.U32();
  h.DataLength = r.U32();
  h.Version = r.U16();
  h.DataType = r.U16();
  h.Purpose = r.U16();
  h.Quality = r.U16();
  h.Reserved = r.U32();
  if (IsExtendedFormat(format)) h.Extension = ReadExtension(r);
  return h;
}

void AppendHeader(std::vector<std::uint8_t>& out, const ExtendedFIRHeader& h, std::uint32_t format) {
  ByteWriter w(out);
  w.U32(h.HeaderLength);
  w.U32(h.DataLength);
  w.U16(h.Version);
  w.U16(h.DataType);
  w.U16(h.Purpose);
  w.U16(h.Quality);
  w.U32(h.Reserved);
  if (IsExtendedFormat(format)) AppendExtension(w, h.Extension);
}

std::uint32_t FIRChecksum(std::uint32_t format, const ExtendedFIRHeader& header, const std::uint8_t* block,
                          size_t length) {
  std::vector<std::uint8_t> front;
  ByteWriter(front).U32(format);
  AppendHeader(front, header, format);
  return Crc32Extend(Crc32(front.data(), front.size()), block, length);
}

std::uint32_t SerializeRecord(const FIRRecord& record, std::uint32_t format, bool encrypt, SerializedFIR& out) {
  out = SerializedFIR{};
  if (!IsKnownFormat(format)) return VEXA_ERROR_FIR_FORMAT;
  if (!record.Consistent()) return VEXA_ERROR_FAILED;

  std::vector<std::uint8_t> block;
  WriteDataBlock(record, format, block);
  if (block.size() > std::numeric_limits<std::uint32_t>::max()) return VEXA_ERROR_FAILED;

  ExtendedFIRHeader header = record.header;
  header.HeaderLength = HeaderBytes(format);
  if (!IsExtendedFormat(format)) header.Extension = FIRExtension{};
  header.DataLength = static_cast<std::uint32_t>(block.size());
  if (encrypt) header.DataType = static_cast<std::uint16_t>(header.DataType | VEXA_FIR_DATA_ENCRYPTED);
  const size_t covered = block.size() - 4;
  StoreU32(block.data() + covered, FIRChecksum(format, header, block.data(), covered));

  if (encrypt) {
    std::vector<std::uint8_t> cipher;
    if (const std::uint32_t code = EncryptDataBlock(format, block.data(), block.size(), cipher)) return code;
    if (cipher.size() > std::numeric_limits<std::uint32_t>::max()) return VEXA_ERROR_FAILED;
    block.swap(cipher);
    header.DataLength = static_cast<std::uint32_t>(block.size());
  }
  out.format = format;
  out.header = header;
  out.data = std::move(block);
  return VEXA_OK;
}

std::uint32_t ParseFIR(std::uint32_t format, const ExtendedFIRHeader& header, const std::uint8_t* data,
                       size_t available, FIRRecord& out) {
  ClearFIRRecord(out);
  const std::uint32_t code = ParseInto(format, header, data, available, out);
  if (code != VEXA_OK) ClearFIRRecord(out);
  return code;
}

std::uint32_t ParseFIRBytes(const std::uint8_t* bytes, size_t size, FIRRecord& out) {
  ClearFIRRecord(out);
  if (!bytes && size != 0) return VEXA_ERROR_NULL_ARGUMENT;
  ByteReader r(bytes, size);
  const std::uint32_t format = r.U32();
  if (!r.ok()) return VEXA_ERROR_FIR_CHECKSUM;
  if (!IsKnownFormat(format)) return VEXA_ERROR_FIR_FORMAT;
  const ExtendedFIRHeader header = ReadHeader(r, format);
  if (!r.ok()) return VEXA_ERROR_FIR_CHECKSUM;
  return ParseFIR(format, header, bytes + r.position(), r.remaining(), out);
}

std::uint32_t RecordToStandardFIR(const FIRRecord& record, StandardFIR& out, std::uint32_t format, bool encrypt) {
  if (!IsStandardFormat(format)) return VEXA_ERROR_FIR_FORMAT;
  SerializedFIR fir;
  if (const std::uint32_t code = SerializeRecord(record, format, encrypt, fir)) return code;
  out.Format = format;
  std::memcpy(&out.Header, &fir.header, sizeof out.Header);
  out.Data = CopyToMalloc(fir.data);
  return VEXA_OK;
}

std::uint32_t RecordToExtendedFIR(const FIRRecord& record, ExtendedFIR& out, std::uint32_t format, bool encrypt) {
  if (!IsExtendedFormat(format)) return VEXA_ERROR_FIR_FORMAT;
  SerializedFIR fir;
  if (const std::uint32_t code = SerializeRecord(record, format, encrypt, fir)) return code;
  out.Format = format;
  out.Header = fir.header;
  out.Data = CopyToMalloc(fir.data);
  return VEXA_OK;
}

std::uint32_t RecordToFIR(const FIRRecord* record, void* out, std::uint32_t format, bool encrypt) {
  if (!record || !out) return VEXA_ERROR_NULL_ARGUMENT;
  if (IsStandardFormat(format)) return RecordToStandardFIR(*record, *static_cast<StandardFIR*>(out), format, encrypt);
  if (IsExtendedFormat(format)) return RecordToExtendedFIR(*record, *static_cast<ExtendedFIR*>(out), format, encrypt);
  return VEXA_ERROR_FIR_FORMAT;
}

std::uint32_t StandardFIRToRecord(const StandardFIR& fir, FIRRecord& out) {
  ExtendedFIRHeader header{};
  std::memcpy(&header, &fir.Header, sizeof fir.Header);
  return ParseFIR(fir.Format, header, fir.Data, fir.Header.DataLength, out);
}

std::uint32_t ExtendedFIRToRecord(const ExtendedFIR& fir, FIRRecord& out) {
  return ParseFIR(fir.Format, fir.Header, fir.Data, fir.Header.DataLength, out);
}

std::uint32_t FIRToRecord(const void* fir, FIRRecord& out) {
  ClearFIRRecord(out);
  if (!fir) return VEXA_ERROR_NULL_ARGUMENT;
  std::uint32_t format = 0;
  std::memcpy(&format, fir, sizeof format);
  if (IsStandardFormat(format)) return StandardFIRToRecord(*static_cast<const StandardFIR*>(fir), out);
  if (IsExtendedFormat(format)) return ExtendedFIRToRecord(*static_cast<const ExtendedFIR*>(fir), out);
  return VEXA_ERROR_FIR_FORMAT;
}

std::uint32_t FreeFIR(void* fir) {
  if (!fir) return VEXA_OK;
  std::uint32_t format = 0;
  std::memcpy(&format, fir, sizeof format);
  if (IsStandardFormat(format)) {
    auto* standard = static_cast<StandardFIR*>(fir);
    std::free(standard->Data);  // also a zero-length block: it was allocated all the same
    std::memset(standard, 0, sizeof *standard);
    return VEXA_OK;
  }
  if (IsExtendedFormat(format)) {
    auto* extended = static_cast<ExtendedFIR*>(fir);
    std::free(extended->Data);
    std::memset(extended, 0, sizeof *extended);
    return VEXA_OK;
  }
  return VEXA_ERROR_FIR_FORMAT;
}

}  // namespace vexa::fir
