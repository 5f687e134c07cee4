// What every file layer promises (File.h), asked of each: the system's own
// (POSIX or Win32, whichever this build has) and the files in memory that
// the other tests hand to runs. A layer that fails here fails its callers
// in ways their own tests would not show.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "File.h"
#include "FileMessages.h"
#include "MemoryFiles.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

// One way of naming the log as the statements file.
struct Spelling {
  std::string input;
  std::string output;
};

// An output that cannot be made, and the system's cause, where the test
// knows it for sure (empty: only the refusal is checked).
struct Refusal {
  std::string output;
  std::string cause;
};

// The operating system's files, in a fresh folder.
class SystemFiles {
 public:
#ifdef _WIN32
  static constexpr const char* kName = "Win32";
  // Windows refuses any other open of a file that is held unshared.
  static constexpr bool kOthersReadAHeldOutput = false;
#else
  static constexpr const char* kName = "Posix";
  static constexpr bool kOthersReadAHeldOutput = true;
#endif

  void Start(const fs::path& dir) { dir_ = dir; }
  void Stop() {
#ifndef _WIN32
    for (const std::string& mount : mounts_) ::umount2(mount.c_str(), MNT_DETACH);
#endif
  }

  FileSystem& Files() { return DefaultFileSystem(); }
  // `name` with "/" between its parts, written as the system writes paths.
  std::string Path(const std::string& name) const { return (dir_ / fs::path(name).make_preferred()).string(); }
  std::string Folder() const { return dir_.string(); }
  void Write(const std::string& path, const std::string& data) { testing::WriteFile(path, data); }
  // Another log, beside the first.
  void AddLog(const std::string& path, const std::string& data) { Write(path, data); }
  std::string ReadAll(const std::string& path) { return testing::ReadFile(path); }
  // As another process that writes the log.
  void Append(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::app | std::ios::binary) << data;
  }
  bool Exists(const std::string& path) { return fs::exists(path); }

  void MakeReadOnly(const std::string& path) {
#ifdef _WIN32
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
#else
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
  }

  // Every way of naming the log `Path("log")` twice that the system has,
  // with what they need made beside it.
  std::vector<Spelling> SpellingsOfTheLog() {
    const std::string log = Path("log");
#ifdef _WIN32
    EXPECT_TRUE(::CreateHardLinkA(Path("hard").c_str(), log.c_str(), nullptr));
    EXPECT_TRUE(::CreateDirectoryA(Path("sub").c_str(), nullptr));
    std::string slashes = log;
    for (char& c : slashes)
      if (c == '\\') c = '/';
    // "Log ": the system drops the trailing blank; the message keeps the name as given.
    std::vector<Spelling> spellings;
    for (const std::string& other : {log, Path("LOG"), Path("Log "), Path("hard"), Path("sub/../log"),
                                     Folder() + "\\.\\log", slashes})
      spellings.push_back({log, other});
    return spellings;
#else
    // By either name of a hard link, through links to it, to a link and to
    // its folder, and by spellings of one path.
    fs::create_directory(Path("sub"));
    fs::create_hard_link(log, Path("sub/hard"));
    fs::create_symlink(log, Path("soft"));
    fs::create_symlink(Path("soft"), Path("softer"));   // a link to a link
    fs::create_symlink("../log", Path("sub/relative"));  // a relative link
    fs::create_directory_symlink(dir_, Path("sub/up"));  // through a linked folder
    fs::current_path(dir_);                              // left again by TearDown
    return {
        {log, log},
        {log, Path("sub/hard")},
        {Path("sub/hard"), log},
        {log, Path("soft")},
        {Path("softer"), log},
        {log, Path("softer")},
        {log, Path("sub/relative")},
        {log, Path("sub/up/log")},
        {log, Path("sub/up/sub/hard")},
        {log, Path("sub/../log")},
        {log, "log"},  // relative to the working folder
        {"./sub/../log", Path("soft")},
        {log, Folder() + "//log"},
        {log, Folder() + "///log"},
    };
#endif
  }

  // The names made by SpellingsOfTheLog are as they were.
  void SpellingsLeftAlone() {
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(Path("soft")));
    EXPECT_TRUE(fs::is_symlink(Path("softer")));
    EXPECT_EQ(fs::hard_link_count(Path("log")), 2u);
