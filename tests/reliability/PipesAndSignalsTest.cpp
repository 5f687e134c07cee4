// The extractor as a process among others: named pipes and pipes as its
// files and its standard error, readers that go away, standard descriptors
// closed at its start, and SIGINT or SIGTERM in the middle of a run.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ByteModel.h"
#include "Extractor.h"
#include "GeneratedLogs.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::kClosed;
using testing::Process;
using testing::ExtractorCommand;
using testing::ExtractorPath;
using testing::kLead;
using testing::ProcessResult;

std::string Statements(int count) {
  std::string log;
  for (int i = 0; i < count; ++i) log += kLead + "UPDATE TESTDTA.F4211 SET A=" + std::to_string(i) + "\n";
  return log;
}

std::string ReadToEnd(int fd) {
  std::string data;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got > 0) data.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  return data;
}

// True once `pid` sleeps in a system call (waiting for a pipe), within 10 s.
bool WaitUntilSleeping(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    if (end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// `data` written into the pipe whose ends are `pipe`, then true once `pid`
// has taken all of it and sleeps waiting for more, within 10 s each.
bool FedAndWaiting(const int pipe[2], const std::string& data, pid_t pid) {
  if (::write(pipe[1], data.data(), data.size()) != static_cast<ssize_t>(data.size())) return false;
  int left = 1;
  for (int i = 0; i < 2000 && left > 0; ++i) {
    ::ioctl(pipe[0], FIONREAD, &left);
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return left == 0 && WaitUntilSleeping(pid);
}

class PipesAndSignals : public testing::TempDirTest {
 protected:
  // Ends within 20 s, or the test fails and the process is killed.
  static ProcessResult Ended(Process& p) {
    EXPECT_FALSE(p.RunningAfter(20000)) << "the extractor hangs";
    if (p.RunningAfter(0)) p.Signal(SIGKILL);
    return p.Wait();
  }
};

TEST_F(PipesAndSignals, ANamedPipeWithoutReaderIsWaitedForNeverFilledAndLeft) {
  const std::string log = Statements(200);  // fits in a pipe's buffer
  Write(Path("log"), log);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  Process p(ExtractorCommand({Path("log"), Path("fifo")}));
  ASSERT_TRUE(p.Started());
  // Nobody reads yet: it waits, as `cat > fifo` does, and reports nothing.
  // Had it ended instead, the open below would wait for ever.
  ASSERT_TRUE(WaitUntilSleeping(p.Pid()) && p.RunningAfter(0)) << p.Wait().err;
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  const std::string delivered = ReadToEnd(reader);
  ::close(reader);
  const ProcessResult r = Ended(p);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(delivered, testing::DefaultOutput(log));
}

TEST_F(PipesAndSignals, OneRunFeedsAnotherThroughANamedPipe) {
  const std::string log = Statements(3000);
  Write(Path("log"), log);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  Process writer(ExtractorCommand({Path("log"), Path("fifo")}));
  Process reader(ExtractorCommand({"--position", "1", "--separator", "", Path("fifo"), Path("out")}));
  const ProcessResult w = Ended(writer);
  const ProcessResult r = Ended(reader);
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(r.status, 0) << r.err;
  // The records, found again at column 1.
  EXPECT_EQ(ReadAll(Path("out")), testing::DefaultOutput(log));
}

TEST_F(PipesAndSignals, AReaderThatLeavesEndsTheRunWithTheCause) {
  // `corvalen-extract log /dev/stdout | head -c 100`, with more than a pipe holds.
  const std::string log = Statements(40000);
  Write(Path("log"), log);
  ASSERT_GT(testing::DefaultOutput(log).size(), 1000000u);
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  Process p(ExtractorCommand({Path("log"), "/dev/stdout"}), {.out = pipe[1]});
  ::close(pipe[1]);
  char head[100];
  ASSERT_EQ(::read(pipe[0], head, sizeof head), static_cast<ssize_t>(sizeof head));
  ::close(pipe[0]);
  const ProcessResult r = Ended(p);
  EXPECT_EQ(r.signal, 0) << "killed by a signal, nothing said";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvalen-extract: Cannot write '/dev/stdout': Broken pipe\n");
  EXPECT_EQ(std::string(head, sizeof head), testing::DefaultOutput(log).substr(0, sizeof head));
}

TEST_F(PipesAndSignals, ProgressToAnErrorPipeWithoutReaderLosesNothing) {
  const std::string log = Statements(20000);
  Write(Path("log"), log);
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  ::close(pipe[0]);  // its reader has gone
  {
    Process p(ExtractorCommand({"--progress", "lines", Path("log"), Path("out")}), {.err = pipe[1]});
    const ProcessResult r = Ended(p);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadAll(Path("out")), testing::DefaultOutput(log));
  }
  if (fs::exists("/dev/full")) {
    // A failed write to the statements file is still a failure.
    Process p(ExtractorCommand({"--progress", "lines", Path("log"), "/dev/full"}), {.err = pipe[1]});
    const ProcessResult r = Ended(p);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
  }
  ::close(pipe[1]);
}

TEST_F(PipesAndSignals, AFileSizeLimitIsAFailedWriteNotASignal) {
  const std::string log = Statements(20000);
  Write(Path("log"), log);
  Process p({"/bin/sh", "-c", std::string("ulimit -f 64 && exec ") + ExtractorPath() + " " + Path("log") + " " +
                                  Path("out")});
  const ProcessResult r = Ended(p);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvalen-extract: Cannot write '" + Path("out") + "': File too large\n");
  const std::string written = ReadAll(Path("out"));
  EXPECT_LT(written.size(), testing::DefaultOutput(log).size());
  EXPECT_TRUE(testing::DefaultOutput(log).starts_with(written));
}

TEST_F(PipesAndSignals, ClosedStandardDescriptorsAreNeverTakenForItsFiles) {
  const std::string log = Statements(3000);
  Write(Path("log"), log);
  const struct {
    const char* closed;
    testing::ProcessStdio stdio;
  } cases[] = {
      {"output and error", {.out = kClosed, .err = kClosed}},
      {"all three", {.in = kClosed, .out = kClosed, .err = kClosed}},
      {"error", {.err = kClosed}},
      {"input", {.in = kClosed}},
  };
  for (const auto& c : cases) {
    fs::remove(Path("out"));
    Process p(ExtractorCommand({"--progress", "lines", Path("log"), Path("out")}), c.stdio);
    const ProcessResult r = Ended(p);
    EXPECT_EQ(r.status, 0) << c.closed;
    EXPECT_EQ(ReadAll(Path("out")), testing::DefaultOutput(log)) << c.closed;
    EXPECT_EQ(ReadAll(Path("log")), log) << c.closed;
  }
}

TEST_F(PipesAndSignals, SigintSigtermAndSighupWriteWhatWasFoundSayItAndEndByTheSignal) {
  const std::string statements = Statements(300);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    // `tail -f log | corvalen-extract /dev/stdin out`: 300 statements, then a pause.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const std::string out = Path("out-" + name);
    Process p(ExtractorCommand({"/dev/stdin", out}), {.in = pipe[0]});
    ASSERT_TRUE(FedAndWaiting(pipe, statements, p.Pid())) << "the extractor did not read the pipe and wait";
    p.Signal(signal);
    const ProcessResult r = Ended(p);
    ::close(pipe[0]);
    ::close(pipe[1]);
    EXPECT_EQ(r.signal, signal) << name;
    EXPECT_EQ(r.err, "corvalen-extract: interrupted by " + name + "; the statements found until then are in '" + out +
                         "'\n");
    EXPECT_EQ(ReadAll(out), testing::DefaultOutput(statements)) << name;
  }
}

// A signal while the second of three logs waits ends the run as with one
// log: the first log's statements and the second's so far written, one
// line, ended by the signal; the third not read.
TEST_F(PipesAndSignals, ASignalDuringTheSecondOfSeveralLogsEndsTheRunAsWithOne) {
  const std::string first = Statements(20);
  const std::string second = Statements(300);
  Write(Path("a.log"), first);
  Write(Path("c.log"), Statements(5));
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const std::string out = Path("out");
  Process p(ExtractorCommand({"-o", out, Path("a.log"), "/dev/stdin", Path("c.log")}), {.in = pipe[0]});
  ASSERT_TRUE(FedAndWaiting(pipe, second, p.Pid())) << "the extractor did not read the pipe and wait";
  p.Signal(SIGINT);
  const ProcessResult r = Ended(p);
  ::close(pipe[0]);
  ::close(pipe[1]);
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.err, "corvalen-extract: interrupted by SIGINT; the statements found until then are in '" + out + "'\n");
  EXPECT_EQ(ReadAll(out), testing::DefaultOutput(first) + testing::DefaultOutput(second));
}

