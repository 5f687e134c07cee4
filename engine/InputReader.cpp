#include "InputReader.h"

#include <algorithm>

namespace corvalen {

InputReader TheInputReader;

void InputReader::Reset() {
  BufferPos = 0;
  BufferCount = 0;
  InputExhausted = false;
  SizeAtRefill = 0;
  PositionShown = 0;
  SizeShown = 0;
  ShrunkFrom = -1;
  ShrunkTo = -1;
  ReadWhenShrunk = -1;
  handedOut_ = 0;
  largestSize_ = 0;
}

void InputReader::Refill(InputFile& input, const ShowProgress& show) {
  // Before the read: the position is what has been read so far.
  const std::int64_t position = input.Position();
  SizeAtRefill = input.Size();
  NoteSize(SizeAtRefill);
  if (show) {
    PositionShown = position;
    SizeShown = SizeAtRefill;
    show(Texts.Text(position, SizeAtRefill));
  }
  BufferCount = static_cast<std::int32_t>(input.Read(InputBuffer, kInputBufferSize));
  BufferPos = 0;
  handedOut_ += BufferCount;
  if (BufferCount == 0) NoteEnd(input);
}

void InputReader::AskBeforeRefill(InputFile& input) {
  // Asked whether anybody looks or not: a log cut under the run shows here.
  SizeAtRefill = input.Size();
  NoteSize(SizeAtRefill);
}

// A cut ahead of the reader leaves the log longer than what was read, so
// the sizes are compared with each other, not with the bytes read.
void InputReader::NoteSize(std::int64_t size) {
  if (size < largestSize_ && ShrunkTo < 0) {
    ShrunkFrom = largestSize_;
    ShrunkTo = size;
    ReadWhenShrunk = handedOut_;
  }
  largestSize_ = std::max(largestSize_, size);
}

void InputReader::NoteEnd(InputFile& input) {
  InputExhausted = true;
  // A run that shows no progress asked the size only at its start; and a
  // cut between the size asked and the read shows only now.
  if (largestSize_ > 0 && ShrunkTo < 0) NoteSize(input.Size());
}

const unsigned char* InputReader::ReadInPlace(InputFile& input) {
  std::size_t got = 0;
  const unsigned char* data = input.ReadInPlace(kInputBufferSize, got);
  if (data == nullptr) {
    got = input.Read(InputBuffer, kInputBufferSize);
    data = InputBuffer;
  }
  BufferCount = static_cast<std::int32_t>(got);
  BufferPos = 0;
  handedOut_ += BufferCount;
  if (BufferCount == 0) NoteEnd(input);
  return data;
}

unsigned char InputReader::ReadNextByte(InputFile& input, const ShowProgress& show) {
  if (BufferPos < BufferCount) return InputBuffer[BufferPos++];
  Refill(input, show);
  if (InputExhausted) return 0;
  BufferPos = 1;
  return InputBuffer[0];
}

}  // namespace corvalen
