/*
 * Pins down QuotedName from two sides. A table gives names with the exact quoted text expected,
 * and on systems other than Windows a second test puts each quoted name into a script and compares
 * what bash prints with the name itself. The table fixes the spelling; the round trip shows that
 * the spelling means the same bytes to a shell.
 */
#include "QuotedName.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace corvalen {
namespace {

TEST(QuotedName, ControlBytesAndQuotesAreEscapedTheWayTheShellReadsThem) {
  const struct {
    std::string name;
    // C++ spelling of shell text: the row for it's expects 'it'\''s', where the open run is
    // closed, the quote stands bare behind a backslash and a new run begins.
    std::string shown;
  } cases[] = {
      {"out.sql", "'out.sql'"},
      {"", "''"},
      {"my log", "'my log'"},
      {"it's", "'it'\\''s'"},
      {"'", "\\'"},
      {"a\033[2Jb", "'a'$'\\033''[2Jb'"},
      {"bell\a", "'bell'$'\\a'"},
      {"\nCannot open input file", "$'\\n''Cannot open input file'"},
      {"tab\t\r\v\f\b", "'tab'$'\\t\\r\\v\\f\\b'"},
      {std::string("nul\0x", 5), "'nul'$'\\000''x'"},
      {"del\x7F", "'del'$'\\177'"},
      {"C:\\JDEDEBUG.LOG", "'C:\\JDEDEBUG.LOG'"},
      {"$HOME `x` \"q\"", "'$HOME `x` \"q\"'"},
      {"d\xC3\xA9" "bogue", "'d\xC3\xA9" "bogue'"},            // UTF-8 kept
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "'\xE2\x82\xAC \xF0\x9F\x98\x80'"},
      {"csi\xC2\x9B" "2J", "'csi'$'\\302\\233''2J'"},            // a C1 control as UTF-8
      {"latin1 \xE9\xE8", "'latin1 '$'\\351\\350'"},             // not UTF-8
      {"cut\xE2\x82", "'cut'$'\\342\\202'"},
      {"raw\x9B", "'raw'$'\\233'"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedName(c.name), c.shown) << c.shown;
}

#ifndef _WIN32
// The proof of the quoting: the shell reads each quoted name back as it was.
TEST(QuotedName, TheShellReadsTheNameBack) {
  // No NUL among these, since a shell argument cannot carry one; the table alone covers it.
  const std::string names[] = {"plain", "it's 'quoted'", "a\033[31mred\a\n2nd line", "\x01\x1f\x7f\xff\xC2\x80 end",
                               "caf\xC3\xA9"};
  // A writable array, because mkstemp puts the real name over the X's.
  char script[] = "/tmp/corvalen-quoted-XXXXXX";
  const int fd = ::mkstemp(script);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (const std::string& name : names) {
    // The temporary stream is closed at the end of this statement, so the whole script is on disk
    // before bash opens it.
    std::ofstream(script, std::ios::binary) << "printf %s " << QuotedName(name) << "\n";
    FILE* shell = ::popen(("bash " + std::string(script)).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string read;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) read.append(buffer, got);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(read, name) << QuotedName(name);
  }
  ::unlink(script);
}
#endif

}  // namespace
}  // namespace corvalen
