// Logs that are not text and settings at their limits, each run compared
// with the byte-at-a-time model: output, progress and file questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteModel.h"
#include "ExtractionRun.h"
#include "InputReader.h"
#include "GeneratedLogs.h"
#include "MemoryFiles.h"

namespace corvalen {
namespace {

using testing::MemoryInputFile;
using testing::ModelResult;
using testing::kLead;
using namespace std::string_literals;

// A text the settings parser refuses fails the test and yields default-built settings, so the
// caller carries on without dereferencing an empty optional.
RunSettings Settings(SettingsTexts texts = {}) {
  const std::optional<RunSettings> settings = MakeRunSettings(texts);
  EXPECT_TRUE(settings) << texts.Position;
  return settings.value_or(RunSettings{});
}

// Runs both and returns the model's output, so that callers can also say
// what it must be.
std::string ExpectSameAsModel(const std::string& log, const RunSettings& settings, const std::string& label) {
  // The model and the engine get separate file objects because the calls made on each are recorded
  // in the object and compared below; one shared file would mix the two records.
  MemoryInputFile modelInput(log);
  const ModelResult model = RunByteModel(settings, modelInput);
  MemoryInputFile input(log);
  const ModelResult run = RunEngine(settings, input);
  EXPECT_EQ(run.Output, model.Output) << label;
  EXPECT_EQ(run.Progress, model.Progress) << label;
  EXPECT_EQ(input.Calls, modelInput.Calls) << label;
  return model.Output;
}

// Three settings that the logs below are crossed with: the defaults, then two with prefixes,
// separator or position out of the ordinary.
std::vector<std::pair<std::string, RunSettings>> SettingsVariety() {
  std::vector<std::pair<std::string, RunSettings>> variety;
  variety.emplace_back("defaults", Settings());
  SettingsTexts texts;
  texts.Position = "1";
  texts.InsertPrefix = "";
  // The explicit length keeps all three bytes; built from the literal alone, the string would end
  // at the NUL and be empty.
  texts.Separator = std::string("\0\r\n", 3);
  variety.emplace_back("position 1, empty insert, NUL separator", Settings(texts));
  // Clears the previous choices, so the empty insert prefix and the NUL separator don't carry over
  // into the third settings.
  texts = {};
  texts.UpdatePrefix = "\xFF\xFE";
  texts.DeletePrefix = std::string(1, '\0');
  texts.Position = "$1D";
  variety.emplace_back("high and NUL prefixes", Settings(texts));
  return variety;
}

TEST(BadInput, LogsThatAreNotText) {
  struct Case {
    std::string name;
    std::string log;
  };
  // The order matters: the checks at the end of the test pick cases[0] and cases[2] by index.
  std::vector<Case> cases;
  {
    std::string log(70000, '\0');
    // The leading line end closes the run of NULs, so the lead starts at column 1. The s suffix
    // keeps the two NULs inside the quotes.
    const std::string line = "\n" + kLead + "UPDATE TESTDTA.F1 SET A='\0\0'\n"s;
    log.replace(9990, line.size(), line);  // across the first refill
    // With 10000-byte buffers this copy starts exactly on a boundary: its line end is the first
    // byte of the sixth buffer.
    log.replace(50000, line.size(), line);
    cases.push_back({"NUL bytes", log});
  }
  {
    std::string log;
    for (int b = 0; b < 256; ++b)
      log += kLead + "UPDATE TESTDTA.F1 SET A='" + std::string(1, static_cast<char>(b)) + "'\n";
    for (int r = 0; r < 200; ++r)
      for (int b = 0; b < 256; ++b) log += static_cast<char>(b);
    cases.push_back({"every byte value", log});
  }
  {
    std::string log = kLead + "INSERT INTO TESTDTA.F1 VALUES ('";
    // One line of 3,000,000 bytes, of which the output may hold only the first 5000 from column 29
    // on.
    log.resize(3'000'000, 'x');
    cases.push_back({"no line end at all", log});
  }
  cases.push_back({"empty", ""});
  cases.push_back({"line ends only", std::string(25000, '\r') + std::string(25000, '\n')});
  {
    std::string log;
    // Three odd bytes push UPDATE to offset 3, still inside the five-byte window, while the third
    // settings can match their own prefixes on those same bytes. The lines end in a lone CR.
    for (int i = 0; log.size() < 60000; ++i)
      log += kLead + "\xFF\xFE" + std::string(1, '\0') + "UPDATE TESTDTA.F" + std::to_string(i) + "\xFF\r";
    cases.push_back({"high bytes and NUL before statements", log});
  }
  for (const Case& c : cases) {
    for (const auto& [name, settings] : SettingsVariety()) ExpectSameAsModel(c.log, settings, c.name + " / " + name);
  }
  // The model must have found what a reader of these logs sees in them.
  EXPECT_EQ(ExpectSameAsModel(cases[2].log, Settings(), "no line end"),
            cases[2].log.substr(28, 5000) + ";\r\n");
  EXPECT_EQ(ExpectSameAsModel(cases[0].log, Settings(), "NUL"),
            "UPDATE TESTDTA.F1 SET A='\0\0';\r\nUPDATE TESTDTA.F1 SET A='\0\0';\r\n"s);
}

// Lines whose lengths sit on every limit the search has: the column, the
// five-byte window, the 5000-byte statement and the 10000-byte buffer.
TEST(BadInput, LineLengthsAroundEveryLimit) {
  const std::string statement = "DELETE FROM TESTDTA.F1 WHERE K=";
  for (const char* position : {"1", "29", "9999", "10001"}) {
    SettingsTexts texts;
    texts.Position = position;
    const RunSettings settings = Settings(texts);
    // Positions count from 1, so position 29 means 28 filler bytes ahead of the window and
    // position 1 means none.
    const std::size_t column = static_cast<std::size_t>(settings.TextPosition) - 1;
    std::string log;
    std::size_t expected = 0;
    const std::size_t lengths[] = {0, 1, 4, 5, 6, 20, 21, 22, 4999, 5000, 5001, 5004, 5005, 9999, 10000, 10001, 20001};
    for (const std::size_t offset : {std::size_t{0}, std::size_t{4}, std::size_t{5}}) {
      for (const std::size_t length : lengths) {
        std::string cut = std::string(offset, ' ') + statement;
        // Cuts or pads to the wanted length. The prefix up to the F takes 21 bytes, so length 20
        // loses its last byte and 21 just holds it.
        cut.resize(offset + length, 'v');
        log += std::string(column, '.') + cut + "\n";
        // Eleven of the lengths reach 21 and two of the offsets lie in the window, so 22 of the 51
        // lines must give a record.
        if (offset < 5 && length >= 21) ++expected;  // the whole prefix inside the window
      }
    }
    const std::string output = ExpectSameAsModel(log, settings, std::string("position ") + position);
    // The log holds no CR, so a CR LF in the output can only come from the separator and counting
    // them counts records.
    std::size_t records = 0;
    for (std::size_t at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n", at + 1)) ++records;
    EXPECT_EQ(records, expected) << position;
  }
}

TEST(BadInput, LongLinesAcrossBufferBoundariesAtEveryOffsetOfTheirStart) {
  const RunSettings settings = Settings();
  const std::string statement = "INSERT INTO TESTDTA.F4211 VALUES ('";
  for (const std::size_t length : {9999u, 10000u, 10001u, 20001u}) {
    // The refill falls on every byte of the lead, the prefix and the window,
    // and around the 5000th byte of the statement.
    std::vector<std::size_t> offsets;
    for (std::size_t o = 0; o <= 70; ++o) offsets.push_back(o);
    // The statement starts at index 30 of the line, so its 5000th byte is at index 5029, in the
    // middle of this range.
    for (std::size_t o = 5020; o <= 5040; ++o) offsets.push_back(o);
    for (const std::size_t offset : offsets) {
      std::string line = kLead + "  " + statement;
      line.resize(length, 'q');
      // The filler ends `offset` bytes before the buffer does, so the first refill comes just
      // before byte `offset` of the line. The second copy of the line has no line end and must
      // still be written.
      std::string log(kInputBufferSize - offset, '-');
      log[log.size() - 1] = '\n';
      log += line + "\r\n" + line;
      const std::string output = ExpectSameAsModel(log, settings, std::to_string(length) + " at " + std::to_string(offset));
      const std::string record = line.substr(30, 5000) + ";\r\n";
      ASSERT_EQ(output, record + record) << length << " at " << offset;
    }
  }
}

TEST(BadInput, SettingsAtTheirLimits) {
  std::string log;
  // Longer than the 5000 bytes a statement may keep, so a match must be decided on more text than
  // is written out.
  const std::string longPrefix(6000, 'P');
  const std::string longerThanABuffer(12000, 'Q');
  for (int i = 0; i < 3; ++i) {
    log += kLead + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\n";
    log += kLead + longPrefix + "tail\n";
    log += kLead + longPrefix.substr(1) + "\n";  // one byte short
    log += kLead + longerThanABuffer + "\r\n";
    log += "UPDATE TESTDTA.F2 SET B=1\n";  // at column 1
    log += kLead + "U" + "\n" + kLead + "UPDATE\rTESTDTA.F3\n";
    log += std::string(2000, 'z') + "\n";
  }
  struct Case {
    std::string name;
    SettingsTexts texts;
  };
  std::vector<Case> cases;
  auto add = [&](std::string name, auto change) {
    SettingsTexts texts;
    change(texts);
    cases.push_back({std::move(name), texts});
  };
  add("long prefix", [&](SettingsTexts& t) { t.InsertPrefix = longPrefix; });
  add("prefix longer than a buffer", [&](SettingsTexts& t) { t.DeletePrefix = longerThanABuffer; });
  add("prefix with a CR", [&](SettingsTexts& t) { t.UpdatePrefix = "UPDATE\rTESTDTA.F"; });
  add("prefix with an LF", [&](SettingsTexts& t) { t.UpdatePrefix = "UPDATE\nTESTDTA.F"; });
  add("one-byte prefixes", [&](SettingsTexts& t) { t.InsertPrefix = "U"; t.UpdatePrefix = "P"; t.DeletePrefix = "z"; });
  add("empty prefixes", [&](SettingsTexts& t) { t.InsertPrefix = t.UpdatePrefix = t.DeletePrefix = ""; });
  add("long separator", [&](SettingsTexts& t) { t.Separator = std::string(70000, ';'); });
  add("separator of line ends", [&](SettingsTexts& t) { t.Separator = "\r\n\r\n\n\r"; });
  add("empty separator", [&](SettingsTexts& t) { t.Separator = ""; });
  // Settings also expects these positions to parse, the negative ones and 0 included. Position 27
  // has column 29 inside its window, while 30 starts one column past it.
  for (const char* position : {"2147483647", "-2147483647", "$80000000", "$7FFFFFFF", "0", "$1", "30", "27"})
    add(std::string("position ") + position, [&](SettingsTexts& t) { t.Position = position; });
  for (const Case& c : cases) ExpectSameAsModel(log, Settings(c.texts), c.name);

  // What the model says for the two long prefixes, spelled out.
  SettingsTexts texts;
  texts.InsertPrefix = longPrefix;
  // Text that occurs nowhere in the log, so only the insert prefix can produce records.
  texts.UpdatePrefix = texts.DeletePrefix = "nothing here";
  std::string expected;
  // One record per round: the 6000 P's with their tail are cut to 5000 bytes, and the line one
  // byte short adds nothing.
  for (int i = 0; i < 3; ++i) expected += longPrefix.substr(0, 5000) + ";\r\n";
  EXPECT_EQ(ExpectSameAsModel(log, Settings(texts), "long prefix only"), expected);
}

}  // namespace
}  // namespace corvalen
