/*
 * Service-provider instances, their settings, the version and the skin.
 *
 * A caller creates an instance with VexaAPI_Init and passes the handle as the first
 * argument of almost every other export; VexaAPI_Terminate destroys it. Every instance
 * has its own settings and components.
 *
 * Any number of threads may use one instance at once; every call then gives what some
 * order of the calls would give. Verifications, comparisons, the calls that make FIRs
 * and searches without a callback run side by side; calls that change the settings, the
 * databases or the reader, the external engine's calls, the interactive flows and
 * searches with a callback run alone, the others waiting for them. A callback may call
 * its instance again from the thread that called the flow or search; a capture callback
 * that runs on the reader's own thread must not (it would wait for the capture to end).
 * VexaAPI_Terminate waits for the calls still running; no call may start after it.
 */
#ifndef VEXA_INSTANCE_H
#define VEXA_INSTANCE_H

#include "vexa/base.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

/* Handle of a service-provider instance; opaque to the caller. */
typedef struct VexaInstance* VexaHandle;

/* Version of the library: 4.8810. */
typedef struct VersionInfo {
  uint32_t Major;
  uint32_t Minor;
} VersionInfo;

/* Structure types of VexaAPI_GetInitInfo and VexaAPI_SetInitInfo. */
#define VEXA_INIT_INFO_0 0u
#define VEXA_INIT_INFO_1 1u

/* Instance settings, structure type 0. Defaults in brackets; the range that
 * VexaAPI_SetInitInfo accepts follows. */
typedef struct InitInfo0 {
  uint32_t StructureType;        /* VEXA_INIT_INFO_0 */
  uint32_t MaxFingersForEnroll;  /* (10) 1..10, not below MinFingersForEnroll */
  uint32_t SamplesPerFinger;     /* (2) 1..10 */
  uint32_t DefaultTimeout;       /* (10000) milliseconds, taken for a time-out of -1 */
  uint32_t EnrollImageQuality;   /* (50) 30..100 */
  uint32_t VerifyImageQuality;   /* (30) 0..100: frame-quality threshold of capture */
  uint32_t IdentifyImageQuality; /* (50) 0..100: stored and returned only */
  uint32_t SecurityLevel;        /* (5) 1..9: default match level of the instance */
} InitInfo0;

/* Instance settings, structure type 1. */
typedef struct InitInfo1 {
  uint32_t StructureType;       /* VEXA_INIT_INFO_1 */
  uint32_t EnrollSecurityLevel; /* (5) 1..9: level at which an enrolled finger's two scans must match */
  uint32_t MinFingersForEnroll; /* (0) at most 10 and at most MaxFingersForEnroll */
  uint32_t Reserved[7];         /* (0) stored and returned unchecked */
} InitInfo1;

VEXA_CHECK_SIZE(VersionInfo, 8, 8);
VEXA_CHECK_OFFSET(VersionInfo, Minor, 4, 4);
VEXA_CHECK_SIZE(InitInfo0, 32, 32);
VEXA_CHECK_OFFSET(InitInfo0, MaxFingersForEnroll, 4, 4);
VEXA_CHECK_OFFSET(InitInfo0, DefaultTimeout, 12, 12);
VEXA_CHECK_OFFSET(InitInfo0, SecurityLevel, 28, 28);
VEXA_CHECK_SIZE(InitInfo1, 40, 40);
VEXA_CHECK_OFFSET(InitInfo1, MinFingersForEnroll, 8, 8);
VEXA_CHECK_OFFSET(InitInfo1, Reserved, 12, 12);

/* Creates an instance and stores its handle through out (2 when out is null). Release it
 * with VexaAPI_Terminate. Sets no last error. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Init(VexaHandle* out);

/* Destroys the instance and everything it owns; handles of FIRs stay valid. Sets no last
 * error. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Terminate(VexaHandle handle);

/* Copies the library's version into out. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetVersion(VexaHandle handle, VersionInfo* out);

/* Answers a challenge of four integers with two check codes that the caller compares with
 * its own computation. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetValidityCode(VexaHandle handle, int32_t a, int32_t b, int32_t c, int32_t d,
                                                         uint32_t* code1, uint32_t* code2);

/* Copies the instance's settings of the given structure type into record (an InitInfo0 or
 * InitInfo1 whose StructureType word already holds that type). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetInitInfo(VexaHandle handle, uint8_t structureType, void* record);

/* Checks every value of record (an InitInfo0 or InitInfo1) and stores them all, or none
 * when one is out of range (the code names the first such key). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetInitInfo(VexaHandle handle, uint8_t structureType, const void* record);

/* Writes the instance's InitInfo0 into the settings block shared between processes, when
 * that block asks for it. Does not set its result as the last error. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetInitInfoEx(VexaHandle handle);

/* Applies the skin path and the InitInfo0 values of the shared settings block to the
 * instance, all values or none. Returns 0 even when the block's values are refused. Does
 * not set its result as the last error: the last error afterwards is the code of applying
 * the values (0, or the VexaAPI_SetInitInfo code that refused them). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetInitInfoEx(VexaHandle handle);

/* Replaces the skin of the library's windows with the skin at path (UTF-8); a null path
 * returns to the library's own skin. Returns 1 when a skin is loaded afterwards, else 0
 * (not a result code). Takes no instance; sets no last error. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetSkinResource(const char* path);

/* VexaAPI_SetSkinResource with a NUL-terminated UTF-16 path. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetSkinResourceW(const VexaChar16* path);

/* Not implemented: returns VEXA_ERROR_FAILED for any arguments, a null handle included;
 * sets no last error. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetMatchAlignInfo(VexaHandle handle, uint32_t arg1, uint32_t arg2,
                                                           uint32_t arg3, uint32_t arg4, uint32_t arg5);

VEXA_EXTERN_C_END

#endif /* VEXA_INSTANCE_H */
