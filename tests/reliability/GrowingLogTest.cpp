// A log that another writer extends or cuts while a run reads it, on a real
// file: the run reads until a read gives nothing, its percentages follow the
// size, no statement is lost or doubled, and a cut log ends the run cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "ByteModel.h"
#include "ExtractionRun.h"
#include "InputReader.h"
#include "Extractor.h"
#include "GeneratedLogs.h"
#include "MemoryFiles.h"
#include "ReadAhead.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::MemoryOutputFile;
using testing::ProcessResult;
using testing::Extract;
using testing::kLead;
using testing::RunProcess;

std::string Statement(int batch, int i) {
  return "INSERT INTO TESTDTA.F0911 VALUES (" + std::to_string(batch) + ", " + std::to_string(i) + ")";
}

std::string Batch(int batch, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += kLead + Statement(batch, i) + "\r\n" + kLead + "SELECT 1\r\n";
  return text;
}

// Another writer with its own descriptor, working on request in its own
// thread, so that what it does falls between two reads of the run.
class Writer {
 public:
  explicit Writer(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_APPEND)) {
    thread_ = std::thread([this] { Work(); });
  }
  ~Writer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    ::close(fd_);
  }

  // Runs `job` on the writer's thread and waits for it.
  void Do(std::function<void(int fd)> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = std::move(job);
    wake_.notify_all();
    wake_.wait(lock, [this] { return !job_; });
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || job_; });
      if (stop_) return;
      job_(fd_);
      job_ = nullptr;
      wake_.notify_all();
    }
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void(int)> job_;
  bool stop_ = false;
  std::thread thread_;
};

// The real input, with a hook before each read and every size it reported.
class WatchedInput final : public InputFileWrapper {
 public:
  explicit WatchedInput(std::unique_ptr<InputFile> file) : InputFileWrapper(std::move(file)) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    if (BeforeRead) BeforeRead(reads_);
    const std::size_t got = InputFileWrapper::Read(buffer, n);
    if (AfterRead) AfterRead(reads_);
    ++reads_;
    return got;
  }
  std::int64_t Size() override {
    const std::int64_t size = InputFileWrapper::Size();
    Seen.emplace_back(Position(), size);
    return size;
  }

  std::function<void(int read)> BeforeRead;
  std::function<void(int read)> AfterRead;
  std::vector<std::pair<std::int64_t, std::int64_t>> Seen;
  int Reads() const { return reads_; }

 private:
  int reads_ = 0;
};

class GrowingLog : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    log_ = Path("log");
  }

  static void WriteAll(int fd, const std::string& text) {
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  struct Result {
    std::string output;
    std::vector<std::string> progress;
    // For each text, what it must be: at a refill the share of the size just
    // asked, after a record the position's share of the size asked at the
    // last refill (not asked again).
    std::vector<std::string> expected;
  };

  Result Run(WatchedInput& input) {
    MemoryOutputFile output;
    Result result;
    std::size_t sizesAsked = 0;
    TheInputReader.Reset();
    ExtractionRun(*MakeRunSettings(SettingsTexts{}), input, output, [&](const std::string& t) {
      result.progress.push_back(t);
      const auto& [position, size] = input.Seen.back();
      const bool refill = input.Seen.size() > sizesAsked;
      sizesAsked = input.Seen.size();
      result.expected.push_back(ProgressText(refill ? position : input.Position(), size));
    });
    result.output = output.Data;
    return result;
  }

  std::string log_;
};

