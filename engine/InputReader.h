// Hands out the log through one fixed buffer refilled by single reads of up
// to 10000 bytes, reporting the progress at every refill.
#pragma once

#include <cstdint>

#include "File.h"
#include "Progress.h"

namespace corvalen {

inline constexpr int kInputBufferSize = 10000;

struct InputReader {
  unsigned char InputBuffer[kInputBufferSize];
  std::int32_t BufferPos = 0;
  std::int32_t BufferCount = 0;
  bool InputExhausted = false;
  // The log's size as asked at the last refill (only asked when somebody
  // looks at the progress): the texts between two refills use it.
  std::int64_t SizeAtRefill = 0;
  ProgressTexts Texts;

  void Reset();

  // The next byte of the input; 0, with InputExhausted set, at its end.
  unsigned char ReadNextByte(InputFile& input, const ShowProgress& show);

  // Shows the progress, then reads the next buffer; sets InputExhausted when
  // the read delivers nothing. Only called once the buffer is used up.
  void Refill(InputFile& input, const ShowProgress& show);

  // The same refill for a run that scans the bytes where they lie: asks the
  // same questions and reads the same count, but leaves the text to the
  // run, to be shown when the run reaches the refill's bytes, and copies
  // nothing when the file holds the bytes already. Returns where they lie;
  // BufferCount is their count.
  const unsigned char* RefillInPlace(InputFile& input, bool showing);
};

// The reader of the process; a run resets it before it starts.
extern InputReader TheInputReader;

}  // namespace corvalen
