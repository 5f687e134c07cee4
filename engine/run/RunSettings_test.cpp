/*
 * Checks how the typed texts become a run's settings. ParsePosition and TrimText are tried alone
 * first, then whole sets of texts go through MakeRunSettings, with the default rules or with
 * others. The tests share no state.
 */
#include "RunSettings.h"

#include <gtest/gtest.h>

namespace corvalen {
namespace {

struct PositionCase {
  const char* text;
  std::optional<std::int32_t> expected;
};

// Only spaces may lead, so a tab fails, and nothing may follow, not even a blank. The decimal
// limit is checked on the digits before the sign is applied, which is why -2147483648 fails while
// $80000000 gives INT32_MIN. The full-width digits fail at their first byte, which is no ASCII
// digit.
TEST(ParsePosition, AcceptsTheDocumentedFormsAndNothingElse) {
  const PositionCase cases[] = {
      {"29", 29}, {"   29", 29}, {"+29", 29}, {"$1D", 29}, {"$1d", 29}, {"029", 29},
      {"-0", 0}, {"0", 0}, {"-3", -3}, {"000000000000029", 29},
      {"2147483647", 2147483647}, {"-2147483647", -2147483647},
      {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN}, {"$000000001D", 29}, {"$0FFFFFFF", 0x0FFFFFFF},
      {"29 ", std::nullopt}, {"\t29", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
      {"- 5", std::nullopt}, {"-$1D", std::nullopt}, {"+$1D", std::nullopt}, {"0x1D", std::nullopt},
      {"2147483648", std::nullopt}, {"-2147483648", std::nullopt}, {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"$100000000", std::nullopt}, {"$", std::nullopt},
      {"-", std::nullopt}, {"+", std::nullopt}, {"$ 1D", std::nullopt}, {"+-1", std::nullopt},
      {"1e3", std::nullopt}, {"$1G", std::nullopt}, {"29\n", std::nullopt}, {"２９", std::nullopt},
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(ParsePosition(c.text), c.expected) << "text '" << c.text << "'";
  }
}

TEST(ParsePosition, NulByteInsideTheTextFails) {
  // The length is given because a view made from the literal alone would end before the NUL and
  // parse as 29.
  EXPECT_EQ(ParsePosition(std::string_view("29\0", 3)), std::nullopt);
}

TEST(TrimText, RemovesControlBytesAndBlanksAtBothEndsOnly) {
  EXPECT_EQ(TrimText("  \tC:\\JDEDEBUG.LOG \r\n"), "C:\\JDEDEBUG.LOG");
  // Five bytes with the NUL in front; the blank between a and b stays.
  EXPECT_EQ(TrimText(std::string_view("\0a b\x01", 5)), "a b");
  EXPECT_EQ(TrimText("\x7f" "x\xa0"), "\x7f" "x\xa0");  // above 32: kept
  EXPECT_EQ(TrimText(" \x20\x1f"), "");
}

TEST(MakeRunSettings, DefaultsGiveTheDocumentedLeadCharsAndLengths) {
  const std::optional<RunSettings> s = MakeRunSettings(SettingsTexts{});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->TextPosition, 29);
  EXPECT_EQ(s->Separator, ";");
  EXPECT_EQ(s->LeadChar[0], 'I');
  // The blanks inside count: 6 + 1 + 4 + 1 + 9 for INSERT, INTO and TESTDTA.F.
  EXPECT_EQ(s->MatchLength[0], 21);
  EXPECT_EQ(s->LeadChar[1], 'U');
  EXPECT_EQ(s->MatchLength[1], 16);
  EXPECT_EQ(s->LeadChar[2], 'D');
  EXPECT_EQ(s->MatchLength[2], 21);
}

TEST(MakeRunSettings, EmptyAndBlankEdgedPrefixesAndTrimmedPaths) {
  SettingsTexts texts;
  texts.InsertPrefix = "";
  texts.UpdatePrefix = " UPDATE\t";
  texts.Separator = "";
  texts.InputFileName = "  C:\\JDEDEBUG.LOG  ";
  texts.OutputFileName = "\tout.sql\n";
  const std::optional<RunSettings> s = MakeRunSettings(texts);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->LeadChar[0], 0x01);
  EXPECT_EQ(s->MatchLength[0], 0);
  EXPECT_EQ(s->LeadChar[1], ' ');  // as typed
  // Six against the eight bytes of the stored prefix: StatementFinder compares the two sizes and
  // passes over a kind where they differ.
  EXPECT_EQ(s->MatchLength[1], 6);  // without the blanks
  EXPECT_EQ(s->UpdatePrefix, " UPDATE\t");  // compared as typed
  EXPECT_EQ(s->Separator, "");
  EXPECT_EQ(s->InputFileName, "C:\\JDEDEBUG.LOG");
  EXPECT_EQ(s->OutputFileName, "out.sql");
}

TEST(MakeRunSettings, TheRulesKeepNamesAsGivenAndChooseTheRecordEnd) {
  SettingsTexts texts;
  texts.InputFileName = " sp.log";
  texts.OutputFileName = " JDEDEBUG_SQL.LOG\t";
  // The two rules are independent, so one set of texts goes through all four combinations.
  struct Case {
    SettingsRules rules;
    std::string input, output, end;
  } cases[] = {
      {{}, "sp.log", "JDEDEBUG_SQL.LOG", "\r\n"},
      {{false, LineEnd::CrLf, {}}, " sp.log", " JDEDEBUG_SQL.LOG\t", "\r\n"},
      {{true, LineEnd::Lf, {}}, "sp.log", "JDEDEBUG_SQL.LOG", "\n"},
      {{false, LineEnd::Lf, {}}, " sp.log", " JDEDEBUG_SQL.LOG\t", "\n"},
  };
  for (const Case& c : cases) {
    const std::optional<RunSettings> s = MakeRunSettings(texts, c.rules);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->InputFileName, c.input);
    EXPECT_EQ(s->OutputFileName, c.output);
    EXPECT_EQ(s->RecordEnd, c.end);
  }
}

// The position is the one text that can make the result empty; an empty input name alone would
// pass.
TEST(MakeRunSettings, BadPositionFailsWhateverElseIsTyped) {
  SettingsTexts texts;
  texts.Position = "abc";
  texts.InputFileName = "";
  EXPECT_FALSE(MakeRunSettings(texts));
}

}  // namespace
}  // namespace corvalen
