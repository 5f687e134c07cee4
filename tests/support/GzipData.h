// Gzip files made in the test, as gzip makes them, so that tests of
// compressed logs need no program of the machine's (under Wine there is none).
#pragma once

#include <string>

namespace corvalen::testing {

// One gzip member holding `text`; `level` as zlib's (-1: its default).
std::string Gzip(const std::string& text, int level = -1);

}  // namespace corvalen::testing
