// A log read from a pipe whose writer pauses, as `tail -f log | ...` gives
// it: the statements found so far are in the statements file while the run
// waits for more, not only once the pipe ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "GeneratedLogs.h"
#include "GoCommand.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

using testing::kLead;

std::string Statements(int batch, int count, std::string* records) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string statement = "INSERT INTO TESTDTA.F0911 VALUES (" + std::to_string(batch) + ", " +
                                  std::to_string(i) + ")";
    text += kLead + statement + "\n" + kLead + "SELECT 1\n";
    *records += statement + ";\r\n";
  }
  return text;
}

class QuietFrontEnd final : public GoFrontEnd {
 public:
  void Refused(Refusal refusal, const std::string& cause) override {
    Problem = std::string(RefusalMessage(refusal)) + ": " + cause;
  }
  void Busy(bool) override {}
  ProgressReceiver Progress() override {
    return [](const std::string&) {};
  }
  void Failed(const std::string& text) override { Problem = text; }
  std::string Problem;
};

// The run on its own thread, joined however the test leaves, so that a
// failed assertion is told as a failure rather than ending the process in
// std::terminate. A run still waiting for its log's writer when the test
// leaves is given one that goes at once, so that its log ends.
class RunThread {
 public:
  RunThread(std::string fifo, const int& writer, std::function<void()> run)
      : fifo_(std::move(fifo)), writer_(writer), thread_(std::move(run)) {}
  RunThread(const RunThread&) = delete;
  RunThread& operator=(const RunThread&) = delete;
  ~RunThread() {
    // Only a reader lets a writer open without waiting: none within 5 s
    // means the run has ended or never opened its end.
    for (int i = 0; writer_ < 0 && i < 500; ++i) {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    thread_.join();
  }

 private:
  std::string fifo_;
  const int& writer_;
  std::thread thread_;
};

class PausedPipe : public testing::TempDirTest {};

TEST_F(PausedPipe, RecordsFoundAreInTheFileWhileTheWriterPauses) {
  const std::string fifo = Path("log");
  const std::string out = Path("out.sql");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  SettingsTexts texts;
  texts.InputFileName = fifo;
  texts.OutputFileName = out;
  QuietFrontEnd frontEnd;
  GoOutcome outcome = GoOutcome::Failed;
  int writer = -1;
  std::optional<RunThread> run;
  run.emplace(fifo, writer, [&] { outcome = GoCommand(texts, DefaultFileSystem(), frontEnd); });

  // Opening blocks until the run has opened its end.
  writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  std::string records;
  const std::string first = Statements(0, 300, &records);  // about 35 KB, less than a read-ahead block
  EXPECT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));

  // The writer pauses; the run is waiting on the pipe.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string seen;
  while ((seen = ReadAll(out)) != records && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, records) << "after the first batch";

  // And after a second pause.
  const std::string second = Statements(1, 1000, &records);
  EXPECT_EQ(::write(writer, second.data(), second.size()), static_cast<ssize_t>(second.size()));
  while ((seen = ReadAll(out)) != records && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, records) << "after the second batch";

  ::close(writer);
  run.reset();
  EXPECT_EQ(outcome, GoOutcome::Done) << frontEnd.Problem;
  EXPECT_EQ(ReadAll(out), records);
}

// corvalen-extract reading standard input from a pipe that gives one
// statement line and then waits: the statement is in the file before the
// pipe ends.
TEST_F(PausedPipe, OneStatementOnStandardInputIsWrittenBeforeThePipeEnds) {
  const std::string out = Path("out.sql");
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  testing::ProcessStdio stdio;
  stdio.in = pipe[0];
  testing::Process run({CORVALEN_EXTRACT, "-", out}, stdio);
  ::close(pipe[0]);
  ASSERT_TRUE(run.Started());
  const std::string line = kLead + "UPDATE TESTDTA.F1 SET A=1\r\n";
  EXPECT_EQ(::write(pipe[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));

  const std::string statement = "UPDATE TESTDTA.F1 SET A=1;\r\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string seen;
  while ((seen = ReadAll(out)) != statement && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, statement) << "while the pipe waits";
  EXPECT_TRUE(run.RunningAfter(0)) << "the run should still wait for the pipe";

  ::close(pipe[1]);
  const testing::ProcessResult r = run.Wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(out), statement);
}

}  // namespace
}  // namespace corvalen
