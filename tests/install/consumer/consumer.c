/* An application of the installed library, built outside the source tree (through
 * find_package and through pkg-config): creates an instance, checks that the header's
 * version is the library's, opens the simulated reader the library finds in its
 * installed system folder and, given "verify", captures a print without a window and
 * verifies a second impression of the same finger against it. */
#include <stdio.h>
#include <string.h>

#include <vexa/vexa.h>

#define CHECK_OK(call)                                                          \
  do {                                                                          \
    const VexaResult result_ = (call);                                          \
    if (result_ != VEXA_OK) {                                                   \
      fprintf(stderr, "consumer: %s failed: 0x%X\n", #call, (unsigned)result_); \
      return 1;                                                                 \
    }                                                                           \
  } while (0)

int main(int argc, char** argv) {
  VexaHandle handle = NULL;
  VersionInfo version = {0, 0};
  FIRHandle enrolled = NULL;
  InputFIR stored;
  WindowOption window;
  uint8_t result = 0;
  const int verify = argc > 1 && strcmp(argv[1], "verify") == 0;

  CHECK_OK(VexaAPI_Init(&handle));
  CHECK_OK(VexaAPI_GetVersion(handle, &version));
  printf("vexabsp %u.%u (header %s)\n", (unsigned)version.Major, (unsigned)version.Minor, VEXA_VERSION_STRING);
  if (version.Major != VEXA_VERSION_MAJOR || version.Minor != VEXA_VERSION_MINOR) {
    fprintf(stderr, "consumer: the header and the library differ in version\n");
    return 1;
  }

  /* No folder variable is set: the reader comes from <libdir>/vexa/system. */
  CHECK_OK(VexaAPI_OpenDevice(handle, VEXA_DEVICE_AUTO));
  printf("reader opened\n");

  if (verify) {
    memset(&window, 0, sizeof window);
    window.Length = sizeof window;
    window.Style = VEXA_STYLE_NO_WINDOW;
    CHECK_OK(VexaAPI_Capture(handle, VEXA_PURPOSE_VERIFY, &enrolled, VEXA_CAPTURE_TIMEOUT_DEFAULT, NULL, &window));
    stored.Form = VEXA_FIR_FORM_HANDLE;
    stored.FIR.Handle = &enrolled;
    CHECK_OK(VexaAPI_Verify(handle, &stored, &result, NULL, 5000, NULL, &window));
    printf("verification of two impressions of one finger: %s\n", result == 1 ? "match" : "no match");
    CHECK_OK(VexaAPI_FreeFIRHandle(handle, enrolled));
    if (result != 1) return 1;
  } else {
    printf("verification skipped (no shared prints)\n");
  }

  CHECK_OK(VexaAPI_CloseDevice(handle, VEXA_DEVICE_AUTO));
  CHECK_OK(VexaAPI_Terminate(handle));
  printf("consumer: ok\n");
  return 0;
}
