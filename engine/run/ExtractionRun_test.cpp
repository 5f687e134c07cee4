#include "ExtractionRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "AllocationWatch.h"
#include "ByteModel.h"
#include "MemoryFiles.h"
#include "InputReader.h"
#include "ReadAhead.h"
#include "RecordWriter.h"
#include "ReferenceReader.h"

namespace corvalen {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::FindStatement;

RunSettings Settings(SettingsTexts texts = {}) {
  std::optional<RunSettings> settings = MakeRunSettings(texts);
  EXPECT_TRUE(settings);
  return *settings;
}

// The first 28 columns of a log line, as a log writes them: the time, the
// process and the thread (GeneratedLogs' kLead is 28 blanks).
const std::string kStamp = "12:00:00.001 PID 1 TID 2    ";

struct Output {
  std::string data;
  std::vector<std::string> progress;
};

Output Extract(const std::string& log, const RunSettings& settings = Settings()) {
  MemoryInputFile input(log);
  MemoryOutputFile output;
  Output result;
  TheInputReader.Reset();
  ExtractionRun(settings, input, output, [&](const std::string& t) { result.progress.push_back(t); });
  result.data = output.Data;
  return result;
}

TEST(FindStatement, WindowOfFivePositionsOnTheCutLine) {
  const RunSettings s = Settings();
  struct Case {
    std::string cutLine;
    std::string statement;
  } cases[] = {
      {"UPDATE TESTDTA.F4211 SET X=1", "UPDATE TESTDTA.F4211 SET X=1"},
      {"    UPDATE TESTDTA.F4211 SET X=1", "UPDATE TESTDTA.F4211 SET X=1"},   // column 33
      {"     UPDATE TESTDTA.F4211 SET X=1", ""},                              // column 34
      {"update testdta.f4211 set x=1", ""},
      {"xxxxUPDATE TEST", ""},  // ends inside the prefix
      {"UPDAT", ""},            // five bytes: never searched
      {"UPDATE TESTDTA.F", "UPDATE TESTDTA.F"},
      {"xDELETE FROM TESTDTA.F1 INSERT INTO TESTDTA.F2", "DELETE FROM TESTDTA.F1 INSERT INTO TESTDTA.F2"},
      {"xxUPDATE TESTDTA.F1", "UPDATE TESTDTA.F1"},
      {"DxUPDATE TESTDTA.F1", "UPDATE TESTDTA.F1"},  // a lead byte that begins none first
      {"INSERT INTO TESTDTA.F0101 VALUES (1)", "INSERT INTO TESTDTA.F0101 VALUES (1)"},
      {"SELECT * FROM TESTDTA.F0101", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindStatement(c.cutLine, s), c.statement) << c.cutLine;
}

RunSettings WithPrefixes(const char* insert, const char* update, const char* remove) {
  SettingsTexts texts;
  texts.InsertPrefix = insert;
  texts.UpdatePrefix = update;
  texts.DeletePrefix = remove;
  return Settings(texts);
}

TEST(FindStatement, LowerPositionWinsThenInsertUpdateDeleteOrder) {
  const RunSettings s = WithPrefixes("AB", "A", "B");
  EXPECT_EQ(FindStatement("xBxABcdef", s), "BxABcdef");
  EXPECT_EQ(FindStatement("xxABcdef", s), "ABcdef");
}

TEST(FindStatement, EveryKindThatAByteLeadsIsTried) {
  const RunSettings s = WithPrefixes("AB", "AC", "AD");
  EXPECT_EQ(FindStatement("xxACdef", s), "ACdef");
  EXPECT_EQ(FindStatement("xADxxABx", s), "ADxxABx");
  EXPECT_EQ(FindStatement("AxAEAFAD", s), "");
}

TEST(FindStatement, EmptyPrefixMatchesTheByteOne) {
  SettingsTexts texts;
  texts.DeletePrefix = "";
  const RunSettings s = Settings(texts);
  EXPECT_EQ(FindStatement("ab\x01" "cdef", s), "\x01" "cdef");
  EXPECT_EQ(FindStatement("abcdef\x01", s), "");
}

TEST(FindStatement, BlankEdgedPrefixMatchesNothing) {
  SettingsTexts texts;
  texts.UpdatePrefix = "UPDATE ";
  const RunSettings s = Settings(texts);
  EXPECT_EQ(FindStatement("UPDATE TESTDTA.F1 SET", s), "");
}

TEST(ExtractionRun, WritesEachStatementWithSeparatorAndCrLf) {
  const std::string log = kStamp + "UPDATE TESTDTA.F4211 SET X=1\n" + kStamp + "SELECT 1\n" +
                          kStamp + "    DELETE FROM TESTDTA.F0101 WHERE A=';'\n" +
                          kStamp.substr(0, 27) + "UPDATE TESTDTA.F1 SET Y=2\n";  // column 28
  EXPECT_EQ(Extract(log).data,
            "UPDATE TESTDTA.F4211 SET X=1;\r\nDELETE FROM TESTDTA.F0101 WHERE A=';';\r\n");
}

TEST(ExtractionRun, LineEndsCrLfLfAndCrGiveTheSameOutput) {
  const std::string a = kStamp + "INSERT INTO TESTDTA.F1 VALUES (1)";
  const std::string b = kStamp + "UPDATE TESTDTA.F2 SET A=1";
  const std::string expected = "INSERT INTO TESTDTA.F1 VALUES (1);\r\nUPDATE TESTDTA.F2 SET A=1;\r\n";
  for (const char* end : {"\r\n", "\n", "\r"}) {
    EXPECT_EQ(Extract(a + end + b + end).data, expected) << "line end " << static_cast<int>(end[0]);
    EXPECT_EQ(Extract(a + end + b).data, expected) << "no line end at the end";
  }
}

// Numbered as an editor numbers the lines: a CR LF ends one line, a lone CR
// or LF one each; the offset is where the line begins; the context is the
// line up to the statement, at most 5000 bytes of it.
TEST(ExtractionRun, JsonRecordsTellTheLineItsOffsetAndTheColumnsBeforeTheStatement) {
  RunSettings settings = Settings();
  settings.Json = JsonRecords{"logs/a.log", TextEncoding::Windows1252};
  const std::string log = "first\r\n" + kStamp + "UPDATE TESTDTA.F1 SET A='\xE9'\r" + "\n\n" + kStamp +
                          "  DELETE FROM TESTDTA.F2\n\r" + kStamp + "SELECT 1";
  EXPECT_EQ(Extract(log, settings).data,
            "{\"log\":\"logs/a.log\",\"line\":2,\"offset\":7,\"context\":\"12:00:00.001 PID 1 TID 2    \","
            "\"statement\":\"UPDATE TESTDTA.F1 SET A='\u00e9'\"}\n"
            "{\"log\":\"logs/a.log\",\"line\":4,\"offset\":65,\"context\":\"12:00:00.001 PID 1 TID 2      \","
            "\"statement\":\"DELETE FROM TESTDTA.F2\"}\n");

  // A context longer than a statement may be: its first 5000 bytes, in a
  // line within one refill and in one carried across refills.
  SettingsTexts far;
  far.Position = "6001";
  settings = Settings(far);
  settings.Json = JsonRecords{"b", TextEncoding::Utf8};
  const std::string head = std::string(3000, 'a') + "\xFF" + std::string(2999, 'b');
  for (const std::size_t before : {1, 5000}) {
    const Output out = Extract(std::string(before, 'x') + "\n" + head + "UPDATE TESTDTA.F3 SET B=2\n", settings);
    const std::string expected = "{\"log\":\"b\",\"line\":2,\"offset\":" + std::to_string(before + 1) +
                                 ",\"context\":\"" + std::string(3000, 'a') + "\uFFFD" + std::string(1999, 'b') +
                                 "\",\"statement\":\"UPDATE TESTDTA.F3 SET B=2\"}\n";
    EXPECT_EQ(out.data, expected) << before << " bytes before";
  }
}

TEST(ExtractionRun, RecordsEndWithTheLineEndTheSettingsChoose) {
  // Enough records to fill several write blocks, one cut to 5000 bytes, and
  // the log's own line ends of every kind.
  std::string log;
  for (int i = 0; log.size() < 300000; ++i)
    log += kStamp + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  log += kStamp + "DELETE FROM TESTDTA.F2 WHERE B='" + std::string(6000, 'b') + "'\r\n";
  const std::string crlf = Extract(log).data;
  SettingsRules rules;
  rules.RecordEnd = LineEnd::Lf;
  const std::string lf = Extract(log, *MakeRunSettings(SettingsTexts{}, rules)).data;
  std::string expected;
  for (std::size_t at = 0; at < crlf.size();) {
    const std::size_t end = crlf.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    expected.append(crlf, at, end - at).append("\n");
    at = end + 2;
  }
  EXPECT_GT(lf.size(), 2u * 64 * 1024);
  EXPECT_EQ(lf, expected);
  EXPECT_EQ(lf.find('\r'), std::string::npos);
}

TEST(ExtractionRun, BoundaryLengthsAroundTheColumnAndTheWindow) {
  EXPECT_EQ(Extract(std::string(28, ' ') + "UPDAT").data, "");  // 33 bytes: cut line of 5
  EXPECT_EQ(Extract(std::string(28, ' ') + "\x01" "ABCDE").data, "");  // no empty prefix
  SettingsTexts texts;
  texts.InsertPrefix = "";
  EXPECT_EQ(Extract(std::string(28, ' ') + "\x01" "ABCD", Settings(texts)).data, "");  // 33 bytes
  EXPECT_EQ(Extract(std::string(28, ' ') + "\x01" "ABCDE", Settings(texts)).data, "\x01" "ABCDE;\r\n");  // 34
}

TEST(ExtractionRun, LongStatementsAreCutTo5000Bytes) {
  const std::string statement = "UPDATE TESTDTA.F1 SET A='" + std::string(6000, 'x') + "'";
  const std::string log = kStamp + statement + "\n";
  EXPECT_EQ(Extract(log).data, statement.substr(0, 5000) + ";\r\n");
  EXPECT_EQ(Extract(kStamp + statement.substr(0, 5000)).data, statement.substr(0, 5000) + ";\r\n");
}

TEST(ExtractionRun, SeparatorAsTypedIncludingEmpty) {
  const std::string log = kStamp + "UPDATE TESTDTA.F1 SET A=1;\n";
  SettingsTexts texts;
  texts.Separator = "";
  EXPECT_EQ(Extract(log, Settings(texts)).data, "UPDATE TESTDTA.F1 SET A=1;\r\n");
  texts.Separator = " GO ";
  EXPECT_EQ(Extract(log, Settings(texts)).data, "UPDATE TESTDTA.F1 SET A=1; GO \r\n");
}

TEST(ExtractionRun, PositionOneAndBelowCutNothing) {
  const std::string log = "  UPDATE TESTDTA.F1 SET A=1\nxxxxxUPDATE TESTDTA.F1 SET A=2\n";
  for (const char* position : {"1", "0", "-3", "$80000000"}) {
    SettingsTexts texts;
    texts.Position = position;
    EXPECT_EQ(Extract(log, Settings(texts)).data, "UPDATE TESTDTA.F1 SET A=1;\r\n") << position;
  }
}

TEST(ExtractionRun, NoMatchLeavesAnEmptyOutputAndOnlyRefillProgress) {
  const Output out = Extract(kStamp + "SELECT 1\n");
  EXPECT_EQ(out.data, "");
  EXPECT_EQ(out.progress, (std::vector<std::string>{"0%", "100%"}));
}

TEST(ExtractionRun, ProgressAfterEachStatementMovesInBufferSteps) {
  std::string log;
  const std::string line = kStamp + "UPDATE TESTDTA.F1 SET A=1\n";  // 54 bytes
  while (log.size() < 15000) log += line;
  const Output out = Extract(log);
  // Refill 0%; the statements of the first buffer at 10000 of the size; the
  // straddling line and the rest after the second refill; the final refill.
  const std::string first = ProgressText(10000, static_cast<std::int64_t>(log.size()));
  ASSERT_GT(out.progress.size(), 4u);
  EXPECT_EQ(out.progress.front(), "0%");
  EXPECT_EQ(out.progress[1], first);
  EXPECT_EQ(out.progress.back(), "100%");
  EXPECT_EQ(out.progress.size(), 3 + log.size() / line.size());
}

// A front end is handed each text with the bytes read and the size it was
// made of: the refills' starts, and after a record the end of the refill
// that holds its line end.
TEST(ExtractionRun, EachReportCarriesTheBytesReadAndTheSizeOfItsText) {
  std::string log;
  const std::string line = kStamp + "UPDATE TESTDTA.F1 SET A=1\n";  // 54 bytes
  while (log.size() < 15000) log += line;
  const auto size = static_cast<std::int64_t>(log.size());
  const std::size_t lines = log.size() / line.size();
  const std::size_t inFirstRefill = 10000 / line.size();
  // The first refill; its records; the second refill, shown as the scan
  // reaches its first byte, inside the line that straddles the two; the
  // other records; the last refill, which reads nothing.
  std::vector<std::int64_t> positions = {0};
  positions.insert(positions.end(), inFirstRefill + 1, 10000);
  positions.insert(positions.end(), lines - inFirstRefill + 1, size);

  MemoryInputFile input(log);
  MemoryOutputFile output;
  std::vector<std::int64_t> shownAt;
  TheInputReader.Reset();
  ExtractionRun(Settings(), input, output,
                [&](const std::string& text, std::int64_t position, std::int64_t sizeShown) {
                  EXPECT_EQ(sizeShown, size);
                  EXPECT_EQ(text, ProgressText(position, sizeShown)) << position;
                  shownAt.push_back(position);
                });
  EXPECT_EQ(shownAt, positions);
}

TEST(ExtractionRun, ALongLineIsNotHeldWhole) {
  // A 30 MB line that holds a statement: only what the search can see is
  // kept, so the run never asks for more than a small part of it.
  const std::string statement = "UPDATE TESTDTA.F1 SET A='" + std::string(30'000'000, 'y') + "'";
  MemoryInputFile input(kStamp + statement + "\n" + kStamp + "DELETE FROM TESTDTA.F2\n");
  MemoryOutputFile output;
  TheInputReader.Reset();
  {
    // The watch sees what it must: a block of a megabyte is noticed.
    testing::AllocationWatch watch;
    std::string probe;
    probe.reserve(1 << 20);
    ASSERT_GE(watch.LargestBlock(), std::size_t{1} << 20);
    ASSERT_GE(watch.PeakHeld(), std::size_t{1} << 20);
  }
  testing::AllocationWatch watch;
  ExtractionRun(Settings(), input, output, {});
  EXPECT_LT(watch.LargestBlock(), std::size_t{1} << 20);
  EXPECT_LT(watch.PeakHeld(), std::size_t{1} << 20);
  EXPECT_EQ(output.Data, statement.substr(0, 5000) + ";\r\nDELETE FROM TESTDTA.F2;\r\n");
}

TEST(ExtractionRun, FailedReadStopsTheRunAfterWritingWhatWasFound) {
  std::string log;
  const std::string line = kStamp + "UPDATE TESTDTA.F1 SET A=1\n";
  while (log.size() < 30000) log += line;
  MemoryInputFile input(log);
  input.FailingRead = 2;
  MemoryOutputFile output;
  TheInputReader.Reset();
  EXPECT_THROW(ExtractionRun(Settings(), input, output, {}), FileError);
  // Every whole line of the first 20000 bytes reached the file.
  const std::size_t lines = 20000 / line.size();
  EXPECT_EQ(output.Data.size(), lines * (line.size() - 28 - 1 + 3));
}

TEST(ExtractionRun, FailedWriteIsRaisedAndNothingIsWrittenTwice) {
  std::string log;
  const std::string line = kStamp + "UPDATE TESTDTA.F1 SET A=1\n";
  while (log.size() < 400000) log += line;
  // Read a refill at a time, and through a read-ahead that holds many
  // refills' records when the write fails.
  for (const std::size_t block : {std::size_t{0}, kReadAheadBlock}) {
    auto file = std::make_unique<MemoryInputFile>(log);
    std::unique_ptr<InputFile> input = std::move(file);
    if (block > 0) input = std::make_unique<ReadAheadInput>(std::move(input), block);
    MemoryOutputFile output;
    output.Capacity = 1000;
    TheInputReader.Reset();
    EXPECT_THROW(ExtractionRun(Settings(), *input, output, {}), FileError) << block;
    EXPECT_EQ(output.Writes, 1) << block;
    EXPECT_EQ(output.Data.size(), 1000u) << block;
  }
}

// The size is asked before each refill; when that fails while refills read
// ahead wait to be scanned, their records still reach the file.
TEST(ExtractionRun, AFailedSizeQuestionLeavesTheRecordsOfWhatWasHandedOut) {
  class SizeFails final : public InputFileWrapper {
   public:
    using InputFileWrapper::InputFileWrapper;
    std::int64_t Size() override {
      if (++asked_ == 5) throw FileError("Cannot read \"memory.log\": Input/output error");
      return InputFileWrapper::Size();
    }
    const unsigned char* ReadInPlace(std::size_t n, std::size_t& got) override {
      return static_cast<ReadAheadInput&>(Target()).ReadInPlace(n, got);
    }

   private:
    int asked_ = 0;
  };
  std::string log;
  for (int i = 0; log.size() < 100000; ++i) log += kStamp + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\n";
  SizeFails input(std::make_unique<ReadAheadInput>(std::make_unique<MemoryInputFile>(log), kReadAheadBlock));
  MemoryOutputFile output;
  TheInputReader.Reset();
  // Shown, the size is asked at every refill, so the fifth question comes
  // before the fifth refill.
  EXPECT_THROW(ExtractionRun(Settings(), input, output, [](const std::string&) {}), FileError);
  // Four refills were handed out: every line that ended in them.
  const std::string seen = log.substr(0, 40000);
  MemoryInputFile whole(seen.substr(0, seen.find_last_of('\n') + 1));
  EXPECT_EQ(output.Data, testing::RunByteModel(Settings(), whole).Output);
  EXPECT_FALSE(output.Data.empty());
}

// Cut statements are counted wherever they lie: inside one buffer of the
// reader, or carried across refills, or ending the log without a line end.
TEST(ExtractionRun, StatsCountRecordsCutsAndTheFirstCutsOffset) {
  const std::string update = "UPDATE TESTDTA.F1 SET A='";
  const auto statementLine = [&](std::size_t statementLength, const std::string& before = kStamp) {
    return before + update + std::string(statementLength - update.size(), 'x') + "\n";
  };
  const std::string filler = kStamp + "SELECT 1\n";
  std::string fillers;
  while (fillers.size() < 9990) fillers += filler;  // the next line straddles the first refill
  struct Case {
    const char* name;
    std::string log;
    std::int64_t written, cut, firstCut;
  } cases[] = {
      {"empty", "", 0, 0, -1},
      {"exactly 5000 bytes", statementLine(5000), 1, 0, -1},
      {"5001 bytes", statementLine(5000) + statementLine(5001), 2, 1, 28 + 5029},
      {"begins two bytes late", filler + statementLine(6000, kStamp + "  "), 1, 1, 37 + 30},
      {"carried over refills", fillers + statementLine(30000) + statementLine(7000), 2, 2,
       static_cast<std::int64_t>(fillers.size()) + 28},
      {"last line without an end", statementLine(100) + statementLine(5002).substr(0, 28 + 5002), 2, 1, 129 + 28},
  };
  for (const Case& c : cases) {
    MemoryInputFile input(c.log);
    MemoryOutputFile output;
    TheInputReader.Reset();
    const RunStats stats = ExtractionRun(Settings(), input, output, {});
    EXPECT_EQ(stats.RecordsWritten, c.written) << c.name;
    EXPECT_EQ(stats.RecordsCut, c.cut) << c.name;
    EXPECT_EQ(stats.FirstCutOffset, c.firstCut) << c.name;
    EXPECT_EQ(stats.BytesRead, static_cast<std::int64_t>(c.log.size())) << c.name;
    if (c.firstCut >= 0) {
      EXPECT_EQ(c.log.compare(static_cast<std::size_t>(c.firstCut), update.size(), update), 0) << c.name;
    }
  }
}

// Writes down, for each write, how many reads the system had been asked for.
class OrderedOutput final : public OutputFile {
 public:
  explicit OrderedOutput(const int& systemReads) : systemReads_(systemReads) {}
  void Write(const void* data, std::size_t n) override {
    Data.append(static_cast<const char*>(data), n);
    Sizes.push_back(n);
    ReadsBeforeWrite.push_back(systemReads_);
  }
  void Close() override {}
  const std::string& Path() const override { return path_; }

  std::string Data;
  std::vector<std::size_t> Sizes;
  std::vector<int> ReadsBeforeWrite;

 private:
  const int& systemReads_;
  std::string path_ = "ordered.sql";
};

TEST(ExtractionRun, RecordsAreWrittenBeforeEachReadFromTheSystemAndNotAtEveryRefill) {
  // Statements on every other line, so that records are found in every
  // refill; 300 KB read in blocks of 40000 bytes, four refills each.
  std::string log;
  for (int i = 0; log.size() < 300000; ++i)
    log += kStamp + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\r\n" + kStamp + "SELECT 1\r\n";
  log += kStamp + "DELETE FROM TESTDTA.F9";  // a last line that only the end gives
  const RunSettings settings = Settings();
  auto file = std::make_unique<MemoryInputFile>(log);
  MemoryInputFile& system = *file;
  ReadAheadInput input(std::move(file), 40000);
  int systemReads = 0;
  OrderedOutput output(systemReads);
  // What the statements file holds when each read goes to the system, and
  // how much of the log had been handed to the run by then.
  std::vector<std::pair<std::size_t, std::int64_t>> atRead;
  system.BeforeRead = [&](int read, std::string&) {
    systemReads = read + 1;
    atRead.emplace_back(output.Data.size(), input.Position());
  };
  TheInputReader.Reset();
  ExtractionRun(settings, input, output, {});

  // Every record of a line that ended in what the run had been handed was
  // in the file before the run asked the system for more.
  ASSERT_EQ(atRead.size(), log.size() / 40000 + 2);
  for (const auto& [written, handed] : atRead) {
    const std::string seen = log.substr(0, static_cast<std::size_t>(handed));
    MemoryInputFile whole(seen.substr(0, seen.find_last_of('\n') + 1));
    EXPECT_EQ(output.Data.substr(0, written), testing::RunByteModel(settings, whole).Output) << handed;
  }
  MemoryInputFile all(log);
  EXPECT_EQ(output.Data, testing::RunByteModel(settings, all).Output);
  // One write before each read from the system after the first, none at
  // the refills in between, and the last line's record at the end.
  std::vector<int> expected;
  for (int read = 1; read <= static_cast<int>(atRead.size()); ++read) expected.push_back(read);
  EXPECT_EQ(output.ReadsBeforeWrite, expected);
}

// Records wait for a read that may wait, not for one the system serves from
// what it holds ready; until then they go out in whole blocks, each ending on
// a multiple of the block in the file, also after a read that waited.
TEST(ExtractionRun, RecordsWaitOnlyForAReadThatMayWaitAndGoOutInWholeBlocks) {
  std::string log;
  for (int i = 0; log.size() < 3000000; ++i)
    log += kStamp + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\n" + kStamp + "SELECT 1\n";
  const RunSettings settings = Settings();
  auto file = std::make_unique<MemoryInputFile>(log);
  MemoryInputFile& system = *file;
  // Ready: the first 600000 bytes; after the read that waits for more, all.
  system.ReadyUpTo = [](int read, std::string&) { return read == 0 ? std::size_t{600000} : SIZE_MAX; };
  ReadAheadInput input(std::move(file), 40000);
  int waitingReads = 0;
  OrderedOutput output(waitingReads);
  std::vector<std::pair<std::size_t, std::int64_t>> atRead;  // written, handed out, at each read that waits
  system.BeforeRead = [&](int read, std::string&) {
    waitingReads = read + 1;
    atRead.emplace_back(output.Data.size(), input.Position());
  };
  TheInputReader.Reset();
  ExtractionRun(settings, input, output, {});

  MemoryInputFile all(log);
  const std::string expected = testing::RunByteModel(settings, all).Output;
  EXPECT_EQ(output.Data, expected);
  ASSERT_GE(atRead.size(), 2u);  // the one at 600000 bytes, and the end
  for (const auto& [written, handed] : atRead) {
    const std::string seen = log.substr(0, static_cast<std::size_t>(handed));
    MemoryInputFile whole(seen.substr(0, seen.find_last_of('\n') + 1));
    EXPECT_EQ(output.Data.substr(0, written), testing::RunByteModel(settings, whole).Output) << handed;
  }
  // Every write ends on a block's end, or before a read that waits, or at
  // the end; most are whole blocks.
  std::size_t end = 0;
  int whole = 0;
  for (std::size_t i = 0; i < output.Sizes.size(); ++i) {
    end += output.Sizes[i];
    const bool beforeWait = std::any_of(atRead.begin(), atRead.end(), [&](const auto& at) { return at.first == end; });
    EXPECT_TRUE(end % kRecordBlock == 0 || beforeWait || end == expected.size()) << "write " << i << " ends at " << end;
    whole += output.Sizes[i] == kRecordBlock;
  }
  EXPECT_GE(whole, static_cast<int>(expected.size() / kRecordBlock) - 2);
}

// Between two refills every record shows the same text. A front end that
// takes the repeats as a count gets them so, but never later than before
// the next read that may wait (a window lets its paints through on them)
// nor after the run: the texts, one per repeat, are those of a call each.
TEST(ExtractionRun, RepeatedTextsComeAsCountsBeforeEachReadThatMayWait) {
  // A statement on every line; the last one has no line end, so that its
  // record comes only after the final refill.
  std::string log;
  for (int i = 0; log.size() < 300000; ++i) log += kStamp + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\n";
  log += kStamp + "DELETE FROM TESTDTA.F9";
  const RunSettings settings = Settings();
  auto file = std::make_unique<MemoryInputFile>(log);
  MemoryInputFile& system = *file;
  ReadAheadInput input(std::move(file), 40000);
  std::vector<std::string> texts;
  std::size_t mostAtOnce = 0;
  const ProgressReceiver show([&](const std::string& text) { texts.push_back(text); },
                          [&](const std::string& text, std::size_t times) {
                            EXPECT_EQ(text, texts.back());
                            texts.insert(texts.end(), times, text);
                            mostAtOnce = std::max(mostAtOnce, times);
                          });
  // At each read from the system: the texts of every refill so far, the one
  // about to read included, and of every line ended in what was handed out.
  std::vector<std::pair<std::size_t, std::size_t>> atRead;  // texts shown, texts due
  system.BeforeRead = [&](int, std::string&) {
    const std::int64_t handed = input.Position();
    const auto refills = static_cast<std::size_t>((handed + kInputBufferSize - 1) / kInputBufferSize) + 1;
    const auto records = static_cast<std::size_t>(std::count(log.begin(), log.begin() + handed, '\n'));
    atRead.emplace_back(texts.size(), refills + records);
  };
  MemoryOutputFile output;
  TheInputReader.Reset();
  ExtractionRun(settings, input, output, show);

  MemoryInputFile all(log);
  const testing::ModelResult model = testing::RunByteModel(settings, all);
  EXPECT_EQ(output.Data, model.Output);
  EXPECT_EQ(texts, model.Progress);
  EXPECT_GT(mostAtOnce, 100u);
  ASSERT_EQ(atRead.size(), log.size() / 40000 + 2);
  for (std::size_t i = 0; i < atRead.size(); ++i) EXPECT_EQ(atRead[i].first, atRead[i].second) << "read " << i;
}

// A log cut under the run (copytruncate) is noticed, with or without anybody
// looking at the progress, read ahead or not: cut behind the reader by the
// next read from the system at the latest; cut ahead of it by the next size
// asked, with the progress at the next block, without it where the reads
// end. A pipe, whose size is 0 throughout, never is, nor a log that grows.
TEST(ExtractionRun, ALogFoundShorterThanItWasIsRecordedOnce) {
  std::string log;
  for (int i = 0; log.size() < 300000; ++i)
    log += kStamp + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\r\n" + kStamp + "SELECT 1\r\n";
  const auto length = static_cast<std::int64_t>(log.size());
  const auto cut = length / 20;         // below what three reads give
  const auto ahead = length * 3 / 4;    // beyond what four reads give
  const RunSettings settings = Settings();
  MemoryInputFile whole(log);
  const std::string full = testing::RunByteModel(settings, whole).Output;

  // A pipe: the data is there, its size is not.
  class NoLength final : public InputFileWrapper {
   public:
    using InputFileWrapper::InputFileWrapper;
    std::int64_t Size() override { return 0; }
  };
  struct Case {
    const char* name;
    std::function<void(int read, std::string& data)> change;  // before each read
    bool pipe;
    std::int64_t shrunkTo;  // -1: not noticed
    bool whole;             // every statement of the log found
  } cases[] = {
      {"emptied", [](int read, std::string& d) { if (read == 3) d.clear(); }, false, 0, false},
      {"cut", [](int read, std::string& d) { if (read == 3) d.resize(d.size() / 20); }, false, cut, false},
      {"cut ahead of the reader", [](int read, std::string& d) { if (read == 3) d.resize(d.size() * 3 / 4); },
       false, ahead, false},
      {"grown", [](int read, std::string& d) { if (read == 3) d += d; }, false, -1, true},
      {"emptied and written anew past the position",
       [](int read, std::string& d) { if (read == 3) d = std::string(d.size(), 'x'); }, false, -1, false},
      {"a pipe", [](int, std::string&) {}, true, -1, true},
      {"a pipe emptied", [](int read, std::string& d) { if (read == 3) d.clear(); }, true, -1, false},
  };
  for (const Case& c : cases) {
    for (const std::size_t block : {std::size_t{0}, std::size_t{32768}}) {
      for (const bool progress : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", read-ahead block " + std::to_string(block) +
                     (progress ? ", progress shown" : ", no progress"));
        auto memory = std::make_unique<MemoryInputFile>(log);
        memory->BeforeRead = c.change;
        std::unique_ptr<InputFile> input = std::move(memory);
        if (c.pipe) input = std::make_unique<NoLength>(std::move(input));
        if (block > 0) input = std::make_unique<ReadAheadInput>(std::move(input), block);
        MemoryOutputFile output;
        TheInputReader.Reset();
        const RunStats stats =
            ExtractionRun(settings, *input, output, progress ? ProgressReceiver([](const std::string&) {}) : nullptr);
        if (c.whole) {
          EXPECT_TRUE(output.Data.compare(0, full.size(), full) == 0);
        } else {
          EXPECT_LT(output.Data.size(), full.size());
          EXPECT_TRUE(testing::IsCutShortOf(output.Data, full));
        }
        EXPECT_EQ(stats.Shrunk.To, c.shrunkTo);
        const auto read = static_cast<std::int64_t>(block > 0 ? block : kInputBufferSize);
        if (c.shrunkTo < 0) {
          EXPECT_EQ(stats.Shrunk.From, -1);
          EXPECT_EQ(stats.Shrunk.ReadBefore, -1);
        } else if (c.shrunkTo < length / 2) {
          // What had been handed to the run when the cut was seen: past the
          // cut, and no more than the three reads before it.
          EXPECT_EQ(stats.Shrunk.From, length);
          EXPECT_GT(stats.Shrunk.ReadBefore, c.shrunkTo);
          EXPECT_LE(stats.Shrunk.ReadBefore, 3 * read);
        } else {
          // Ahead of the reader: the statements before the cut are all there.
          EXPECT_EQ(stats.Shrunk.From, length);
          MemoryInputFile rest(log.substr(0, static_cast<std::size_t>(c.shrunkTo)));
          EXPECT_EQ(output.Data, testing::RunByteModel(settings, rest).Output);
          if (progress) {
            EXPECT_LE(stats.Shrunk.ReadBefore, 4 * read + kInputBufferSize);
          } else {
            EXPECT_EQ(stats.Shrunk.ReadBefore, c.shrunkTo);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvalen
