/*
 * Conversions between FIRs and other forms: device-family templates, export records,
 * grey images and ridge values.
 *
 * Records that the library fills for the caller (ExportData, ExportAuditData,
 * ExportRidgeData and everything they point to) begin with a u32 holding their own size
 * and are released with their VexaAPI_Free... function, which zeroes the record. Those
 * length words hold the record's real sizeof, so they differ between 32-bit and 64-bit
 * builds; the numbers in brackets are the 32-bit values.
 */
#ifndef VEXA_CONVERSION_H
#define VEXA_CONVERSION_H

#include "vexa/base.h"
#include "vexa/fir.h"
#include "vexa/instance.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

/* Form of a device-family template. */
typedef uint32_t RvxTemplateType;

#define VEXA_RVX_DES 0u /* DES, ECB; encoded as 400 bytes (also types 1, 5 and 6) */
#define VEXA_RVX_DES_1 1u
#define VEXA_RVX_SEED 2u      /* SEED-based cipher, ECB; encoded as 400 bytes (also type 8) */
#define VEXA_RVX_PLAIN 3u     /* plain minutiae template without its trailing block */
#define VEXA_RVX_DES_EXACT 4u /* DES, ECB; encoded as the template length rounded up to 8 */
#define VEXA_RVX_DES_5 5u
#define VEXA_RVX_DES_6 6u
#define VEXA_RVX_AES_404 7u /* AES-128: bytes 0, 0, 0, 3, then 400 bytes of cipher text */
#define VEXA_RVX_SEED_8 8u
#define VEXA_RVX_COMPACT 9u           /* the 200-byte compact form, bytes 0-191 AES-128 */
#define VEXA_RVX_NATIVE 10u           /* the library's own minutiae template */
#define VEXA_RVX_AES_FITTED_FIRST 17u /* 17..34: AES-128 of a template fitted into (type - 9) x 16 bytes */
#define VEXA_RVX_AES_FITTED_LAST 34u
#define VEXA_RVX_ANSI 35u /* ANSI INCITS 378 finger minutiae record */
#define VEXA_RVX_ISO 36u  /* ISO/IEC 19794-2 finger minutiae record */

/* Size in bytes of a fixed template slot of ExportData: a u32 (404) and 400 bytes. */
#define VEXA_EXPORT_SLOT_LENGTH 404u
#define VEXA_EXPORT_SLOT_TEMPLATE_BYTES 400u

/* One sample of one finger, at most 400 template bytes, in a fixed slot. */
typedef struct ExportTemplateSlot {
  uint32_t Length; /* VEXA_EXPORT_SLOT_LENGTH */
  uint8_t Template[VEXA_EXPORT_SLOT_TEMPLATE_BYTES];
} ExportTemplateSlot;

/* The fixed slots of one finger. */
typedef struct ExportFingerSlots {
  uint32_t Length; /* sizeof(ExportFingerSlots) (12) */
  uint8_t FingerId;
  uint8_t Reserved[3];
  ExportTemplateSlot* Slots; /* SamplesPerFinger slots */
} ExportFingerSlots;

/* One converted template of its own length. */
typedef struct ExportTemplate {
  uint32_t Length;
  uint8_t* Data;
} ExportTemplate;

/* The converted templates of one finger. */
typedef struct ExportFingerTemplates {
  uint32_t Length; /* sizeof(ExportFingerTemplates) (12) */
  uint8_t FingerId;
  uint8_t Reserved[3];
  ExportTemplate* Templates; /* SamplesPerFinger entries */
} ExportFingerTemplates;

/* The templates of a processed FIR in one device-family type, each both in a fixed slot
 * and in an entry of its own length. */
typedef struct ExportData {
  uint32_t Length;      /* sizeof(ExportData) (16) */
  uint8_t TemplateType; /* RvxTemplateType */
  uint8_t FingerCount;
  uint8_t Reserved1; /* copied from the FIR */
  uint8_t SamplesPerFinger;
  ExportFingerSlots* Slots;     /* FingerCount entries */
  ExportFingerTemplates* Lists; /* FingerCount entries */
} ExportData;

/* One grey image of ImageWidth x ImageHeight bytes. */
typedef struct ExportImage {
  uint32_t Length; /* sizeof(ExportImage) (8) */
  uint8_t* Data;
} ExportImage;

/* The images of one finger. */
typedef struct ExportAuditFinger {
  uint32_t Length; /* sizeof(ExportAuditFinger) (12) */
  uint8_t FingerId;
  uint8_t Reserved[3];
  ExportImage* Images; /* SamplesPerFinger entries */
} ExportAuditFinger;

