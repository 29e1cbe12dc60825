/*
 * Implements AES block encryption and decryption and the ECB, CBC, OFB and CFB modes on top of it,
 * both in pieces and in one call. Tables built at compile time drive RunRounds, which serves both
 * directions. A caller working in pieces fills the key schedule, calls AesInitContext, then the
 * updates, then the final step; AesCrypt follows the same path. The context carries the chain and
 * a partial block, whose length counts pending input in ECB and CBC but used key stream in OFB and
 * CFB.
 */
#include "fir/crypto/aes.h"

#include <array>
#include <cstring>

namespace vexa::crypto {
namespace {

// ---- Tables, built at compile time by the FIPS-197 construction ----

constexpr std::uint8_t Xtime(std::uint8_t x) {
  // Multiplies by x in GF(2^8). When the top bit is shifted out, 0x1B brings the value back into
  // range: 0xAE becomes 0x15C, is cut to 0x5C and ends as 0x47.
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

// Shift-and-add multiplication with XOR as the addition. For b = 3 it adds a and Xtime(a).
constexpr std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = Xtime(a);
    b >>= 1;
  }
  return product;
}

// Multiplicative inverse in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (0x11B): a^254; 0 maps to 0.
constexpr std::uint8_t GfInverse(std::uint8_t a) {
  std::uint8_t result = 1;
  std::uint8_t power = a;
  // Square and multiply. 254 is 11111110 in binary, so the first power is skipped and the powers
  // 2, 4, up to 128 are multiplied together; their exponents add up to 254.
  for (unsigned exponent = 254; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = GfMultiply(result, power);
    power = GfMultiply(power, power);
  }
  return a == 0 ? 0 : result;
}

constexpr std::uint8_t RotateByteLeft(std::uint8_t x, int n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::array<std::uint8_t, 256> MakeSbox() {
  std::array<std::uint8_t, 256> sbox{};
  // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t b = GfInverse(static_cast<std::uint8_t>(x));
    // The affine step of the S-box. For x = 1 the inverse is 1, the rotations combine to 0x1F, and
    // XOR with 0x63 gives 0x7C.
    sbox[x] = static_cast<std::uint8_t>(b ^ RotateByteLeft(b, 1) ^ RotateByteLeft(b, 2) ^ RotateByteLeft(b, 3) ^
                                        RotateByteLeft(b, 4) ^ 0x63);
  }
  return sbox;
}

// Works only because the box is a permutation, so each entry of the inverse is written exactly
// once. Since kSbox[0] is 0x63, inverse[0x63] is 0.
constexpr std::array<std::uint8_t, 256> MakeInverse(const std::array<std::uint8_t, 256>& box) {
  std::array<std::uint8_t, 256> inverse{};
  for (int x = 0; x < 256; ++x) inverse[box[x]] = static_cast<std::uint8_t>(x);
  return inverse;
}

// Puts the first byte in the highest position. Tables, key words and state columns all rely on
// this order, and Byte reads it back.
constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return std::uint32_t{b0} << 24 | std::uint32_t{b1} << 16 | std::uint32_t{b2} << 8 | std::uint32_t{b3};
}

constexpr std::array<std::uint8_t, 256> kSbox = MakeSbox();
constexpr std::array<std::uint8_t, 256> kInverseSbox = MakeInverse(kSbox);

// Combined round table: SubBytes and one column of MixColumns. The other three columns
// are byte rotations of it.
constexpr std::array<std::uint32_t, 256> MakeEncryptTable() {
  std::array<std::uint32_t, 256> table{};
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = kSbox[x];
    // For x = 0 the S-box gives 0x63, so the entry is 0xC66363A5: twice s, s, s, three times s.
    table[x] = Word(GfMultiply(s, 2), s, s, GfMultiply(s, 3));
  }
  return table;
}

// The decryption counterpart: the inverse S-box combined with one column of InvMixColumns, whose
// factors are 14, 9, 13 and 11.
constexpr std::array<std::uint32_t, 256> MakeDecryptTable() {
  std::array<std::uint32_t, 256> table{};
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = kInverseSbox[x];
    table[x] = Word(GfMultiply(s, 14), GfMultiply(s, 9), GfMultiply(s, 13), GfMultiply(s, 11));
  }
  return table;
}

