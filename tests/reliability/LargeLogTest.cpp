// Logs past the sizes where 32-bit positions and sizes break, made as sparse
// files so that they cost little disk. Slow: run on request only
// (docs/reliability.md gives the command).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Extractor.h"
#include "GeneratedLogs.h"
#include "InputReader.h"
#include "Progress.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::Extract;
using testing::kLead;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

struct Piece {
  std::int64_t offset;
  std::string bytes;
};

class LargeLog : public testing::TempDirTest {
 protected:
  // A file system of sparse files, when the temporary folder is none.
  fs::path Parent() const override {
    const char* where = std::getenv("CORVALEN_LARGE_DIR");
    return where != nullptr ? fs::path(where) : TempDirTest::Parent();
  }

  // A file of `size` bytes, NUL everywhere but at the pieces. False when the
  // file system cannot leave the gaps unallocated.
  bool MakeSparse(const std::string& path, std::int64_t size, const std::vector<Piece>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const Piece& p : pieces)
      EXPECT_EQ(::pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)),
                static_cast<ssize_t>(p.bytes.size()));
    struct stat st;
    ::fstat(fd, &st);
    ::close(fd);
    return static_cast<std::int64_t>(st.st_blocks) * 512 < kGiB / 16;
  }

};

TEST_F(LargeLog, StatementsAtTheStartTheMiddleAndTheEndOfALogPast4GiB) {
  const std::int64_t size = 4 * kGiB + 123457;  // not a whole number of buffers
  struct Statement {
    std::int64_t lineStart;
    std::string text;
    bool lineEnd;
  };
  std::vector<Statement> statements = {
      {0, "INSERT INTO TESTDTA.F0 VALUES (1)", true},
      {2 * kGiB - 40, "UPDATE TESTDTA.F1 SET A='across 2 GiB'", true},
      {3 * kGiB + 7, "DELETE FROM TESTDTA.F2 WHERE B='at 3 GiB'", true},
      {4 * kGiB - 45, "UPDATE TESTDTA.F3 SET C='across 4 GiB'", true},
      {0, "DELETE FROM TESTDTA.F4 WHERE D='the last line'", false},
  };
  // The last line ends with the file, without a line end.
  statements.back().lineStart = size - static_cast<std::int64_t>(kLead.size() + statements.back().text.size());
  std::vector<Piece> pieces;
  std::vector<std::int64_t> ends;  // offset of each statement line's end
  std::string expectedOutput;
  for (const Statement& s : statements) {
    std::string line = kLead + s.text + (s.lineEnd ? "\n" : "");
    if (s.lineStart > 0) pieces.push_back({s.lineStart - 1, "\n"});
    pieces.push_back({s.lineStart, line});
    ends.push_back(s.lineEnd ? s.lineStart + static_cast<std::int64_t>(line.size()) - 1 : -1);
    expectedOutput += s.text + ";\r\n";
  }
  const std::string log = Path("big.log");
  if (!MakeSparse(log, size, pieces)) GTEST_SKIP() << "no sparse files in " << dir_;

  const ProcessResult r = Extract({"--progress", "lines", log, Path("out.sql")});
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 500);
  EXPECT_EQ(ReadAll(Path("out.sql")), expectedOutput);

  // Every text the window would show: one per refill, at whole buffers, and
  // one after each statement, at the position of the refill that found its end.
  std::string expectedProgress;
  const std::int64_t buffer = kInputBufferSize;
  const std::int64_t reads = (size + buffer - 1) / buffer;
  for (std::int64_t k = 0; k <= reads; ++k) {
    expectedProgress += ProgressText(std::min(k * buffer, size), size) + "\n";
    for (const std::int64_t end : ends) {
      const bool found = end >= 0 ? end / buffer == k : k == reads;
      if (found) expectedProgress += ProgressText(std::min((k + 1) * buffer, size), size) + "\n";
    }
  }
  EXPECT_EQ(r.err.size(), expectedProgress.size());
  EXPECT_TRUE(r.err == expectedProgress) << "the progress texts differ";
  // Percentages near the 2 GiB and 4 GiB marks, where 32 bits would wrap.
  EXPECT_NE(r.err.find("\n50%\n"), std::string::npos);
  EXPECT_NE(r.err.find("\n100%\n"), std::string::npos);
}

TEST_F(LargeLog, ASingleLineOf1GiB) {
  const std::string statement = "UPDATE TESTDTA.F1 SET A='";
  const std::int64_t size = kGiB;
  const std::string log = Path("line.log");
  if (!MakeSparse(log, size, {{0, kLead + statement}})) GTEST_SKIP() << "no sparse files in " << dir_;
  const ProcessResult r = Extract({log, Path("out.sql")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = statement;
  expected.resize(5000, '\0');
  EXPECT_EQ(ReadAll(Path("out.sql")), expected + ";\r\n");
  // The line is never held whole.
  struct rusage usage;
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kilobytes";
}

}  // namespace
}  // namespace corvalen