TEST_F(GrowingLog, EveryStatementAppendedWhileTheRunLastsIsFoundOnce) {
  Write(log_, Batch(0, 300));  // about 2.6 buffers
  Writer writer(log_);
  WatchedInput input(DefaultFileSystem().OpenInput(log_));
  // Appends after the first reads, one of them cutting a line in two across
  // two appends, and one while the run is reading what it has reached.
  input.BeforeRead = [&](int read) {
    if (read == 1) writer.Do([](int fd) { WriteAll(fd, Batch(1, 500)); });
    if (read == 2) writer.Do([](int fd) { WriteAll(fd, kLead + "UPDATE TESTDTA.F4211 SET "); });
    if (read == 3) writer.Do([](int fd) { WriteAll(fd, "A=1\n" + Batch(2, 3)); });
    if (read == 9) writer.Do([](int fd) { WriteAll(fd, Batch(3, 1000)); });
  };
  const Result result = Run(input);

  std::string expected;
  for (int i = 0; i < 300; ++i) expected += Statement(0, i) + ";\r\n";
  for (int i = 0; i < 500; ++i) expected += Statement(1, i) + ";\r\n";
  expected += "UPDATE TESTDTA.F4211 SET A=1;\r\n";
  for (int i = 0; i < 3; ++i) expected += Statement(2, i) + ";\r\n";
  for (int i = 0; i < 1000; ++i) expected += Statement(3, i) + ";\r\n";
  EXPECT_EQ(result.output, expected);

  // Each text is the share of the size asked at its refill, and the last
  // read, which found nothing, came after the last append.
  EXPECT_EQ(result.progress, result.expected);
  EXPECT_GT(result.progress.size(), input.Seen.size());  // records asked no size
  EXPECT_EQ(result.progress.front(), "0%");
  EXPECT_EQ(result.progress.back(), "100%");
  EXPECT_EQ(input.Seen.back().first, static_cast<std::int64_t>(fs::file_size(log_)));
  // The percentage fell back when the log grew past what had been read.
  bool fellBack = false;
  for (std::size_t i = 1; i < result.progress.size(); ++i)
    fellBack = fellBack || std::stoi(result.progress[i]) < std::stoi(result.progress[i - 1]);
  EXPECT_TRUE(fellBack);
}

TEST_F(GrowingLog, ALogCutWhileTheRunLastsEndsIt) {
  const std::string start = Batch(0, 1000);  // about 8.6 buffers
  struct Case {
    const char* name;
    std::function<void(int fd)> cut;
  } cases[] = {
      {"emptied", [](int fd) { ASSERT_EQ(::ftruncate(fd, 0), 0); }},
      {"halved", [&](int fd) { ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(start.size() / 2)), 0); }},
      {"emptied and written anew past the position",
       [](int fd) {
         ASSERT_EQ(::ftruncate(fd, 0), 0);
         WriteAll(fd, Batch(7, 1000));
       }},
  };
  // Cut right before a read (after its size was asked) or right after one.
  for (const bool afterRead : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (afterRead ? ", after a read" : ", before a read"));
      Write(log_, start);
      Writer writer(log_);
      WatchedInput input(DefaultFileSystem().OpenInput(log_));
      (afterRead ? input.AfterRead : input.BeforeRead) = [&](int read) {
        if (read == 3) writer.Do(c.cut);
      };
      const Result result = Run(input);
      EXPECT_LT(input.Reads(), 40);
      // What was read before the cut is all there, in order.
      const std::string before = start.substr(0, afterRead ? 40000 : 30000);
      std::string expected;
      for (int i = 0; Batch(0, i + 1).size() <= before.size(); ++i) expected += Statement(0, i) + ";\r\n";
      EXPECT_EQ(result.output.substr(0, expected.size()), expected);
      // Each text is the share of the size known then; a position past the
      // end shows as all of it read, never above.
      EXPECT_EQ(result.progress, result.expected);
      for (const std::string& text : result.progress) {
        const int percent = std::stoi(text);
        EXPECT_TRUE(percent >= 0 && percent <= 100) << text;
      }
      // Seen after the cut, it is the end of what there is to read.
      if (afterRead) {
        EXPECT_EQ(result.progress.back(), "100%");
      }
    }
  }
}

