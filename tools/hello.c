/* The smallest useful caller of the library: create an instance, read its version and
 * settings, and release it. */
#include <stdio.h>

#include <vexa/vexa.h>

int main(void) {
  VexaHandle handle = NULL;
  VersionInfo version;
  InitInfo0 settings = {0};
  VexaResult rc = VexaAPI_Init(&handle);
  if (rc != VEXA_OK) {
    fprintf(stderr, "VexaAPI_Init failed with code %u\n", (unsigned)rc);
    return 1;
  }
  if (VexaAPI_GetVersion(handle, &version) == VEXA_OK)
    printf("vexabsp version %u.%u\n", (unsigned)version.Major, (unsigned)version.Minor);

  settings.StructureType = VEXA_INIT_INFO_0;
  if (VexaAPI_GetInitInfo(handle, VEXA_INIT_INFO_0, &settings) == VEXA_OK)
    printf("settings: up to %u fingers, %u samples each, time-out %u ms, security level %u\n",
           (unsigned)settings.MaxFingersForEnroll, (unsigned)settings.SamplesPerFinger,
           (unsigned)settings.DefaultTimeout, (unsigned)settings.SecurityLevel);

  VexaAPI_Terminate(handle);
  return 0;
}
