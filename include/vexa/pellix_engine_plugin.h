/*
 * Plug-in interface of the external identification engine.
 *
 * The engine is a library named "Pellix.dll" (an ELF shared object of that name) in the
 * library folder. VexaAPI_InitPellixEngine loads it and resolves the fourteen entry
 * points below by name; the first thirteen must all exist, "FPSSearchFPEx" may be
 * missing. An engine lacking one of the thirteen is unloaded again and the call answers
 * VEXA_ERROR_PELLIX_LOAD.
 *
 * The engine is process-wide: every instance that initialises it shares one loaded
 * library and one database. The library calls FPSInitializeEngine once, when the first
 * instance initialises it, with a parameter block and VEXA_PELLIX_ENGINE_INTERFACE_VERSION;
 * an engine built for another version of this interface must refuse with
 * VEXA_PELLIX_ENGINE_BAD_PARAMETER, and is then unloaded. The last instance to terminate
 * it has the engine clear its database (FPSClearFPDB) and stop (FPSTerminateEngine)
 * before the library is unloaded.
 *
 * Every entry point returns a u32: 0 success, else one of the VEXA_PELLIX_ENGINE_ results
 * (the library maps them to the VEXA_ERROR_PELLIX_ codes, and returns any other value
 * unchanged); FPSGetRegistedNum returns the number of stored templates instead. Templates
 * are 400 bytes. The parameter block is eight u32 words: word 0 is the maximum number
 * of candidates, words 1 to 7 are the engine's own. Paths are UTF-8. Entry points may be
 * called from any thread.
 */
#ifndef VEXA_PELLIX_ENGINE_PLUGIN_H
#define VEXA_PELLIX_ENGINE_PLUGIN_H

#include "vexa/base.h"
#include "vexa/pellix.h"

VEXA_EXTERN_C_BEGIN

#define VEXA_PELLIX_ENGINE_INTERFACE_VERSION 1u
#define VEXA_PELLIX_ENGINE_LIBRARY "Pellix.dll"
#define VEXA_PELLIX_ENGINE_TEMPLATE_BYTES 400u
#define VEXA_PELLIX_ENGINE_PARAMETER_WORDS 8u

/* Results of the entry points, with the library code each becomes. */
#define VEXA_PELLIX_ENGINE_OK 0u
#define VEXA_PELLIX_ENGINE_NOT_READY 1u           /* 0x303: not initialised */
#define VEXA_PELLIX_ENGINE_BAD_ARGUMENT 101u      /* 0x304: a null pointer or a key out of range */
#define VEXA_PELLIX_ENGINE_TEMPLATE_UNUSABLE 102u /* 0x305: the template cannot be matched */
#define VEXA_PELLIX_ENGINE_NO_MEMORY 103u         /* 0x306: no room for another template */
#define VEXA_PELLIX_ENGINE_BAD_PARAMETER 104u     /* 0x307: parameter block or interface version refused */
#define VEXA_PELLIX_ENGINE_KEY_NOT_FOUND 201u     /* 0x308: no template under the key */
#define VEXA_PELLIX_ENGINE_NO_CANDIDATE 202u      /* 0x309: nothing to search */
#define VEXA_PELLIX_ENGINE_KEY_EXISTS 203u        /* 0x30D: a template is stored under the key */
#define VEXA_PELLIX_ENGINE_FILE_OPEN 501u         /* 0x30A: the file cannot be opened or created */
#define VEXA_PELLIX_ENGINE_FILE_IO 502u           /* 0x30B: reading or writing the file failed */
#define VEXA_PELLIX_ENGINE_FILE_FORMAT 503u       /* 0x30C: the file is not a valid database */

/* "FPSInitializeEngine": starts the engine with the parameter block. */
typedef uint32_t(VEXA_CALL* FPSInitializeEngineFn)(uint32_t* block, uint32_t interfaceVersion);
/* "FPSTerminateEngine": stops the engine. */
typedef uint32_t(VEXA_CALL* FPSTerminateEngineFn)(void);
/* "FPSRegisterFP": stores a template under a key not yet used. */
typedef uint32_t(VEXA_CALL* FPSRegisterFPFn)(const uint8_t* templ, const PellixKey* key);
/* "FPSRemoveFP": removes the template under the key. */
typedef uint32_t(VEXA_CALL* FPSRemoveFPFn)(const PellixKey* key);
/* "FPSSearchFP": fills all max entries of list, best first; unused entries are zero. */
typedef uint32_t(VEXA_CALL* FPSSearchFPFn)(const uint8_t* templ, PellixCandidate* list, uint32_t max);
/* "FPSIdentifyFP": must exist; the library never calls it, its arguments are the engine's. */
typedef uint32_t(VEXA_CALL* FPSIdentifyFPFn)(void);
/* "FPSSaveFPDB" and "FPSLoadFPDB": the database in the engine's own file format. */
typedef uint32_t(VEXA_CALL* FPSSaveFPDBFn)(const char* path);
typedef uint32_t(VEXA_CALL* FPSLoadFPDBFn)(const char* path);
/* "FPSClearFPDB": removes every template. */
typedef uint32_t(VEXA_CALL* FPSClearFPDBFn)(void);
/* "FPSSetEngineParam" and "FPSGetEngineParam": the eight-word parameter block. */
typedef uint32_t(VEXA_CALL* FPSSetEngineParamFn)(const uint32_t* block);
typedef uint32_t(VEXA_CALL* FPSGetEngineParamFn)(uint32_t* block);
/* "FPSGetRegistedNum": the number of stored templates (not a result). */
typedef uint32_t(VEXA_CALL* FPSGetRegistedNumFn)(void);
/* "FPSCheckDuplicatedId": VEXA_PELLIX_ENGINE_KEY_EXISTS when the key is stored, else 0. */
typedef uint32_t(VEXA_CALL* FPSCheckDuplicatedIdFn)(const PellixKey* key);
/* "FPSSearchFPEx" (optional): as FPSSearchFP with the engine's extended entries. */
typedef uint32_t(VEXA_CALL* FPSSearchFPExFn)(const uint8_t* templ, PellixCandidateEx* list, uint32_t max);

VEXA_EXTERN_C_END

#endif /* VEXA_PELLIX_ENGINE_PLUGIN_H */
