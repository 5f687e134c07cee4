// The checks behind the fuzz targets, kept apart from libFuzzer so that the
// corpus and every crash found can be replayed by the ordinary test suite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Decodes a log from each of `inputs` (their faults left out) and the
// settings from the first, then runs the Go command over all the logs into
// one statements file, and over each alone: the file must be the single
// runs' files one after the other, in both formats, with each log's
// progress and numbers those of its single run. Empty when all held;
// `records`, when given, has the records of the several logs added to it.
std::string CheckSeveralLogs(const std::vector<std::string_view>& inputs, std::int64_t* records = nullptr);

}  // namespace corvalen::fuzzing
