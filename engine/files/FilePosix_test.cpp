
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "File.h"
#include "FileMessages.h"
#include "ProcessStart.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

// What only POSIX has: the rest is asked of every file layer in
// FileSystem_contract_test.cpp.
class FilePosixTest : public testing::TempDirTest {
 protected:
  FileSystem& files_ = DefaultFileSystem();
};

// A file the kernel makes up as it is read tells a size of 0 and cannot
// seek to its end, yet reads like any other.
TEST_F(FilePosixTest, AFileMadeUpAsItIsReadIsReadToItsEnd) {
  for (const char* path : {"/proc/self/mountinfo", "/proc/cpuinfo"}) {
    auto input = files_.OpenInput(path);
    EXPECT_EQ(input->Size(), 0) << path;
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = input->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    EXPECT_NE(text.find('\n'), std::string::npos) << path;
    EXPECT_EQ(input->Position(), static_cast<std::int64_t>(text.size())) << path;
    EXPECT_EQ(input->Size(), 0) << path;
  }
}

// A log handed over as standard input is held as one opened by name.
TEST_F(FilePosixTest, StandardInputThatIsAFileIsHeldAsALog) {
  Write(Path("log"), "line\n");
  Write(Path("other"), "x");
  const int savedInput = ::dup(STDIN_FILENO);
  ASSERT_GE(savedInput, 0);
  const auto inputFrom = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
    ::close(fd);
  };
  inputFrom(Path("log"));
  auto log = OpenStandardInput();
  // Another run may not make it its output while it is read, and may once
  // the run is over, though standard input is still open on it.
  auto other = files_.OpenInput(Path("other"));
  EXPECT_THROW(files_.CreateOutput(Path("log"), *other), FileError);
  EXPECT_EQ(ReadAll(Path("log")), "line\n");
  log.reset();
  EXPECT_NO_THROW(files_.CreateOutput(Path("log"), *other));

  // The statements file of a run in progress is no log, even on standard input.
  auto output = files_.CreateOutput(Path("out"), *other);
  output->Write("busy", 4);
  inputFrom(Path("out"));
  try {
    OpenStandardInput();
    ADD_FAILURE() << "another run's statements file was taken as the log";
  } catch (const FileError& e) {
    EXPECT_EQ(e.what(), std::string(OutputOfAnotherRun(kStandardStreamName).what()));
  }
  ASSERT_EQ(::dup2(savedInput, STDIN_FILENO), STDIN_FILENO);
  ::close(savedInput);
}

