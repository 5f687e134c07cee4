/*
 * Checks which last bytes make FailureText add a stop.
 */
#include "FailureText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace corvalen {
namespace {

TEST(GoCommand, FailureTextAddsAFullStopAfterHigherCodesOnly) {
  // '!' (0x21) and '-' (0x2D) lie below '.' (0x2E) and stay as they are; '/' (0x2F) and 0xE9 lie
  // above and get one.
  const std::pair<std::string, std::string> cases[] = {
      {"Disk full", "Disk full."},     {"Disk full.", "Disk full."},  {"Disk full ", "Disk full "},
      {"Disk full!", "Disk full!"},    {"a-", "a-"},                  {"in /tmp/", "in /tmp/."},
      {"I/O \"x\"", "I/O \"x\""},      {"", ""},                      {"\xE9t\xE9", "\xE9t\xE9."},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(FailureText(text), shown) << text;
}

}  // namespace
}  // namespace corvalen
