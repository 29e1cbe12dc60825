// A plug-in with one entry point, loaded by the dynamic-library tests.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::uint32_t TestPluginAnswer(std::uint32_t x) { return x + 40; }
