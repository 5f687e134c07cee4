/*
 * Runs GoCommand on files held in memory and compares what the front end was told, which files
 * were opened and what was written. Each test fills a MemoryFileSystem with logs and faults, and a
 * RecordingFrontEnd turns the calls it gets into texts that also say which files were open at that
 * moment. Comparing two lists therefore checks the order of the steps and the state of the files
 * at once. The input reader is a global shared by the tests, and two of them leave it exhausted
 * first to show that a run resets it.
 */
#include "GoCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratedLogs.h"
#include "InputReader.h"
#include "MemoryFiles.h"

namespace corvalen {
namespace {

using testing::MemoryFileSystem;

const std::string kStatement = testing::kLead + "UPDATE TESTDTA.F4211 SET A=1\n";

// Writes down every outcome, and what the files were like when it came.
class RecordingFrontEnd final : public GoFrontEnd {
 public:
  explicit RecordingFrontEnd(MemoryFileSystem& files) : files_(files) {}

  void Starting(const RunSettings& settings) override {
    Events.push_back("starting " + settings.InputFileName + " > " + settings.OutputFileName);
  }
  void Refused(Refusal refusal, const std::string& cause) override {
    // The suffix appears only while an input is open, so an expected text without it also asserts
    // that none was.
    Events.push_back(std::string("refused: ") + RefusalMessage(refusal) + (files_.InputOpen ? " (input open)" : ""));
    Causes.push_back(cause);
  }
  void Busy(bool busy) override {
    Events.push_back(std::string(busy ? "busy" : "idle") + (files_.InputOpen ? " (input open)" : "") +
                     (files_.OutputOpen ? " (output open)" : ""));
  }
  ProgressReceiver Progress() override {
    // The receiver captures this object, so the front end has to outlive the run that reports to
    // it.
    return [this](const std::string& text) { Progress_.push_back(text); };
  }
  void Finished(const RunStats& stats) override {
    Events.push_back("finished: " + std::to_string(stats.RecordsWritten) + " records, " +
                     std::to_string(stats.BytesRead) + " bytes" + (files_.OutputOpen ? " (output open)" : ""));
  }
  void Failed(const std::string& text) override {
    Events.push_back("failed: " + text + (files_.InputOpen || files_.OutputOpen ? " (a file open)" : ""));
  }
  void AtLog(std::size_t index) override { Logs.push_back("at " + std::to_string(index)); }
  void Opened(LogFiles logs) override { Logs.push_back("opened " + std::to_string(logs.size())); }
  void Reading(const InputFile& input) override {
    // The count includes the logs still waiting for their turn, not just the one about to be read.
    Logs.push_back("reading " + input.Path() + ", " + std::to_string(files_.InputsOpen) + " open");
  }
  void LogFinished(const RunStats& stats) override {
    Logs.push_back("done: " + std::to_string(stats.RecordsWritten) + " records");
  }

  // What was told of the logs, apart from the events above.
  std::vector<std::string> Logs;

  std::vector<std::string> Events;
  // Kept apart from Events, so that the tables of expected events need not spell out the causes.
  std::vector<std::string> Causes;
  std::vector<std::string> Progress_;

