/* A C caller that knows only the public header: the enrolment exports refuse what they
 * cannot do before any window shows, reset the outputs, and keep the code as the last
 * error. */
#include <stdio.h>

#include <vexa/vexa.h>

#include "support/c_check.h"

int main(void) {
  VexaHandle handle = NULL;
  FIRHandle made = (FIRHandle)&handle; /* not null, so a reset shows */
  FIRHandle audit = (FIRHandle)&handle;
  uint8_t byte = 7;
  FIRPayload no_data = {4, NULL};
  FIRPayload payload = {1, &byte};

  CHECK(VexaAPI_Enroll(NULL, NULL, &made, NULL, -1, NULL, NULL) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_LP_Enroll(NULL, NULL, &made, NULL, -1, NULL, NULL) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_Init(&handle) == VEXA_OK);

  CHECK(VexaAPI_Enroll(handle, NULL, NULL, NULL, -1, &audit, NULL) == VEXA_ERROR_NULL_ARGUMENT);
  CHECK(VexaGetLastError() == VEXA_ERROR_NULL_ARGUMENT);
  CHECK(VexaAPI_Enroll(handle, NULL, &made, &no_data, -1, &audit, NULL) == VEXA_ERROR_NULL_ARGUMENT);
  CHECK(made == NULL && audit == NULL);

  made = audit = (FIRHandle)&handle;
  CHECK(VexaAPI_LP_Enroll(handle, NULL, &made, &payload, 5000, &audit, NULL) == VEXA_ERROR_DEVICE_NOT_OPEN);
  CHECK(VexaGetLastError() == VEXA_ERROR_DEVICE_NOT_OPEN);
  CHECK(made == NULL && audit == NULL);

  /* The enrolment purposes of capture reach the same flow. */
  made = (FIRHandle)&handle;
  CHECK(VexaAPI_Capture(handle, VEXA_PURPOSE_ENROLL, &made, -1, NULL, NULL) == VEXA_ERROR_DEVICE_NOT_OPEN);
  CHECK(made == NULL);

  CHECK(VexaAPI_Terminate(handle) == VEXA_OK);
  printf("ok\n");
  return 0;
}