// Zero is handled apart because shifting a 32-bit value by 32 is undefined, and MakeColumns asks
// for a rotation by 0 for its first column.
constexpr std::uint32_t RotateRight(std::uint32_t x, int n) { return n == 0 ? x : (x >> n) | (x << (32 - n)); }

// The four column forms of a round table: column c is the table rotated right by 8c bits.
using RoundTables = std::array<std::array<std::uint32_t, 256>, 4>;

// Storing all four rotations costs 4096 bytes per direction and spares a rotation at each lookup
// in the rounds.
constexpr RoundTables MakeColumns(const std::array<std::uint32_t, 256>& table) {
  RoundTables columns{};
  for (int c = 0; c < 4; ++c)
    for (int x = 0; x < 256; ++x) columns[c][x] = RotateRight(table[x], 8 * c);
  return columns;
}

constexpr RoundTables kEncryptTables = MakeColumns(MakeEncryptTable());
constexpr RoundTables kDecryptTables = MakeColumns(MakeDecryptTable());

inline std::uint32_t Td(int column, std::uint32_t byte) { return kDecryptTables[column][byte]; }

inline std::uint32_t LoadBigEndian(const std::uint8_t* p) { return Word(p[0], p[1], p[2], p[3]); }

inline void StoreBigEndian(std::uint32_t w, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(w >> 24);
  p[1] = static_cast<std::uint8_t>(w >> 16);
  p[2] = static_cast<std::uint8_t>(w >> 8);
  p[3] = static_cast<std::uint8_t>(w);
}

inline std::uint32_t SubWord(std::uint32_t w) {
  return Word(kSbox[w >> 24], kSbox[(w >> 16) & 0xFF], kSbox[(w >> 8) & 0xFF], kSbox[w & 0xFF]);
}

// Index 0 is the highest byte, which is row 0 of a column: Byte(0x11223344, 1) is 0x22.
inline std::uint32_t Byte(std::uint32_t w, int index) { return (w >> (24 - 8 * index)) & 0xFF; }

bool ValidKeyLength(size_t keyLength) { return keyLength == 16 || keyLength == 24 || keyLength == 32; }

// Callers treat a false result as a stream mode, so a new mode has to be sorted into one of the
// two groups here.
bool BlockMode(std::uint32_t mode) { return mode == kAesModeEcb || mode == kAesModeCbc; }

void XorBlock(std::uint8_t* target, const std::uint8_t* other) {
  for (size_t i = 0; i < kAesBlockSize; ++i) target[i] ^= other[i];
}

// ---- Block steps of the context ----

void EncryptOneBlock(AesContext& context, const std::uint8_t* in, std::uint8_t* out) {
  std::uint8_t block[kAesBlockSize];
  // Works on a copy, so the CBC XOR does not change the caller's input and in may equal out. The
  // chain is read before the encryption and replaced by the new cipher block after it.
  std::memcpy(block, in, kAesBlockSize);
  if (context.mode == kAesModeCbc) XorBlock(block, context.chain);
  AesEncryptBlock(context.keys, block, out);
  if (context.mode == kAesModeCbc) std::memcpy(context.chain, out, kAesBlockSize);
}

void DecryptOneBlock(AesContext& context, const std::uint8_t* in, std::uint8_t* out) {
  std::uint8_t cipher[kAesBlockSize];
  // The cipher block is kept because out may overwrite in, and CBC needs it as the next chain
  // value once the plain text has been formed.
  std::memcpy(cipher, in, kAesBlockSize);
  AesDecryptBlock(context.keys, cipher, out);
  if (context.mode == kAesModeCbc) {
    XorBlock(out, context.chain);
    std::memcpy(context.chain, cipher, kAesBlockSize);
  }
}

