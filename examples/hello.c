/*
 * Prints the library's version between init and terminate.
 */
#include <stdio.h>
#include <vexa/vexa.h>

int main(void) {
  VexaHandle h;
  VersionInfo v;
  if (VexaAPI_Init(&h) != VEXA_OK) return 1;
  /* A failure here prints nothing and still exits 0. */
  if (VexaAPI_GetVersion(h, &v) == VEXA_OK) printf("%u.%u\n", v.Major, v.Minor);
  VexaAPI_Terminate(h);
  return 0;
}
