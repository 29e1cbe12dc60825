/*
 * The IndexSearch database: one-to-many identification in memory.
 *
 * Each instance has one database of 400-byte templates kept under a key of user id,
 * finger id and sample number. It must be started with VexaAPI_InitIndexSearchEngine.
 * A probe is matched against the stored templates in the order of their likeness to it;
 * an optional callback sees each candidate first. The database can be saved to and
 * loaded from a file.
 *
 * The calls that take a FIR return the database's code, while the thread's last error
 * afterwards is that of releasing the intermediate data, normally 0.
 */
#ifndef VEXA_IDENTIFY_H
#define VEXA_IDENTIFY_H

#include "vexa/base.h"
#include "vexa/fir.h"
#include "vexa/instance.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

/* Key of a stored template; the reserved bytes never take part in comparisons. */
typedef struct IndexSearchKey {
  uint32_t UserId;
  uint8_t FingerId;     /* 0..10 */
  uint8_t SampleNumber; /* 0-based */
  uint8_t Reserved[2];
} IndexSearchKey;

/* Structure type of the init-info calls. */
#define VEXA_INDEX_SEARCH_INIT_INFO_0 0u

/* Settings of the database, stored and returned. */
typedef struct IndexSearchInitInfo {
  uint32_t StructureType; /* VEXA_INDEX_SEARCH_INIT_INFO_0 */
  uint32_t Value;         /* (12) 0..100; stored and returned, used by nothing */
  uint32_t Reserved[7];   /* (0) */
} IndexSearchInitInfo;

/* What an add call stored: the number of samples under each finger id. */
typedef struct IndexSearchSampleInfo {
  uint32_t UserId;
  uint8_t SampleCounts[11]; /* by finger id 0..10 */
  uint8_t Reserved;
} IndexSearchSampleInfo;

/* What the identification callback receives before each candidate. */
typedef struct IndexSearchCallbackInfo {
  uint32_t Total;    /* samples per finger x fingers of the probe x stored records */
  uint32_t Progress; /* candidates offered so far */
  uint32_t UserId;   /* the candidate's key */
  uint8_t FingerId;
  uint8_t SampleNumber;
  uint8_t KeyReserved[2];
  uint32_t Reserved[5]; /* 0 */
} IndexSearchCallbackInfo;

/* Answers of the identification callback. */
#define VEXA_INDEX_CANDIDATE_MATCH 0u /* match this candidate */
#define VEXA_INDEX_CANDIDATE_SKIP 1u  /* skip it (any value but 0 and 2) */
#define VEXA_INDEX_CANDIDATE_STOP 2u  /* stop the search of this probe sample */

typedef uint32_t(VEXA_CALL* IndexSearchCallbackFunction)(IndexSearchCallbackInfo* info, void* userParam);

/* The caller's identification callback; a null Function disables it. */
typedef struct IndexSearchCallback {
  uint32_t Reserved; /* not read */
  IndexSearchCallbackFunction Function;
  void* UserParam;
} IndexSearchCallback;

VEXA_CHECK_SIZE(IndexSearchKey, 8, 8);
VEXA_CHECK_OFFSET(IndexSearchKey, FingerId, 4, 4);
VEXA_CHECK_OFFSET(IndexSearchKey, SampleNumber, 5, 5);
VEXA_CHECK_SIZE(IndexSearchInitInfo, 36, 36);
VEXA_CHECK_OFFSET(IndexSearchInitInfo, Value, 4, 4);
VEXA_CHECK_SIZE(IndexSearchSampleInfo, 16, 16);
VEXA_CHECK_OFFSET(IndexSearchSampleInfo, SampleCounts, 4, 4);
VEXA_CHECK_SIZE(IndexSearchCallbackInfo, 36, 36);
VEXA_CHECK_OFFSET(IndexSearchCallbackInfo, UserId, 8, 8);
VEXA_CHECK_OFFSET(IndexSearchCallbackInfo, FingerId, 12, 12);
VEXA_CHECK_OFFSET(IndexSearchCallbackInfo, SampleNumber, 13, 13);
VEXA_CHECK_OFFSET(IndexSearchCallbackInfo, Reserved, 16, 16);
VEXA_CHECK_SIZE(IndexSearchCallback, 12, 24);
VEXA_CHECK_OFFSET(IndexSearchCallback, Function, 4, 8);
VEXA_CHECK_OFFSET(IndexSearchCallback, UserParam, 8, 16);

/* Starts the instance's database (again: 0, the records are kept). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_InitIndexSearchEngine(VexaHandle handle);

/* Empties and stops the database. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_TerminateIndexSearchEngine(VexaHandle handle);

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetIndexSearchInitInfo(VexaHandle handle, uint8_t structureType,
                                                                const IndexSearchInitInfo* info);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetIndexSearchInitInfo(VexaHandle handle, uint8_t structureType,
                                                                IndexSearchInitInfo* out);

/* Stores every template of a processed FIR under userId; a given sampleInfo tells what was
 * stored. A key already stored ends the call with VEXA_ERROR_INDEX_KEY_EXISTS and keeps
 * what was added before it. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_AddFIRToIndexSearchDB(VexaHandle handle, const InputFIR* fir, uint32_t userId,
                                                               IndexSearchSampleInfo* sampleInfo);

/* Removes the record with the key (none: still 0). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveDataFromIndexSearchDB(VexaHandle handle, const IndexSearchKey* key);

/* Removes the user's records of finger ids 0 to 10 and sample numbers 0 and 1. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveUserFromIndexSearchDB(VexaHandle handle, uint32_t userId);

/* Identifies a processed probe FIR: *result receives the key of the first stored template
 * that matches at securityLevel. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_IdentifyDataFromIndexSearchDB(VexaHandle handle, const InputFIR* probe,
                                                                       uint32_t securityLevel, IndexSearchKey* result,
                                                                       const IndexSearchCallback* callback);

/* VexaAPI_IdentifyDataFromIndexSearchDB in two passes with the identification matcher. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_IdentifyDataFromIndexSearchDBEx(VexaHandle handle, const InputFIR* probe,
                                                                         uint32_t securityLevel, IndexSearchKey* result,
                                                                         const IndexSearchCallback* callback);

/* Removes every record. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ClearIndexSearchDB(VexaHandle handle);

/* Saves the records to the file at path (UTF-8). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SaveIndexSearchDBToFile(VexaHandle handle, const char* path);

/* Adds the records of the file at path (UTF-8). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LoadIndexSearchDBFromFile(VexaHandle handle, const char* path);

/* Sets *count to the number of records. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDataCountFromIndexSearchDB(VexaHandle handle, uint32_t* count);

/* Sets *exists to 1 when a record with the key is stored, else 0. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CheckDataExistFromIndexSearchDB(VexaHandle handle, const IndexSearchKey* key,
                                                                         uint32_t* exists);

VEXA_EXTERN_C_END

#endif /* VEXA_IDENTIFY_H */
