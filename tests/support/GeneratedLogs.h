// Logs made up for tests: the blank lead that puts a statement at the
// default position, and seeded random logs with every kind of line end,
// NULs, bytes above 127, lines past every limit and statements anywhere.
// Plain standard C++ so that a host compiler can build it alone.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace corvalen::testing {

// The 28 blanks before a statement at the default position, 29.
inline const std::string kLead(28, ' ');

// Pieces of statements, near-misses and control bytes, in runs of blanks,
// with long runs of one letter and line ends of every kind; `size` bytes,
// the last piece cut.
std::string MixedLog(std::mt19937& random, std::size_t size);

// Lines as a debug log has them: a time stamp padded to the default
// position or a little past it, a statement or a note, "\r\n"; now and then
// one past the statement limit. `size` bytes, the last line cut.
std::string DebugLog(std::mt19937& random, std::size_t size);

}  // namespace corvalen::testing
