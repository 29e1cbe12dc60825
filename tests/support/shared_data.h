// Locating the shared test data (public fingerprint images, reference vectors).
// Tests that need it call VEXA_REQUIRE_SHARED_DIR, which skips with a message when
// the folder is absent (a user's clone has no ../shared).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vexa::test {

inline std::filesystem::path SharedDir() {
  if (const char* env = std::getenv("VEXA_SHARED_DIR")) return env;
#ifdef VEXA_SHARED_DIR
  return VEXA_SHARED_DIR;
#else
  return "../shared";
#endif
}

inline std::filesystem::path SharedPath(const std::string& relative) { return SharedDir() / relative; }

}  // namespace vexa::test

#define VEXA_REQUIRE_SHARED(relative)                                                      \
  do {                                                                                     \
    if (!std::filesystem::exists(::vexa::test::SharedPath(relative)))                      \
      GTEST_SKIP() << "shared test data not found: " << ::vexa::test::SharedPath(relative) \
                   << " (set VEXA_SHARED_DIR)";                                            \
  } while (0)