#endif
  }

  // Given "readonly" (a read-only file) and "folder" (an empty one).
  std::vector<Refusal> OutputsThatCannotBeCreated() {
#ifdef _WIN32
    return {{Path("readonly"), ""}, {Path("no/such/folder/out"), ""}, {Folder(), ""}};
#else
    std::vector<Refusal> refusals = {
        {Path("readonly"), "Permission denied"},  // even for root, who could write it
        {Path("folder"), "Is a directory"},
        {Path("folder") + "/", "Is a directory"},
        {Folder(), "Is a directory"},
        {Path("no/such/folder/out"), "No such file or directory"},
        {Path("readonly") + "/out", "Not a directory"},
    };
    fs::create_directory(Path("ro"));
    if (::mount("tmpfs", Path("ro").c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0) {
      mounts_.push_back(Path("ro"));
      refusals.push_back({Path("ro/out"), "Read-only file system"});
    }
    return refusals;
#endif
  }

 private:
  fs::path dir_;
  std::vector<std::string> mounts_;
};

// The files in memory: one log and one statements file, each known by the
// name it was given as spelt. The first file a test writes is the log; any
// other name is the statements file.
class MemoryFiles {
 public:
  static constexpr const char* kName = "Memory";

  void Start(const fs::path&) {}
  void Stop() {}

  FileSystem& Files() { return files_; }
  std::string Path(const std::string& name) const { return name; }
  void Write(const std::string& path, const std::string& data) {
    if (logPath_.empty() || path == logPath_) {
      logPath_ = path;
      files_.Log = data;
    } else {
      files_.OutputPath = path;
      files_.Written = data;
    }
  }
  std::string ReadAll(const std::string& path) {
    if (path == logPath_) return files_.Log;
    if (files_.Logs.count(path)) return files_.Logs[path];
    return path == files_.OutputPath ? files_.Written : std::string();
  }
  void AddLog(const std::string& path, const std::string& data) { files_.Logs[path] = data; }
  void Append(const std::string& path, const std::string& data) {
    ASSERT_EQ(path, logPath_) << "only the log grows";
    files_.Log += data;
  }
  bool Exists(const std::string& path) { return path == logPath_ || path == files_.OutputPath; }

  // No other name reaches the log.
  std::vector<Spelling> SpellingsOfTheLog() { return {{Path("log"), Path("log")}}; }
  void SpellingsLeftAlone() {}

 private:
  testing::MemoryFileSystem files_;
  std::string logPath_;
};

struct FilesName {
  template <typename T>
  static std::string GetName(int) {
    return T::kName;
  }
};

template <typename Files>
class FileContract : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    files_.Start(dir_);
  }
  void TearDown() override {
    files_.Stop();
    TempDirTest::TearDown();
  }

  std::string Path(const std::string& name) const { return files_.Path(name); }
  void Write(const std::string& path, const std::string& data) { files_.Write(path, data); }
  std::string ReadAll(const std::string& path) { return files_.ReadAll(path); }
  FileSystem& System() { return files_.Files(); }

  Files files_;
};

// Every file layer, the files in memory included.
using AllFiles = ::testing::Types<SystemFiles, MemoryFiles>;
TYPED_TEST_SUITE(FileContract, AllFiles, FilesName);

TYPED_TEST(FileContract, ReadsPositionAndSizeFollowTheFile) {
  const std::string log = this->Path("log");
  this->Write(log, "hello world");
  auto input = this->System().OpenInput(log);
  char buffer[4];
  EXPECT_EQ(input->Read(buffer, 4), 4u);
  EXPECT_EQ(input->Position(), 4);
  EXPECT_EQ(input->Size(), 11);
  this->files_.Append(log, "!!");  // another writer appends
  EXPECT_EQ(input->Size(), 13);
  char rest[20];
  EXPECT_EQ(input->Read(rest, sizeof rest), 9u);
  EXPECT_EQ(std::string(rest, 9), "o world!!");
  EXPECT_EQ(input->Read(rest, sizeof rest), 0u);
  EXPECT_EQ(input->Position(), 13);
}

