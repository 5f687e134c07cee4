// One pass over the log: every line whose statement begins at the column (or
// up to four bytes later) becomes a record in the statements file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "File.h"
#include "InputReader.h"
#include "Progress.h"
#include "RecordWriter.h"
#include "RunSettings.h"
#include "StatementFinder.h"

namespace corvalen {

// The statement that a cut line holds, or an empty view. `cutLine` may be the
// first bytes only of a longer cut line of `cutLength` bytes, as long as it
// holds every byte that the search can look at.
std::string_view FindStatement(std::string_view cutLine, const RunSettings& settings);
std::string_view FindStatement(std::string_view cutLine, std::int64_t cutLength,
                               const RunSettings& settings);

// What one run did, for a front end to report.
struct RunStats {
  std::int64_t RecordsWritten = 0;
  std::int64_t RecordsCut = 0;       // statements longer than kMaxStatementLength
  std::int64_t FirstCutOffset = -1;  // where the first cut statement begins in the log
  std::int64_t BytesRead = 0;
  // JSON records only: bytes of contexts and statements that were not text
  // in the encoding asked for, each written as U+FFFD.
  std::int64_t UndecodedBytes = 0;
  // A size asked was below one asked earlier (the log cut under the run,
  // behind or ahead of the reader): the larger size, the size then, and the
  // bytes read until then; -1 when it never was.
  std::int64_t ShrunkFrom = -1;
  std::int64_t ShrunkTo = -1;
  std::int64_t ReadWhenShrunk = -1;
};

// Reads `input` through TheInputReader (already reset) to its end and writes
// the records to `output`. Throws FileError when a read or a write fails;
// the records found before it are written first. Records are gathered in
// blocks of kRecordBlock but never held back across a read that may wait
// (see InputFile::ReadMayWait and TakeReady), nor past the end.
// `recordBlock`, when given, is the writer's block (kRecordBlock bytes),
// taken before the statements file was cut.
RunStats ExtractionRun(const RunSettings& settings, InputFile& input, OutputFile& output,
                       const ShowProgress& show, std::unique_ptr<char[]> recordBlock = nullptr);

}  // namespace corvalen
