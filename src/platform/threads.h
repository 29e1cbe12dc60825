// How many threads the library's parallel work (identification, extraction) may use.
//
// All cores by default; the environment variable VEXA_THREADS, a positive decimal
// integer, caps that number (1 keeps the work on the calling thread). A value that is
// empty, zero, negative, not a number or followed by anything else is ignored. The
// variable is read at every call, so a process may change it between searches.
#pragma once

#include <cstddef>
#include <optional>

namespace vexa::platform {

// The cap a VEXA_THREADS value gives, or nullopt when the value is absent or invalid.
std::optional<std::size_t> ParseThreadCap(const char* value) noexcept;

// std::thread::hardware_concurrency() (at least 1), capped by VEXA_THREADS.
std::size_t WorkerThreadCount() noexcept;

}  // namespace vexa::platform
