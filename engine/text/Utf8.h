// UTF-8, as POSIX file names are written, read one character at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvalen {

// What DecodeUtf8 gives for a byte that does not begin a well-formed sequence.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character at the start of `text` (not empty) and its `length` in
// bytes; a byte that does not begin a well-formed sequence (overlong,
// surrogate, past U+10FFFF, cut short) is one byte of kNotUtf8.
char32_t DecodeUtf8(std::string_view text, std::size_t& length);

void AppendUtf8(std::string& text, char32_t c);

}  // namespace corvalen