// OFB and CFB: one byte through the key stream. `partial` holds the key stream block and
// `partialLength` the bytes of it already used.
std::uint8_t StreamByte(AesContext& context, std::uint8_t in, bool encrypting) {
  // A full count means the key stream is used up. AesStartChain sets this state for stream modes,
  // so the first byte already triggers a new block.
  if (context.partialLength == kAesBlockSize) {
    AesEncryptBlock(context.keys, context.chain, context.partial);
    // OFB feeds the key stream back into the chain. CFB leaves the chain to be filled with cipher
    // bytes below.
    if (context.mode == kAesModeOfb) std::memcpy(context.chain, context.partial, kAesBlockSize);
    context.partialLength = 0;
  }
  const size_t at = context.partialLength++;
  const std::uint8_t out = static_cast<std::uint8_t>(in ^ context.partial[at]);
  // CFB chains cipher text, which is the output when encrypting and the input when decrypting.
  // After 16 bytes the chain holds a whole cipher block for the next refill.
  if (context.mode == kAesModeCfb) context.chain[at] = encrypting ? out : in;
  return out;
}

// One-call form of both directions. No chaining value is passed to AesInitContext, so the chain
// starts as zero bytes. Mode, padding, key length, pointers and capacity are all checked before
// anything is written to out.
std::uint32_t AesCrypt(bool encrypting, std::uint32_t mode, std::uint32_t padding, const std::uint8_t* key,
                       std::uint32_t keyLength, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                       std::uint32_t outCapacity, std::uint32_t* outLength) {
  // Cleared first, so every later failure leaves a length of 0.
  if (outLength != nullptr) *outLength = 0;
  AesContext context;
  if (const std::uint32_t code = AesInitContext(mode, padding, nullptr, context); code != kAesOk) return code;
  if (!ValidKeyLength(keyLength)) return kAesBadKeyLength;
  if (key == nullptr || outLength == nullptr || (in == nullptr && length != 0)) return kAesNullArgument;
  const size_t needed = encrypting ? AesEncryptOutputBound(padding, length) : AesDecryptOutputBound(length);
  // A null output is accepted only when the bound says that no byte can be written.
  if (out == nullptr && needed != 0) return kAesNullArgument;
  if (outCapacity < needed) return kAesOutputTooSmall;
  // Stream modes run the block cipher forwards in both directions.
  const bool forwardKey = encrypting || !BlockMode(mode);
  const std::uint32_t keyCode =
      forwardKey ? AesSetEncryptKey(key, keyLength, context.keys) : AesSetDecryptKey(key, keyLength, context.keys);
  if (keyCode != kAesOk) return keyCode;

  constexpr size_t kChunk = 1024;
  size_t total = 0;
  // When decrypting in a block mode, output lags behind input by the block held back. For 2048
  // bytes the first pass writes 1008, the second 1024, and the final step delivers the last block
  // less its padding. Hence total and offset are counted separately.
  for (size_t offset = 0; offset < length; offset += kChunk) {
    const size_t chunk = length - offset < kChunk ? length - offset : kChunk;
    total += encrypting ? AesEncryptUpdate(context, in + offset, chunk, out + total)
                        : AesDecryptUpdate(context, in + offset, chunk, out + total);
  }
  std::uint8_t last[kAesBlockSize];
  size_t lastLength = 0;
  const std::uint32_t code =
      encrypting ? AesEncryptFinal(context, last, &lastLength) : AesDecryptFinal(context, last, &lastLength);
  // After a failure here, earlier blocks may already be in out although *outLength is still 0, so
  // the caller must go by the code and not by the buffer.
  if (code != kAesOk) return code;
  if (lastLength != 0) std::memcpy(out + total, last, lastLength);
  total += lastLength;
  *outLength = static_cast<std::uint32_t>(total);
  return kAesOk;
}

}  // namespace

const std::uint8_t* AesSbox() { return kSbox.data(); }
const std::uint8_t* AesInverseSbox() { return kInverseSbox.data(); }

