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

ProcessResult RunProcess(const std::vector<std::string>& argv);

}  // namespace corvalen::testing
