// A log read from a pipe whose writer pauses, as `tail -f log | ...` gives
// it: the statements found so far are in the statements file while the run
// waits for more, not only once the pipe ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "GoCommand.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

std::string Statements(int batch, int count, std::string* records) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string statement = "INSERT INTO TESTDTA.F0911 VALUES (" + std::to_string(batch) + ", " +
                                  std::to_string(i) + ")";
    text += std::string(28, ' ') + statement + "\n" + std::string(28, ' ') + "SELECT 1\n";
    *records += statement + ";\r\n";
  }
  return text;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class QuietFrontEnd final : public GoFrontEnd {
 public:
  void Refused(Refusal refusal, const std::string& cause) override {
    Problem = std::string(RefusalMessage(refusal)) + ": " + cause;
  }
  void Busy(bool) override {}
  ShowProgress Progress() override {
    return [](const std::string&) {};
  }
  void Failed(const std::string& text) override { Problem = text; }
  std::string Problem;
};

TEST(PausedPipe, RecordsFoundAreInTheFileWhileTheWriterPauses) {
  std::string pattern = (fs::temp_directory_path() / "corvalen-pipe-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path fifo = dir / "log";
  const fs::path out = dir / "out.sql";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  SettingsTexts texts;
  texts.InputFileName = fifo.string();
  texts.OutputFileName = out.string();
  QuietFrontEnd frontEnd;
  GoOutcome outcome = GoOutcome::Failed;
  std::thread run([&] { outcome = GoCommand(texts, DefaultFileSystem(), frontEnd); });

  // Opening blocks until the run has opened its end.
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  std::string records;
  const std::string first = Statements(0, 300, &records);  // about 35 KB, less than a read-ahead block
  EXPECT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));

  // The writer pauses; the run is waiting on the pipe.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string seen;
  while ((seen = Contents(out)) != records && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, records) << "after the first batch";

  // And after a second pause.
  const std::string second = Statements(1, 1000, &records);
  EXPECT_EQ(::write(writer, second.data(), second.size()), static_cast<ssize_t>(second.size()));
  while ((seen = Contents(out)) != records && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, records) << "after the second batch";

  ::close(writer);
  run.join();
  EXPECT_EQ(outcome, GoOutcome::Done) << frontEnd.Problem;
  EXPECT_EQ(Contents(out), records);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvalen
