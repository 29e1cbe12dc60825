/* Identification among many: an IndexSearch database from init to save and load.
 *
 *   identify DBFILE EXPECTED PROBE.pgm PRINT1.pgm PRINT2.pgm ...
 *
 * PRINTn is stored under user id n. The database is saved to DBFILE, loaded into a new
 * instance and asked, in one pass and in two, whose finger PROBE is; a callback watches
 * the candidates. The program succeeds when both searches name user EXPECTED. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vexa/vexa.h>

#include "pgm.h"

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

/* The processed FIR of one image file: one finger, one sample. */
static FIRHandle ProcessedFromFile(VexaHandle vexa, const char* path) {
  GreyImage image;
  ExportImage sample;
  ExportAuditFinger finger;
  ExportAuditData data;
  FIRHandle raw = NULL, processed = NULL;
  InputFIR input;
  if (ReadPgm(path, &image) != 0) exit(1);
  sample.Length = sizeof sample;
  sample.Data = image.pixels;
  memset(&finger, 0, sizeof finger);
  finger.Length = sizeof finger;
  finger.FingerId = VEXA_FINGER_RIGHT_INDEX;
  finger.Images = &sample;
  memset(&data, 0, sizeof data);
  data.Length = sizeof data;
  data.FingerCount = 1;
  data.SamplesPerFinger = 1;
  data.ImageWidth = image.width;
  data.ImageHeight = image.height;
  data.Fingers = &finger;
  CALL(VexaAPI_ImageToVexaBSP(vexa, &data, &raw));
  input = ByHandle(&raw);
  CALL(VexaAPI_Process(vexa, &input, &processed));
  VexaAPI_FreeFIRHandle(vexa, raw);
  free(image.pixels);
  return processed;
}

/* Sees every candidate before it is matched; answering VEXA_INDEX_CANDIDATE_SKIP would
 * pass it over, VEXA_INDEX_CANDIDATE_STOP end the search. */
static uint32_t VEXA_CALL CountCandidates(IndexSearchCallbackInfo* info, void* userParam) {
  unsigned* seen = (unsigned*)userParam;
  ++*seen;
  (void)info;
  return VEXA_INDEX_CANDIDATE_MATCH;
}

int main(int argc, char** argv) {
  VexaHandle maker = NULL, searcher = NULL;
  IndexSearchSampleInfo stored;
  IndexSearchCallback callback;
  IndexSearchKey key;
  FIRHandle fir, probe;
  InputFIR input;
  uint32_t count = 0, expected;
  unsigned seen = 0;
  VexaResult code;
  int i, ok = 1;

  if (argc < 5) {
    fprintf(stderr, "usage: %s DBFILE EXPECTED PROBE.pgm PRINT1.pgm PRINT2.pgm ...\n", argv[0]);
    return 2;
  }
  expected = (uint32_t)strtoul(argv[2], NULL, 10);

  /* One instance makes the database and saves it. */
  CALL(VexaAPI_Init(&maker));
  CALL(VexaAPI_InitIndexSearchEngine(maker));
  for (i = 4; i < argc; ++i) {
    fir = ProcessedFromFile(maker, argv[i]);
    input = ByHandle(&fir);
    CALL(VexaAPI_AddFIRToIndexSearchDB(maker, &input, (uint32_t)(i - 3), &stored));
    VexaAPI_FreeFIRHandle(maker, fir);
  }
  CALL(VexaAPI_SaveIndexSearchDBToFile(maker, argv[1]));
  CALL(VexaAPI_TerminateIndexSearchEngine(maker));
  VexaAPI_Terminate(maker);

  /* Another (as another process would) loads it and searches. */
  CALL(VexaAPI_Init(&searcher));
  CALL(VexaAPI_InitIndexSearchEngine(searcher));
  CALL(VexaAPI_LoadIndexSearchDBFromFile(searcher, argv[1]));
  CALL(VexaAPI_GetDataCountFromIndexSearchDB(searcher, &count));
  printf("database: %u records loaded from %s\n", (unsigned)count, argv[1]);

  probe = ProcessedFromFile(searcher, argv[3]);
  input = ByHandle(&probe);
  memset(&callback, 0, sizeof callback);
  callback.Function = CountCandidates;
  callback.UserParam = &seen;

  memset(&key, 0, sizeof key);
  code = VexaAPI_IdentifyDataFromIndexSearchDB(searcher, &input, 5, &key, &callback);
  if (code == VEXA_OK)
    printf("one pass: user %u (finger %u, sample %u) after %u candidates\n", (unsigned)key.UserId,
           (unsigned)key.FingerId, (unsigned)key.SampleNumber, seen);
  else
    printf("one pass: code 0x%X\n", (unsigned)code);
  ok = ok && code == VEXA_OK && key.UserId == expected;

  memset(&key, 0, sizeof key);
  code = VexaAPI_IdentifyDataFromIndexSearchDBEx(searcher, &input, 5, &key, NULL);
  if (code == VEXA_OK)
    printf("two passes: user %u\n", (unsigned)key.UserId);
  else
    printf("two passes: code 0x%X\n", (unsigned)code);
  ok = ok && code == VEXA_OK && key.UserId == expected;

  VexaAPI_FreeFIRHandle(searcher, probe);
  CALL(VexaAPI_TerminateIndexSearchEngine(searcher));
  VexaAPI_Terminate(searcher);
  printf("%s\n", ok ? "ok" : "unexpected answer");
  return ok ? 0 : 1;
}
