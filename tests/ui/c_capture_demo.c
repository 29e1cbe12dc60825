/* A C caller that knows only the public header: opens the reader (a simulated one
 * serving impressions of one finger, then of another), captures a FIR without a window,
 * verifies a second impression of the same finger against it, then lets a verification
 * of the other finger run into its time-out. The folders and the reader's script come
 * from the environment. */
#include <stdio.h>

#include <vexa/vexa.h>

#include "support/c_check.h"

static uint32_t VEXA_CALL OnEvent(void* data, void* user) {
  const EventCallbackData* event = (const EventCallbackData*)data;
  (void)user;
  printf("  event 0x%X after %u ms\n", (unsigned)event->Code, (unsigned)(event->Times[2] - event->Times[0]));
  return 0;
}

int main(void) {
  VexaHandle handle = NULL;
  FIRHandle enrolled = NULL;
  FIRHandle audit = NULL;
  InputFIR stored;
  WindowOption window = {0};
  uint8_t result = 0xEE;
  VexaResult code;

  window.Length = sizeof window;
  window.Style = VEXA_STYLE_NO_WINDOW;
  window.EventCallback.Type = VEXA_CALLBACK_EVENT;
  window.EventCallback.Function = OnEvent;

  if (VexaAPI_Verify(NULL, NULL, NULL, NULL, 0, NULL, NULL) != VEXA_ERROR_INVALID_HANDLE) return 1;
  CHECK_OK(VexaAPI_Init(&handle));
  CHECK_OK(VexaAPI_OpenDevice(handle, VEXA_DEVICE_AUTO));

  printf("capture:\n");
  CHECK_OK(VexaAPI_Capture(handle, VEXA_PURPOSE_VERIFY, &enrolled, VEXA_CAPTURE_TIMEOUT_DEFAULT, NULL, &window));

  stored.Form = VEXA_FIR_FORM_HANDLE;
  stored.FIR.Handle = &enrolled;
  printf("verify the same finger:\n");
  CHECK_OK(VexaAPI_Verify(handle, &stored, &result, NULL, 5000, &audit, &window));
  printf("  result %u\n", (unsigned)result);
  if (result != 1 || audit == NULL) return 1;
  CHECK_OK(VexaAPI_FreeFIRHandle(handle, audit));
  audit = NULL;

  printf("verify another finger:\n");
  code = VexaAPI_Verify(handle, &stored, &result, NULL, 1500, &audit, &window);
  printf("  code 0x%X, result %u\n", (unsigned)code, (unsigned)result);
  if (code != VEXA_TIMEOUT || result != 0 || audit != NULL) return 1;

  CHECK_OK(VexaAPI_FreeFIRHandle(handle, enrolled));
  CHECK_OK(VexaAPI_CloseDevice(handle, VEXA_DEVICE_AUTO));
  CHECK_OK(VexaAPI_Terminate(handle));
  printf("ok\n");
  return 0;
}
