// corvalen-extract.exe against files that other processes hold, the way
// Windows shares them: the log is shared for reading and writing, the
// statements file with nobody.
#include <windows.h>

#include <gtest/gtest.h>

#include "Extractor.h"
#include "GeneratedLogs.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

using testing::Extract;
using testing::kLead;
using testing::ProcessResult;

const std::string kLog = kLead + "UPDATE TESTDTA.F1 SET A=1\r\n" + kLead + "DELETE FROM TESTDTA.F2\r\n";
const std::string kStatements = "UPDATE TESTDTA.F1 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\n";
// Another run's statements file: one the run may write over, so that only
// the sharing or the attributes refuse it.
const std::string kOtherStatements = "UPDATE TESTDTA.F9 SET B=2;\r\n";

// A handle that this process keeps open while the extractor runs.
class Held {
 public:
  Held(const std::string& path, DWORD access, DWORD share, DWORD disposition)
      : handle_(::CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                              nullptr)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (ok()) ::CloseHandle(handle_);
  }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Write(const std::string& data) {
    DWORD put = 0;
    ASSERT_TRUE(::WriteFile(handle_, data.data(), static_cast<DWORD>(data.size()), &put, nullptr));
    ASSERT_EQ(put, data.size());
  }

 private:
  HANDLE handle_;
};

class ExtractWindows : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    Write(Path("log"), kLog);
  }
  static void ExpectFailure(const ProcessResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.substr(0, message.size() + 20), "corvalen-extract: " + message + " '") << r.err;
    EXPECT_EQ(r.err.find("--force"), std::string::npos) << r.err;
  }
};

// Each spelling of the log is the file layer's to know (FileWin32_test);
// here the extractor's way of telling one.
TEST_F(ExtractWindows, TheLogAsItsOwnOutputIsRefused) {
  ASSERT_TRUE(::CreateHardLinkA(Path("hard").c_str(), Path("log").c_str(), nullptr));
  const ProcessResult r = Extract({Path("log"), Path("hard")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "corvalen-extract: Cannot open output file '" + Path("hard") +
                       "': it is the log being read, so it cannot be the statements file too\n");
  EXPECT_EQ(ReadAll(Path("log")), kLog);
}

TEST_F(ExtractWindows, AnOutputHeldByAnotherProcessIsNotCreated) {
  Write(Path("out"), kOtherStatements);
  struct Holder {
    const char* who;
    DWORD access;
    DWORD share;
  } holders[] = {
      {"a run writing it", GENERIC_READ | GENERIC_WRITE, 0},
      {"a viewer sharing everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"a writer sharing reads", GENERIC_WRITE, FILE_SHARE_READ},
  };
  for (const Holder& h : holders) {
    {
      Held held(Path("out"), h.access, h.share, OPEN_EXISTING);
      ASSERT_TRUE(held.ok()) << h.who;
      ExpectFailure(Extract({Path("log"), Path("out")}), "Cannot open output file");
    }
    EXPECT_EQ(ReadAll(Path("out")), kOtherStatements) << h.who;
  }
  // Once nobody holds it, it is overwritten.
  const ProcessResult r = Extract({Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), kStatements);
}

TEST_F(ExtractWindows, TheLogIsReadWhileItsWriterHoldsIt) {
  // The program that writes the log keeps it open, sharing it for reading.
  for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    Held writer(Path("log"), FILE_APPEND_DATA, share, OPEN_EXISTING);
    ASSERT_TRUE(writer.ok());
    const ProcessResult r = Extract({Path("log"), Path("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(Path("out")), kStatements);
  }
}

TEST_F(ExtractWindows, ALogThatNobodyMayReadDoesNotOpen) {
  Held locked(Path("log"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_TRUE(locked.ok());
  Write(Path("out"), "keep");
  ExpectFailure(Extract({Path("log"), Path("out")}), "Cannot open input file");
  EXPECT_EQ(ReadAll(Path("out")), "keep");
}

TEST_F(ExtractWindows, ReadOnlyFiles) {
  Write(Path("out"), kOtherStatements);
  ASSERT_TRUE(::SetFileAttributesA(Path("out").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::SetFileAttributesA(Path("log").c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectFailure(Extract({Path("log"), Path("out")}), "Cannot open output file");
  EXPECT_EQ(ReadAll(Path("out")), kOtherStatements);
  const ProcessResult r = Extract({Path("log"), Path("new")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("new")), kStatements);
  for (const char* name : {"out", "log"}) ::SetFileAttributesA(Path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ExtractWindows, ProgressAndMessagesEndInLineFeedsOnly) {
  // No text-mode translation on the way out: the same bytes as everywhere.
  const ProcessResult r = Extract({"--progress", "lines", Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "0%\n100%\n100%\n100%\n");
  const ProcessResult help = Extract({"--help"});
  EXPECT_EQ(help.out.find('\r'), std::string::npos);
  EXPECT_EQ(help.out.rfind("Usage: corvalen-extract", 0), 0u) << help.out;
}

// The test helper itself: a program that cannot be started is told with
// the system's cause, not only as status -1.
TEST_F(ExtractWindows, AProgramThatCannotBeStartedSaysWhy) {
  const ProcessResult r = testing::RunProcess({Path("missing.exe")});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.err.rfind("RunProcess: CreateProcessW failed for " + Path("missing.exe") + ": error 2: ", 0), 0u)
      << r.err;
  EXPECT_EQ(r.err.back(), '\n');
}

}  // namespace
}  // namespace corvalen
