/* A C99 caller that builds the bytes of a FIR by hand (format word, header, plain data
 * block with its CRC-32), imports them, exports the FIR in every format and as text,
 * imports each form back and gets the same record; a changed byte is refused.
 * Only the public header and -lvexabsp. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vexa/vexa.h>

#include "support/c_check.h"

static uint32_t crc32(const uint8_t* bytes, size_t length) {
  uint32_t c = 0xFFFFFFFFu;
  size_t i;
  int k;
  for (i = 0; i < length; ++i) {
    c ^= bytes[i];
    for (k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

static size_t put16(uint8_t* at, uint32_t v) {
  at[0] = (uint8_t)v;
  at[1] = (uint8_t)(v >> 8);
  return 2;
}

static size_t put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
  return 4;
}

/* The contiguous bytes of a FIR structure: format word, header, data block. */
static size_t structure_bytes(const void* fir, uint8_t* out) {
  uint32_t format;
  memcpy(&format, fir, 4);
  put32(out, format);
  if (format == VEXA_FIR_FORMAT_EXTENDED) {
    const ExtendedFIR* e = (const ExtendedFIR*)fir;
    memcpy(out + 4, &e->Header, 64);
    memcpy(out + 68, e->Data, e->Header.DataLength);
    return 68 + e->Header.DataLength;
  } else {
    const StandardFIR* s = (const StandardFIR*)fir;
    memcpy(out + 4, &s->Header, 20);
    memcpy(out + 24, s->Data, s->Header.DataLength);
    return 24 + s->Header.DataLength;
  }
}

/* Decodes the library's text form: Base64 with '*' for '+', no padding. */
static size_t decode_text(const char* text, uint8_t* out) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*/";
  uint32_t bits = 0;
  int held = 0;
  size_t n = 0;
  for (; *text; ++text) {
    const char* at = strchr(alphabet, *text);
    CHECK(at != NULL);
    bits = bits << 6 | (uint32_t)(at - alphabet);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out[n++] = (uint8_t)(bits >> held);
    }
  }
  return n;
}

/* The record behind a handle, seen through its format-2 bytes (they hold every field;
 * the ciphers are deterministic, so equal records give equal bytes). */
static size_t record_bytes(FIRHandle fir, uint8_t* out) {
  ExtendedFIR e;
  size_t n;
  CHECK(VexaAPI_GetExtendedFIRFromHandle(NULL, fir, &e, VEXA_FIR_FORMAT_EXTENDED) == VEXA_OK);
  n = structure_bytes(&e, out);
  CHECK(VexaAPI_FreeFIR(NULL, &e) == VEXA_OK && e.Data == NULL);
  return n;
}

static uint8_t original[4096], exported[4096], again[4096], damaged[4096];

