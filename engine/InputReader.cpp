#include "InputReader.h"

namespace corvalen {

InputReader TheInputReader;

void InputReader::Reset() {
  BufferPos = 0;
  BufferCount = 0;
  InputExhausted = false;
  SizeAtRefill = 0;
  ShrunkTo = -1;
  ReadWhenShrunk = -1;
  HasLength = false;
}

void InputReader::Refill(InputFile& input, const ShowProgress& show) {
  // Before the read: the position is what has been read so far.
  const std::int64_t position = input.Position();
  SizeAtRefill = input.Size();
  NoteSize(SizeAtRefill, position);
  if (show) show(Texts.Text(position, SizeAtRefill));
  BufferCount = static_cast<std::int32_t>(input.Read(InputBuffer, kInputBufferSize));
  BufferPos = 0;
  if (BufferCount == 0) {
    InputExhausted = true;
    // A cut between the size asked and the read shows only now.
    if (HasLength && ShrunkTo < 0) NoteSize(input.Size(), position);
  }
}

void InputReader::NoteSize(std::int64_t size, std::int64_t position) {
  if (size < position && HasLength && ShrunkTo < 0) {
    ShrunkTo = size;
    ReadWhenShrunk = position;
  }
  HasLength = HasLength || size > 0;
}

unsigned char InputReader::ReadNextByte(InputFile& input, const ShowProgress& show) {
  if (BufferPos < BufferCount) return InputBuffer[BufferPos++];
  Refill(input, show);
  if (InputExhausted) return 0;
  BufferPos = 1;
  return InputBuffer[0];
}

}  // namespace corvalen
