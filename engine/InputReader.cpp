#include "InputReader.h"

namespace corvalen {

InputReader TheInputReader;

void InputReader::Reset() {
  BufferPos = 0;
  BufferCount = 0;
  InputExhausted = false;
  SizeAtRefill = 0;
  PositionShown = 0;
}

void InputReader::Refill(InputFile& input, const ShowProgress& show) {
  if (show) {
    // Before the read: the position is what has been read so far.
    const std::int64_t position = input.Position();
    PositionShown = position;
    SizeAtRefill = input.Size();
    show(Texts.Text(position, SizeAtRefill));
  }
  BufferCount = static_cast<std::int32_t>(input.Read(InputBuffer, kInputBufferSize));
  BufferPos = 0;
  if (BufferCount == 0) InputExhausted = true;
}

void InputReader::AskBeforeRefill(InputFile& input, bool showing) {
  if (showing) SizeAtRefill = input.Size();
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
  if (BufferCount == 0) InputExhausted = true;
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
