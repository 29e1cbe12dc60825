/* A C caller that knows only the public header: lists the readers, opens any reader,
 * reads its information and closes it. The folders come from the environment. */
#include <stdio.h>

#include <vexa/vexa.h>

#include "support/c_check.h"

int main(void) {
  VexaHandle handle = NULL;
  uint32_t count = 0;
  uint16_t* ids = NULL;
  DeviceRecord* records = NULL;
  DeviceInfo0 info = {0, 0, 0, 0, 0, 0};
  uint32_t i;

  if (VexaAPI_GetOpenedDeviceID(NULL) != 1) return 1;
  CHECK_OK(VexaAPI_Init(&handle));
  VexaSetLastError(77);
  CHECK_OK(VexaAPI_WriteDataToDevice(handle, 0, 0)); /* no reader yet: still 0 */
  if (VexaGetLastError() != 0) return 1;
  CHECK_OK(VexaAPI_EnumerateDeviceEx(handle, &count, &ids, &records));
  if (count == 0) {
    fprintf(stderr, "no reader found\n");
    return 1;
  }
  for (i = 0; i < count; ++i)
    printf("reader 0x%04X: %s (%s)\n", (unsigned)ids[i], records[i].Description, records[i].DriverLibrary);

  CHECK_OK(VexaAPI_OpenDevice(handle, VEXA_DEVICE_AUTO));
  if (VexaAPI_GetOpenedDeviceID(handle) != VEXA_DEVICE_AUTO) {
    fprintf(stderr, "the opened id is not the one asked for\n");
    return 1;
  }
  CHECK_OK(VexaAPI_GetDeviceInfo(handle, VEXA_DEVICE_AUTO, VEXA_DEVICE_INFO_0, &info));
  printf("image %ux%u, brightness %u\n", (unsigned)info.ImageWidth, (unsigned)info.ImageHeight,
         (unsigned)info.Brightness);
  if (info.ImageWidth == 0 || info.ImageHeight == 0) return 1;
  CHECK_OK(VexaAPI_CloseDevice(handle, VEXA_DEVICE_AUTO));
  if (VexaAPI_GetOpenedDeviceID(handle) != VEXA_DEVICE_NONE) return 1;
  CHECK_OK(VexaAPI_Terminate(handle));
  printf("ok\n");
  return 0;
}
