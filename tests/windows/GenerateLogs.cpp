// Writes the logs that both builds of corvalen-extract are run on: all line
// ends, NULs and bytes above 127, lines past every limit, statements at
// every offset of the window, and sizes whose progress falls near halves.
// Usage: GenerateLogs FOLDER
// Built alone with tests/support/GeneratedLogs.cpp by the scripts beside it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "GeneratedLogs.h"

namespace {

using corvalen::testing::DebugLog;
using corvalen::testing::kLead;
using corvalen::testing::MixedLog;

bool Save(const std::string& dir, const std::string& name, const std::string& data) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << data;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: GenerateLogs FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::mt19937 random(20261215);
  bool ok = Save(dir, "empty.log", "") && Save(dir, "one-byte.log", "U") &&
            Save(dir, "no-line-end.log", kLead + "UPDATE TESTDTA.F1 SET A=1");
  // Refills at 230 of 400 and 236 of 800 buffers land next to halves.
  ok = ok && Save(dir, "lines-400-buffers.log", DebugLog(random, 4000000)) &&
       Save(dir, "lines-800-buffers.log", DebugLog(random, 8000000)) &&
       Save(dir, "lines-8-buffers.log", DebugLog(random, 80000)) &&
       Save(dir, "lines-2.5-buffers.log", DebugLog(random, 25000));
  for (int i = 0; ok && i < 12; ++i) {
    const std::size_t sizes[] = {200, 9999, 10001, 35000, 123457, 300000};
    ok = Save(dir, "mixed-" + std::to_string(i) + ".log", MixedLog(random, sizes[i % std::size(sizes)]));
  }
  if (!ok) {
    std::fprintf(stderr, "GenerateLogs: cannot write to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
