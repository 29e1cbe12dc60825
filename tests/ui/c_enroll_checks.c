/* A C caller that knows only the public header: the enrolment exports refuse what they
 * cannot do before any window shows, reset the outputs, and keep the code as the last
 * error. */
#include <stdio.h>

#include <vexa/vexa.h>

#define EXPECT(what)                                    \
  do {                                                  \
    if (!(what)) {                                      \
      fprintf(stderr, "line %d: %s\n", __LINE__, #what); \
      return 1;                                         \
    }                                                   \
  } while (0)

int main(void) {
  VexaHandle handle = NULL;
  FIRHandle made = (FIRHandle)&handle; /* not null, so a reset shows */
  FIRHandle audit = (FIRHandle)&handle;
  uint8_t byte = 7;
  FIRPayload no_data = {4, NULL};
  FIRPayload payload = {1, &byte};

  EXPECT(VexaAPI_Enroll(NULL, NULL, &made, NULL, -1, NULL, NULL) == VEXA_ERROR_INVALID_HANDLE);
  EXPECT(VexaAPI_LP_Enroll(NULL, NULL, &made, NULL, -1, NULL, NULL) == VEXA_ERROR_INVALID_HANDLE);
  EXPECT(VexaAPI_Init(&handle) == VEXA_OK);

  EXPECT(VexaAPI_Enroll(handle, NULL, NULL, NULL, -1, &audit, NULL) == VEXA_ERROR_NULL_ARGUMENT);
  EXPECT(VexaGetLastError() == VEXA_ERROR_NULL_ARGUMENT);
  EXPECT(VexaAPI_Enroll(handle, NULL, &made, &no_data, -1, &audit, NULL) == VEXA_ERROR_NULL_ARGUMENT);
  EXPECT(made == NULL && audit == NULL);

  made = audit = (FIRHandle)&handle;
  EXPECT(VexaAPI_LP_Enroll(handle, NULL, &made, &payload, 5000, &audit, NULL) == VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT(VexaGetLastError() == VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT(made == NULL && audit == NULL);

  /* The enrolment purposes of capture reach the same flow. */
  made = (FIRHandle)&handle;
  EXPECT(VexaAPI_Capture(handle, VEXA_PURPOSE_ENROLL, &made, -1, NULL, NULL) == VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT(made == NULL);

  EXPECT(VexaAPI_Terminate(handle) == VEXA_OK);
  printf("ok\n");
  return 0;
}
