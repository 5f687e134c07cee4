/*
 * Drives DecodeUtf8 through one table of byte sequences and sends each accepted character back
 * through AppendUtf8. The rows lie at the borders where the answer changes: the first and last
 * values of the sequence lengths, the edges of the surrogates and of U+10FFFF, overlong forms, and
 * sequences cut short or broken by a wrong byte.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace corvalen {
namespace {

// The first character of each text as DecodeUtf8 reads it; a well-formed one
// is written back by AppendUtf8 as the same bytes.
TEST(Utf8, DecodesWellFormedSequencesAndTakesOneByteOfAnyOther) {
  using namespace std::string_view_literals;
  const struct Case {
    const char* name;
    // A view made from a plain literal ends at the first NUL, so the NUL row needs the sv suffix
    // to hold its one byte.
    std::string_view bytes;
    char32_t character;
    // Refused rows expect 1 however many bytes they hold: E0 9F BF gathers 0x7FF, under the least
    // 0x800, and only E0 is consumed.
    std::size_t length;
  } cases[] = {
      {"ASCII", "A", U'A', 1},
      {"NUL", "\0"sv, 0, 1},
      {"last of ASCII", "\x7F", 0x7F, 1},
      {"only the first character", "\xC3\xA9X", 0xE9, 2},
      {"2 bytes, first", "\xC2\x80", 0x80, 2},
      {"2 bytes", "\xC3\xA9", 0xE9, 2},
      {"2 bytes, last", "\xDF\xBF", 0x7FF, 2},
      {"3 bytes, first", "\xE0\xA0\x80", 0x800, 3},
      {"3 bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"3 bytes, before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"3 bytes, after the surrogates", "\xEE\x80\x80", 0xE000, 3},
      {"3 bytes, last", "\xEF\xBF\xBF", 0xFFFF, 3},
      {"4 bytes, first", "\xF0\x90\x80\x80", 0x10000, 4},
      {"4 bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"4 bytes, U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"overlong NUL", "\xC0\x80", kNotUtf8, 1},
      {"overlong 2 bytes", "\xC1\xBF", kNotUtf8, 1},
      {"overlong 3 bytes", "\xE0\x9F\xBF", kNotUtf8, 1},
      {"overlong 3 bytes, of zero", "\xE0\x80\x80", kNotUtf8, 1},
      {"overlong 4 bytes", "\xF0\x8F\xBF\xBF", kNotUtf8, 1},
      {"first surrogate", "\xED\xA0\x80", kNotUtf8, 1},
      {"last surrogate", "\xED\xBF\xBF", kNotUtf8, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kNotUtf8, 1},
      {"largest 4-byte pattern", "\xF7\xBF\xBF\xBF", kNotUtf8, 1},
      {"5-byte lead", "\xF8\x88\x80\x80\x80", kNotUtf8, 1},
      {"FF", "\xFF", kNotUtf8, 1},
      {"lone continuation", "\x80", kNotUtf8, 1},
      {"lone continuation, last", "\xBF", kNotUtf8, 1},
      {"truncated 2 bytes", "\xC3", kNotUtf8, 1},
      {"truncated 3 bytes", "\xE2\x82", kNotUtf8, 1},
      {"truncated 4 bytes", "\xF0\x9F\x98", kNotUtf8, 1},
      {"continuation missing", "\xE2\x28\xA1", kNotUtf8, 1},
      {"continuation missing at the end", "\xF0\x9F\x98X", kNotUtf8, 1},
  };
  for (const Case& c : cases) {
    // A length that no row expects, so a call that left it unset would fail the check.
    std::size_t length = 99;
    EXPECT_EQ(DecodeUtf8(c.bytes, length), c.character) << c.name;
    EXPECT_EQ(length, c.length) << c.name;
    // kNotUtf8 is a marker and not a character, so there is nothing to write back.
    if (c.character == kNotUtf8) continue;
    std::string written;
    AppendUtf8(written, c.character);
    // Only the bytes consumed are compared: C3 A9 X must come back as C3 A9.
    EXPECT_EQ(written, c.bytes.substr(0, c.length)) << c.name;
  }
}

}  // namespace
}  // namespace corvalen
