/*
 * Fingerprint identification records (FIRs): their forms, handles and processing.
 *
 * A FIR reaches the caller in one of three forms:
 * - a FIRHandle, the address of a record held by the library for the caller until
 *   VexaAPI_FreeFIRHandle;
 * - a FIR structure (StandardFIR or ExtendedFIR, told apart by the Format word) whose
 *   data block the library allocated and VexaAPI_FreeFIR releases;
 * - a TextFIR, the FIR's bytes as text, released by VexaAPI_FreeTextFIR.
 * Operations that take a FIR take an InputFIR, which names the form and points to it.
 *
 * The functions that only release what the library handed out or move a FIR between its
 * forms accept an instance handle but neither test nor use it: a null handle works.
 * Serialised FIR bytes never contain pointers and are the same on every platform.
 */
#ifndef VEXA_FIR_H
#define VEXA_FIR_H

#include "vexa/base.h"
#include "vexa/instance.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

/* A FIR held by the library for the caller; opaque, pointer-sized. */
typedef struct VexaFIRRecord* FIRHandle;

/* Format word of FIR structures, text FIRs and contiguous FIR bytes: it selects the
 * header form and the cipher of the data block. */
#define VEXA_FIR_FORMAT_STANDARD 1u   /* FIRHeader; SEED-based cipher, CBC */
#define VEXA_FIR_FORMAT_EXTENDED 2u   /* ExtendedFIRHeader; SEED-based cipher, CBC */
#define VEXA_FIR_FORMAT_SEED 3u       /* FIRHeader; SEED-based cipher, CBC */
#define VEXA_FIR_FORMAT_AES128 4u     /* FIRHeader; AES-128, CBC, PKCS#7 */
#define VEXA_FIR_FORMAT_TRIPLE_DES 5u /* FIRHeader; triple DES */
#define VEXA_FIR_FORMAT_AES256 6u     /* FIRHeader; AES-256, CBC, PKCS#7 */

/* DataType of a FIR header. */
#define VEXA_FIR_DATA_RAW 0x00u          /* one grey image per template entry */
#define VEXA_FIR_DATA_PROCESSED 0x02u    /* one minutiae template per template entry */
#define VEXA_FIR_DATA_ENCRYPTED 0x10u    /* bit set while the data block is encrypted */
#define VEXA_FIR_DATA_PROCESSED_LP 0x22u /* processed by a non-zero processing mode */

/* Purpose of a FIR: the caller's value, or one the library writes itself. */
#define VEXA_PURPOSE_VERIFY 1u
#define VEXA_PURPOSE_ENROLL 3u
#define VEXA_PURPOSE_AUDIT 6u

/* Finger ids; 0 marks a finger whose position is not given. */
#define VEXA_FINGER_UNKNOWN 0u
#define VEXA_FINGER_RIGHT_THUMB 1u
#define VEXA_FINGER_RIGHT_INDEX 2u
#define VEXA_FINGER_RIGHT_MIDDLE 3u
#define VEXA_FINGER_RIGHT_RING 4u
#define VEXA_FINGER_RIGHT_LITTLE 5u
#define VEXA_FINGER_LEFT_THUMB 6u
#define VEXA_FINGER_LEFT_INDEX 7u
#define VEXA_FINGER_LEFT_MIDDLE 8u
#define VEXA_FINGER_LEFT_RING 9u
#define VEXA_FINGER_LEFT_LITTLE 10u

#define VEXA_FIR_HEADER_VERSION 1u
#define VEXA_FIR_HEADER_LENGTH 20u
#define VEXA_EXTENDED_FIR_HEADER_LENGTH 64u
#define VEXA_FIR_EXTENSION_LENGTH 44u

/* Header of formats 1, 3, 4, 5 and 6. */
typedef struct FIRHeader {
  uint32_t HeaderLength; /* VEXA_FIR_HEADER_LENGTH */
  uint32_t DataLength;   /* bytes of the data block (of the cipher text while encrypted) */
  uint16_t Version;      /* VEXA_FIR_HEADER_VERSION */
  uint16_t DataType;     /* VEXA_FIR_DATA_... */
  uint16_t Purpose;      /* the purpose given when the FIR was made */
  uint16_t Quality;      /* image quality of a captured FIR; 100 for imported data */
  uint32_t Reserved;     /* copied unchanged */
} FIRHeader;

/* Optional data bound to a FIR; also the tail of the extended header. */
typedef struct FIRExtension {
  uint32_t Length;        /* VEXA_FIR_EXTENSION_LENGTH */
  uint8_t Key[20];        /* bound key bytes */
  uint32_t TextChecksum;  /* CRC-32 of a bound optional-data text */
  uint16_t SecurityLevel; /* 1..9 for matching against this FIR; 0: the instance's level */
  uint16_t Tag;           /* bound tag value */
  uint32_t RequiredStamp; /* lower bound a stored FIR's Stamp must reach (pending block only) */
  uint32_t Stamp;         /* compared as a u16 (bytes 0-1), then byte 2, then byte 3 */
  uint32_t Reserved;      /* 0 */
} FIRExtension;

