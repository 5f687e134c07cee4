// corvalen-extract.exe reading its log from an anonymous pipe whose writer
// pauses: the statements found so far are written while the run waits for
// more, not only once the pipe ends. The statements file is shared with
// nobody while the run holds it, so its size is what can be looked at.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "GeneratedLogs.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

using testing::kLead;

// -1 when the file cannot be asked.
LONGLONG SizeOf(const std::string& path) {
  // Asking for attributes alone is no sharing violation.
  const HANDLE h = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  const bool asked = ::GetFileSizeEx(h, &size);
  ::CloseHandle(h);
  return asked ? size.QuadPart : -1;
}

// Waits up to 10 s for the file to reach `size`; the size last seen.
LONGLONG WaitForSize(const std::string& path, std::size_t size) {
  LONGLONG seen = -1;
  for (int i = 0; i < 1000 && (seen = SizeOf(path)) != static_cast<LONGLONG>(size); ++i) ::Sleep(10);
  return seen;
}

struct PauseCase {
  const char* Name;
  std::string First, FirstStatements;    // written, then the writer pauses
  std::string Second, SecondStatements;  // written, then the writer pauses again
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.Name; }

std::string Many(int count, std::string* statements) {
  std::string log;
  for (int i = 0; i < count; ++i) {
    const std::string statement = "INSERT INTO TESTDTA.F0911 VALUES (" + std::to_string(i) + ")";
    log += kLead + statement + "\r\n" + kLead + "SELECT 1\r\n";
    *statements += statement + ";\r\n";
  }
  return log;
}

PauseCase ManyLines() {
  PauseCase c{"ManyLines", {}, {}, kLead + "DELETE FROM TESTDTA.F2\r\n", "DELETE FROM TESTDTA.F2;\r\n"};
  c.First = Many(300, &c.FirstStatements);  // about 20 KB, less than a read-ahead block
  return c;
}

class PausedPipe : public testing::TempDirTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PausedPipe, StatementsFoundAreWrittenWhileTheWriterPauses) {
  const PauseCase& c = GetParam();
  const std::string out = Path("out.sql");

  testing::PipedProcess run({CORVALEN_EXTRACT, "-", out}, "NUL");
  ASSERT_TRUE(run.Started()) << run.Error();
  run.CloseProgramsEnd();

  const auto put = [&](const std::string& data) {
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(run.Input(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
    EXPECT_EQ(written, data.size());
  };
  put(c.First);
  EXPECT_EQ(WaitForSize(out, c.FirstStatements.size()), static_cast<LONGLONG>(c.FirstStatements.size()))
      << "while the writer pauses after the first part";
  // Why only the size: a reader of the file is refused while the run holds
  // it, so that reading it shows nothing until the run ends.
  const HANDLE reader = ::CreateFileA(out.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
  if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
  put(c.Second);
  const std::size_t both = c.FirstStatements.size() + c.SecondStatements.size();
  EXPECT_EQ(WaitForSize(out, both), static_cast<LONGLONG>(both)) << "while the writer pauses after the second part";

  run.CloseInput();
  EXPECT_EQ(run.Wait(20000), 0u);
  EXPECT_EQ(ReadAll(out), c.FirstStatements + c.SecondStatements);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PausedPipe,
    ::testing::Values(PauseCase{"OneLine", kLead + "UPDATE TESTDTA.F1 SET A=1\r\n", "UPDATE TESTDTA.F1 SET A=1;\r\n",
                                kLead + "DELETE FROM TESTDTA.F2\r\n", "DELETE FROM TESTDTA.F2;\r\n"},
                      PauseCase{"OneLineEndingInLF", kLead + "UPDATE TESTDTA.F1 SET A=1\n",
                                "UPDATE TESTDTA.F1 SET A=1;\r\n", kLead + "SELECT 1\n" + kLead + "DELETE FROM TESTDTA.F2\n",
                                "DELETE FROM TESTDTA.F2;\r\n"},
                      ManyLines()),
    [](const ::testing::TestParamInfo<PauseCase>& tested) { return std::string(tested.param.Name); });

}  // namespace
}  // namespace corvalen
