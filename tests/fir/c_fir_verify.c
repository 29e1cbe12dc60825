/* A C99 caller that takes fingerprint images to FIRs and verifies them, using only the
 * public header and -lvexabsp: images -> VexaAPI_ImageToVexaBSP -> VexaAPI_Process ->
 * VexaAPI_CreateTemplate with a payload -> VexaAPI_VerifyMatch.
 *
 * Arguments: three 8-bit grey TIFF files, two impressions of one finger and one of
 * another. Without them (no shared data) the program reports a skip (77). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vexa/vexa.h>

#define SKIPPED 77

#include "support/c_check.h"

typedef struct GreyImage {
  uint32_t width;
  uint32_t height;
  uint8_t* pixels;
} GreyImage;

/* Both readers build the value byte by byte, so alignment and the host's byte order do not matter.
   They know no bounds; the caller has to make sure that 2 or 4 bytes are there. */
static uint32_t Read16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

/* An uncompressed little-endian 8-bit grey TIFF in one strip; 0 on success. */
static int ReadGreyTiff(const char* path, GreyImage* image) {
  FILE* file = fopen(path, "rb");
  uint8_t* bytes = NULL;
  long size = 0;
  uint32_t ifd, count, i, offset = 0, bits = 0, compression = 0, strips = 0, photometric = 1;
  memset(image, 0, sizeof *image);
  if (!file) return -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  rewind(file);
  /* The order matters: a failed seek or ftell leaves size at 0 or -1, which the first test stops
     before malloc. After this at least 8 bytes exist, enough for the signature and the directory
     offset at 4. */
  if (size < 8 || !(bytes = (uint8_t*)malloc((size_t)size)) || fread(bytes, 1, (size_t)size, file) != (size_t)size) {
    fclose(file);
    free(bytes);
    return -1;
  }
  fclose(file);
  ifd = Read32(bytes + 4);
  if (memcmp(bytes, "II*\0", 4) != 0 || ifd + 2 > (uint32_t)size) goto fail;
  count = Read16(bytes + ifd);
  if (ifd + 2 + 12 * count > (uint32_t)size) goto fail;
  for (i = 0; i < count; ++i) {
    const uint8_t* entry = bytes + ifd + 2 + 12 * i;
    const uint32_t tag = Read16(entry), type = Read16(entry + 2);
    /* Type 3 is a 16-bit value in the first two bytes of a four-byte field, so the other two are
       not read. */
    const uint32_t value = type == 3 ? Read16(entry + 8) : Read32(entry + 8);
    if (tag == 256) image->width = value;
    if (tag == 257) image->height = value;
    if (tag == 258) bits = value;
    if (tag == 259) compression = value;
    if (tag == 262) photometric = value;
    if (tag == 273) {
      offset = value;
      /* This is the entry's count word. With exactly one strip the value field holds the strip's
         offset itself, not a list of offsets, which is why other counts are refused below. */
      strips = Read32(entry + 4);
    }
  }
  /* The zeros set at the start make a file that lacks one of these tags fail here. A missing
     photometric tag keeps its default 1, and the pixels stay as they are. */
  if (bits != 8 || compression != 1 || strips != 1 || image->width == 0 || image->height == 0) goto fail;
  /* The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. Testing offset
     first keeps the subtraction from going below zero. */
  if (offset > (uint32_t)size || (uint64_t)image->width * image->height > (uint64_t)size - offset) goto fail;
  image->pixels = (uint8_t*)malloc((size_t)image->width * image->height);
  if (!image->pixels) goto fail;
  memcpy(image->pixels, bytes + offset, (size_t)image->width * image->height);
  /* Photometric 0 stores white as 0, so the values are flipped to make black 0: a stored 0 becomes
     255. */
  if (photometric == 0)
    for (i = 0; i < image->width * image->height; ++i) image->pixels[i] = (uint8_t)(255 - image->pixels[i]);
  free(bytes);
  return 0;
fail:
  free(bytes);
  return -1;
}

