// Runs a program and collects what it says, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace corvalen::testing {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Standard input is empty; the arguments reach the program byte for byte.
ProcessResult RunProcess(const std::vector<std::string>& argv);

// A new, empty folder in the system's temporary folder, its name beginning
// with `prefix`; empty when none could be made.
std::string MakeTempDirectory(const std::string& prefix);

}  // namespace corvalen::testing
