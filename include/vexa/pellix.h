/*
 * Identification through the external identification engine library.
 *
 * VexaAPI_InitPellixEngine loads the engine; every other call answers
 * VEXA_ERROR_PELLIX_NOT_LOADED until then. The engine keeps its own database of 400-byte
 * templates under a PellixKey; results of the engine are mapped to the
 * VEXA_ERROR_PELLIX_ codes, and results it has no code for are returned unchanged.
 *
 * The calls that take a FIR return the engine's code, while the thread's last error
 * afterwards is that of releasing the intermediate data, normally 0.
 */
#ifndef VEXA_PELLIX_H
#define VEXA_PELLIX_H

#include "vexa/base.h"
#include "vexa/fir.h"
#include "vexa/identify.h"
#include "vexa/instance.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

#define VEXA_PELLIX_MAX_USER_ID 0xFFFFFFu

/* Structure type of the init-info calls and of the extension info. */
#define VEXA_PELLIX_INIT_INFO_0 0u
#define VEXA_PELLIX_EXTENSION_INFO_0 0u

/* Settings of the engine; words 1 to 8 are its parameter block. */
typedef struct PellixInitInfo {
  uint32_t StructureType;       /* VEXA_PELLIX_INIT_INFO_0 */
  uint32_t MaxCandidates;       /* (10) never 0 */
  uint32_t EngineParameters[7]; /* the engine's own */
} PellixInitInfo;

/* Key of a template in the engine's database. */
typedef struct PellixKey {
  uint32_t UserId; /* at most VEXA_PELLIX_MAX_USER_ID */
  uint8_t FingerId;
  uint8_t SampleNumber;
  uint8_t Reserved[2]; /* 0 */
} PellixKey;

/* One candidate of a search. */
typedef struct PellixCandidate {
  uint32_t UserId;
  uint8_t FingerId;
  uint8_t SampleNumber;
  uint8_t Confidence; /* 9 the highest */
  uint8_t Reserved;
} PellixCandidate;

/* One candidate as the engine's extended search reports it. */
typedef struct PellixCandidateEx {
  uint32_t UserId;
  uint8_t FingerId;
  uint8_t SampleNumber;
  uint8_t Confidence;
  uint8_t EngineData[21]; /* the engine's own */
} PellixCandidateEx;

/* Optional output of a search: the extended candidates, when the engine offers them. */
typedef struct PellixExtensionInfo {
  uint32_t StructureType;        /* VEXA_PELLIX_EXTENSION_INFO_0 asks for the candidates */
  PellixCandidateEx* Candidates; /* MaxCandidates entries; release with VexaAPI_FreePellixExtensionInfo */
} PellixExtensionInfo;

VEXA_CHECK_SIZE(PellixInitInfo, 36, 36);
VEXA_CHECK_OFFSET(PellixInitInfo, MaxCandidates, 4, 4);
VEXA_CHECK_OFFSET(PellixInitInfo, EngineParameters, 8, 8);
VEXA_CHECK_SIZE(PellixKey, 8, 8);
VEXA_CHECK_OFFSET(PellixKey, FingerId, 4, 4);
VEXA_CHECK_OFFSET(PellixKey, SampleNumber, 5, 5);
VEXA_CHECK_SIZE(PellixCandidate, 8, 8);
VEXA_CHECK_OFFSET(PellixCandidate, Confidence, 6, 6);
VEXA_CHECK_SIZE(PellixCandidateEx, 28, 28);
VEXA_CHECK_OFFSET(PellixCandidateEx, Confidence, 6, 6);
VEXA_CHECK_OFFSET(PellixCandidateEx, EngineData, 7, 7);
VEXA_CHECK_SIZE(PellixExtensionInfo, 8, 16);
VEXA_CHECK_OFFSET(PellixExtensionInfo, Candidates, 4, 8);

/* Loads and starts the engine (already loaded: 0). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_InitPellixEngine(VexaHandle handle);

/* Clears the engine's database, stops and unloads it. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_TerminatePellixEngine(VexaHandle handle);

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetPellixInitInfo(VexaHandle handle, uint8_t structureType,
                                                           const PellixInitInfo* info);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetPellixInitInfo(VexaHandle handle, uint8_t structureType,
                                                           PellixInitInfo* out);

/* Registers every template of a processed FIR under userId; a given sampleInfo tells what
 * was registered. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_AddFIRToPellixDB(VexaHandle handle, const InputFIR* fir, uint32_t userId,
                                                          IndexSearchSampleInfo* sampleInfo);

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveDataFromPellixDB(VexaHandle handle, const PellixKey* key);

/* Removes the user's templates of finger ids 0 to 10 and sample numbers 0 and 1. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveUserFromPellixDB(VexaHandle handle, uint32_t userId);

/* Searches the engine for a probe FIR: *list receives MaxCandidates candidates (release
 * with VexaAPI_FreePellixCandidate), and a given extension info the extended ones. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SearchDataFromPellixDB(VexaHandle handle, const InputFIR* probe,
                                                                PellixCandidate** list, PellixExtensionInfo* extension);

/* Identifies a probe FIR: *result receives the best candidate when its confidence reaches
 * securityLevel. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_IdentifyDataFromPellixDB(VexaHandle handle, const InputFIR* probe,
                                                                  uint32_t securityLevel, PellixKey* result);

/* Releases a candidate list (null: nothing). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreePellixCandidate(VexaHandle handle, PellixCandidate* list);

/* Releases the extended candidates of an extension info. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreePellixExtensionInfo(VexaHandle handle, PellixExtensionInfo* info);

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ClearPellixDB(VexaHandle handle);

/* Saves or loads the engine's database in the engine's own file format (UTF-8 path). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SavePellixDBToFile(VexaHandle handle, const char* path);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LoadPellixDBFromFile(VexaHandle handle, const char* path);

/* Registers every record of an IndexSearch database file with the engine. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportIndexSearchDBToPellixDB(VexaHandle handle, const char* path);

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDataCountFromPellixDB(VexaHandle handle, uint32_t* count);

/* Sets *exists to 1 when the engine holds the key, else 0. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CheckDataExistFromPellixDB(VexaHandle handle, const PellixKey* key,
                                                                    uint32_t* exists);

VEXA_EXTERN_C_END

#endif /* VEXA_PELLIX_H */
