#include "ProgressPrinter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "MemoryFiles.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

// Standard error pointed at a file for as long as this lives.
class CaughtStandardError {
 public:
  explicit CaughtStandardError(const std::string& path)
      : saved_(::dup(STDERR_FILENO)), file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {
    EXPECT_GE(saved_, 0);
    EXPECT_GE(file_, 0);
    EXPECT_EQ(::dup2(file_, STDERR_FILENO), STDERR_FILENO);
  }
  ~CaughtStandardError() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(file_);
  }
  CaughtStandardError(const CaughtStandardError&) = delete;
  CaughtStandardError& operator=(const CaughtStandardError&) = delete;

 private:
  int saved_;
  int file_;
};

using ProgressPrinterTest = testing::TempDirTest;

// Texts of every length the run makes and a few it never does, each shown
// once and then repeated by counts that stop short of the printer's buffer
// of 64 KiB, fill it exactly, and go on past it once or many times over.
TEST_F(ProgressPrinterTest, LinesAreEachTextOnceForEveryTimeItWasShown) {
  std::vector<std::pair<std::string, std::size_t>> calls;
  const std::size_t buffer = 64 * 1024;
  const std::string texts[] = {"0%", "12%", "100%", "a text of thirty-two bytes ....", std::string(70000, 'x')};
  for (const std::string& text : texts) {
    const std::size_t line = text.size() + 1;
    std::vector<std::size_t> counts = {0, 1, 7};
    if (line < buffer)
      counts.insert(counts.end(), {buffer / line - 1, buffer / line, buffer / line + 1, 3 * buffer / line + 5});
    for (const std::size_t times : counts) calls.emplace_back(text, times);
  }
  std::string expected;
  {
    CaughtStandardError caught(Path("err"));
    ProgressPrinter printer(ProgressMode::Lines);
    const ProgressReceiver show = printer.Callback();
    std::string last;
    for (const auto& [text, times] : calls) {
      if (text != last) {
        show(text, 0, 0);
        expected += text + "\n";
        last = text;
      }
      show.Repeat(text, 0, 0, times);
      for (std::size_t i = 0; i < times; ++i) expected += text + "\n";
    }
    printer.Finish();
  }
  const std::string printed = ReadAll(Path("err"));
  ASSERT_EQ(printed.size(), expected.size());
  EXPECT_TRUE(printed == expected);
}

// Several logs: each text names its log; the total is the bytes read of the
// logs before, and of this one, against all their sizes, the log being read
// counted at the size told last (it may grow), and left out when a size is
// not known. A repeat stands where the text before it stood.
TEST_F(ProgressPrinterTest, SeveralLogsNameTheLogAndTheTotal) {
  struct Show {
    std::size_t log;  // the one Reading was told of
    std::string text;
    std::int64_t position, size;
    std::size_t repeats;
    std::string line;
  };
  const struct {
    std::vector<std::int64_t> sizes;
    std::vector<Show> shows;
  } cases[] = {
      {{100, 300},
       {{0, "0%", 0, 100, 0, "1/2 a.log 0%, 0% of all"},
        {0, "50%", 50, 100, 2, "1/2 a.log 50%, 12% of all"},  // 12.5 %, halves to even
        {0, "100%", 100, 100, 0, "1/2 a.log 100%, 25% of all"},
        {1, "0%", 0, 300, 0, "2/2 b 0%, 25% of all"},
        {1, "67%", 200, 300, 0, "2/2 b 67%, 75% of all"},
        {1, "100%", 500, 500, 1, "2/2 b 100%, 100% of all"}}},  // grown during the run
      {{100, -1},  // b's size not known at the start: no total
       {{0, "50%", 50, 100, 0, "1/2 a.log 50%"}, {1, "100%", 20, 0, 0, "2/2 b 100%"}}},
  };
  for (const auto& c : cases) {
    std::string expected;
    {
      CaughtStandardError caught(Path("err"));
      ProgressPrinter printer(ProgressMode::Lines);
      printer.Logs({"a.log", "b"}, c.sizes);
      std::size_t reading = SIZE_MAX;
      std::unique_ptr<testing::MemoryInputFile> input;
      ProgressReceiver show;
      for (const Show& s : c.shows) {
        if (s.log != reading) {
          input = std::make_unique<testing::MemoryInputFile>("");
          printer.Reading(*input, s.log);
          show = printer.Callback();
          reading = s.log;
        }
        show(s.text, s.position, s.size);
        show.Repeat(s.text, s.position, s.size, s.repeats);
        for (std::size_t i = 0; i <= s.repeats; ++i) expected += s.line + "\n";
      }
      printer.Finish();
    }
    EXPECT_EQ(ReadAll(Path("err")), expected);
  }
}

}  // namespace
}  // namespace corvalen
