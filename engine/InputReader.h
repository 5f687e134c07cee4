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
  // The log's size as asked at the last refill: the texts between two
  // refills use it.
  std::int64_t SizeAtRefill = 0;
  ProgressTexts Texts;
  // The first size asked that was below one asked earlier in the run (the
  // log cut under it, as copytruncate does, behind or ahead of the reader):
  // the largest size before, the size then and the bytes read until then;
  // -1 when it never happened.
  std::int64_t ShrunkFrom = -1;
  std::int64_t ShrunkTo = -1;
  std::int64_t ReadWhenShrunk = -1;

  void Reset();

  // The next byte of the input; 0, with InputExhausted set, at its end.
  unsigned char ReadNextByte(InputFile& input, const ShowProgress& show);

  // Asks the size, shows the progress, then reads the next buffer; sets
  // InputExhausted when the read delivers nothing. Only called once the
  // buffer is used up.
  void Refill(InputFile& input, const ShowProgress& show);

  // The same refill in two steps, for a run that scans the bytes where
  // they lie and shows the text when it reaches them: the questions asked
  // before the read, then the read of the same count, which copies nothing
  // when the file holds the bytes already. ReadInPlace returns where they
  // lie; BufferCount is their count.
  void AskBeforeRefill(InputFile& input);
  const unsigned char* ReadInPlace(InputFile& input);

  // The position the reader had when the run showed its last text, as if
  // the bytes were handed out one refill at a time, and the size the text
  // was made with.
  std::int64_t PositionShown = 0;
  std::int64_t SizeShown = 0;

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
