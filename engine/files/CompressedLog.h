// Logs that are not text yet: compressed ones, known by their first bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvalen {

struct CompressedFormat {
  const char* Name;    // "gzip"
  const char* Reader;  // the command that writes it out as text: "zcat"
  bool ReadHere;       // read through GzipInput, not refused
};

// How many first bytes CompressedFormatOf looks at.
inline constexpr std::size_t kCompressedMagicLength = 6;

// The format whose magic bytes `start` (a file's first bytes) begins with:
// gzip, zstd, xz, bzip2 or zip; nullptr for any other file.
const CompressedFormat* CompressedFormatOf(std::string_view start);

// Whether `start`, fewer than kCompressedMagicLength first bytes, may still
// grow into the magic of a compressed format: a stream's reader waits for
// more only then, so a text log is never held up for bytes it needs not.
bool MayBeginCompressed(std::string_view start);

}  // namespace corvalen