TYPED_TEST(FileContract, BytesGoThroughUnchanged) {
  // Line ends, a NUL and the byte a text-mode stream takes for the end.
  const std::string bytes("a\nb\r\nc\rd\x1a\0e\xff\n\n\r", 15);
  this->Write(this->Path("log"), bytes);
  auto input = this->System().OpenInput(this->Path("log"));
  char buffer[64];
  ASSERT_EQ(input->Read(buffer, sizeof buffer), bytes.size());
  EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
  auto output = this->System().CreateOutput(this->Path("out"), *input);
  output->Write(bytes.data(), bytes.size());
  output->Close();
  EXPECT_EQ(this->ReadAll(this->Path("out")), bytes);
}

TYPED_TEST(FileContract, OutputIsCreatedOrTruncated) {
  this->Write(this->Path("log"), "log");
  auto input = this->System().OpenInput(this->Path("log"));
  this->Write(this->Path("out"), "old contents that must go");
  auto output = this->System().CreateOutput(this->Path("out"), *input);
  EXPECT_EQ(this->ReadAll(this->Path("out")), "");
  output->Write("abc", 3);
  output->Close();
  EXPECT_EQ(this->ReadAll(this->Path("out")), "abc");
  auto created = this->System().CreateOutput(this->Path("new"), *input);
  EXPECT_TRUE(this->files_.Exists(this->Path("new")));
}

// Refused as the log (not, say, as a sharing violation), with nothing
// truncated, and the log is still read from where it was.
TYPED_TEST(FileContract, TheLogItselfIsNeverOpenedAsOutput) {
  const std::string log = "line one\r\nline two\n";
  this->Write(this->Path("log"), log);
  for (const Spelling& c : this->files_.SpellingsOfTheLog()) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    auto input = this->System().OpenInput(c.input);
    try {
      this->System().CreateOutput(c.output, *input);
      ADD_FAILURE() << "the log was opened as its own output";
    } catch (const FileError& e) {
      EXPECT_EQ(e.what(), std::string(LogAsOutput(c.output).what()));
    }
    ASSERT_EQ(this->ReadAll(this->Path("log")), log);
    char buffer[64];
    EXPECT_EQ(input->Read(buffer, sizeof buffer), log.size());
  }
  this->files_.SpellingsLeftAlone();
}

// A run over several logs: its statements file is none of them, under any
// name and wherever the log stands among them; another name is created,
// and every log is left as it was.
TYPED_TEST(FileContract, NoneOfSeveralLogsIsOpenedAsOutput) {
  const std::string log = "line one\r\nline two\n";
  this->Write(this->Path("log"), log);
  this->files_.AddLog(this->Path("first"), "first\n");
  this->files_.AddLog(this->Path("last"), "last\n");
  auto first = this->System().OpenInput(this->Path("first"));
  auto last = this->System().OpenInput(this->Path("last"));
  for (const Spelling& c : this->files_.SpellingsOfTheLog()) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    auto input = this->System().OpenInput(c.input);
    const std::vector<std::vector<const InputFile*>> orders = {
        {input.get(), first.get(), last.get()}, {first.get(), input.get(), last.get()},
        {first.get(), last.get(), input.get()}};
    for (const std::vector<const InputFile*>& logs : orders) {
      try {
        this->System().CreateOutput(c.output, logs);
        ADD_FAILURE() << "a log was opened as the output";
      } catch (const FileError& e) {
        EXPECT_EQ(e.what(), std::string(LogAsOutput(c.output).what()));
      }
    }
    ASSERT_EQ(this->ReadAll(this->Path("log")), log);
  }
  this->files_.SpellingsLeftAlone();
  auto input = this->System().OpenInput(this->Path("log"));
  const std::vector<const InputFile*> logs = {first.get(), input.get(), last.get()};
  auto output = this->System().CreateOutput(this->Path("out"), logs);
  output->Write("abc", 3);
  output->Close();
  EXPECT_EQ(this->ReadAll(this->Path("out")), "abc");
  EXPECT_EQ(this->ReadAll(this->Path("first")), "first\n");
  EXPECT_EQ(this->ReadAll(this->Path("last")), "last\n");
  EXPECT_EQ(this->ReadAll(this->Path("log")), log);
}

