/*
 * Checks the JSON writer against literal output and, for Windows-1252, against the converter of
 * the system it runs on. The Json helper makes one string from bytes; SystemWindows1252 gives the
 * platform's own reading of a byte, through MultiByteToWideChar on Windows and iconv elsewhere.
 * The last test puts a whole record together.
 */
#include "JsonRecord.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "Utf8.h"

namespace corvalen {
namespace {

std::string Json(std::string_view bytes, TextEncoding encoding, std::size_t* unreadable = nullptr) {
  std::string json;
  const std::size_t bad = AppendJsonString(json, bytes, encoding);
  if (unreadable) *unreadable = bad;
  return json;
}

TEST(JsonRecord, EscapesWhatJsonAsksAndNothingElse) {
  struct Case {
    std::string bytes;
    const char* json;
  } cases[] = {
      {"UPDATE TESTDTA.F4211 SET X=1", R"("UPDATE TESTDTA.F4211 SET X=1")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\JDE\\log", R"("C:\\JDE\\log")"},
      {"/ stays", R"("/ stays")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f and ' and <>&", "\"\x7f and ' and <>&\""},
  };
  // These bytes are all below 0x80, where both encodings take the same path, so one expectation
  // serves for both.
  for (const Case& c : cases) {
    EXPECT_EQ(Json(c.bytes, TextEncoding::Windows1252), c.json);
    EXPECT_EQ(Json(c.bytes, TextEncoding::Utf8), c.json);
  }
}

// What the system's own converter makes of one Windows-1252 byte, in UTF-8;
// empty where it knows none.
std::string SystemWindows1252(unsigned char byte) {
#ifdef _WIN32
  const char in = static_cast<char>(byte);
  wchar_t wide[2] = {};
  // The flag asks for a failure on an invalid byte, which then comes back as an empty string.
  if (::MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &in, 1, wide, 2) != 1) return {};
  std::string out;
  AppendUtf8(out, wide[0]);
  return out;
#else
  iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1252");
  // Not the empty string, which stands for an unassigned byte: the caller's ASSERT_NE then ends
  // the test instead of taking every byte for unassigned.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "no converter";
  char in = static_cast<char>(byte);
  char out[8] = {};
  char* from = &in;
  char* to = out;
  std::size_t left = 1, room = sizeof out;
  const std::size_t done = ::iconv(cd, &from, &left, &to, &room);
  ::iconv_close(cd);
  // iconv moves `to` past what it wrote, so the two pointers bound the result.
  return done == static_cast<std::size_t>(-1) ? std::string() : std::string(out, to);
#endif
}

TEST(JsonRecord, EveryByteOfTheUpperHalfIsWindows1252AsTheSystemReadsIt) {
  int known = 0;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string bytes(1, static_cast<char>(byte));
    // A value the call must overwrite, so that the 0 expected below comes from AppendJsonString.
    std::size_t unreadable = 9;
    const std::string json = Json(bytes, TextEncoding::Windows1252, &unreadable);
    EXPECT_EQ(unreadable, 0u);
    const std::string system = SystemWindows1252(static_cast<unsigned char>(byte));
    ASSERT_NE(system, "no converter");
    std::string expected;
    if (system.empty()) {
      AppendUtf8(expected, static_cast<char32_t>(byte));  // unassigned: its C1 control
    } else {
      expected = system;
      ++known;
    }
    EXPECT_EQ(json, "\"" + expected + "\"") << "byte 0x" << std::hex << byte;
  }
  // At least, not exactly: a converter that gives the five their C1 controls counts them too, up
  // to 128.
  EXPECT_GE(known, 123);  // all but the five unassigned ones
  EXPECT_EQ(Json("\x80 \xa9 2026", TextEncoding::Windows1252), "\"\xe2\x82\xac \xc2\xa9 2026\"");  // € ©
}

// A malformed sequence is not replaced as a whole: each of its bytes becomes one U+FFFD (EF BF BD)
// and counts once, so the three bytes of the surrogate give three.
TEST(JsonRecord, Utf8KeepsWhatIsWellFormedAndCountsEachByteThatIsNot) {
  struct Case {
    std::string bytes;
    std::string json;
    std::size_t unreadable;
  } cases[] = {
      {"caf\xc3\xa9 \xe6\x8f\x92\xe5\x85\xa5 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe6\x8f\x92\xe5\x85\xa5 \xf0\x9f\x98\x80\"", 0},
      {"caf\xe9", "\"caf\xef\xbf\xbd\"", 1},                           // Latin-1
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\"", 2},                 // overlong
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", 3},  // a surrogate
      {"\xe6\x8f", "\"\xef\xbf\xbd\xef\xbf\xbd\"", 2},                 // cut short
  };
  for (const Case& c : cases) {
    std::size_t unreadable = 99;
    EXPECT_EQ(Json(c.bytes, TextEncoding::Utf8, &unreadable), c.json);
    EXPECT_EQ(unreadable, c.unreadable);
  }
}

TEST(JsonRecord, ARecordIsOneLineWithItsFieldsInOrder) {
  std::string json;
  const std::size_t unreadable = AppendJsonRecord(
      json, {"jdedebug_4711.log", 12, 3456, "Dec 17 10:00:01 4711/12\t\xe9 ", "INSERT INTO TESTDTA.F0101 VALUES('\xe9')"},
      TextEncoding::Utf8);
  // One 0xE9 in the context and one in the statement: the counts of both add up. Neither is
  // followed by a continuation byte, and the blank and the quote after them are kept.
  EXPECT_EQ(unreadable, 2u);
  EXPECT_EQ(json,
            "{\"log\":\"jdedebug_4711.log\",\"line\":12,\"offset\":3456,"
            "\"context\":\"Dec 17 10:00:01 4711/12\\t\xef\xbf\xbd \","
            "\"statement\":\"INSERT INTO TESTDTA.F0101 VALUES('\xef\xbf\xbd')\"}\n");
}

}  // namespace
}  // namespace corvalen
