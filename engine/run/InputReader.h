// The run's reader of the log: one fixed buffer, refilled by single reads
// of up to 10000 bytes that the run scans where they lie, and the sizes the
// log had at the refills, which tell of a log cut under the run.
#pragma once

#include <cstdint>
#include <span>

#include "File.h"
#include "RunStats.h"

namespace corvalen {

inline constexpr int kInputBufferSize = 10000;

struct InputReader {
  unsigned char InputBuffer[kInputBufferSize];
  std::int32_t BufferPos = 0;
  std::int32_t BufferCount = 0;
  bool InputExhausted = false;
  // The first size asked that was below one asked earlier in the run; none
  // when it never happened.
  LogCut Shrunk;

  void Reset();

  // The log's size, asked before a refill and noted.
  std::int64_t AskSize(InputFile& input);

  // The next refill: a read of up to kInputBufferSize bytes, which copies
  // nothing when the file holds the bytes already, handed out whole. Empty,
  // with InputExhausted set, when the read delivers nothing. The bytes stay
  // valid until the next refill.
  std::span<const unsigned char> Refill(InputFile& input);

 private:
  void NoteSize(std::int64_t size);
  void NoteEnd(InputFile& input);

  std::int64_t handedOut_ = 0;  // bytes the refills delivered
  // The largest size asked so far: pipes and devices tell 0 throughout,
  // which says nothing of a cut.
  std::int64_t largestSize_ = 0;
};

// The reader of the process; a run resets it before it starts.
extern InputReader TheInputReader;

}  // namespace corvalen