/* Header of format 2: the FIRHeader fields with HeaderLength 64, then the extension. */
typedef struct ExtendedFIRHeader {
  uint32_t HeaderLength; /* VEXA_EXTENDED_FIR_HEADER_LENGTH */
  uint32_t DataLength;
  uint16_t Version;
  uint16_t DataType;
  uint16_t Purpose;
  uint16_t Quality;
  uint32_t Reserved;
  FIRExtension Extension;
} ExtendedFIRHeader;

/* A FIR of format 1, 3, 4, 5 or 6 with its data block (allocated by the library). */
typedef struct StandardFIR {
  uint32_t Format;
  FIRHeader Header;
  uint8_t* Data; /* Header.DataLength bytes; encrypted when DataType has VEXA_FIR_DATA_ENCRYPTED */
} StandardFIR;

/* A FIR of format 2 with its data block (allocated by the library). */
typedef struct ExtendedFIR {
  uint32_t Format; /* VEXA_FIR_FORMAT_EXTENDED */
  ExtendedFIRHeader Header;
  uint8_t* Data;
} ExtendedFIR;

/* Character width of a TextFIR. */
#define VEXA_TEXT_ANSI 0u  /* narrow text */
#define VEXA_TEXT_UTF16 1u /* any value but 0 */

/* A FIR as text: the Base64-like encoding of format word, header and data block. */
typedef struct TextFIR {
  uint32_t IsWideChar; /* VEXA_TEXT_ANSI: Text.Ansi; otherwise Text.Wide */
  union {
    char* Ansi;       /* NUL-terminated */
    VexaChar16* Wide; /* NUL-terminated UTF-16 */
  } Text;
} TextFIR;

/* Forms of an InputFIR. */
#define VEXA_FIR_FORM_EMPTY 0u     /* no FIR: an empty record */
#define VEXA_FIR_FORM_HANDLE 2u    /* FIR.Handle points to a FIRHandle */
#define VEXA_FIR_FORM_STRUCTURE 3u /* FIR.Standard or FIR.Extended, by its Format word */
#define VEXA_FIR_FORM_TEXT 4u      /* FIR.Text points to a TextFIR */

/* A FIR handed to an operation in any of its forms. */
typedef struct InputFIR {
  uint8_t Form;        /* VEXA_FIR_FORM_...; read as one byte */
  uint8_t Reserved[3]; /* not read */
  union {
    FIRHandle* Handle;
    StandardFIR* Standard;
    ExtendedFIR* Extended;
    TextFIR* Text;
    void* Any;
  } FIR;
} InputFIR;

/* Bytes the caller binds to a template and a successful verification hands back. */
typedef struct FIRPayload {
  uint32_t Length;
  uint8_t* Data; /* Length bytes allocated by the library; null when Length is 0 */
} FIRPayload;

VEXA_CHECK_SIZE(FIRHeader, 20, 20);
VEXA_CHECK_OFFSET(FIRHeader, DataLength, 4, 4);
VEXA_CHECK_OFFSET(FIRHeader, Version, 8, 8);
VEXA_CHECK_OFFSET(FIRHeader, DataType, 10, 10);
VEXA_CHECK_OFFSET(FIRHeader, Purpose, 12, 12);
VEXA_CHECK_OFFSET(FIRHeader, Quality, 14, 14);
VEXA_CHECK_OFFSET(FIRHeader, Reserved, 16, 16);
VEXA_CHECK_SIZE(FIRExtension, 44, 44);
VEXA_CHECK_OFFSET(FIRExtension, Key, 4, 4);
VEXA_CHECK_OFFSET(FIRExtension, TextChecksum, 24, 24);
VEXA_CHECK_OFFSET(FIRExtension, SecurityLevel, 28, 28);
VEXA_CHECK_OFFSET(FIRExtension, Tag, 30, 30);
VEXA_CHECK_OFFSET(FIRExtension, RequiredStamp, 32, 32);
VEXA_CHECK_OFFSET(FIRExtension, Stamp, 36, 36);
VEXA_CHECK_OFFSET(FIRExtension, Reserved, 40, 40);
VEXA_CHECK_SIZE(ExtendedFIRHeader, 64, 64);
VEXA_CHECK_OFFSET(ExtendedFIRHeader, Reserved, 16, 16);
VEXA_CHECK_OFFSET(ExtendedFIRHeader, Extension, 20, 20);
VEXA_CHECK_SIZE(StandardFIR, 28, 32);
VEXA_CHECK_OFFSET(StandardFIR, Header, 4, 4);
VEXA_CHECK_OFFSET(StandardFIR, Data, 24, 24);
VEXA_CHECK_SIZE(ExtendedFIR, 72, 80);
VEXA_CHECK_OFFSET(ExtendedFIR, Header, 4, 4);
VEXA_CHECK_OFFSET(ExtendedFIR, Data, 68, 72);
VEXA_CHECK_SIZE(TextFIR, 8, 16);
VEXA_CHECK_OFFSET(TextFIR, Text, 4, 8);
VEXA_CHECK_SIZE(InputFIR, 8, 16);
VEXA_CHECK_OFFSET(InputFIR, FIR, 4, 8);
VEXA_CHECK_SIZE(FIRPayload, 8, 16);
VEXA_CHECK_OFFSET(FIRPayload, Data, 4, 8);

