#include "StatementsFile.h"

#include <gtest/gtest.h>

#include <string>

namespace corvalen {
namespace {

struct Case {
  const char* start;
  bool json;
  bool statements;
};

// What may be written over: a file that begins as this run's own output
// begins, in the format asked for; never a log, nor the other format.
TEST(LooksLikeStatementsFile, TakesOnlyTheFormatOfTheRun) {
  const Case cases[] = {
      {"UPDATE TESTDTA.F1 SET A=1;\r\nDELETE", false, true},
      {"U;\r\n", false, true},
      {";\r\n", false, false},                      // no statement before the separator
      {"UPDATE TESTDTA.F1 SET A=1;\n", false, false},  // another record end
      {"12:00:00.001 PID 1 TID 2    UPDATE TESTDTA.F1 SET A=1\r\n", false, false},
      {"{\"log\":\"a.log\",\"line\":1,\"offset\":0,", true, true},
      {"{\"log\":\"a.log\",\"line\":1,\"offset\":0,", false, false},
      {"UPDATE TESTDTA.F1 SET A=1;\r\n", true, false},
      {"{\"line\":1}\n", true, false},
      {"{\"log\"", true, false},  // cut short
  };
  for (const Case& c : cases) {
    RunSettings settings = *MakeRunSettings(SettingsTexts{});
    if (c.json) settings.Json = JsonRecords{"a.log", TextEncoding::Windows1252};
    const std::string start = std::string(c.start).substr(0, StatementsFileStartLength(settings));
    EXPECT_EQ(LooksLikeStatementsFile(start, settings), c.statements) << c.start << (c.json ? " (json)" : "");
  }
}

}  // namespace
}  // namespace corvalen
