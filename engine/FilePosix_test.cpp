
/*
 * Exercises the file layer behind DefaultFileSystem on real files in a temporary folder. Tests
 * that create an output open an input first, because CreateOutput compares the output's identity
 * with it, and then check the exceptions or the bytes left on disk. Locks last as long as the
 * descriptors, so the order in which files are opened, closed and destroyed decides what the
 * sharing checks see.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "File.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

class FilePosixTest : public testing::TempDirTest {
 protected:
  FileSystem& files_ = DefaultFileSystem();
};

TEST_F(FilePosixTest, ReadsPositionAndSizeFollowTheFile) {
  Write(Path("log"), "hello world");
  auto input = files_.OpenInput(Path("log"));
  char buffer[4];
  EXPECT_EQ(input->Read(buffer, 4), 4u);
  EXPECT_EQ(input->Position(), 4);
  EXPECT_EQ(input->Size(), 11);
  // The temporary stream is flushed and closed at the end of this statement, so the next Size sees
  // 11 + 2 = 13 bytes.
  std::ofstream(Path("log"), std::ios::app) << "!!";  // another writer appends
  EXPECT_EQ(input->Size(), 13);
  char rest[20];
  // Only 13 - 4 = 9 bytes are left, although 20 are asked.
  EXPECT_EQ(input->Read(rest, sizeof rest), 9u);
  EXPECT_EQ(input->Read(rest, sizeof rest), 0u);
  EXPECT_EQ(input->Position(), 13);
}

TEST_F(FilePosixTest, InputThatIsMissingOrAFolderDoesNotOpen) {
  EXPECT_THROW(files_.OpenInput(Path("missing")), FileError);
  EXPECT_THROW(files_.OpenInput(dir_.string()), FileError);
}

TEST_F(FilePosixTest, ReadOnlyInputOpens) {
  Write(Path("log"), "x");
  fs::permissions(Path("log"), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_NO_THROW(files_.OpenInput(Path("log")));
}

TEST_F(FilePosixTest, OutputIsCreatedOrTruncated) {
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

TEST_F(FilePosixTest, TheLogItselfIsNeverOpenedAsOutput) {
  const std::string log = "line one\nline two\n";
  Write(Path("log"), log);
  fs::create_hard_link(Path("log"), Path("hard"));
  fs::create_symlink(Path("log"), Path("soft"));
  fs::create_directory(Path("sub"));
  auto input = files_.OpenInput(Path("log"));
  for (const std::string& other :
       {Path("log"), Path("hard"), Path("soft"), Path("sub/../log"), dir_.string() + "//log"}) {
    EXPECT_THROW(files_.CreateOutput(other, *input), FileError) << other;
    // A refusal must leave the log whole: CreateOutput opens without truncation and compares
    // device and inode before it cuts.
    EXPECT_EQ(ReadAll(Path("log")), log) << other;
  }
}

TEST_F(FilePosixTest, OutputThatCannotBeCreated) {
  Write(Path("log"), "x");
  auto input = files_.OpenInput(Path("log"));
  Write(Path("readonly"), "keep");
  // Root can open this file for writing, so for root only the check for missing write bits refuses
  // it.
  fs::permissions(Path("readonly"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_THROW(files_.CreateOutput(Path("readonly"), *input), FileError);
  EXPECT_EQ(ReadAll(Path("readonly")), "keep");
  EXPECT_THROW(files_.CreateOutput(Path("no/such/folder/out"), *input), FileError);
  EXPECT_THROW(files_.CreateOutput(dir_.string(), *input), FileError);
}

TEST_F(FilePosixTest, AnOutputIsHeldUnshared) {
  Write(Path("a"), "a");
  Write(Path("b"), "b");
  auto input = files_.OpenInput(Path("a"));
  auto output = files_.CreateOutput(Path("out"), *input);
  output->Write("busy", 4);
  // Another run may neither write over it nor read it while it is written.
  auto other = files_.OpenInput(Path("b"));
  // A flock lock belongs to one open of the file, so two opens in one process conflict as two
  // programs would.
  EXPECT_THROW(files_.CreateOutput(Path("out"), *other), FileError);
  EXPECT_THROW(files_.OpenInput(Path("out")), FileError);
  EXPECT_EQ(ReadAll(Path("out")), "busy");
  output->Close();
  output.reset();
  EXPECT_NO_THROW(files_.OpenInput(Path("out")));
  // A log being read by another run is no output either.
  EXPECT_THROW(files_.CreateOutput(Path("a"), *other), FileError);
}

TEST_F(FilePosixTest, AFullDiskIsAFailedWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Write(Path("log"), "x");
  auto input = files_.OpenInput(Path("log"));
  // A device is not a regular file, so CreateOutput skips the cut and the failure comes at the
  // write.
  auto output = files_.CreateOutput("/dev/full", *input);
  try {
    output->Write("abc", 3);
    FAIL() << "the write to a full device succeeded";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace corvalen
