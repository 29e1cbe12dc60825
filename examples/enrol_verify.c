/* Enrolment and verification from image files.
 *
 *   enrol_verify OUTDIR FIRST.pgm SECOND.pgm PROBE.pgm [OTHER.pgm]
 *
 * FIRST and SECOND are two impressions of one finger: they become one raw FIR of one
 * finger with two samples, processed and made into a template. The template is stored
 * twice in OUTDIR, as a text FIR (template.txt) and as its contiguous bytes
 * (template.fir), and read back from both. PROBE, another impression of the finger, must
 * match; OTHER, a print of another finger, must not. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vexa/vexa.h>

#include "pgm.h"

/* Ends the program when a call fails, naming the call and its code. */
#define CALL(call)                                                           \
  do {                                                                       \
    const VexaResult code_ = (call);                                         \
    if (code_ != VEXA_OK) {                                                  \
      fprintf(stderr, "%s failed with code 0x%X\n", #call, (unsigned)code_); \
      exit(1);                                                               \
    }                                                                        \
  } while (0)

static InputFIR ByHandle(FIRHandle* fir) {
  InputFIR input;
  memset(&input, 0, sizeof input);
  input.Form = VEXA_FIR_FORM_HANDLE;
  input.FIR.Handle = fir;
  return input;
}

/* A processed FIR of one finger from `count` images of it (all of one size). */
static FIRHandle ProcessedFromImages(VexaHandle vexa, const GreyImage* images, int count) {
  ExportImage samples[2];
  ExportAuditFinger finger;
  ExportAuditData data;
  FIRHandle raw = NULL, processed = NULL;
  InputFIR input;
  int i;
  for (i = 0; i < count; ++i) {
    samples[i].Length = sizeof samples[i];
    samples[i].Data = images[i].pixels;
  }
  memset(&finger, 0, sizeof finger);
  finger.Length = sizeof finger;
  finger.FingerId = VEXA_FINGER_RIGHT_INDEX;
  finger.Images = samples;
  memset(&data, 0, sizeof data);
  data.Length = sizeof data;
  data.FingerCount = 1;
  data.SamplesPerFinger = (uint8_t)count;
  data.ImageWidth = images[0].width;
  data.ImageHeight = images[0].height;
  data.Fingers = &finger;
  CALL(VexaAPI_ImageToVexaBSP(vexa, &data, &raw));
  input = ByHandle(&raw);
  CALL(VexaAPI_Process(vexa, &input, &processed));
  VexaAPI_FreeFIRHandle(vexa, raw);
  return processed;
}

static FIRHandle ProcessedFromFile(VexaHandle vexa, const char* path) {
  GreyImage image;
  FIRHandle fir;
  if (ReadPgm(path, &image) != 0) exit(1);
  fir = ProcessedFromImages(vexa, &image, 1);
  free(image.pixels);
  return fir;
}

static void PutLe(uint8_t* at, uint32_t value, int bytes) {
  int i;
  for (i = 0; i < bytes; ++i) at[i] = (uint8_t)(value >> (8 * i));
}

/* The FIR's contiguous bytes: format word, header and data block, little-endian: the
 * bytes VexaAPI_ImportBioAPIOpaqueToFIRHandle reads. */
static void WriteFirBytes(VexaHandle vexa, FIRHandle fir, const char* path) {
  StandardFIR structure;
  uint8_t head[4 + VEXA_FIR_HEADER_LENGTH];
  FILE* file;
  CALL(VexaAPI_GetFIRFromHandle(vexa, fir, &structure));
  PutLe(head + 0, structure.Format, 4);
  PutLe(head + 4, structure.Header.HeaderLength, 4);
  PutLe(head + 8, structure.Header.DataLength, 4);
  PutLe(head + 12, structure.Header.Version, 2);
  PutLe(head + 14, structure.Header.DataType, 2);
  PutLe(head + 16, structure.Header.Purpose, 2);
  PutLe(head + 18, structure.Header.Quality, 2);
  PutLe(head + 20, structure.Header.Reserved, 4);
  file = fopen(path, "wb");
  if (!file || fwrite(head, 1, sizeof head, file) != sizeof head ||
      fwrite(structure.Data, 1, structure.Header.DataLength, file) != structure.Header.DataLength) {
    fprintf(stderr, "cannot write %s\n", path);
    exit(1);
  }
  fclose(file);
  VexaAPI_FreeFIR(vexa, &structure);
}

/* A whole file in memory (NUL-terminated, for the text form); *size gets its length. */
static char* ReadWholeFile(const char* path, long* size) {
  FILE* file = fopen(path, "rb");
  char* bytes;
  if (!file || fseek(file, 0, SEEK_END) != 0 || (*size = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0) {
    fprintf(stderr, "cannot read %s\n", path);
    exit(1);
  }
  bytes = (char*)malloc((size_t)*size + 1);
  if (!bytes || fread(bytes, 1, (size_t)*size, file) != (size_t)*size) {
    fprintf(stderr, "cannot read %s\n", path);
    exit(1);
  }
  bytes[*size] = '\0';
  fclose(file);
  return bytes;
}

int main(int argc, char** argv) {
  VexaHandle vexa = NULL;
  GreyImage scans[2];
  FIRHandle processed, enrolled = NULL, imported = NULL, probe;
  InputFIR input, stored, captured;
  TextFIR text;
  char path[4096];
  char* saved;
  long size = 0;
  uint32_t result = 0, score = 0, pairs = 0;
  FILE* file;
  int ok = 1;

  if (argc < 5) {
    fprintf(stderr, "usage: %s OUTDIR FIRST.pgm SECOND.pgm PROBE.pgm [OTHER.pgm]\n", argv[0]);
    return 2;
  }
  CALL(VexaAPI_Init(&vexa));

  /* Enrolment: two impressions as two samples of one finger, then the template. */
  if (ReadPgm(argv[2], &scans[0]) != 0 || ReadPgm(argv[3], &scans[1]) != 0) return 1;
  if (scans[0].width != scans[1].width || scans[0].height != scans[1].height) {
    fprintf(stderr, "the two impressions must have one size\n");
    return 1;
  }
  processed = ProcessedFromImages(vexa, scans, 2);
  input = ByHandle(&processed);
  CALL(VexaAPI_CreateTemplate(vexa, &input, NULL, &enrolled, NULL));
  VexaAPI_FreeFIRHandle(vexa, processed);
  free(scans[0].pixels);
  free(scans[1].pixels);

  /* Storing: the text form and the contiguous bytes. */
  CALL(VexaAPI_GetTextFIRFromHandle(vexa, enrolled, &text, VEXA_TEXT_ANSI));
  snprintf(path, sizeof path, "%s/template.txt", argv[1]);
  file = fopen(path, "wb");
  if (!file || fputs(text.Text.Ansi, file) < 0 || fclose(file) != 0) {
    fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  VexaAPI_FreeTextFIR(vexa, &text);
  snprintf(path, sizeof path, "%s/template.fir", argv[1]);
  WriteFirBytes(vexa, enrolled, path);
  VexaAPI_FreeFIRHandle(vexa, enrolled);
  printf("enrolled: %s/template.txt and %s/template.fir\n", argv[1], argv[1]);

  /* Reading back: the bytes become a handle again; the text is used as it is. */
  saved = ReadWholeFile(path, &size);
  CALL(VexaAPI_ImportBioAPIOpaqueToFIRHandle(vexa, (const uint8_t*)saved, &imported, (uint32_t)size));
  free(saved);
  snprintf(path, sizeof path, "%s/template.txt", argv[1]);
  saved = ReadWholeFile(path, &size);
  text.IsWideChar = VEXA_TEXT_ANSI;
  text.Text.Ansi = saved;
  memset(&stored, 0, sizeof stored);
  stored.Form = VEXA_FIR_FORM_TEXT;
  stored.FIR.Text = &text;

  /* Verification of the probe against the stored text FIR, and its score against the
   * template read from the bytes. */
  probe = ProcessedFromFile(vexa, argv[4]);
  captured = ByHandle(&probe);
  CALL(VexaAPI_VerifyMatch(vexa, &captured, &stored, &result, NULL));
  input = ByHandle(&imported);
  CALL(VexaAPI_CompareTwoFIR(vexa, &captured, &input, &score, &pairs, NULL));
  printf("probe: %s (score %u)\n", result == VEXA_VERIFY_MATCH ? "match" : "no match", (unsigned)score);
  ok = ok && result == VEXA_VERIFY_MATCH;
  VexaAPI_FreeFIRHandle(vexa, probe);

  if (argc > 5) {
    probe = ProcessedFromFile(vexa, argv[5]);
    captured = ByHandle(&probe);
    CALL(VexaAPI_VerifyMatch(vexa, &captured, &stored, &result, NULL));
    CALL(VexaAPI_CompareTwoFIR(vexa, &captured, &input, &score, &pairs, NULL));
    printf("other finger: %s (score %u)\n", result == VEXA_VERIFY_MATCH ? "match" : "no match", (unsigned)score);
    ok = ok && result != VEXA_VERIFY_MATCH;
    VexaAPI_FreeFIRHandle(vexa, probe);
  }

  free(saved);
  VexaAPI_FreeFIRHandle(vexa, imported);
  VexaAPI_Terminate(vexa);
  printf("%s\n", ok ? "ok" : "unexpected verdict");
  return ok ? 0 : 1;
}
