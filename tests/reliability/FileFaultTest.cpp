// Faults of the file system: reads and writes that fail during a run and
// disks that fill up. Reported, never passed off as a good run, and what was
// found before a fault is kept. Outputs that cannot be created are the file
// layer's to refuse (FilePosix_test).
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "ByteModel.h"
#include "ExtractionRun.h"
#include "InputReader.h"
#include "Extractor.h"
#include "GeneratedLogs.h"
#include "MemoryFiles.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::ProcessResult;
using testing::DefaultOutput;
using testing::Extract;
using testing::kLead;

RunSettings Defaults() { return *MakeRunSettings(SettingsTexts{}); }

// Statement lines of varied length, `size` bytes in all.
std::string StatementLog(std::size_t size) {
  std::string log;
  for (int i = 0; log.size() < size; ++i)
    log += kLead + "UPDATE TESTDTA.F4211 SET A=" + std::to_string(i) + std::string(i % 37, 'x') + "\n";
  log.resize(size);
  return log;
}

TEST(FileFaults, ReadFailingAtTheFirstAMiddleAndTheLastRefill) {
  const std::string log = StatementLog(35000);  // four reads with data, a fifth finds the end
  for (const int failing : {0, 1, 2, 3, 4}) {
    MemoryInputFile input(log);
    input.FailingRead = failing;
    MemoryOutputFile output;
    TheInputReader.Reset();
    EXPECT_THROW(ExtractionRun(Defaults(), input, output, {}), FileError) << failing;
    // Whole lines read before the failure are kept, nothing after it.
    const std::string read = log.substr(0, static_cast<std::size_t>(failing) * kInputBufferSize);
    const std::string kept = DefaultOutput(read.substr(0, read.find_last_of('\n') + 1));
    EXPECT_EQ(output.Data, kept) << failing;
    if (failing > 0) {
      EXPECT_FALSE(output.Data.empty()) << failing;
    }
  }
}

// A medium in memory whose write number `failing` stores `stored` of its
// bytes and fails; notes any write that comes after that.
class FaultyOutput final : public OutputFileWrapper {
 public:
  FaultyOutput(int failing, double stored)
      : OutputFileWrapper(std::make_unique<MemoryOutputFile>()), failing_(failing), stored_(stored) {}
  void Write(const void* data, std::size_t n) override {
    if (failed) ++writesAfterFailure;
    if (writes_++ == failing_) {
      failed = true;
      OutputFileWrapper::Write(data, static_cast<std::size_t>(static_cast<double>(n) * stored_));
      throw FileError("Cannot write 'faulty.sql': No space left on device");
    }
    OutputFileWrapper::Write(data, n);
  }
  const std::string& Data() const { return static_cast<MemoryOutputFile&>(Target()).Data; }

  bool failed = false;
  int writesAfterFailure = 0;

 private:
  int failing_;
  double stored_;
  int writes_ = 0;
};

TEST(FileFaults, WriteFailingOrShortAtTheFirstAndALaterRecord) {
  const std::string log = StatementLog(600000);
  const std::string all = DefaultOutput(log);
  ASSERT_GT(all.size(), 3u * 65536);  // several writes
  for (const int failing : {0, 1, 2}) {
    for (const double stored : {0.0, 0.5}) {
      FaultyOutput output(failing, stored);
      MemoryInputFile input(log);
      TheInputReader.Reset();
      EXPECT_THROW(ExtractionRun(Defaults(), input, output, {}), FileError) << failing << " " << stored;
      EXPECT_TRUE(output.failed);
      EXPECT_EQ(output.writesAfterFailure, 0) << failing;
      // What reached the file is the start of the right output, nothing doubled.
      EXPECT_EQ(output.Data(), all.substr(0, output.Data().size())) << failing << " " << stored;
      if (failing > 0) {
        EXPECT_GT(output.Data().size(), 0u);
      }
    }
  }
}

class FileFaultsOnDisk : public testing::TempDirTest {
 protected:
  void TearDown() override {
    for (const fs::path& mount : mounts_) ::umount2(mount.c_str(), MNT_DETACH);
    TempDirTest::TearDown();
  }

  // A tmpfs of `size` at `name`; false when this machine does not allow it.
  bool MountTmpfs(const std::string& name, const std::string& options, unsigned long flags = 0) {
    fs::create_directory(Path(name));
    if (::mount("tmpfs", Path(name).c_str(), "tmpfs", flags, options.c_str()) != 0) return false;
    mounts_.push_back(Path(name));
    return true;
  }

  std::vector<fs::path> mounts_;
};

TEST_F(FileFaultsOnDisk, ADiskThatFillsUpDuringTheRun) {
  if (!MountTmpfs("small", "size=64k"))
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const std::string log = StatementLog(400000);
  Write(Path("log"), log);
  const std::string all = DefaultOutput(log);
  ASSERT_GT(all.size(), 2u * 65536);
  const ProcessResult r = Extract({"--progress", "none", Path("log"), Path("small/out.sql")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  const std::string written = ReadAll(Path("small/out.sql"));
  EXPECT_EQ(written, all.substr(0, written.size()));

  // The same disk with room enough: the whole output and success.
  fs::remove(Path("small/out.sql"));
  const std::string shortLog = StatementLog(20000);
  Write(Path("short"), shortLog);
  const ProcessResult ok = Extract({Path("short"), Path("small/out.sql")});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ReadAll(Path("small/out.sql")), DefaultOutput(shortLog));
}

// A real read that fails: the extractor's own memory at address 0, which is
// never mapped, read through the file layer like any log.
TEST_F(FileFaultsOnDisk, AReadThatFailsIsReportedNotTakenForTheEnd) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  const ProcessResult r = Extract({"/proc/self/mem", Path("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot read '/proc/self/mem'"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), "");
}

}  // namespace
}  // namespace corvalen
