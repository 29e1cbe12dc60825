// Conversion of one template between device-family template types (RvxTemplateType in
// vexa/conversion.h), by way of the library's own minutiae template (type 10):
//   0, 1, 4, 5, 6  DES, ECB, the raw cipher text of whole 8-byte blocks
//   2, 8           the SEED-based cipher, ECB, whole 16-byte blocks
//   3, 10          plain templates (3 without its input-only trailing block)
//   7              AES-128 CBC (zero chaining value, no padding): 0, 0, 0, 3, then 400
//                  bytes of cipher text; decoding takes the 400 bytes after the lead
//   9              the 200-byte compact form, bytes 0-191 AES-128 CBC, 192-199 plain
//   17 to 34       AES-128 CBC of the template fitted into (type - 9) x 16 bytes
//   35, 36         ANSI INCITS 378 and ISO/IEC 19794-2 finger minutiae records
// Types 11 to 16 and above 36 are unsupported. The keys are those of rvx_keys.h.
#pragma once

#include <cstdint>
#include <vector>

#include "fir/rvx_keys.h"

namespace vexa::fir {

// The largest template a conversion accepts.
inline constexpr std::uint32_t kMaxRvxTemplateLength = 1056;

// Results of ConvertRvxTemplate; source types 35 and 36 may also give the (negative)
// code of the record reader, as a u32.
inline constexpr std::uint32_t kRvxConverted = 0;
inline constexpr std::uint32_t kRvxUnsupportedType = 1;
inline constexpr std::uint32_t kRvxDecodingFailed = 3;
inline constexpr std::uint32_t kRvxBadArguments = 4;

// Bytes of the lead of a type-7 template, and its full size.
inline constexpr std::uint32_t kRvxAes404Lead = 4;
inline constexpr std::uint32_t kRvxAes404Size = 404;
inline constexpr std::uint32_t kRvxCompactSize = 200;
// Size of the cipher text, and so of the template, of types 0, 1, 2, 5, 6 and 8.
inline constexpr std::uint32_t kRvxFixedCipherSize = 400;

// The fitted size of types 17 to 34, (type - 9) x 16; 0 for other types.
std::uint32_t RvxFittedSize(std::uint32_t type) noexcept;

// Converts `length` bytes of `source` of type `sourceType` into `targetType`, replacing
// *out (emptied first). The decoded template is finalised (reduced to 80 minutiae,
// given its summary block); templates of 3 and 10 keep their length, except that unless
// the target is 10 an input-only trailing block is stripped (a template without one is
// taken as 400 bytes). Targets of fixed size (DES, SEED, 7, 9) take a template fitted to
// 400 bytes. `fingerPosition` is the finger written into ANSI and ISO records.
// Returns 0; 1 for an unsupported type; 3 when a cipher, decoding, fitting or writing
// step fails; 4 for a null source or out, a length of 0 or above 1056, or a length
// other than the fitted size for types 17 to 34; for types 35 and 36 the reader's code
// (1 when no finger position 0 to 10 has a view).
std::uint32_t ConvertRvxTemplate(std::uint32_t sourceType, const std::uint8_t* source, std::uint32_t length,
                                 std::uint32_t targetType, std::vector<std::uint8_t>* out, std::uint8_t fingerPosition,
                                 const RvxKeys& keys);

// As above with the keys in effect (CurrentRvxKeys).
std::uint32_t ConvertRvxTemplate(std::uint32_t sourceType, const std::uint8_t* source, std::uint32_t length,
                                 std::uint32_t targetType, std::vector<std::uint8_t>* out, std::uint8_t fingerPosition);

// The operations of one of the two standard records, fixed at the adapters' template
// size of 400.
struct StandardRecordOps {
  std::int32_t (*viewCount)(const std::uint8_t*, std::size_t);
  std::int32_t (*fingerViewCount)(const std::uint8_t*, std::size_t, std::int32_t finger, std::int32_t view);
  std::int32_t (*templateSize)(const std::uint8_t*, std::size_t, std::int32_t finger, std::int32_t view);
  std::int32_t (*toTemplate)(const std::uint8_t*, std::size_t, std::int32_t finger, std::int32_t view,
                             std::uint8_t* out, std::size_t outSize);
  std::int32_t (*recordSize)(const std::uint8_t* templ, std::size_t templSize);
  std::int32_t (*fromTemplate)(std::uint8_t quality, std::uint8_t fingerPosition, std::uint8_t impressionType,
                               std::uint16_t height, std::uint16_t width, const std::uint8_t* templ,
                               std::size_t templSize, std::uint8_t* out, std::size_t outSize);
};

// The operations of type 35 (ANSI) or 36 (ISO); null for other types.
const StandardRecordOps* StandardRecordOpsFor(std::uint32_t type) noexcept;

// The highest finger position whose views become FIR fingers and template sources.
inline constexpr std::int32_t kRvxMaxFingerPosition = 10;

// Reads view `view` of finger position `finger` of a standard record into a new template
// of the size the record announces; the reader's code, or 3 when it announces none.
std::int32_t ReadRecordView(const StandardRecordOps& ops, const std::uint8_t* record, std::size_t size,
                            std::int32_t finger, std::int32_t view, std::vector<std::uint8_t>* out);

}  // namespace vexa::fir
