#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "File.h"
#include "FileMessages.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

class FileWin32Test : public testing::TempDirTest {
 protected:
  std::string Dir() const { return dir_.string(); }
  static void MakeReadOnly(const std::string& path) {
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
  }

  FileSystem& files_ = DefaultFileSystem();
};

TEST_F(FileWin32Test, ReadsPositionAndSizeFollowTheFile) {
  Write(Path("log"), "hello world");
  auto input = files_.OpenInput(Path("log"));
  char buffer[4];
  EXPECT_EQ(input->Read(buffer, 4), 4u);
  EXPECT_EQ(input->Position(), 4);
  EXPECT_EQ(input->Size(), 11);
  std::ofstream(Path("log"), std::ios::app | std::ios::binary) << "!!";  // another writer appends
  EXPECT_EQ(input->Size(), 13);
  char rest[20];
  EXPECT_EQ(input->Read(rest, sizeof rest), 9u);
  EXPECT_EQ(std::string(rest, 9), "o world!!");
  EXPECT_EQ(input->Read(rest, sizeof rest), 0u);
  EXPECT_EQ(input->Position(), 13);
}

TEST_F(FileWin32Test, BytesGoThroughUnchanged) {
  // Line ends, a NUL and the byte a text-mode stream takes for the end.
  const std::string bytes("a\nb\r\nc\rd\x1a\0e\xff\n\n\r", 15);
  Write(Path("log"), bytes);
  auto input = files_.OpenInput(Path("log"));
  char buffer[64];
  ASSERT_EQ(input->Read(buffer, sizeof buffer), bytes.size());
  EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
  auto output = files_.CreateOutput(Path("out"), *input);
  output->Write(bytes.data(), bytes.size());
  output->Close();
  EXPECT_EQ(ReadAll(Path("out")), bytes);
}

TEST_F(FileWin32Test, SizesPastFourGigabytes) {
  // A sparse file: only its length is asked for, which 32 bits cannot hold.
  const std::int64_t size = (std::int64_t{1} << 32) + 3;
  {
    const HANDLE h = ::CreateFileA(Path("big").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized = ::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
    ::CloseHandle(h);
    if (!sized) GTEST_SKIP() << "no room for a sparse file here";
  }
  auto input = files_.OpenInput(Path("big"));
  EXPECT_EQ(input->Size(), size);
  char buffer[16];
  EXPECT_EQ(input->Read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(input->Position(), 16);
}

TEST_F(FileWin32Test, InputThatIsMissingOrAFolderDoesNotOpen) {
  for (const std::string& path : {Path("missing"), Dir(), Path("no\\such\\folder\\log")}) {
    try {
      files_.OpenInput(path);
      ADD_FAILURE() << path << " opened";
    } catch (const FileError& e) {
      const std::string message = e.what();
      const std::string lead = "Cannot open '" + path + "': ";
      EXPECT_EQ(message.substr(0, lead.size()), lead) << message;
      EXPECT_GT(message.size(), lead.size()) << "the system's reason is missing";
      EXPECT_GT(static_cast<unsigned char>(message.back()), ' ') << message;
    }
  }
}

TEST_F(FileWin32Test, ReadOnlyInputOpens) {
  Write(Path("log"), "x");
  MakeReadOnly(Path("log"));
  EXPECT_NO_THROW(files_.OpenInput(Path("log")));
}

TEST_F(FileWin32Test, OutputIsCreatedOrTruncated) {
  Write(Path("log"), "log");
  auto input = files_.OpenInput(Path("log"));
  Write(Path("out"), "old contents that must go");
  auto output = files_.CreateOutput(Path("out"), *input);
  EXPECT_EQ(ReadAll(Path("out")), "");
  output->Write("abc", 3);
  output->Close();
  EXPECT_EQ(ReadAll(Path("out")), "abc");
  auto created = files_.CreateOutput(Path("new"), *input);
  EXPECT_TRUE(fs::exists(Path("new")));
}

TEST_F(FileWin32Test, TheLogItselfIsNeverOpenedAsOutput) {
  const std::string log = "line one\r\nline two\r\n";
  Write(Path("log"), log);
  ASSERT_TRUE(::CreateHardLinkA(Path("hard").c_str(), Path("log").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(Path("sub").c_str(), nullptr));
  auto input = files_.OpenInput(Path("log"));
  std::string slashes = Path("log");
  for (char& c : slashes)
    if (c == '\\') c = '/';
  // "Log ": the system drops the trailing blank; the message keeps the name as given.
  for (const std::string& other : {Path("log"), Path("LOG"), Path("Log "), Path("hard"), Path("sub\\..\\log"),
                                   Dir() + "\\.\\log", slashes}) {
    try {
      files_.CreateOutput(other, *input);
      ADD_FAILURE() << other << " was opened as output";
    } catch (const FileError& e) {
      EXPECT_EQ(e.what(), std::string(LogAsOutput(other).what()));  // told as the log, not as a sharing violation
    }
    EXPECT_EQ(ReadAll(Path("log")), log) << other;
  }
  // Reading goes on from where it was.
  char buffer[64];
  EXPECT_EQ(input->Read(buffer, sizeof buffer), log.size());
}

TEST_F(FileWin32Test, OutputThatCannotBeCreated) {
  Write(Path("log"), "x");
  auto input = files_.OpenInput(Path("log"));
  Write(Path("readonly"), "keep");
  MakeReadOnly(Path("readonly"));
  EXPECT_THROW(files_.CreateOutput(Path("readonly"), *input), FileError);
  EXPECT_EQ(ReadAll(Path("readonly")), "keep");
  EXPECT_THROW(files_.CreateOutput(Path("no\\such\\folder\\out"), *input), FileError);
  EXPECT_THROW(files_.CreateOutput(Dir(), *input), FileError);
  EXPECT_TRUE(fs::is_directory(Dir()));
}

TEST_F(FileWin32Test, AnOutputIsHeldUnshared) {
  Write(Path("a"), "a");
  Write(Path("b"), "b");
  auto input = files_.OpenInput(Path("a"));
  auto output = files_.CreateOutput(Path("out"), *input);
  output->Write("busy", 4);
  // Another run may neither write over it nor read it while it is written.
  auto other = files_.OpenInput(Path("b"));
  EXPECT_THROW(files_.CreateOutput(Path("out"), *other), FileError);
  EXPECT_THROW(files_.OpenInput(Path("out")), FileError);
  output->Close();
  output.reset();
  EXPECT_EQ(ReadAll(Path("out")), "busy");
  EXPECT_NO_THROW(files_.OpenInput(Path("out")));
  // A log being read by another run is no output either.
  EXPECT_THROW(files_.CreateOutput(Path("a"), *other), FileError);
  EXPECT_EQ(ReadAll(Path("a")), "a");
}

TEST_F(FileWin32Test, AWriteAfterCloseFails) {
  Write(Path("log"), "x");
  auto input = files_.OpenInput(Path("log"));
  auto output = files_.CreateOutput(Path("out"), *input);
  output->Close();
  EXPECT_THROW(output->Write("abc", 3), FileError);
  EXPECT_NO_THROW(output->Close());
}

}  // namespace
}  // namespace corvalen