// `timeout -s INT` signals the program, then its process group: a twin
// microseconds later, which must not end the run untold. A second signal a
// while after the first, while a write still waits for the reader, ends the
// process at once, as it always has. The run is held in a write: its output
// a named pipe the test opens and leaves unread until the signals are sent.
TEST_F(PipesAndSignals, ASecondSignalEndsTheRunAtOnceOnlyWhenItIsNoTwinOfTheFirst) {
  Write(Path("log"), Statements(3000));  // more than a pipe holds
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    int delayMs;
    bool told;  // the run ends as the first signal asks, and says so
  } cases[] = {{0, true}, {20, true}, {100, true}, {1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("second SIGINT after " + std::to_string(c.delayMs) + " ms");
    Process p(ExtractorCommand({Path("log"), Path("fifo")}));
    const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int held = 0;
    for (int i = 0; i < 2000 && held < 65536; ++i) {
      ::ioctl(reader, FIONREAD, &held);
      if (held < 65536) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(held, 65536) << "the pipe did not fill";
    ASSERT_TRUE(WaitUntilSleeping(p.Pid()));
    p.Signal(SIGINT);
    if (c.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
    p.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ReadToEnd(reader);
    ::close(reader);
    const ProcessResult r = Ended(p);
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.err, c.told ? "corvalen-extract: interrupted by SIGINT; the statements found until then are in '" +
                                  Path("fifo") + "'\n"
                            : "");
  }
}

TEST_F(PipesAndSignals, ASignalWhileWaitingForTheOutputsReader) {
  Write(Path("log"), Statements(10));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  Process p(ExtractorCommand({Path("log"), Path("fifo")}));
  ASSERT_TRUE(WaitUntilSleeping(p.Pid()));
  p.Signal(SIGINT);
  const ProcessResult r = Ended(p);
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.err, "corvalen-extract: interrupted by SIGINT\n");
}

