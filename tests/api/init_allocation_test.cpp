// VexaAPI_Init under memory exhaustion: whichever allocation fails, the call returns 4,
// hands out no handle and leaves nothing half-built behind (the leak checker of the
// sanitizer build sees what a failed construction would leak).
//
// This program replaces the global allocation functions, so it is a test binary of its
// own.
#include <cstdio>
#include <cstdlib>
#include <new>

#include <vexa/vexa.h>

namespace {

long g_allocations = 0;
long g_fail_at = -1;  // the allocation number that fails; -1: none

void* Allocate(std::size_t size) noexcept {
  if (g_fail_at >= 0 && ++g_allocations == g_fail_at) return nullptr;
  return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main() {
  for (long fail_at = 1; fail_at < 10000; ++fail_at) {
    g_allocations = 0;
    g_fail_at = fail_at;
    VexaHandle handle = reinterpret_cast<VexaHandle>(1);
    const VexaResult rc = VexaAPI_Init(&handle);
    g_fail_at = -1;
    if (rc == VEXA_OK) {
      if (!handle) {
        std::fprintf(stderr, "Init returned 0 without a handle\n");
        return 1;
      }
      VexaAPI_Terminate(handle);
      std::printf("Init failed cleanly at each of its first %ld allocations\n", fail_at - 1);
      return fail_at > 1 ? 0 : 1;  // Init must allocate at least once
    }
    if (rc != VEXA_ERROR_FAILED || handle != nullptr) {
      std::fprintf(stderr, "allocation %ld failing: code %u, handle %p\n", fail_at, static_cast<unsigned>(rc),
                   static_cast<void*>(handle));
      return 1;
    }
  }
  std::fprintf(stderr, "Init never succeeded\n");
  return 1;
}