// No hand-holding: a writer process appends while the extractor runs.
TEST_F(GrowingLog, AWriterProcessAppendingDuringARunOfTheExtractor) {
  const std::string start = Batch(0, 100000);  // some megabytes to read
  Write(log_, start);
  const int appended = 100;
  const std::string appender = "i=0; while [ $i -lt " + std::to_string(appended) + " ]; do printf '%s\\r\\n' \"" +
                               kLead + "DELETE FROM TESTDTA.F42 WHERE K=$i\" >> '" + log_ +
                               "'; i=$((i+1)); sleep 0.002; done";
  std::thread writer([&] { RunProcess({"/bin/sh", "-c", appender}); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (fs::file_size(log_) == start.size() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  const ProcessResult r = Extract({"--progress", "lines", log_, Path("out")});
  writer.join();
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string output = ReadAll(Path("out"));
  // The original statements, then those the run saw appended: in order, none
  // twice, only the very last possibly cut where the writer was caught.
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += Statement(0, i) + ";\r\n";
  ASSERT_EQ(output.substr(0, expected.size()), expected);
  std::istringstream rest(output.substr(expected.size()));
  std::vector<std::string> records;
  for (std::string line; std::getline(rest, line, '\n');) records.push_back(line);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::string whole = "DELETE FROM TESTDTA.F42 WHERE K=" + std::to_string(k) + ";\r";
    if (k + 1 < records.size()) {
      EXPECT_EQ(records[k], whole);
    } else {
      EXPECT_EQ(whole.substr(0, records[k].size() - 2), records[k].substr(0, records[k].size() - 2))
          << records[k];
    }
  }
  EXPECT_EQ(r.err.substr(r.err.size() - 5), "100%\n");
  RecordProperty("appended_records_seen", static_cast<int>(records.size()));

  // Once the writer is done, a new run finds every one of them.
  const ProcessResult again = Extract({log_, Path("out")});
  ASSERT_EQ(again.status, 0) << again.err;
  for (int k = 0; k < appended; ++k) expected += "DELETE FROM TESTDTA.F42 WHERE K=" + std::to_string(k) + ";\r\n";
  EXPECT_EQ(ReadAll(Path("out")), expected);
}

// Through the read-ahead the Go command puts in front of the log, the size is
// asked once per read from the system: a log that grows shows growing
// sizes, each asked after the bytes it is shown with were read.
TEST_F(GrowingLog, ThroughTheReadAheadTheSizesGrowAndNeverFallBelowWhatWasRead) {
  Write(log_, Batch(0, 300));
  Writer writer(log_);
  auto watched = std::make_unique<WatchedInput>(DefaultFileSystem().OpenInput(log_));
  WatchedInput& system = *watched;
  system.BeforeRead = [&](int read) {
    if (read >= 1 && read <= 6) writer.Do([read](int fd) { WriteAll(fd, Batch(read, 200)); });
  };
  ReadAheadInput input(std::move(watched), 32768);
  struct Shown {
    std::string text;
    std::int64_t position, size;
  };
  std::vector<Shown> shown;
  MemoryOutputFile output;
  TheInputReader.Reset();
  ExtractionRun(*MakeRunSettings(SettingsTexts{}), input, output,
                [&](const std::string& text, std::int64_t position, std::int64_t size) {
                  shown.push_back({text, position, size});
                });

  std::string expected;
  for (int i = 0; i < 300; ++i) expected += Statement(0, i) + ";\r\n";
  for (int batch = 1; batch <= 6; ++batch) {
    for (int i = 0; i < 200; ++i) expected += Statement(batch, i) + ";\r\n";
  }
  EXPECT_EQ(output.Data, expected);
  const auto length = static_cast<std::int64_t>(fs::file_size(log_));
  // One question per read from the system at most, each after a read: the
  // size then holds every byte read so far.
  EXPECT_LE(system.Seen.size(), static_cast<std::size_t>(system.Reads()) + 1);
  std::set<std::int64_t> asked;
  for (const auto& [read, size] : system.Seen) {
    EXPECT_GE(size, read);
    asked.insert(size);
  }
  std::set<std::int64_t> sizes;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    EXPECT_EQ(shown[i].text, ProgressText(shown[i].position, shown[i].size));
    EXPECT_EQ(asked.count(shown[i].size), 1u);
    // A record's text has the position after its refill, whose bytes were
    // not read yet when the size was asked, as in a read call per refill.
    EXPECT_GE(shown[i].size, shown[i].position - kInputBufferSize);
    if (i > 0) {
      EXPECT_GE(shown[i].size, shown[i - 1].size);
    }
    sizes.insert(shown[i].size);
  }
  EXPECT_GE(sizes.size(), 4u);
  EXPECT_EQ(shown.back().size, length);
  EXPECT_EQ(shown.back().text, "100%");
}

// A file the kernel makes up as it is read cannot seek to its end and tells
// a size of 0: the extractor reads it whole, with progress and without.
TEST_F(GrowingLog, AFileThatCannotSeekToItsEndIsReadWithProgress) {
  for (const char* path : {"/proc/self/mountinfo", "/proc/cpuinfo"}) {
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    for (const char* progress : {"lines", "none"}) {
      SCOPED_TRACE(std::string(path) + ", --progress " + progress);
      const ProcessResult r = Extract({"--progress", progress, path, Path("out")});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadAll(Path("out")), "");
      // Its size of 0 says nothing of a cut; past the first refill all of
      // it has been read.
      if (std::string(progress) == "none") {
        EXPECT_EQ(r.err, "");
        continue;
      }
      ASSERT_GE(r.err.size(), 8u) << r.err;
      EXPECT_EQ(r.err.substr(0, 3), "0%\n") << r.err;
      const std::string rest = r.err.substr(3);
      for (std::size_t at = 0; at < rest.size(); at += 5) EXPECT_EQ(rest.substr(at, 5), "100%\n") << r.err;
    }
  }
}

