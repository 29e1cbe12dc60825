/* A C99 caller of the device-family conversions: a template built by hand goes into the
 * library's own form, into a FIR, out as DES-enciphered export data and back; refusals
 * come with their codes. Only the public header and -lvexabsp. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vexa/vexa.h>

#include "support/c_check.h"

/* A 400-byte minutiae template: 32-byte header (count at 13, half extents at 14 and 16,
 * limit at 19), then 4 bytes per minutia (direction << 1 | ending, |x|, |y|, signs). */
static void build_template(uint8_t t[400]) {
  int i;
  memset(t, 0, 400);
  t[13] = 24;
  t[14] = 128;
  t[16] = 150;
  t[19] = 80;
  for (i = 0; i < 24; ++i) {
    const int x = 110 - 9 * i, y = (i * 37) % 200 - 100;
    uint8_t* m = t + 32 + 4 * i;
    m[0] = (uint8_t)(((i * 11) % 128) << 1 | (i & 1));
    m[1] = (uint8_t)(x < 0 ? -x : x);
    m[2] = (uint8_t)(y < 0 ? -y : y);
    m[3] = (uint8_t)((x < 0 ? 0x80 : 0) | (y < 0 ? 0x40 : 0));
  }
}

int main(void) {
  VexaHandle h = NULL;
  uint8_t t[400];
  uint8_t* native = NULL;
  uint8_t* back = NULL;
  FIRHandle fir = NULL, imported = NULL, none = NULL;
  InputFIR input;
  ExportData data;
  FIRHeader header;

  CHECK(VexaAPI_Init(&h) == VEXA_OK);
  build_template(t);

  /* The template in the library's own form, then a FIR of it. */
  CHECK(VexaAPI_ConvertRvxData(h, t, 400, 400, VEXA_RVX_NATIVE, 250, &native) == VEXA_OK && native != NULL);
  CHECK(native[13] == 24);
  CHECK(VexaAPI_RvxToVexaBSP(h, native, 400, VEXA_RVX_NATIVE, VEXA_PURPOSE_ENROLL, &fir) == VEXA_OK && fir);
  CHECK(VexaAPI_GetHeaderFromHandle(h, fir, &header) == VEXA_OK);
  CHECK((header.DataType & ~VEXA_FIR_DATA_ENCRYPTED) == VEXA_FIR_DATA_PROCESSED);
  CHECK(header.Purpose == VEXA_PURPOSE_ENROLL);

  /* Out as DES export data; the slot converts back to the same template. */
  memset(&input, 0, sizeof input);
  input.Form = VEXA_FIR_FORM_HANDLE;
  input.FIR.Handle = &fir;
  CHECK(VexaAPI_VexaBSPToRvx(h, &input, &data, VEXA_RVX_DES) == VEXA_OK);
  CHECK(data.FingerCount == 1 && data.SamplesPerFinger == 1 && data.Slots[0].FingerId == 1);
  CHECK(data.Slots[0].Slots[0].Length == VEXA_EXPORT_SLOT_LENGTH && data.Lists[0].Templates[0].Length == 400);
  CHECK(memcmp(data.Slots[0].Slots[0].Template, native, 32) != 0);
  CHECK(VexaAPI_ConvertRvxData(h, data.Slots[0].Slots[0].Template, 400, 400, VEXA_RVX_DES, 250, &back) == VEXA_OK);
  CHECK(memcmp(back, native, 400) == 0);

  /* And the export record back into a FIR. */
  CHECK(VexaAPI_ImportDataToVexaBSP(h, &data, VEXA_PURPOSE_VERIFY, &imported) == VEXA_OK && imported);
  CHECK(VexaAPI_GetHeaderFromHandle(h, imported, &header) == VEXA_OK && header.Purpose == VEXA_PURPOSE_VERIFY);

  /* Refusals. */
  CHECK(VexaAPI_RvxToVexaBSP(NULL, native, 400, VEXA_RVX_NATIVE, 1, &none) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_RvxToVexaBSPEx(h, native, 400, 0, VEXA_RVX_NATIVE, 1, &none) == VEXA_ERROR_TEMPLATE_LENGTH);
  CHECK(VexaAPI_RvxToVexaBSPEx(h, native, 401, 400, VEXA_RVX_NATIVE, 1, &none) == VEXA_ERROR_TEMPLATE_LENGTH);
  CHECK(VexaAPI_RvxToVexaBSP(h, native, 400, 12, 1, &none) == VEXA_ERROR_FAILED && none == NULL);
  CHECK(VexaAPI_ConvertRvxData(NULL, t, 400, 400, VEXA_RVX_NATIVE, 250, &back) == VEXA_ERROR_INVALID_HANDLE);
  CHECK(VexaAPI_ImportDataToVexaBSPEx(h, &data, 1, VEXA_FIR_DATA_RAW, &none, 0) == VEXA_ERROR_UNSUPPORTED);
  CHECK(VexaAPI_ImportDataToVexaBSP(h, NULL, 1, &none) == VEXA_ERROR_NULL_ARGUMENT && none == NULL);

  CHECK(VexaAPI_FreeData(NULL, native) == VEXA_OK);
  CHECK(VexaAPI_FreeData(NULL, back) == VEXA_OK);
  CHECK(VexaAPI_FreeData(NULL, NULL) == VEXA_OK);
  CHECK(VexaAPI_FreeExportData(NULL, &data) == VEXA_OK && data.Slots == NULL);
  CHECK(VexaAPI_FreeFIRHandle(NULL, fir) == VEXA_OK);
  CHECK(VexaAPI_FreeFIRHandle(NULL, imported) == VEXA_OK);
  CHECK(VexaAPI_Terminate(h) == VEXA_OK);
  puts("ok");
  return 0;
}