int main(void) {
  /* Format 1, header, a raw block of one finger with two 2x2 images and a payload. */
  uint8_t fir[256];
  size_t n = 0, block, length, i, originalLength;
  uint32_t format;
  FIRHandle handle = NULL, back = NULL;
  FIRHeader header;

  n += put32(fir + n, VEXA_FIR_FORMAT_STANDARD);
  n += put32(fir + n, VEXA_FIR_HEADER_LENGTH);
  n += put32(fir + n, 0); /* DataLength, set below */
  n += put16(fir + n, VEXA_FIR_HEADER_VERSION);
  n += put16(fir + n, VEXA_FIR_DATA_RAW);
  n += put16(fir + n, VEXA_PURPOSE_ENROLL);
  n += put16(fir + n, 80);
  n += put32(fir + n, 0);
  block = n;
  n += put32(fir + n, 0x1234u); /* random id */
  fir[n++] = 1;                 /* device kind, brightness, second and third level */
  fir[n++] = 50;
  fir[n++] = 60;
  fir[n++] = 70;
  n += put16(fir + n, 2); /* image width and height */
  n += put16(fir + n, 2);
  n += put32(fir + n, 12);
  n += put32(fir + n, 2 * (4 + 4)); /* template bytes */
  fir[n++] = 1;                     /* finger count, reserved, samples per finger, reserved */
  fir[n++] = 0;
  fir[n++] = 2;
  fir[n++] = 0;
  fir[n++] = VEXA_FINGER_RIGHT_INDEX;
  fir[n++] = 0;
  fir[n++] = 0;
  fir[n++] = 0;
  n += put32(fir + n, 0); /* offset of the finger's first entry */
  for (i = 0; i < 2; ++i) {
    n += put32(fir + n, 4);
    n += put32(fir + n, 0x80402010u + (uint32_t)i);
  }
  n += put32(fir + n, 3);
  memcpy(fir + n, "PAY", 3);
  n += 3;
  put32(fir + 8, (uint32_t)(n + 4 - block));
  n += put32(fir + n, crc32(fir, n));

  CHECK(VexaAPI_ImportBioAPIOpaqueToFIRHandle(NULL, fir, &handle, (uint32_t)n) == VEXA_OK && handle != NULL);
  CHECK(VexaAPI_ImportBioAPIOpaqueToFIRHandle(NULL, fir, &back, 0) == VEXA_OK);
  originalLength = record_bytes(handle, original);
  CHECK(record_bytes(back, again) == originalLength && memcmp(again, original, originalLength) == 0);
  CHECK(VexaAPI_FreeFIRHandle(NULL, back) == VEXA_OK);

  CHECK(VexaAPI_GetHeaderFromHandle(NULL, handle, &header) == VEXA_OK);
  CHECK(header.HeaderLength == 20 && header.DataType == VEXA_FIR_DATA_ENCRYPTED && header.Quality == 80);

  for (format = 1; format <= 6; ++format) {
    StandardFIR standard;
    ExtendedFIR extended;
    void* structure = format == VEXA_FIR_FORMAT_EXTENDED ? (void*)&extended : (void*)&standard;
    uint32_t wide;

    /* The structure form, as contiguous bytes. */
    CHECK(VexaAPI_GetExtendedFIRFromHandle(NULL, handle, structure, format) == VEXA_OK);
    length = structure_bytes(structure, exported);
    CHECK(VexaAPI_FreeFIR(NULL, structure) == VEXA_OK);
    CHECK(VexaAPI_ImportBioAPIOpaqueToFIRHandle(NULL, exported, &back, (uint32_t)length) == VEXA_OK);
    CHECK(record_bytes(back, again) == originalLength && memcmp(again, original, originalLength) == 0);
    CHECK(VexaAPI_FreeFIRHandle(NULL, back) == VEXA_OK);

    /* The text forms, ANSI and UTF-16. */
    for (wide = 0; wide <= 1; ++wide) {
      TextFIR text;
      char narrow[4096];
      CHECK(VexaAPI_GetExtendedTextFIRFromHandle(NULL, handle, &text, wide, format) == VEXA_OK);
      CHECK(text.IsWideChar == wide);
      if (wide) {
        for (i = 0; text.Text.Wide[i]; ++i) narrow[i] = (char)text.Text.Wide[i];
        narrow[i] = 0;
      } else {
        strcpy(narrow, text.Text.Ansi);
      }
      CHECK(VexaAPI_FreeTextFIR(NULL, &text) == VEXA_OK && text.Text.Ansi == NULL);
      CHECK(decode_text(narrow, exported) == length);
      CHECK(VexaAPI_ImportBioAPIOpaqueToFIRHandle(NULL, exported, &back, (uint32_t)length) == VEXA_OK);
      CHECK(record_bytes(back, again) == originalLength && memcmp(again, original, originalLength) == 0);
      CHECK(VexaAPI_FreeFIRHandle(NULL, back) == VEXA_OK);
    }
  }

  /* A changed byte anywhere is refused: 11, or 13 in the format word, 14 in the version,
   * and 12 when the change sets the encrypted bit of DataType (the plain block is then
   * read as a cipher text whose length prefix does not fit). */
  for (i = 0; i < n; ++i) {
    static const uint8_t masks[] = {0x01, 0x80, 0x5A};
    size_t m;
    for (m = 0; m < sizeof masks; ++m) {
      uint32_t expected = i < 4                                               ? VEXA_ERROR_FIR_FORMAT
                          : (i == 12 || i == 13)                              ? VEXA_ERROR_FIR_HEADER_VERSION
                          : (i == 14 && (masks[m] & VEXA_FIR_DATA_ENCRYPTED)) ? VEXA_ERROR_FIR_ENCRYPTED_LENGTH
                                                                              : VEXA_ERROR_FIR_CHECKSUM;
      memcpy(damaged, fir, n);
      damaged[i] ^= masks[m];
      back = (FIRHandle)damaged;
      CHECK(VexaAPI_ImportBioAPIOpaqueToFIRHandle(NULL, damaged, &back, (uint32_t)n) == expected);
      CHECK(back == NULL);
      CHECK(VexaGetLastError() == expected);
    }
  }

  CHECK(VexaAPI_FreeFIRHandle(NULL, handle) == VEXA_OK);
  CHECK(VexaAPI_FreeFIRHandle(NULL, NULL) == VEXA_ERROR_NULL_ARGUMENT);
  printf("FIR bytes built by hand survive every format and both texts\n");
  return 0;
}