std::uint32_t AesSetEncryptKey(const std::uint8_t* key, size_t keyLength, AesKeySchedule& schedule) {
  // A null key is reported with the same code as a wrong length.
  if (!ValidKeyLength(keyLength) || key == nullptr) return kAesBadKeyLength;
  const size_t nk = keyLength / 4;
  // 16, 24 and 32 key bytes give 10, 12 and 14 rounds. With one round key more than rounds, that
  // is 44, 52 or 60 words.
  schedule.rounds = static_cast<std::uint32_t>(nk + 6);
  const size_t total = 4 * (schedule.rounds + 1);
  for (size_t i = 0; i < nk; ++i) schedule.words[i] = LoadBigEndian(key + 4 * i);
  std::uint8_t roundConstant = 1;
  for (size_t i = nk; i < total; ++i) {
    std::uint32_t temp = schedule.words[i - 1];
    if (i % nk == 0) {
      // The word is rotated left by one byte and substituted, and the round constant goes into its
      // top byte. For a 16-byte key the constants run from 1 to 0x80 and then, through the
      // reduction in Xtime, to 0x1B and 0x36.
      temp = SubWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t{roundConstant} << 24);
      roundConstant = Xtime(roundConstant);
    } else if (nk > 6 && i % nk == 4) {
      // Reached only with 32-byte keys, where nk is 8: the middle word of each group gets an extra
      // substitution without rotation or constant.
      temp = SubWord(temp);
    }
    schedule.words[i] = schedule.words[i - nk] ^ temp;
  }
  return kAesOk;
}

// Builds the schedule for decryption with the same round structure as encryption. The result fits
// only AesDecryptBlock; stream modes need the forward schedule even to decrypt.
std::uint32_t AesSetDecryptKey(const std::uint8_t* key, size_t keyLength, AesKeySchedule& schedule) {
  AesKeySchedule forward;
  if (const std::uint32_t code = AesSetEncryptKey(key, keyLength, forward); code != kAesOk) return code;
  const std::uint32_t rounds = forward.rounds;
  schedule.rounds = rounds;
  // Round keys in reverse order; the inner ones pass through InvMixColumns.
  for (std::uint32_t round = 0; round <= rounds; ++round) {
    for (int column = 0; column < 4; ++column) {
      const std::uint32_t w = forward.words[4 * (rounds - round) + column];
      // The first and last round keys stay as they are, because RunRounds adds them outside the
      // table rounds.
      const bool inner = round != 0 && round != rounds;
      // The decrypt tables begin with the inverse S-box, so passing each byte through kSbox first
      // cancels it and leaves InvMixColumns alone.
      schedule.words[4 * round + column] = inner ? Td(0, kSbox[Byte(w, 0)]) ^ Td(1, kSbox[Byte(w, 1)]) ^
                                                       Td(2, kSbox[Byte(w, 2)]) ^ Td(3, kSbox[Byte(w, 3)])
                                                 : w;
    }
  }
  return kAesOk;
}

namespace {

// The rounds of either direction. Row r of the state comes from column c + r * step:
// step 1 shifts the rows left (ShiftRows), step 3 shifts them right (InvShiftRows).
void RunRounds(const AesKeySchedule& schedule, const RoundTables& tables, const std::array<std::uint8_t, 256>& sbox,
               int step, const std::uint8_t in[16], std::uint8_t out[16]) {
  const std::uint32_t* rk = schedule.words;
  std::uint32_t s[4];
  // The whole input is loaded before any output is stored, so in and out may be the same block.
  for (int c = 0; c < 4; ++c) s[c] = LoadBigEndian(in + 4 * c) ^ rk[c];
  for (std::uint32_t round = 1; round < schedule.rounds; ++round) {
    rk += 4;
    std::uint32_t t[4];
    // New columns go to t because each one reads all four old columns. With step 3, row 1 of
    // column 0 comes from column 3.
    for (int c = 0; c < 4; ++c)
      t[c] = tables[0][Byte(s[c], 0)] ^ tables[1][Byte(s[(c + step) % 4], 1)] ^
             tables[2][Byte(s[(c + 2 * step) % 4], 2)] ^ tables[3][Byte(s[(c + 3 * step) % 4], 3)] ^ rk[c];
    std::memcpy(s, t, sizeof s);
  }
  rk += 4;
  // The last round has no column mixing, so it uses the plain box instead of the combined tables.
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t w = Word(sbox[Byte(s[c], 0)], sbox[Byte(s[(c + step) % 4], 1)],
                                 sbox[Byte(s[(c + 2 * step) % 4], 2)], sbox[Byte(s[(c + 3 * step) % 4], 3)]);
    StoreBigEndian(w ^ rk[c], out + 4 * c);
  }
}

}  // namespace

