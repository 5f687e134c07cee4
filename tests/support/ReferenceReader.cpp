#include "ReferenceReader.h"

#include <cstring>
#include <span>

#include "StatementFinder.h"

namespace corvalen::testing {

unsigned char ReadNextByte(InputReader& reader, InputFile& input, const ProgressReceiver& show) {
  if (reader.BufferPos < reader.BufferCount) return reader.InputBuffer[reader.BufferPos++];
  // Before the read: the position is what has been read so far.
  const std::int64_t position = input.Position();
  const std::int64_t size = reader.AskSize(input);
  if (show) show(ProgressText(position, size), position, size);
  const std::span<const unsigned char> bytes = reader.Refill(input);
  if (reader.InputExhausted) return 0;
  // The refill is taken back, to be handed out a byte at a time.
  if (bytes.data() != reader.InputBuffer) std::memcpy(reader.InputBuffer, bytes.data(), bytes.size());
  reader.BufferPos = 1;
  return reader.InputBuffer[0];
}

std::string_view FindStatement(std::string_view cutLine, const RunSettings& settings) {
  return FindStatement(cutLine, static_cast<std::int64_t>(cutLine.size()), settings);
}

std::string_view FindStatement(std::string_view cutLine, std::int64_t cutLength, const RunSettings& settings) {
  return StatementFinder(settings).Find(cutLine.data(), cutLength);
}

}  // namespace corvalen::testing
