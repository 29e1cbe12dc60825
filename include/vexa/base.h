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

/* Compile-time checks usable from C99 and C++. Before C11 a failed check declares an
 * extern array of negative size; an extern declaration (unlike a typedef) may repeat, so
 * checks on equal line numbers of two headers still compile. */
#ifdef __cplusplus
#define VEXA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VEXA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define VEXA_C99_CHECK
#define VEXA_STATIC_ASSERT_JOIN2(a, b) a##b
#define VEXA_STATIC_ASSERT_JOIN(a, b) VEXA_STATIC_ASSERT_JOIN2(a, b)
#define VEXA_STATIC_ASSERT(cond, msg) \
  extern char VEXA_STATIC_ASSERT_JOIN(vexa_static_assert_line_, __LINE__)[(cond) ? 1 : -1]
#endif

/* True when pointers are 4 bytes wide (the layouts of the 32-bit library). */
#define VEXA_PTR32 (UINTPTR_MAX == 0xFFFFFFFFu)

/* The expected value of a layout check: the first for 4-byte pointers, the second for
 * 8-byte pointers. */
#define VEXA_PTR_SELECT(value32, value64) (VEXA_PTR32 ? (value32) : (value64))

/* Pins a record's size, and a field's offset, for both pointer widths. In C99 each
 * check declares an array named after its record and field, so no name repeats. */
#ifdef VEXA_C99_CHECK
#define VEXA_CHECK_SIZE(type, size32, size64) \
  extern char vexa_size_of_##type[(sizeof(type) == VEXA_PTR_SELECT(size32, size64)) ? 1 : -1]
#define VEXA_CHECK_OFFSET(type, field, offset32, offset64) \
  extern char vexa_offset_of_##type##_##field[(offsetof(type, field) == VEXA_PTR_SELECT(offset32, offset64)) ? 1 : -1]
#else
#define VEXA_CHECK_SIZE(type, size32, size64) \
  VEXA_STATIC_ASSERT(sizeof(type) == VEXA_PTR_SELECT(size32, size64), "size of " #type)
#define VEXA_CHECK_OFFSET(type, field, offset32, offset64) \
  VEXA_STATIC_ASSERT(offsetof(type, field) == VEXA_PTR_SELECT(offset32, offset64), "offset of " #type "." #field)
#endif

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