// The extractor says so when its log is cut under it (copytruncate): its
// statements file is a named pipe that the test stops reading, so that the
// cut falls in the middle of the run, whatever the machine's speed.
TEST_F(GrowingLog, TheExtractorWarnsOnceOfALogCutDuringTheRun) {
  const std::string start = Batch(0, 100000);  // some megabytes to read
  std::string full;
  for (int i = 0; i < 100000; ++i) full += Statement(0, i) + ";\r\n";
  const std::string fifo = Path("out");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Cut to three quarters while about a third is read: ahead of the reader,
  // as a 4 GiB log cut to 3 GiB when 377 MB had been read.
  const auto ahead = static_cast<std::int64_t>(start.size() * 3 / 4);
  struct Case {
    const char* name;
    std::int64_t cutTo;  // -1: not cut
  } cases[] = {{"emptied", 0}, {"cut to 100000 bytes", 100000}, {"cut ahead of the reader", ahead}, {"not cut", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(log_, start);
    testing::Process extractor(testing::ExtractorCommand({log_, fifo}));
    ASSERT_TRUE(extractor.Started());
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string output;
    char buffer[65536];
    // A third of the statements: the run has read about a third of the log,
    // and waits for the pipe while the log is cut.
    while (output.size() < full.size() / 3) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      ASSERT_GT(got, 0);
      output.append(buffer, static_cast<std::size_t>(got));
    }
    if (c.cutTo >= 0) {
      ASSERT_EQ(::truncate(log_.c_str(), static_cast<off_t>(c.cutTo)), 0);
    }
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    const ProcessResult r = extractor.Wait();
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.cutTo < 0) {
      EXPECT_TRUE(output == full);
      EXPECT_EQ(r.err, "");
      continue;
    }
    // What was read before the cut is there, nothing else; one line says
    // what happened.
    EXPECT_TRUE(testing::IsCutShortOf(output, full));
    EXPECT_LT(output.size(), full.size());
    if (c.cutTo == ahead) {
      EXPECT_TRUE(output == testing::DefaultOutput(start.substr(0, static_cast<std::size_t>(ahead))));
    }
    EXPECT_EQ(r.err, "corvalen-extract: warning: '" + log_ + "' was cut during the run, from " +
                         std::to_string(start.size()) + " bytes to " + std::to_string(c.cutTo) +
                         " bytes: statements after the cut may be missing\n");
  }
}

}  // namespace
}  // namespace corvalen