/* --- Handles, forms and release (the instance handle is neither tested nor used) --- */

/* Releases the record behind fir. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeFIRHandle(VexaHandle handle, FIRHandle fir);

/* Writes the FIR behind fir into out in format 1, its data block encrypted; release the
 * block with VexaAPI_FreeFIR. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetFIRFromHandle(VexaHandle handle, FIRHandle fir, StandardFIR* out);

/* Copies the format-1 header of the FIR behind fir (as it reads once encrypted). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetHeaderFromHandle(VexaHandle handle, FIRHandle fir, FIRHeader* out);

/* Writes the FIR behind fir into out in the given format: a StandardFIR for formats 1, 3,
 * 4, 5 and 6, an ExtendedFIR for format 2. Release the block with VexaAPI_FreeFIR. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetExtendedFIRFromHandle(VexaHandle handle, FIRHandle fir, void* out,
                                                                  uint32_t format);

/* Copies the header the FIR behind fir has in the given format: a FIRHeader for formats
 * 1, 3, 4, 5 and 6, an ExtendedFIRHeader for format 2. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetExtendedHeaderFromHandle(VexaHandle handle, FIRHandle fir, void* out,
                                                                     uint32_t format);

/* Releases the data block of a StandardFIR or ExtendedFIR and zeroes the structure. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeFIR(VexaHandle handle, void* fir);

/* Releases a payload's bytes and zeroes the record (nothing happens when Length is 0). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreePayload(VexaHandle handle, FIRPayload* payload);

/* Writes the FIR behind fir as format-1 text, ANSI or UTF-16 by isWideChar; release it
 * with VexaAPI_FreeTextFIR. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetTextFIRFromHandle(VexaHandle handle, FIRHandle fir, TextFIR* out,
                                                              uint32_t isWideChar);

/* VexaAPI_GetTextFIRFromHandle in the given format. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetExtendedTextFIRFromHandle(VexaHandle handle, FIRHandle fir, TextFIR* out,
                                                                      uint32_t isWideChar, uint32_t format);

/* Releases a text FIR's text and zeroes the record. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeTextFIR(VexaHandle handle, TextFIR* text);

/* Makes a handle from a FIR's contiguous bytes (format word, header, data block).
 * byteCount is the number of bytes readable at `bytes`, and a FIR that does not fit them
 * is refused (0xB); 0 means the caller vouches for a whole FIR, which is then read up to
 * 4 + header + the header's DataLength bytes. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportBioAPIOpaqueToFIRHandle(VexaHandle handle, const uint8_t* bytes,
                                                                       FIRHandle* out, uint32_t byteCount);

/* --- Processing ------------------------------------------------------------------ */

/* Image sides, in pixels, that extraction takes. An image of another size can be held in
 * a raw FIR, but every call that extracts from it answers VEXA_ERROR_EXTRACTION (9). */
#define VEXA_EXTRACT_MIN_SIDE 16u
#define VEXA_EXTRACT_MAX_SIDE 1031u

/* Extracts templates from the images of a raw FIR into a new processed FIR. Images are
 * 8-bit grey, ridges dark on light, about 500 dots per inch, with sides from
 * VEXA_EXTRACT_MIN_SIDE to VEXA_EXTRACT_MAX_SIDE; any other size gives
 * VEXA_ERROR_EXTRACTION (9), as does an image in which no features are found. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Process(VexaHandle handle, const InputFIR* captured, FIRHandle* processed);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Process(VexaHandle handle, const InputFIR* captured, FIRHandle* processed);

/* VexaAPI_Process with a processing mode: 0 is plain processing, any other mode the LP
 * path. The image sizes of VexaAPI_Process apply. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ProcessEx(VexaHandle handle, const InputFIR* captured, FIRHandle* processed,
                                                   uint32_t mode);

/* Makes a template FIR from a new FIR, completed with the fingers of an optional stored
 * template that it lacks, and binds an optional payload to it. A raw new FIR is processed
 * first (the image sizes of VexaAPI_Process apply). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CreateTemplate(VexaHandle handle, const InputFIR* newFIR,
                                                        const InputFIR* stored, FIRHandle* out,
                                                        const FIRPayload* payload);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_CreateTemplate(VexaHandle handle, const InputFIR* newFIR,
                                                           const InputFIR* stored, FIRHandle* out,
                                                           const FIRPayload* payload);

/* Turns a FIR made on the LP path into a plain processed FIR. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_ConvertToNormalFIR(VexaHandle handle, const InputFIR* fir, FIRHandle* out);

/* Rescales every template of a processed FIR from one resolution (dots per inch) to
 * another; a raw FIR is processed first (the image sizes of VexaAPI_Process apply). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ConvertDPI(VexaHandle handle, const InputFIR* fir, FIRHandle* out,
                                                    uint32_t fromDpi, uint32_t toDpi);

VEXA_EXTERN_C_END

#endif /* VEXA_FIR_H */