// `corvalen-extract - out < log` holds the log as `corvalen-extract log out`
// does: another run may not write over it while it is read. The first run
// waits for the reader of its named-pipe output, its log open, while the
// second is tried.
TEST_F(PipesAndSignals, ALogOnStandardInputIsHeldAsOneGivenByName) {
  const std::string log = Statements(50);
  Write(Path("log"), log);
  Write(Path("small"), Statements(2));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "on standard input");
    const int in = ::open(Path("log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    Process reading(ExtractorCommand({byName ? Path("log") : "-", Path("fifo")}), {.in = in});
    ::close(in);
    ASSERT_TRUE(WaitUntilSleeping(reading.Pid()));
    // Forced: the log is no statements file, and it is the lock that must refuse.
    const ProcessResult second = testing::Extract({"--force", Path("small"), Path("log")});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "corvalen-extract: Cannot open output file '" + Path("log") + "': Device or resource busy\n");
    EXPECT_EQ(ReadAll(Path("log")), log);
    // The first run then reads the log whole.
    const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(ReadToEnd(reader), testing::DefaultOutput(log));
    ::close(reader);
    EXPECT_EQ(Ended(reading).status, 0);
  }
}

// `ulimit -n` of 3 to 6: the pipe made at the start, the log and the
// statements file each find no descriptor in turn. Each is told in the
// extractor's own words, exit status 1, never an abort. With 3, standard
// input is closed, or the system's loader could not even open the C++
// library and the program would never start.
TEST_F(PipesAndSignals, NoDescriptorLeftIsToldNeverAnAbort) {
#ifdef CORVALEN_SANITIZED
  // Their runtime opens files of its own (the memory map, for its checks),
  // so with no descriptor left it reports faults that are its own, or hangs.
  GTEST_SKIP() << "not under the sanitizers, which need descriptors of their own";
#endif
  Write(Path("log"), Statements(3));
  struct Case {
    int limit;
    bool inputClosed;
    std::string start;  // then the cause, ending in the system's words
  } cases[] = {
      {3, true, "corvalen-extract: Cannot make a pipe: Too many open files"},
      {4, false, "corvalen-extract: Cannot make a pipe: Too many open files"},
      {5, false, "corvalen-extract: Cannot open input file '" + Path("log") + "'"},
      {6, false, "corvalen-extract: Cannot open output file '" + Path("out") + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ulimit -n " + std::to_string(c.limit));
    Process p({"/usr/bin/prlimit", "--nofile=" + std::to_string(c.limit), "--", ExtractorPath(), Path("log"),
               Path("out")},
              {.in = c.inputClosed ? kClosed : testing::kDefault});
    const ProcessResult r = Ended(p);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.substr(0, c.start.size()), c.start);
    const std::string end = ": Too many open files\n";
    ASSERT_GE(r.err.size(), end.size());
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(Path("out")));
  }
  // One more is enough for the run.
  const ProcessResult r =
      testing::RunProcess({"/usr/bin/prlimit", "--nofile=7", "--", ExtractorPath(), Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), testing::DefaultOutput(Statements(3)));
}

}  // namespace
}  // namespace corvalen