void AesEncryptBlock(const AesKeySchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]) {
  RunRounds(schedule, kEncryptTables, kSbox, 1, in, out);
}

void AesDecryptBlock(const AesKeySchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]) {
  RunRounds(schedule, kDecryptTables, kInverseSbox, 3, in, out);
}

// Sets everything in the context except the key schedule, which the caller fills separately,
// before or after this call. A null chaining value stands for sixteen zero bytes.
std::uint32_t AesInitContext(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* chainingValue,
                             AesContext& context) {
  // The range test relies on ECB having the lowest and CFB the highest of the mode values.
  if (mode < kAesModeEcb || mode > kAesModeCfb) return kAesBadModeOrPadding;
  if (padding != kAesPaddingNone && padding != kAesPaddingPkcs7) return kAesBadModeOrPadding;
  context.mode = mode;
  context.padding = padding;
  if (chainingValue != nullptr)
    std::memcpy(context.initialChain, chainingValue, kAesBlockSize);
  else
    std::memset(context.initialChain, 0, kAesBlockSize);
  // Must come after the mode is stored, since the starting partialLength depends on it.
  AesStartChain(context);
  return kAesOk;
}

// Returns the context to the initial chaining value and drops pending input, so the same keys can
// serve another message.
void AesStartChain(AesContext& context) {
  std::memcpy(context.chain, context.initialChain, kAesBlockSize);
  std::memset(context.partial, 0, kAesBlockSize);
  context.partialLength = BlockMode(context.mode) ? 0 : kAesBlockSize;
}

// An upper bound, not the exact size: 15 pending bytes and 20 new ones give 35, while encryption
// writes 32.
size_t AesUpdateOutputBound(const AesContext& context, size_t length) {
  return BlockMode(context.mode) ? context.partialLength + length : length;
}

size_t AesEncryptUpdate(AesContext& context, const std::uint8_t* in, size_t length, std::uint8_t* out) {
  if (!BlockMode(context.mode)) {
    for (size_t i = 0; i < length; ++i) out[i] = StreamByte(context, in[i], true);
    return length;
  }
  size_t used = 0;
  size_t written = 0;
  // Top up a partial block left by the previous update.
  while (context.partialLength != 0 && used < length) {
    context.partial[context.partialLength++] = in[used++];
    if (context.partialLength == kAesBlockSize) {
      EncryptOneBlock(context, context.partial, out + written);
      written += kAesBlockSize;
      context.partialLength = 0;
    }
  }
  // Whole blocks skip the partial buffer. With 5 bytes pending and 30 new ones, 11 complete the
  // first block, 16 are taken here and 3 stay for later.
  for (; length - used >= kAesBlockSize; used += kAesBlockSize, written += kAesBlockSize)
    EncryptOneBlock(context, in + used, out + written);
  // Fewer than 16 bytes are left, and if there are any, the partial block is empty, so the copy
  // cannot overrun it.
  std::memcpy(context.partial + context.partialLength, in + used, length - used);
  context.partialLength += length - used;
  return written;
}

size_t AesDecryptUpdate(AesContext& context, const std::uint8_t* in, size_t length, std::uint8_t* out) {
  if (!BlockMode(context.mode)) {
    for (size_t i = 0; i < length; ++i) out[i] = StreamByte(context, in[i], false);
    return length;
  }
  // A full block is decrypted only once more input follows it: the last one stays back
  // for the final step, which checks its padding.
  size_t used = 0;
  size_t written = 0;
  while (used < length) {
    if (context.partialLength == kAesBlockSize) {
      DecryptOneBlock(context, context.partial, out + written);
      written += kAesBlockSize;
      context.partialLength = 0;
    }
    // The comparison is strict, so exactly 16 remaining bytes go into the partial block instead.
    // From 32 bytes, 16 are decrypted now and 16 are held.
    if (context.partialLength == 0 && length - used > kAesBlockSize) {
      DecryptOneBlock(context, in + used, out + written);
      written += kAesBlockSize;
      used += kAesBlockSize;
      continue;
    }
    context.partial[context.partialLength++] = in[used++];
  }
  return written;
}