/* The grey images of a raw FIR, finger by finger. */
typedef struct ExportAuditData {
  uint32_t Length; /* sizeof(ExportAuditData) (24) */
  uint8_t FingerCount;
  uint8_t SamplesPerFinger;
  uint8_t Padding[2]; /* 0 */
  uint32_t ImageWidth;
  uint32_t ImageHeight;
  ExportAuditFinger* Fingers; /* FingerCount entries */
  uint32_t Reserved;          /* 0 */
} ExportAuditData;

/* The ridge value bytes of one finger's samples. */
typedef struct ExportRidgeFinger {
  uint32_t Length; /* sizeof(ExportRidgeFinger) (12) */
  uint8_t FingerId;
  uint8_t Reserved[3];
  uint8_t* Values; /* SamplesPerFinger bytes */
} ExportRidgeFinger;

/* The ridge value of every template of a processed FIR. */
typedef struct ExportRidgeData {
  uint32_t Length; /* sizeof(ExportRidgeData) (12) */
  uint8_t FingerCount;
  uint8_t SamplesPerFinger;
  uint8_t Padding[2];         /* 0 */
  ExportRidgeFinger* Fingers; /* FingerCount entries */
} ExportRidgeData;

VEXA_CHECK_SIZE(ExportTemplateSlot, 404, 404);
VEXA_CHECK_OFFSET(ExportTemplateSlot, Template, 4, 4);
VEXA_CHECK_SIZE(ExportFingerSlots, 12, 16);
VEXA_CHECK_OFFSET(ExportFingerSlots, FingerId, 4, 4);
VEXA_CHECK_OFFSET(ExportFingerSlots, Slots, 8, 8);
VEXA_CHECK_SIZE(ExportTemplate, 8, 16);
VEXA_CHECK_OFFSET(ExportTemplate, Data, 4, 8);
VEXA_CHECK_SIZE(ExportFingerTemplates, 12, 16);
VEXA_CHECK_OFFSET(ExportFingerTemplates, FingerId, 4, 4);
VEXA_CHECK_OFFSET(ExportFingerTemplates, Templates, 8, 8);
VEXA_CHECK_SIZE(ExportData, 16, 24);
VEXA_CHECK_OFFSET(ExportData, TemplateType, 4, 4);
VEXA_CHECK_OFFSET(ExportData, FingerCount, 5, 5);
VEXA_CHECK_OFFSET(ExportData, Reserved1, 6, 6);
VEXA_CHECK_OFFSET(ExportData, SamplesPerFinger, 7, 7);
VEXA_CHECK_OFFSET(ExportData, Slots, 8, 8);
VEXA_CHECK_OFFSET(ExportData, Lists, 12, 16);
VEXA_CHECK_SIZE(ExportImage, 8, 16);
VEXA_CHECK_OFFSET(ExportImage, Data, 4, 8);
VEXA_CHECK_SIZE(ExportAuditFinger, 12, 16);
VEXA_CHECK_OFFSET(ExportAuditFinger, FingerId, 4, 4);
VEXA_CHECK_OFFSET(ExportAuditFinger, Images, 8, 8);
VEXA_CHECK_SIZE(ExportAuditData, 24, 32);
VEXA_CHECK_OFFSET(ExportAuditData, FingerCount, 4, 4);
VEXA_CHECK_OFFSET(ExportAuditData, SamplesPerFinger, 5, 5);
VEXA_CHECK_OFFSET(ExportAuditData, ImageWidth, 8, 8);
VEXA_CHECK_OFFSET(ExportAuditData, ImageHeight, 12, 12);
VEXA_CHECK_OFFSET(ExportAuditData, Fingers, 16, 16);
VEXA_CHECK_OFFSET(ExportAuditData, Reserved, 20, 24);
VEXA_CHECK_SIZE(ExportRidgeFinger, 12, 16);
VEXA_CHECK_OFFSET(ExportRidgeFinger, FingerId, 4, 4);
VEXA_CHECK_OFFSET(ExportRidgeFinger, Values, 8, 8);
VEXA_CHECK_SIZE(ExportRidgeData, 12, 16);
VEXA_CHECK_OFFSET(ExportRidgeData, FingerCount, 4, 4);
VEXA_CHECK_OFFSET(ExportRidgeData, SamplesPerFinger, 5, 5);
VEXA_CHECK_OFFSET(ExportRidgeData, Fingers, 8, 8);

/* --- Device-family templates ----------------------------------------------------- */