/* The processed FIR of one image (finger id 1). */
static VexaResult ProcessedFIR(VexaHandle handle, const GreyImage* image, FIRHandle* out) {
  ExportImage sample;
  ExportAuditFinger finger;
  ExportAuditData data;
  FIRHandle raw = NULL;
  InputFIR input;
  VexaResult code;
  sample.Length = sizeof sample;
  sample.Data = image->pixels;
  memset(&finger, 0, sizeof finger);
  finger.Length = sizeof finger;
  finger.FingerId = VEXA_FINGER_RIGHT_THUMB;
  finger.Images = &sample;
  memset(&data, 0, sizeof data);
  data.Length = sizeof data;
  data.FingerCount = 1;
  data.SamplesPerFinger = 1;
  data.ImageWidth = image->width;
  data.ImageHeight = image->height;
  data.Fingers = &finger;
  code = VexaAPI_ImageToVexaBSP(handle, &data, &raw);
  if (code != VEXA_OK) return code;
  memset(&input, 0, sizeof input);
  input.Form = VEXA_FIR_FORM_HANDLE;
  /* The field takes the address of the handle variable, so raw has to stay in scope until
     VexaAPI_Process returns. */
  input.FIR.Handle = &raw;
  code = VexaAPI_Process(handle, &input, out);
  VexaAPI_FreeFIRHandle(handle, raw);
  return code;
}

int main(int argc, char** argv) {
  static const uint8_t secret[] = "door 4";
  GreyImage images[3];
  FIRHandle processed[3] = {NULL, NULL, NULL};
  FIRHandle stored = NULL;
  VexaHandle handle = NULL;
  InputFIR storedInput, capturedInput;
  FIRPayload payload, back;
  uint32_t result = 99;
  int i;

  if (argc < 4) {
    printf("skipped: no fingerprint images given\n");
    return SKIPPED;
  }
  for (i = 0; i < 3; ++i) {
    if (ReadGreyTiff(argv[i + 1], &images[i]) != 0) {
      printf("skipped: cannot read %s\n", argv[i + 1]);
      return SKIPPED;
    }
  }
  CHECK(VexaAPI_Init(&handle) == VEXA_OK);
  for (i = 0; i < 3; ++i) CHECK(ProcessedFIR(handle, &images[i], &processed[i]) == VEXA_OK && processed[i]);

  /* Enrol the first impression with a payload. */
  memset(&capturedInput, 0, sizeof capturedInput);
  capturedInput.Form = VEXA_FIR_FORM_HANDLE;
  capturedInput.FIR.Handle = &processed[0];
  /* sizeof counts the terminating NUL, so the payload is 7 bytes for 6 characters, and the
     comparison after the match covers the same 7. */
  payload.Length = sizeof secret;
  payload.Data = (uint8_t*)secret;
  CHECK(VexaAPI_CreateTemplate(handle, &capturedInput, NULL, &stored, &payload) == VEXA_OK && stored);
  memset(&storedInput, 0, sizeof storedInput);
  storedInput.Form = VEXA_FIR_FORM_HANDLE;
  storedInput.FIR.Handle = &stored;

  /* The second impression matches and brings the payload back. */
  capturedInput.FIR.Handle = &processed[1];
  memset(&back, 0, sizeof back);
  CHECK(VexaAPI_VerifyMatch(handle, &capturedInput, &storedInput, &result, &back) == VEXA_OK);
  CHECK(result == VEXA_VERIFY_MATCH);
  CHECK(back.Length == sizeof secret && memcmp(back.Data, secret, sizeof secret) == 0);
  CHECK(VexaAPI_FreePayload(handle, &back) == VEXA_OK && back.Data == NULL);

  /* Another finger does not match, and no payload comes back. */
  capturedInput.FIR.Handle = &processed[2];
  /* result still holds the match of the previous call, so the check below also shows that this
     call wrote it. */
  CHECK(VexaAPI_VerifyMatch(handle, &capturedInput, &storedInput, &result, &back) == VEXA_OK);
  CHECK(result == VEXA_VERIFY_NO_MATCH && back.Length == 0 && back.Data == NULL);
  printf("verified: same finger matches, another finger does not\n");

  for (i = 0; i < 3; ++i) {
    VexaAPI_FreeFIRHandle(handle, processed[i]);
    free(images[i].pixels);
  }
  VexaAPI_FreeFIRHandle(handle, stored);
  CHECK(VexaAPI_Terminate(handle) == VEXA_OK);
  return 0;
}
