// What one run did, for a front end to report.
#pragma once

#include <cstdint>

namespace corvalen {

// A size asked was below one asked earlier in the run (the log cut under it,
// as copytruncate does, behind or ahead of the reader).
struct LogCut {
  std::int64_t From = -1;        // the largest size before; -1 when it never happened
  std::int64_t To = -1;          // the size then
  std::int64_t ReadBefore = -1;  // the bytes read until then
};

struct RunStats {
  std::int64_t RecordsWritten = 0;
  std::int64_t RecordsCut = 0;       // statements longer than kMaxStatementLength
  std::int64_t FirstCutOffset = -1;  // where the first cut statement begins in the log
  std::int64_t BytesRead = 0;
  // JSON records only: bytes of contexts and statements that were not text
  // in the encoding asked for, each written as U+FFFD.
  std::int64_t UndecodedBytes = 0;
  LogCut Shrunk;
};

}  // namespace corvalen
