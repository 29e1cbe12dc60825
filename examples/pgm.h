/* A reader of binary PGM files (P5, 8-bit), the grey image format the examples use.
 * Any 8-bit grey raster works the same way: the library wants width x height bytes,
 * rows top-down, 0 black. */
#ifndef VEXA_EXAMPLES_PGM_H
#define VEXA_EXAMPLES_PGM_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct GreyImage {
  uint32_t width;
  uint32_t height;
  uint8_t* pixels; /* width x height bytes; release with free() */
} GreyImage;

/* Reads path into *image; returns 0 on success, -1 with a message on stderr. */
static int ReadPgm(const char* path, GreyImage* image) {
  FILE* file = fopen(path, "rb");
  unsigned width = 0, height = 0, max = 0;
  image->pixels = NULL;
  if (!file) {
    fprintf(stderr, "%s: cannot open\n", path);
    return -1;
  }
  /* No comments in the header: the examples read the files `vexa synth` writes. */
  if (fscanf(file, "P5 %u %u %u", &width, &height, &max) != 3 || max != 255 || fgetc(file) == EOF || width == 0 ||
      height == 0 || width > 4096 || height > 4096) {
    fprintf(stderr, "%s: not an 8-bit binary PGM\n", path);
    fclose(file);
    return -1;
  }
  image->width = width;
  image->height = height;
  image->pixels = (uint8_t*)malloc((size_t)width * height);
  if (!image->pixels || fread(image->pixels, 1, (size_t)width * height, file) != (size_t)width * height) {
    fprintf(stderr, "%s: raster is short\n", path);
    free(image->pixels);
    image->pixels = NULL;
    fclose(file);
    return -1;
  }
  fclose(file);
  return 0;
}

#endif /* VEXA_EXAMPLES_PGM_H */
