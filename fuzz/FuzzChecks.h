// The checks behind the fuzz targets, kept apart from libFuzzer so that the
// corpus and every crash found can be replayed by the ordinary test suite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen::fuzzing {

// The position syntax written out a second way: shape first, then the value
// from the significant digits, with no digit-by-digit accumulation.
std::optional<std::int32_t> ReferencePosition(std::string_view text);

// ParsePosition against the reference. Empty when they agree, else what differs.
std::string CheckPosition(std::string_view text);

// Decodes settings, faults and a log from `data`, runs the extraction and the
// byte-at-a-time model over the same file, and compares what each wrote, the
// progress they showed and what they asked of the file. Empty when all held.
std::string CheckRun(std::string_view data);

}  // namespace corvalen::fuzzing
