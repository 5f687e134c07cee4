// corvalen-extract as users run it: the program of this build, started
// with the arguments given.
#pragma once

#include <string>
#include <vector>

#include "Subprocess.h"

namespace corvalen::testing {

// Where this build's corvalen-extract is.
const char* ExtractorPath();

// The command line that runs it with `args`.
std::vector<std::string> ExtractorCommand(std::vector<std::string> args);

// Runs it with `args` and waits for it.
ProcessResult Extract(std::vector<std::string> args);

}  // namespace corvalen::testing
