/*
 * Takes the first bytes of a stream until they settle whether it may be compressed, then serves
 * those same bytes again ahead of the rest.
 */
#include "StreamStart.h"

#include <algorithm>
#include <cstring>

#include "CompressedLog.h"

namespace corvalen {

std::string ReadStreamStart(InputFile& input) {
  std::string start;
  char buffer[kCompressedMagicLength];
  do {
    const std::size_t got = input.Read(buffer, kCompressedMagicLength - start.size());
    if (got == 0) break;
    start.append(buffer, got);
  } while (MayBeginCompressed(start));
  return start;
}

std::size_t ReplayedStartInput::Read(void* buffer, std::size_t n) {
  if (Held() == 0) return InputFileWrapper::Read(buffer, n);
  const std::size_t given = std::min(n, Held());
  std::memcpy(buffer, start_.data() + given_, given);
  given_ += given;
  return given;
}

std::int64_t ReplayedStartInput::Position() const {
  // The target has already counted the held bytes, so they come off: with 4 taken and 1 given
  // again, 4 - 3 = 1.
  return InputFileWrapper::Position() - static_cast<std::int64_t>(Held());
}

bool ReplayedStartInput::ReadMayWait(std::size_t n) const {
  return Held() == 0 && InputFileWrapper::ReadMayWait(n);
}

}  // namespace corvalen