TEST_F(FilePosixTest, LocksTheLogsWriterHoldsNeverStopTheReadOurOwnDo) {
  Write(Path("log"), "line\n");
  Write(Path("other"), "x");
  // The log's writer, on its own open of the file, with each kind of lock.
  const int writer = ::open(Path("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from 0 to the end, however far it grows
  const struct {
    const char* lock;
    std::function<bool()> take;
    std::function<void()> release;
  } locks[] = {
      {"flock", [&] { return ::flock(writer, LOCK_EX | LOCK_NB) == 0; }, [&] { ::flock(writer, LOCK_UN); }},
      {"open file description lock", [&] { return ::fcntl(writer, F_OFD_SETLK, &whole) == 0; },
       [&] {
         struct flock unlock = whole;
         unlock.l_type = F_UNLCK;
         ::fcntl(writer, F_OFD_SETLK, &unlock);
       }},
  };
  for (const auto& l : locks) {
    ASSERT_TRUE(l.take()) << l.lock;
    std::unique_ptr<InputFile> input;
    ASSERT_NO_THROW(input = files_.OpenInput(Path("log"))) << l.lock;
    char buffer[16];
    EXPECT_EQ(input->Read(buffer, sizeof buffer), 5u) << l.lock;
    // Held by a program, the file is no statements file.
    auto other = files_.OpenInput(Path("other"));
    EXPECT_THROW(files_.CreateOutput(Path("log"), *other), FileError) << l.lock;
    l.release();
  }
  ::close(writer);

  // Our own locks: a statements file being written is no log, a log being
  // read is no statements file.
  auto other = files_.OpenInput(Path("other"));
  auto output = files_.CreateOutput(Path("out"), *other);
  try {
    files_.OpenInput(Path("out"));
    FAIL() << "a statements file being written was opened as a log";
  } catch (const FileError& e) {
    EXPECT_EQ(e.what(), std::string(OutputOfAnotherRun(Path("out")).what()));
  }
  auto log = files_.OpenInput(Path("log"));
  EXPECT_THROW(files_.CreateOutput(Path("log"), *other), FileError);
  EXPECT_EQ(ReadAll(Path("log")), "line\n");
}

TEST_F(FilePosixTest, AFullDiskIsAFailedWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Write(Path("log"), "x");
  auto input = files_.OpenInput(Path("log"));
  auto output = files_.CreateOutput("/dev/full", *input);
  try {
    output->Write("abc", 3);
    FAIL() << "the write to a full device succeeded";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    EXPECT_EQ(dynamic_cast<const ReaderGone*>(&e), nullptr) << "a full disk is no reader that left";
  }
}

TEST_F(FilePosixTest, APipeNobodyReadsAnyMoreIsTold) {
  ASSERT_TRUE(PrepareProcess());  // SIGPIPE ignored, as in the programs
  Write(Path("log"), "x");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto input = files_.OpenInput(Path("log"));
  auto output = files_.CreateOutput(Path("fifo"), *input);
  output->Write("abc", 3);
  ::close(reader);
  try {
    output->Write("def", 3);
    FAIL() << "the write to a pipe without reader succeeded";
  } catch (const ReaderGone& e) {
    EXPECT_NE(std::string(e.what()).find("Broken pipe"), std::string::npos) << e.what();
  }
}

// Bytes the system holds in memory are read without waiting, from the
// file's own offset, and bytes it would have to fetch are not; a pipe cannot
// tell.
TEST_F(FilePosixTest, ReadyBytesAreThoseInMemory) {
  std::string data(3 * 4096, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
  Write(Path("log"), data);
  char buffer[3 * 4096];
  {
    auto input = files_.OpenInput(Path("log"));
    const std::optional<std::size_t> first = input->ReadReady(buffer, 5);
    if (!first) GTEST_SKIP() << "this kernel reads nothing without waiting (no RWF_NOWAIT)";
    EXPECT_EQ(*first, 5u);
    EXPECT_EQ(std::string(buffer, 5), data.substr(0, 5));
    EXPECT_EQ(input->Read(buffer, 10), 10u);  // goes on where it stopped
    EXPECT_EQ(std::string(buffer, 10), data.substr(5, 10));
    EXPECT_EQ(input->ReadReady(buffer, sizeof buffer), std::optional<std::size_t>(data.size() - 15));
    EXPECT_EQ(input->Position(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(input->ReadReady(buffer, sizeof buffer), std::optional<std::size_t>(0));  // the end
  }
  {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    const int keep = ::open(Path("fifo").c_str(), O_RDWR | O_NONBLOCK);  // so that the open below returns
    ASSERT_GE(keep, 0);
    auto pipe = files_.OpenInput(Path("fifo"));
    EXPECT_EQ(pipe->ReadReady(buffer, 10), std::nullopt);
    ::close(keep);
  }
  // Put on the disk and dropped from memory, unless the file system keeps
  // its files in memory anyway.
  const int fd = ::open(Path("log").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fsync(fd), 0);
  ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
  void* map = ::mmap(nullptr, data.size(), PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(map, MAP_FAILED);
  unsigned char resident[3] = {};
  ASSERT_EQ(::mincore(map, data.size(), resident), 0);
  ::munmap(map, data.size());
  ::close(fd);
  if (resident[0] & 1) GTEST_SKIP() << "this file system keeps the file in memory: nothing to wait for";
  auto cold = files_.OpenInput(Path("log"));
  EXPECT_EQ(cold->ReadReady(buffer, 4096), std::optional<std::size_t>(0));
  EXPECT_EQ(cold->Read(buffer, 4096), 4096u);
  EXPECT_TRUE(std::string(buffer, 4096) == data.substr(0, 4096)) << "another first page";
}

}  // namespace
}  // namespace corvalen
