// The records of `--format jsonl`: one JSON object a line for each statement,
// with where it stands in the log and the columns before it (the time, the
// process and the thread, as the log writes them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvalen {

// How the log's bytes are read as text. A log written by a Windows program
// in its ANSI code page is Windows-1252 on most servers.
enum class TextEncoding { Windows1252, Utf8 };

struct StatementRecord {
  std::string_view Log;  // the name as given (UTF-8, as the program holds names)
  std::int64_t Line = 0;    // 1-based
  std::int64_t Offset = 0;  // of the line's first byte in the log's text
  std::string_view Context;    // the line's bytes before the statement
  std::string_view Statement;  // as the default format writes it
};

// Appends `bytes` to `json` as a JSON string, quotes included. Returns how
// many bytes could not be read in `encoding`: each became U+FFFD. Every byte
// has a character in Windows-1252 (the five it leaves unassigned are the C1
// controls of the same number, as browsers read them).
std::size_t AppendJsonString(std::string& json, std::string_view bytes, TextEncoding encoding);

// Appends the record's line, LF included; returns the bytes of its context
// and statement that could not be read in `encoding`.
std::size_t AppendJsonRecord(std::string& json, const StatementRecord& record, TextEncoding encoding);

}  // namespace corvalen
