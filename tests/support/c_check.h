/* The checks of the C test programs. A check that fails prints where and what failed
 * and ends the program with status 1. C99 and the public header only. */
#ifndef VEXA_TESTS_SUPPORT_C_CHECK_H
#define VEXA_TESTS_SUPPORT_C_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#include <vexa/vexa.h>

/* A condition that must hold. */
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      exit(1);                                                           \
    }                                                                    \
  } while (0)

/* A call that must return VEXA_OK; a failure also prints the code it returned. */
#define CHECK_OK(call)                                                                           \
  do {                                                                                           \
    const VexaResult result_ = (call);                                                           \
    if (result_ != VEXA_OK) {                                                                    \
      fprintf(stderr, "%s:%d: %s failed: 0x%X\n", __FILE__, __LINE__, #call, (unsigned)result_); \
      exit(1);                                                                                   \
    }                                                                                            \
  } while (0)

#endif /* VEXA_TESTS_SUPPORT_C_CHECK_H */