 private:
  MemoryFileSystem& files_;
};

SettingsTexts Texts(std::string position = "29") {
  SettingsTexts texts;
  // The blanks and the tab around the names are there to be trimmed: the events and the opened
  // paths are expected as in.log and out.sql.
  texts.InputFileName = "  in.log\t";
  texts.OutputFileName = " out.sql ";
  texts.Position = std::move(position);
  return texts;
}

TEST(GoCommand, RefusalsComeInOrderAndTouchNothingAfterThem) {
  struct Case {
    const char* name;
    std::string position;
    bool failInput, failOutput;
    std::vector<std::string> events;
    int inputOpens, outputCreates;
  };
  // The first case has two faults, and only the position may be told: it is checked before
  // Starting and before any open, hence 0 opens. In the last, the output is tried once and refused
  // while the input is still open.
  const Case cases[] = {
      {"bad position with a missing input", "abc", true, false,
       {"refused: Position is not a valid number"}, 0, 0},
      {"missing input", "29", true, false,
       {"starting in.log > out.sql", "refused: Cannot open input file"}, 1, 0},
      {"output not created: told while the input is open", "29", false, true,
       {"starting in.log > out.sql", "refused: Cannot open output file (input open)"}, 1, 1},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.Log = kStatement;
    files.FailOpenInput = c.failInput;
    files.FailCreateOutput = c.failOutput;
    RecordingFrontEnd frontEnd(files);
    EXPECT_EQ(GoCommand(Texts(c.position), files, frontEnd), GoOutcome::Refused) << c.name;
    EXPECT_EQ(frontEnd.Events, c.events) << c.name;
    EXPECT_EQ(files.InputOpens, c.inputOpens) << c.name;
    EXPECT_EQ(files.OutputCreates, c.outputCreates) << c.name;
    // Even the input that was open when the output was refused must be closed once GoCommand has
    // returned.
    EXPECT_FALSE(files.InputOpen) << c.name;
    EXPECT_TRUE(frontEnd.Progress_.empty()) << c.name;
  }
}

TEST(GoCommand, RefusalsCarryWhatTheSystemSaid) {
  MemoryFileSystem files;
  files.FailOpenInput = true;
  RecordingFrontEnd frontEnd(files);
  GoCommand(Texts(), files, frontEnd);
  // Stops the test here if no refusal came, since the next line indexes the vector.
  ASSERT_EQ(frontEnd.Causes.size(), 1u);
  EXPECT_EQ(frontEnd.Causes[0], "Cannot open \"in.log\": No such file or directory");
}

TEST(GoCommand, RunIsBusyWithBothFilesOpenAndEndsIdleWithBothClosed) {
  MemoryFileSystem files;
  files.Log = kStatement + kStatement;
  RecordingFrontEnd frontEnd(files);
  // A reader left exhausted by an earlier run must not end this one at once.
  TheInputReader.InputExhausted = true;
  EXPECT_EQ(GoCommand(Texts(), files, frontEnd), GoOutcome::Done);
  // A bare "idle" means that both files were closed before Busy(false), and "finished" comes after
  // it. The 114 bytes are two lines of 57.
  EXPECT_EQ(frontEnd.Events, (std::vector<std::string>{"starting in.log > out.sql",
                                                        "busy (input open) (output open)", "idle",
                                                        "finished: 2 records, 114 bytes"}));
  EXPECT_EQ(files.InputPath, "in.log");
  EXPECT_EQ(files.OutputPath, "out.sql");
  // The output must be closed through Close, whose failure GoCommand catches and tells, and not
  // merely by being destroyed.
  EXPECT_TRUE(files.OutputClosedByClose);
  // The record ends in a semicolon and CR LF, although the log's line ends in a bare line feed.
  const std::string record = "UPDATE TESTDTA.F4211 SET A=1;\r\n";
  EXPECT_EQ(files.Written, record + record);
  // Refills, then one text per record.
  EXPECT_EQ(frontEnd.Progress_, (std::vector<std::string>{"0%", "100%", "100%", "100%"}));
}

TEST(GoCommand, FailuresDuringTheRunAreToldOnceIdleWithWhatWasFoundKept) {
  struct Case {
    const char* name;
    int failingRead;
    bool failClose;
    std::size_t capacity;
    std::string failure;
  };
  const std::string log = [] {
    std::string text;
    while (text.size() < 25000) text += kStatement;
    return text;
  }();
  // Reads are counted from 0 and -1 fails none. Failing read 1 lets the first read deliver its
  // lines, so there is something to keep.
  const Case cases[] = {
      {"read", 1, false, SIZE_MAX, "Cannot read \"in.log\": Input/output error"},
      {"write", -1, false, 100, "Cannot write \"memory.sql\": No space left on device"},
      {"close", -1, true, SIZE_MAX, "Cannot write \"memory.sql\": Input/output error"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.Log = log;
    files.FailingRead = c.failingRead;
    files.FailClose = c.failClose;
    files.Capacity = c.capacity;
    RecordingFrontEnd frontEnd(files);
    EXPECT_EQ(GoCommand(Texts(), files, frontEnd), GoOutcome::Failed) << c.name;
    // Starting, busy, idle and failed make four: a "finished" beside the failure would be a fifth.
    // The indexes below rely on this size.
    ASSERT_EQ(frontEnd.Events.size(), 4u) << c.name;
    EXPECT_EQ(frontEnd.Events[2], "idle") << c.name;
    // An exact match also rules out the "(a file open)" suffix, so both files were closed before
    // the failure was told.
    EXPECT_EQ(frontEnd.Events[3], "failed: " + c.failure) << c.name;
    EXPECT_FALSE(files.Written.empty()) << c.name;
  }
}

// The blank before b.log checks that names in a list are trimmed as the single input name is.
const std::vector<std::string> kThree = {"a.log", " b.log", "c.log"};

// Several logs: all opened before the output, the first that does not open
// named and nothing created; the output none of them. A refusal is told
// while the logs opened before it are open: they close when it returns.
TEST(GoCommand, SeveralLogsAreAllOpenedBeforeTheOutputAndARefusalNamesTheLog) {
  struct Case {
    const char* name;
    std::string missing;
    std::string output;
    std::vector<std::string> events;
    std::vector<std::string> logs;
    int outputCreates;
  };
  // With the first log missing nothing is open yet, so its refusal has no suffix; with the third
  // missing, two logs are. When the output is one of the logs, CreateOutput is called once and
  // itself refuses, after "opened 3".
  const Case cases[] = {
      {"the third log missing", "c.log", "out.sql",
       {"starting a.log > out.sql", "refused: Cannot open input file (input open)"}, {"at 0", "at 1", "at 2"}, 0},
      {"the first missing", "a.log", "out.sql", {"starting a.log > out.sql", "refused: Cannot open input file"},
       {"at 0"}, 0},
      {"the output is the second log", "", "b.log",
       {"starting a.log > b.log", "refused: Cannot open output file (input open)"},
       {"at 0", "at 1", "at 2", "opened 3"}, 1},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    // The keys are trimmed because GoCommand asks for the trimmed names.
    for (const std::string& log : kThree) files.Logs[std::string(TrimText(log))] = kStatement;
    if (!c.missing.empty()) files.Missing = {c.missing};
    SettingsTexts texts = Texts();
    texts.OutputFileName = c.output;
    RecordingFrontEnd frontEnd(files);
    EXPECT_EQ(GoCommand(texts, kThree, files, frontEnd), GoOutcome::Refused) << c.name;
    EXPECT_EQ(frontEnd.Events, c.events) << c.name;
    EXPECT_EQ(frontEnd.Logs, c.logs) << c.name;
    EXPECT_EQ(files.OutputCreates, c.outputCreates) << c.name;
    EXPECT_EQ(files.InputsOpen, 0) << c.name;
    EXPECT_TRUE(files.Written.empty()) << c.name;
  }
}

// Each log held open until its turn is over, read as if alone; the records
// one log's after the other's, the numbers added up.
TEST(GoCommand, SeveralLogsAreReadInTurnIntoOneFile) {
  MemoryFileSystem files;
  // The empty log in the middle must neither end the run nor add a record, and the log after it
  // must still be read.
  files.Logs = {{"a.log", kStatement}, {"b.log", ""}, {"c.log", kStatement + kStatement}};
  RecordingFrontEnd frontEnd(files);
  TheInputReader.InputExhausted = true;
  EXPECT_EQ(GoCommand(Texts(), kThree, files, frontEnd), GoOutcome::Done);
  // The totals are sums over the logs: 1 + 0 + 2 records and 57 + 0 + 114 = 171 bytes.
  EXPECT_EQ(frontEnd.Events, (std::vector<std::string>{"starting a.log > out.sql", "busy (input open) (output open)",
                                                        "idle", "finished: 3 records, 171 bytes"}));
  // AtLog comes twice for each log, once before its opening and once before its turn. The open
  // count falls 3, 2, 1 because a log is closed when its turn ends.
  EXPECT_EQ(frontEnd.Logs, (std::vector<std::string>{"at 0", "at 1", "at 2", "opened 3", "at 0",
                                                      "reading a.log, 3 open", "done: 1 records", "at 1",
                                                      "reading b.log, 2 open", "done: 0 records", "at 2",
                                                      "reading c.log, 1 open", "done: 2 records"}));
  const std::string record = "UPDATE TESTDTA.F4211 SET A=1;\r\n";
  EXPECT_EQ(files.Written, record + record + record);
  EXPECT_EQ(files.MostInputsOpen, 3);
  // Each log's texts from its own 0 % (the empty one's read gives nothing).
  EXPECT_EQ(frontEnd.Progress_,
            (std::vector<std::string>{"0%", "100%", "100%", "0%", "0%", "100%", "100%", "100%"}));
}

// A log that fails ends the run there: the records of the logs before it
// and of its own lines before the failure are kept, the logs after it are
// not read.
TEST(GoCommand, ALogThatFailsEndsTheRunWithWhatWasFoundKept) {
  std::string long_;
  while (long_.size() < 25000) long_ += kStatement;
  const std::string record = "UPDATE TESTDTA.F4211 SET A=1;\r\n";
  std::string all = record;
  // 25000 / 57 rounds up to 439 lines in b.log, so with the one from a.log 440 records are
  // expected.
  for (std::size_t i = 0; i < long_.size() / kStatement.size(); ++i) all += record;
  // The read-ahead takes all of b.log in its first read; the second would
  // find the end.
  const struct {
    int failingRead;
    std::string written;
  } cases[] = {{0, record}, {1, all}};
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.Logs = {{"a.log", kStatement}, {"b.log", long_}, {"c.log", kStatement}};
    // Ties the failing read to b.log; otherwise read 0 would already fail in a.log and leave no
    // record.
    files.FailingLog = "b.log";
    files.FailingRead = c.failingRead;
    RecordingFrontEnd frontEnd(files);
    EXPECT_EQ(GoCommand(Texts(), kThree, files, frontEnd), GoOutcome::Failed);
    ASSERT_EQ(frontEnd.Events.size(), 4u);
    EXPECT_EQ(frontEnd.Events[3], "failed: Cannot read \"b.log\": Input/output error");
    // As the last entry, this shows that b.log never got its LogFinished and c.log never its turn;
    // the second open log is c.log, still waiting.
    EXPECT_EQ(frontEnd.Logs.back(), "reading b.log, 2 open");
    EXPECT_EQ(files.Written, c.written) << c.failingRead;
    // The log that was never read is closed as well when the run fails.
    EXPECT_EQ(files.InputsOpen, 0);
  }
}

}  // namespace
}  // namespace corvalen
