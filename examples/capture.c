/* Capture from a reader without a window: enrol one capture as a template and verify a
 * second capture against it.
 *
 *   capture
 *
 * Run it with the simulated reader installed (examples/CMakeLists.txt shows how): the
 * reader serves the images of VEXA_SIM_READER, one per touch. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vexa/vexa.h>

#define CALL(call)                                                           \
  do {                                                                       \
    const VexaResult code_ = (call);                                         \
    if (code_ != VEXA_OK) {                                                  \
      fprintf(stderr, "%s failed with code 0x%X\n", #call, (unsigned)code_); \
      exit(1);                                                               \
    }                                                                        \
  } while (0)

int main(void) {
  VexaHandle vexa = NULL;
  uint32_t count = 0, result = 0;
  uint16_t* ids = NULL;
  WindowOption window;
  FIRHandle first = NULL, enrolled = NULL, second = NULL;
  InputFIR input, stored;

  CALL(VexaAPI_Init(&vexa));
  CALL(VexaAPI_EnumerateDevice(vexa, &count, &ids));
  if (count == 0) {
    fprintf(stderr, "no reader found\n");
    return 1;
  }
  printf("reader 0x%04X of %u\n", (unsigned)ids[0], (unsigned)count);
  CALL(VexaAPI_OpenDevice(vexa, ids[0]));

  /* No window: the capture ends on the reader's first good frame. */
  memset(&window, 0, sizeof window);
  window.Length = sizeof window;
  window.Style = VEXA_STYLE_NO_WINDOW;

  CALL(VexaAPI_Capture(vexa, VEXA_PURPOSE_VERIFY, &first, VEXA_CAPTURE_TIMEOUT_DEFAULT, NULL, &window));
  memset(&input, 0, sizeof input);
  input.Form = VEXA_FIR_FORM_HANDLE;
  input.FIR.Handle = &first;
  CALL(VexaAPI_CreateTemplate(vexa, &input, NULL, &enrolled, NULL));
  printf("enrolled the first capture\n");

  CALL(VexaAPI_Capture(vexa, VEXA_PURPOSE_VERIFY, &second, VEXA_CAPTURE_TIMEOUT_DEFAULT, NULL, &window));
  input.FIR.Handle = &second;
  memset(&stored, 0, sizeof stored);
  stored.Form = VEXA_FIR_FORM_HANDLE;
  stored.FIR.Handle = &enrolled;
  CALL(VexaAPI_VerifyMatch(vexa, &input, &stored, &result, NULL));
  printf("second capture: %s\n", result == VEXA_VERIFY_MATCH ? "match" : "no match");

  VexaAPI_FreeFIRHandle(vexa, first);
  VexaAPI_FreeFIRHandle(vexa, second);
  VexaAPI_FreeFIRHandle(vexa, enrolled);
  CALL(VexaAPI_CloseDevice(vexa, ids[0]));
  VexaAPI_Terminate(vexa);
  return result == VEXA_VERIFY_MATCH ? 0 : 1;
}