std::uint32_t AesEncryptFinal(AesContext& context, std::uint8_t* out, size_t* written) {
  *written = 0;
  if (!BlockMode(context.mode)) return kAesOk;
  if (context.padding == kAesPaddingPkcs7) {
    // With 5 bytes pending, eleven bytes of value 11 are added. With none pending, a whole block
    // of sixteens follows, so that decryption finds padding after every message.
    const size_t fill = kAesBlockSize - context.partialLength;  // 1 to 16
    std::memset(context.partial + context.partialLength, static_cast<int>(fill), fill);
    EncryptOneBlock(context, context.partial, out);
    context.partialLength = 0;
    *written = kAesBlockSize;
    return kAesOk;
  }
  // Without padding the input must be a multiple of 16 bytes; leftover bytes are an error and stay
  // in the context.
  return context.partialLength == 0 ? kAesOk : kAesEncryptPartialBlock;
}

std::uint32_t AesDecryptFinal(AesContext& context, std::uint8_t* out, size_t* written) {
  *written = 0;
  if (!BlockMode(context.mode)) return kAesOk;
  if (context.partialLength == 0) {
    // Nothing was fed: without padding that is an empty plain text; with PKCS#7 the
    // padding block itself is missing.
    return context.padding == kAesPaddingPkcs7 ? kAesBadPadding : kAesOk;
  }
  if (context.partialLength != kAesBlockSize) return kAesDecryptPartialBlock;
  // Decrypts into a local block so that padding bytes do not reach out, and a block with bad
  // padding is not delivered at all.
  std::uint8_t block[kAesBlockSize];
  DecryptOneBlock(context, context.partial, block);
  context.partialLength = 0;
  size_t keep = kAesBlockSize;
  if (context.padding == kAesPaddingPkcs7) {
    const size_t fill = AesCheckPadding(block);
    if (fill == 0) return kAesBadPadding;
    keep -= fill;
  }
  std::memcpy(out, block, keep);
  *written = keep;
  return kAesOk;
}

// Returns the number of padding bytes, 1 to 16, which leaves 0 free to mean invalid. A block
// ending in 03 03 03 gives 3; one ending in 02 03 03 gives 0.
size_t AesCheckPadding(const std::uint8_t block[16]) {
  const std::uint8_t fill = block[kAesBlockSize - 1];
  if (fill < 1 || fill > kAesBlockSize) return 0;
  for (size_t i = kAesBlockSize - fill; i < kAesBlockSize; ++i)
    if (block[i] != fill) return 0;
  return fill;
}

// With PKCS#7, 5 bytes need 16 and 16 bytes need 32. The mode is not considered, so AesEncrypt
// asks for this rounded capacity in stream modes too, although they write only length bytes.
size_t AesEncryptOutputBound(std::uint32_t padding, size_t length) {
  return padding == kAesPaddingPkcs7 ? (length / kAesBlockSize + 1) * kAesBlockSize : length;
}

std::uint32_t AesEncrypt(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* key, std::uint32_t keyLength,
                         const std::uint8_t* in, std::uint32_t length, std::uint8_t* out, std::uint32_t outCapacity,
                         std::uint32_t* outLength) {
  return AesCrypt(true, mode, padding, key, keyLength, in, length, out, outCapacity, outLength);
}

std::uint32_t AesDecrypt(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* key, std::uint32_t keyLength,
                         const std::uint8_t* in, std::uint32_t length, std::uint8_t* out, std::uint32_t outCapacity,
                         std::uint32_t* outLength) {
  return AesCrypt(false, mode, padding, key, keyLength, in, length, out, outCapacity, outLength);
}

}  // namespace vexa::crypto
