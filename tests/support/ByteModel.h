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
  // What was asked of the file as the reader sees it, in order: each read
  // ("R10000=4711") and each size ("S34711").
  std::vector<std::string> Calls;
  // JSON records only: bytes not read in the encoding asked for.
  std::int64_t UndecodedBytes = 0;
};

// The size that the text after a record is made with: asked anew, as first
// defined, or the one asked at the last refill, as the run does. The two
// differ only when the log changes during the run.
enum class SizeAfterRecord { AskedAnew, FromLastRefill };

// Runs over `input` (fresh), writing a record per write call.
ModelResult RunByteModel(const RunSettings& settings, MemoryInputFile& input,
                         SizeAfterRecord rule = SizeAfterRecord::FromLastRefill);

// The real run over `input` (fresh), its results gathered the same way;
// with `readAheadBlock`, through the read-ahead the Go command puts in front
// of the log, reading blocks of that size from `input`. The records go to
// `output` when one is given (a failure of the run is then thrown).
ModelResult RunEngine(const RunSettings& settings, MemoryInputFile& input, std::size_t readAheadBlock = 0,
                      MemoryOutputFile* output = nullptr);

// The statements file the model makes of `log` with the default settings.
std::string DefaultOutput(const std::string& log);

// Whether `output` is what a run over the start of a log gives, when the
// log ended inside a line: `full` up to its last record, and that record
// the start of `full`'s statement there, with its separator (`;`) and line
// end. True too for `full` itself and for nothing.
bool IsCutShortOf(const std::string& output, const std::string& full);

}  // namespace corvalen::testing
