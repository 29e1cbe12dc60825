/*
 * Matching FIRs: verification, comparison, optional data, quality and template update.
 *
 * Optional data (a key, a text, a tag, a stamp and a security level) is bound either
 * into a copy of a FIR or into the instance's pending block, which the next
 * verification, comparison or template update of that instance checks and empties.
 */
#ifndef VEXA_MATCH_H
#define VEXA_MATCH_H

#include "vexa/base.h"
#include "vexa/fir.h"
#include "vexa/instance.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

/* Verification results written through the result argument. */
#define VEXA_VERIFY_NO_MATCH 0u
#define VEXA_VERIFY_MATCH 1u
#define VEXA_VERIFY_NEAR_COPY 107u /* the two FIRs are near copies (method 1) */

/* Methods of a MatchOption. */
#define VEXA_MATCH_METHOD_PLAIN 0u     /* match only */
#define VEXA_MATCH_METHOD_NEAR_COPY 1u /* test for a near copy first, then match */

/* Options of a verification or comparison. */
typedef struct MatchOption {
  uint8_t StructureType; /* 0; with any other value an all-zero option applies */
  uint8_t SkipMask[11];  /* by finger id 0..10: stored sample s (0-based) is skipped when
                            (SkipMask & (s + 1)) == s + 1, so bit 0 and bit 1 skip samples 0 and 1 */
  uint32_t Method;       /* VEXA_MATCH_METHOD_...; other values match nothing */
  uint8_t Reserved[28];  /* not read */
} MatchOption;

/* Flags of VexaAPI_SetOptionalData: which fields of an OptionalData are bound. */
#define VEXA_OPTIONAL_KEY 0x01u            /* Key, and Stamp too */
#define VEXA_OPTIONAL_TEXT 0x02u           /* the Text, bound as its checksum */
#define VEXA_OPTIONAL_SECURITY_LEVEL 0x04u /* SecurityLevel */
#define VEXA_OPTIONAL_TAG 0x08u            /* Tag */
#define VEXA_OPTIONAL_STAMPS 0x20u         /* RequiredStamp and Stamp (so does 0x80) */
#define VEXA_OPTIONAL_ALL 0xFFu            /* every field */

#define VEXA_OPTIONAL_TEXT_CHARS 128u

/* Optional data to bind to a FIR or to the pending block. */
typedef struct OptionalData {
  uint32_t Reserved; /* not read */
  uint8_t Key[20];
  VexaChar16 Text[VEXA_OPTIONAL_TEXT_CHARS]; /* UTF-16, NUL-terminated within the array */
  uint16_t SecurityLevel;
  uint16_t Tag;
  uint32_t RequiredStamp;
  uint32_t Stamp;
} OptionalData;

/* Modes of VexaAPI_GetQualityInfo. */
#define VEXA_QUALITY_GRADES 0u /* grades 1 (poor) to 5 (excellent) */
#define VEXA_QUALITY_SCORES 1u /* the estimator's scores */

/* Quality of every image of a raw FIR. */
typedef struct QualityInfo {
  uint8_t Mode;       /* VEXA_QUALITY_... */
  uint8_t Values[39]; /* index 2 x finger id + sample (samples 0 and 1); other bytes 0 */
} QualityInfo;

VEXA_CHECK_SIZE(MatchOption, 44, 44);
VEXA_CHECK_OFFSET(MatchOption, SkipMask, 1, 1);
VEXA_CHECK_OFFSET(MatchOption, Method, 12, 12);
VEXA_CHECK_OFFSET(MatchOption, Reserved, 16, 16);
VEXA_CHECK_SIZE(OptionalData, 292, 292);
VEXA_CHECK_OFFSET(OptionalData, Key, 4, 4);
VEXA_CHECK_OFFSET(OptionalData, Text, 24, 24);
VEXA_CHECK_OFFSET(OptionalData, SecurityLevel, 280, 280);
VEXA_CHECK_OFFSET(OptionalData, Tag, 282, 282);
VEXA_CHECK_OFFSET(OptionalData, RequiredStamp, 284, 284);
VEXA_CHECK_OFFSET(OptionalData, Stamp, 288, 288);
VEXA_CHECK_SIZE(QualityInfo, 40, 40);
VEXA_CHECK_OFFSET(QualityInfo, Values, 1, 1);

/* Verifies a captured FIR against a stored one; *result receives a VEXA_VERIFY_ value. On
 * a match a given payload output receives a copy of the stored payload (release it with
 * VexaAPI_FreePayload). A non-match is no error: the call returns 0. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyMatch(VexaHandle handle, const InputFIR* captured,
                                                     const InputFIR* stored, uint32_t* result, FIRPayload* payload);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_VerifyMatch(VexaHandle handle, const InputFIR* captured,
                                                        const InputFIR* stored, uint32_t* result, FIRPayload* payload);

/* VexaAPI_VerifyMatch with an optional MatchOption. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyMatchEx(VexaHandle handle, const InputFIR* captured,
                                                       const InputFIR* stored, uint32_t* result, FIRPayload* payload,
                                                       const MatchOption* option);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_VerifyMatchEx(VexaHandle handle, const InputFIR* captured,
                                                          const InputFIR* stored, uint32_t* result, FIRPayload* payload,
                                                          const MatchOption* option);

/* Scores a processed FIR against another: the first pair of templates that gives a score
 * sets *score and *matchedPairs (both 0 when none does). Only the option's SkipMask is
 * read. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CompareTwoFIR(VexaHandle handle, const InputFIR* a, const InputFIR* b,
                                                       uint32_t* score, uint32_t* matchedPairs,
                                                       const MatchOption* option);

/* Binds the flagged fields of data (VEXA_OPTIONAL_...) into a copy of fir, handed out
 * through out; without a FIR or without out, into the instance's pending block. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetOptionalData(VexaHandle handle, const InputFIR* fir,
                                                         const OptionalData* data, uint32_t flags, FIRHandle* out);

/* Binds all of data to the pending block, then verifies as VexaAPI_VerifyMatch. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyMatchWithOptionalData(VexaHandle handle, const InputFIR* captured,
                                                                     const InputFIR* stored, const OptionalData* data,
                                                                     uint32_t* result, FIRPayload* payload);

/* Grades (mode 0) or scores (mode 1) every image of a raw FIR, using the templates of
 * processed, or of the raw FIR processed now when processed is null (which takes the
 * image sizes of VexaAPI_Process: sides VEXA_EXTRACT_MIN_SIDE..VEXA_EXTRACT_MAX_SIDE). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetQualityInfo(VexaHandle handle, const InputFIR* raw,
                                                        const InputFIR* processed, uint8_t mode, QualityInfo* out);

/* Replaces the first sample of a stored two-sample finger with a new template that
 * matches it but lies far enough from both stored samples. On an update *updated is 1
 * and *out receives the updated copy of the stored FIR; otherwise *updated is 0 and *out
 * null. The last argument is not read. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_UpdateFIR(VexaHandle handle, const InputFIR* newFIR, const InputFIR* stored,
                                                   uint32_t* updated, FIRHandle* out, uint32_t reserved);

VEXA_EXTERN_C_END

#endif /* VEXA_MATCH_H */
