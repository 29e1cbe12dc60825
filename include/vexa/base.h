/*
 * Basic definitions shared by every public header of the library.
 *
 * Rules of the interface, stated once:
 * - Every export returns a VexaResult (0 success) unless its comment says otherwise.
 * - An instance handle comes from VexaAPI_Init and goes back to VexaAPI_Terminate.
 * - Whatever the library allocates for the caller is released by the caller through
 *   the matching VexaAPI_Free... function; the records that describe such buffers
 *   belong to the caller.
 * - Wide text is UTF-16 (char16_t in C++, uint16_t in C); narrow text is UTF-8.
 * - No export throws; failures are result codes, also kept as the thread's last error
 *   (VexaGetLastError) unless the export's comment says otherwise.
 */
#ifndef VEXA_BASE_H
#define VEXA_BASE_H

#include <stddef.h>
#include <stdint.h>

/* Calling convention of exports, callbacks and plug-in entry points. */
#if defined(_WIN32) && !defined(_WIN64)
#define VEXA_CALL __stdcall
#else
#define VEXA_CALL
#endif

/* Marks a function as part of the library's public interface. */
#if defined(VEXA_BUILDING_LIBRARY)
#define VEXA_EXPORT __attribute__((visibility("default")))
#else
#define VEXA_EXPORT
#endif

#ifdef __cplusplus
#define VEXA_EXTERN_C_BEGIN extern "C" {
#define VEXA_EXTERN_C_END }
#else
#define VEXA_EXTERN_C_BEGIN
#define VEXA_EXTERN_C_END
#endif

/* Compile-time layout checks usable from C99 and C++. */
#ifdef __cplusplus
#define VEXA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VEXA_STATIC_ASSERT_JOIN2(a, b) a##b
#define VEXA_STATIC_ASSERT_JOIN(a, b) VEXA_STATIC_ASSERT_JOIN2(a, b)
#define VEXA_STATIC_ASSERT(cond, msg) \
  typedef char VEXA_STATIC_ASSERT_JOIN(vexa_static_assert_, __LINE__)[(cond) ? 1 : -1]
#endif

/* True when pointers are 4 bytes wide (the layouts of the 32-bit library). */
#define VEXA_PTR32 (UINTPTR_MAX == 0xFFFFFFFFu)

/* UTF-16 code unit. */
#ifdef __cplusplus
typedef char16_t VexaChar16;
#else
typedef uint16_t VexaChar16;
#endif

typedef uint32_t VexaResult;

VEXA_EXTERN_C_BEGIN

/* The calling thread's last error: the code of the last export that set one. */
VEXA_EXPORT uint32_t VEXA_CALL VexaGetLastError(void);
VEXA_EXPORT void VEXA_CALL VexaSetLastError(uint32_t code);

VEXA_EXTERN_C_END

#endif /* VEXA_BASE_H */
