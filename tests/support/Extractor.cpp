/*
 * Puts the path compiled in as CORVALEN_EXTRACT before the arguments and runs that command line to
 * its end.
 */
#include "Extractor.h"

namespace corvalen::testing {

const char* ExtractorPath() { return CORVALEN_EXTRACT; }

std::vector<std::string> ExtractorCommand(std::vector<std::string> args) {
  args.insert(args.begin(), ExtractorPath());
  return args;
}

ProcessResult Extract(std::vector<std::string> args) { return RunProcess(ExtractorCommand(std::move(args))); }

}  // namespace corvalen::testing
