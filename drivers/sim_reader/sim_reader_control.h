/*
 * Control interface of the simulated reader, for tests and tools that script it.
 *
 * Every copy of the simulated reader library (one per installed name) keeps its own
 * configuration and call log. Resolve these entries from the copy itself (dlopen of
 * its path in the system folder, then dlsym); the library that loads the same path
 * shares that copy.
 */
#ifndef VEXA_SIM_READER_CONTROL_H
#define VEXA_SIM_READER_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the configuration with a script (docs/simulated-reader.md); relative image
 * paths are taken from base_folder (null: the current folder). A null script returns to
 * VEXA_SIM_READER or the built-in pattern. The script is used from the next
 * CreateISensor or Open on. 0 on success; otherwise 1 and the reason in error. */
typedef uint32_t (*VexaSimReaderConfigureFn)(const char* script, const char* base_folder, char* error,
                                             uint32_t error_size);
/* Copies the call log (one call a line, "Open 3 0") into buffer, cut to size - 1 bytes
 * and terminated; returns the log's full length. */
typedef uint32_t (*VexaSimReaderReadLogFn)(char* buffer, uint32_t size);
typedef void (*VexaSimReaderClearLogFn)(void);
/* Sensors created and not yet destroyed. */
typedef uint32_t (*VexaSimReaderLiveSensorsFn)(void);

#define VEXA_SIM_READER_CONFIGURE "VexaSimReader_Configure"
#define VEXA_SIM_READER_READ_LOG "VexaSimReader_ReadLog"
#define VEXA_SIM_READER_CLEAR_LOG "VexaSimReader_ClearLog"
#define VEXA_SIM_READER_LIVE_SENSORS "VexaSimReader_LiveSensors"

#ifdef __cplusplus
}
#endif

#endif /* VEXA_SIM_READER_CONTROL_H */
