#include "InputReader.h"

#include <algorithm>

namespace corvalen {

InputReader TheInputReader;

void InputReader::Reset() {
  BufferPos = 0;
  BufferCount = 0;
  InputExhausted = false;
  Shrunk = {};
  handedOut_ = 0;
  largestSize_ = 0;
}

std::int64_t InputReader::AskSize(InputFile& input) {
  const std::int64_t size = input.Size();
  NoteSize(size);
  return size;
}

// A cut ahead of the reader leaves the log longer than what was read, so
// the sizes are compared with each other, not with the bytes read.
void InputReader::NoteSize(std::int64_t size) {
  if (size < largestSize_ && Shrunk.To < 0) Shrunk = {largestSize_, size, handedOut_};
  largestSize_ = std::max(largestSize_, size);
}

void InputReader::NoteEnd(InputFile& input) {
  InputExhausted = true;
  // A run that shows no progress asked the size only at its start; and a
  // cut between the size asked and the read shows only now.
  if (largestSize_ > 0 && Shrunk.To < 0) NoteSize(input.Size());
}

std::span<const unsigned char> InputReader::Refill(InputFile& input) {
  std::size_t got = 0;
  const unsigned char* data = input.ReadInPlace(kInputBufferSize, got);
  if (data == nullptr) {
    got = input.Read(InputBuffer, kInputBufferSize);
    data = InputBuffer;
  }
  BufferCount = static_cast<std::int32_t>(got);
  BufferPos = BufferCount;
  handedOut_ += BufferCount;
  if (BufferCount == 0) NoteEnd(input);
  return {data, got};
}

}  // namespace corvalen
