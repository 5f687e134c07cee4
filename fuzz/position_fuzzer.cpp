// libFuzzer target: the column position text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FuzzChecks.h"

// Passes libFuzzer's bytes unchanged, with their length, to CheckPosition and treats any text it
// returns as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem =
      corvalen::fuzzing::CheckPosition(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    // Aborting makes libFuzzer save this input as a crash; returning would let fuzzing continue.
    std::abort();
  }
  return 0;
}
