/*
 * The version of the library these headers belong to, for checks at compile time.
 * VexaAPI_GetVersion returns the same numbers from the library that is loaded.
 * The build reads the version from here.
 */
#ifndef VEXA_VERSION_H
#define VEXA_VERSION_H

#define VEXA_VERSION_MAJOR 4
#define VEXA_VERSION_MINOR 8810
#define VEXA_VERSION_STRING "4.8810"
/* One number that grows with each version: major * 100000 + minor. */
#define VEXA_VERSION_NUMBER (VEXA_VERSION_MAJOR * 100000L + VEXA_VERSION_MINOR)

#endif /* VEXA_VERSION_H */
