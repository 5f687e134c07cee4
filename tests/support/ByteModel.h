// The run as defined, one byte and one line at a time, with nothing done for
// speed: the yardstick the real run is compared with.
#pragma once

#include <string>
#include <vector>

#include "MemoryFiles.h"
#include "RunSettings.h"

namespace corvalen::testing {

struct ModelResult {
  std::string Output;
  std::vector<std::string> Progress;
};

// Runs over `input` (fresh), writing a record per write call.
ModelResult RunByteModel(const RunSettings& settings, MemoryInputFile& input);

// The real run over `input` (fresh), its results gathered the same way.
ModelResult RunEngine(const RunSettings& settings, MemoryInputFile& input);

}  // namespace corvalen::testing
