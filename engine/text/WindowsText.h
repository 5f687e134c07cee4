// Texts at the edges of the Windows programs. Inside, file names are UTF-8,
// so that any name the system can hold fits in a std::string; the system is
// handed UTF-16. Prefixes and the separator stay bytes in the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The ANSI code page's bytes for `text`, converted as the C runtime converts
// a program's arguments (a character the code page lacks becomes its nearest
// one, or '?').
std::string AnsiFromWide(std::wstring_view text);
std::string AnsiFromUtf8(std::string_view text);
std::wstring WideFromAnsi(std::string_view text);

// As AnsiFromUtf8, but false when the code page cannot hold a character of
// `text` as it is (no nearest one is taken): `missing` is then the first
// such character, in UTF-8. `ansi` may be `text` itself.
bool AnsiFromUtf8Exactly(const std::string& text, std::string& ansi, std::string& missing);

// The ANSI code page's number (1252 in Western Europe).
unsigned AnsiCodePage();

// A file name as the wide file functions take it: longer names are made
// absolute under "\\?\" so that they open past MAX_PATH whatever the
// system's long-path setting.
std::wstring SystemPath(const std::string& utf8Name);

}  // namespace corvalen