/* Makes a processed FIR (one finger, one sample per template) from length bytes of
 * device-family templates of one type; the template size follows from the type. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RvxToVexaBSP(VexaHandle handle, const uint8_t* data, uint32_t length,
                                                      RvxTemplateType type, uint32_t purpose, FIRHandle* out);

/* VexaAPI_RvxToVexaBSP with the size of each template given. ANSI and ISO records make one
 * finger per finger position. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RvxToVexaBSPEx(VexaHandle handle, const uint8_t* data, uint32_t length,
                                                        uint32_t templateSize, RvxTemplateType type, uint32_t purpose,
                                                        FIRHandle* out);

/* Converts a buffer of totalLength bytes of templates of templateSize bytes each into the
 * library's own template form, slot by slot, into a new buffer of totalLength bytes;
 * release it with VexaAPI_FreeData. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ConvertRvxData(VexaHandle handle, const uint8_t* data, uint32_t totalLength,
                                                        uint32_t templateSize, RvxTemplateType type,
                                                        uint32_t targetCode, uint8_t** out);

/* Releases a buffer of VexaAPI_ConvertRvxData (null: nothing). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeData(VexaHandle handle, uint8_t* buffer);

/* --- Export records -------------------------------------------------------------- */

/* Exports every template of a processed FIR in the given type; release the record with
 * VexaAPI_FreeExportData. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VexaBSPToRvx(VexaHandle handle, const InputFIR* fir, ExportData* out,
                                                      RvxTemplateType type);

/* Releases everything an ExportData points to and zeroes it (null: nothing). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeExportData(VexaHandle handle, ExportData* data);

/* The export records VexaAPI_ImportDataToVexaBSP(Ex) takes: at most ten fingers, each of
 * a finger id from VEXA_FINGER_UNKNOWN to VEXA_FINGER_LEFT_LITTLE, and at most 255
 * templates in all (FingerCount x SamplesPerFinger), as many as a FIR of device-family
 * templates holds; a record beyond them gives VEXA_ERROR_TEMPLATE_LENGTH. Every template
 * must decode to at least the 32 bytes of a template without minutiae (VEXA_ERROR_FAILED
 * otherwise). */
#define VEXA_EXPORT_MAX_FINGERS 10u
#define VEXA_EXPORT_MAX_TEMPLATES 255u
#define VEXA_EXPORT_MIN_TEMPLATE_BYTES 32u

/* Makes a processed FIR from an export record (FIR DataType VEXA_FIR_DATA_PROCESSED),
 * within the limits above. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportDataToVexaBSP(VexaHandle handle, const ExportData* data,
                                                             uint32_t purpose, FIRHandle* out);

/* VexaAPI_ImportDataToVexaBSP with the FIR's DataType given. The last argument is not
 * read. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportDataToVexaBSPEx(VexaHandle handle, const ExportData* data,
                                                               uint32_t purpose, uint32_t dataType, FIRHandle* out,
                                                               uint32_t reserved);

/* --- Images and ridge values ----------------------------------------------------- */

/* Copies the grey images out of a raw FIR; release them with VexaAPI_FreeExportAuditData. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VexaBSPToImage(VexaHandle handle, const InputFIR* raw, ExportAuditData* out);

/* Releases every image of an ExportAuditData and zeroes it (null: nothing). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeExportAuditData(VexaHandle handle, ExportAuditData* data);

/* Makes a raw FIR (purpose VEXA_PURPOSE_AUDIT) from the caller's images, byte for byte:
 * FingerCount fingers of SamplesPerFinger images each, all ImageWidth x ImageHeight
 * bytes, rows top-down. Images that would make the FIR's data block longer than
 * 2^31 - 65 bytes, which no FIR form can carry, give VEXA_ERROR_UNSUPPORTED, as an image
 * side beyond 16 bits does. Extraction takes only sides VEXA_EXTRACT_MIN_SIDE..
 * VEXA_EXTRACT_MAX_SIDE (vexa/fir.h). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImageToVexaBSP(VexaHandle handle, const ExportAuditData* images,
                                                        FIRHandle* out);

/* VexaAPI_ImageToVexaBSP; with asIs 0 the four corner pixels of every image are
 * rewritten. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImageToVexaBSPEx(VexaHandle handle, const ExportAuditData* images,
                                                          FIRHandle* out, uint32_t asIs);

/* Reads the ridge value of every template of a processed FIR; release the record with
 * VexaAPI_FreeExportRidgeData. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VexaBSPToRidge(VexaHandle handle, const InputFIR* processed,
                                                        ExportRidgeData* out);

/* Releases what an ExportRidgeData points to and zeroes it (null: nothing). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeExportRidgeData(VexaHandle handle, ExportRidgeData* data);

VEXA_EXTERN_C_END

#endif /* VEXA_CONVERSION_H */
