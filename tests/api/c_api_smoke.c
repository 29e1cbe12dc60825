/* A C99 caller of the library: only the public header and -lvexabsp. */
#include <stdio.h>
#include <string.h>

#include <vexa/vexa.h>

#include "support/c_check.h"

int main(void) {
  VexaHandle handle = NULL;
  VersionInfo version = {0, 0};
  InitInfo0 info0 = {0};
  InitInfo0 bad;
  uint32_t code1 = 0, code2 = 0;
  char version_text[32];

  CHECK(VexaAPI_Init(NULL) == VEXA_ERROR_NULL_ARGUMENT);
  CHECK(VexaAPI_Init(&handle) == VEXA_OK && handle != NULL);

  CHECK(VexaAPI_GetVersion(handle, &version) == VEXA_OK);
  CHECK(version.Major == 4 && version.Minor == 8810);
  printf("vexabsp %u.%u\n", (unsigned)version.Major, (unsigned)version.Minor);
  /* The header's version macros are the loaded library's version. */
  CHECK(version.Major == VEXA_VERSION_MAJOR && version.Minor == VEXA_VERSION_MINOR);
  snprintf(version_text, sizeof version_text, "%u.%u", (unsigned)version.Major, (unsigned)version.Minor);
  CHECK(strcmp(version_text, VEXA_VERSION_STRING) == 0);
  CHECK(VEXA_VERSION_NUMBER == 4L * 100000L + 8810L);

  info0.StructureType = VEXA_INIT_INFO_0;
  CHECK(VexaAPI_GetInitInfo(handle, VEXA_INIT_INFO_0, &info0) == VEXA_OK);
  CHECK(info0.MaxFingersForEnroll == 10 && info0.DefaultTimeout == 10000 && info0.SecurityLevel == 5);

  bad = info0;
  bad.SecurityLevel = 10;
  CHECK(VexaAPI_SetInitInfo(handle, VEXA_INIT_INFO_0, &bad) == VEXA_ERROR_SECURITY_LEVEL_RANGE);
  CHECK(VexaGetLastError() == VEXA_ERROR_SECURITY_LEVEL_RANGE);

  /* A null handle returns 1 and leaves the last error as it was. */
  VexaSetLastError(77);
  CHECK(VexaAPI_GetVersion(NULL, &version) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_GetInitInfo(NULL, 0, &info0) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_SetInitInfo(NULL, 0, &info0) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_GetInitInfoEx(NULL) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_SetInitInfoEx(NULL) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_GetValidityCode(NULL, 0, 0, 0, 0, &code1, &code2) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_Terminate(NULL) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaGetLastError() == 77);

  CHECK(VexaAPI_GetMatchAlignInfo(NULL, 1, 2, 3, 4, 5) == VEXA_ERROR_FAILED);
  CHECK(VexaAPI_GetMatchAlignInfo(handle, 0, 0, 0, 0, 0) == VEXA_ERROR_FAILED);
  CHECK(VexaGetLastError() == 77);

  CHECK(VexaAPI_GetValidityCode(handle, 0, 0, 0, 0, &code1, &code2) == VEXA_OK);
  CHECK(code2 == 0xECBB4B55u); /* CRC-32 of sixteen zero bytes */

  CHECK(VexaAPI_Terminate(handle) == VEXA_OK);
  return 0;
}
