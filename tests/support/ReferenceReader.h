// The reader and the finder as their rules state them, one byte and one
// call at a time: the reference that the engine's scan, which takes whole
// refills and searches only the lines that may hold a statement, is held to.
#pragma once

#include <cstdint>
#include <string_view>

#include "File.h"
#include "InputReader.h"
#include "Progress.h"
#include "RunSettings.h"

namespace corvalen::testing {

// The next byte of the input through `reader`; 0, with InputExhausted set,
// at its end. At each refill it asks the position and the size, shows the
// progress, then reads the next buffer.
unsigned char ReadNextByte(InputReader& reader, InputFile& input, const ProgressReceiver& show);

// The statement that a cut line holds, or an empty view. `cutLine` may be the
// first bytes only of a longer cut line of `cutLength` bytes, as long as it
// holds every byte that the search can look at.
std::string_view FindStatement(std::string_view cutLine, const RunSettings& settings);
std::string_view FindStatement(std::string_view cutLine, std::int64_t cutLength, const RunSettings& settings);

}  // namespace corvalen::testing