TYPED_TEST(FileContract, TheLogIsKnownThroughAnyWrapper) {
  this->Write(this->Path("log"), "line\n");
  // A wrapper that changes nothing the file layer asks about.
  class Counting final : public InputFileWrapper {
   public:
    using InputFileWrapper::InputFileWrapper;
    std::size_t Read(void* buffer, std::size_t n) override {
      ++reads;
      return InputFileWrapper::Read(buffer, n);
    }
    int reads = 0;
  };
  const Counting input(this->System().OpenInput(this->Path("log")));
  try {
    this->System().CreateOutput(this->Path("log"), input);
    FAIL() << "the log was opened as its own output";
  } catch (const FileError& e) {
    EXPECT_EQ(e.what(), std::string(LogAsOutput(this->Path("log")).what()));
  }
  EXPECT_EQ(this->ReadAll(this->Path("log")), "line\n");
}

TYPED_TEST(FileContract, AWriteAfterCloseFails) {
  this->Write(this->Path("log"), "x");
  auto input = this->System().OpenInput(this->Path("log"));
  auto output = this->System().CreateOutput(this->Path("out"), *input);
  output->Close();
  EXPECT_THROW(output->Write("abc", 3), FileError);
  EXPECT_NO_THROW(output->Close());
}

// What only a layer of files held by name can be asked: missing files,
// folders, permissions, several files at once. The files in memory hold one
// log under whatever name it is opened by, and one statements file.
template <typename Files>
class NamedFileContract : public FileContract<Files> {};
using NamedFiles = ::testing::Types<SystemFiles>;
TYPED_TEST_SUITE(NamedFileContract, NamedFiles, FilesName);

TYPED_TEST(NamedFileContract, InputThatIsMissingOrAFolderDoesNotOpen) {
  for (const std::string& path : {this->Path("missing"), this->files_.Folder(), this->Path("no/such/folder/log")}) {
    try {
      this->System().OpenInput(path);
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

TYPED_TEST(NamedFileContract, ReadOnlyInputOpens) {
  this->Write(this->Path("log"), "x");
  this->files_.MakeReadOnly(this->Path("log"));
  EXPECT_NO_THROW(this->System().OpenInput(this->Path("log")));
}

// Refused with the system's cause, and nothing made or changed.
TYPED_TEST(NamedFileContract, OutputThatCannotBeCreated) {
  this->Write(this->Path("log"), "x");
  auto input = this->System().OpenInput(this->Path("log"));
  this->Write(this->Path("readonly"), "keep");
  this->files_.MakeReadOnly(this->Path("readonly"));
  fs::create_directory(this->Path("folder"));
  for (const Refusal& c : this->files_.OutputsThatCannotBeCreated()) {
    try {
      this->System().CreateOutput(c.output, *input);
      ADD_FAILURE() << c.output << " was created";
    } catch (const FileError& e) {
      if (!c.cause.empty()) {
        EXPECT_EQ(e.what(), "Cannot create '" + c.output + "': " + c.cause);
      }
    }
  }
  EXPECT_EQ(this->ReadAll(this->Path("readonly")), "keep");
  EXPECT_TRUE(fs::is_empty(this->Path("folder")));
  EXPECT_FALSE(fs::exists(this->Path("no")));
  EXPECT_TRUE(fs::is_directory(this->files_.Folder()));
  EXPECT_EQ(this->ReadAll(this->Path("log")), "x");
}

TYPED_TEST(NamedFileContract, AnOutputIsHeldUnshared) {
  this->Write(this->Path("a"), "a");
  this->Write(this->Path("b"), "b");
  auto input = this->System().OpenInput(this->Path("a"));
  auto output = this->System().CreateOutput(this->Path("out"), *input);
  output->Write("busy", 4);
  // Another run may neither write over it nor read it while it is written.
  auto other = this->System().OpenInput(this->Path("b"));
  EXPECT_THROW(this->System().CreateOutput(this->Path("out"), *other), FileError);
  EXPECT_THROW(this->System().OpenInput(this->Path("out")), FileError);
  // Written through at once, not when closed.
  if constexpr (TypeParam::kOthersReadAHeldOutput) {
    EXPECT_EQ(this->ReadAll(this->Path("out")), "busy");
  }
  output->Close();
  output.reset();
  EXPECT_EQ(this->ReadAll(this->Path("out")), "busy");
  EXPECT_NO_THROW(this->System().OpenInput(this->Path("out")));
  // A log being read by another run is no output either.
  EXPECT_THROW(this->System().CreateOutput(this->Path("a"), *other), FileError);
  EXPECT_EQ(this->ReadAll(this->Path("a")), "a");
}

}  // namespace
}  // namespace corvalen
