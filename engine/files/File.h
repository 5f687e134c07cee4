// The file layer: the two streams a run needs, opened with the sharing rules
// of a log that other processes keep writing. Runs see only these interfaces,
// so tests can hand them files that fail on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace corvalen {

// Raised by every failure of the file layer: an open, a read or a write.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // `cause`: why, in the words that follow the file's name in `text`, for
  // a front end that names the file itself.
  FileError(const std::string& text, std::string cause) : std::runtime_error(text), cause_(std::move(cause)) {}

  // The cause when one was given, else the whole text.
  std::string Cause() const { return cause_.empty() ? std::string(what()) : cause_; }

 private:
  std::string cause_;
};

// Raised by a read once reads have been interrupted (see InterruptReads).
class ReadInterrupted : public FileError {
 public:
  using FileError::FileError;
};

// Raised by a write to a pipe or socket that nobody reads any more: for a
// command-line tool the end its reader asked for, not a fault to report.
class ReaderGone : public FileError {
 public:
  using FileError::FileError;
};

// What the system tells of an open file: enough to know it again under
// another name, or seen through another mount. Fields a system lacks are 0.
struct FileIdentity {
  std::uint64_t Device = 0;  // the volume
  std::uint64_t Inode = 0;   // the file on it
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // since the epoch
  std::int64_t ChangedNs = 0;   // status change
  std::uint32_t Mode = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
};

// A log opened for reading; other processes may go on reading and writing it.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to n bytes; returns 0 only at the end of the file.
  // Throws FileError when the read fails.
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;

  // Bytes read so far.
  virtual std::int64_t Position() const = 0;

  // The file's length now (asked anew on every call: the log may grow).
  virtual std::int64_t Size() = 0;

  virtual const std::string& Path() const = 0;

  // Whether a Read of n bytes goes to the system, where it may wait (a pipe
  // whose writer pauses, a slow share). A file that holds bytes read ahead
  // says no while it can serve the read from them.
  virtual bool ReadMayWait(std::size_t /*n*/) const { return true; }

  // As Read, but the bytes stay where the file already holds them: returns
  // where they lie and sets `got` to their count. They stay there until the
  // next Read or ReadInPlace for which ReadMayWait is true. A file that
  // holds nothing returns nullptr and is read with Read. Wrappers do not
  // forward it, so that one that changes Read is never gone round.
  virtual const unsigned char* ReadInPlace(std::size_t /*n*/, std::size_t& got) {
    got = 0;
    return nullptr;
  }

  // Before a Read of n bytes for which ReadMayWait is true: a file that
  // reads ahead takes now what the system holds ready (see ReadReady), and
  // says whether the Read is then served without waiting. The bytes handed
  // out may move, as at that Read. Not forwarded by wrappers.
  virtual bool TakeReady(std::size_t /*n*/) { return false; }

  // Reads up to n bytes of those the system holds ready (a log's pages in
  // memory), waiting for none: 0 when none are or at the end, nullopt from
  // a file that cannot tell. Not forwarded by wrappers.
  virtual std::optional<std::size_t> ReadReady(void* /*buffer*/, std::size_t /*n*/) { return std::nullopt; }

  // Asked anew on every call (the log may grow); none for a file that only
  // a test knows. CreateOutput compares it with the output's.
  virtual std::optional<FileIdentity> Identity() const = 0;

  // Whether Size() tells anything: not for a pipe, a terminal or a device,
  // whose size is 0 however much they hold.
  virtual bool SizeKnown() const { return true; }

  // Where the reading stands in the file itself, for a file whose bytes
  // are not those it hands out (a compressed log: the compressed bytes
  // taken in so far), so that a percentage of its size follows it; -1 when
  // the bytes handed out are the file's.
  virtual std::int64_t FilePosition() const { return -1; }

  // Up to n of the bytes the next Read would give, left to that Read, from
  // a file that can give them without waiting (a regular file); nullopt
  // from one that cannot. Not forwarded by wrappers.
  virtual std::optional<std::string> Peek(std::size_t /*n*/) { return std::nullopt; }
};

// A statements file, created anew and held unshared while it is open.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Writes all n bytes or throws FileError (a short write is a failure).
  virtual void Write(const void* data, std::size_t n) = 0;

  // Closes the file, reporting a failure the system only tells at closing
  // (on network file systems, for one). The destructor closes quietly.
  virtual void Close() = 0;

  virtual const std::string& Path() const = 0;
};

// The logs of one run, open: what its statements file must be none of.
using LogFiles = std::span<const InputFile* const>;

// The seam between the program and the operating system's files.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing file (not a folder), read access, shared for reading and
  // writing. Throws FileError.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;

  // Creates the file or truncates it, unshared. Fails without creating or
  // truncating anything when `path` names the same file as any of `logs`,
  // whatever the spelling (and, on POSIX, seen through another mount as far
  // as the system tells), or names an existing read-only file. Throws
  // FileError.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path, LogFiles logs) = 0;

  // One log, as most runs read.
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const InputFile& input) {
    const InputFile* const logs[] = {&input};
    return CreateOutput(path, LogFiles(logs));
  }
};

// Forwarding bases: a wrapper (a fault for a test, a buffer, a tracker)
// overrides only the calls it changes.
class InputFileWrapper : public InputFile {
 public:
  explicit InputFileWrapper(std::unique_ptr<InputFile> target) : target_(std::move(target)) {}
  std::size_t Read(void* buffer, std::size_t n) override { return target_->Read(buffer, n); }
  std::int64_t Position() const override { return target_->Position(); }
  std::int64_t Size() override { return target_->Size(); }
  const std::string& Path() const override { return target_->Path(); }
  bool ReadMayWait(std::size_t n) const override { return target_->ReadMayWait(n); }
  std::optional<FileIdentity> Identity() const override { return target_->Identity(); }
  bool SizeKnown() const override { return target_->SizeKnown(); }
  std::int64_t FilePosition() const override { return target_->FilePosition(); }
  InputFile& Target() const { return *target_; }

 private:
  std::unique_ptr<InputFile> target_;
};

class OutputFileWrapper : public OutputFile {
 public:
  explicit OutputFileWrapper(std::unique_ptr<OutputFile> target) : target_(std::move(target)) {}
  void Write(const void* data, std::size_t n) override { target_->Write(data, n); }
  void Close() override { target_->Close(); }
  const std::string& Path() const override { return target_->Path(); }
  OutputFile& Target() const { return *target_; }

 private:
  std::unique_ptr<OutputFile> target_;
};

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
  using FileSystem::CreateOutput;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override { return target_.OpenInput(path); }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, LogFiles logs) override {
    return target_.CreateOutput(path, logs);
  }
  FileSystem& Target() const { return target_; }

 private:
  FileSystem& target_;
};

// The operating system's files.
FileSystem& DefaultFileSystem();

// Up to n bytes from the start of the existing regular file `path`, without
// waiting and without changing it; nullopt when `path` names no regular file
// (missing, a folder, a named pipe, a device) or it cannot be read.
std::optional<std::string> ExistingFileStart(const std::string& path, std::size_t n);

// Whether `path` names one of the logs being read, as CreateOutput tells it.
bool NamesALog(const std::string& path, LogFiles logs);

// "-": standard input as the log and standard output as the statements file,
// as command-line tools take it. Standard output is written where it stands
// (">>" appends) and refused when it is one of the logs. Throw FileError.
inline constexpr const char* kStandardStreamName = "-";
std::unique_ptr<InputFile> OpenStandardInput();
std::unique_ptr<OutputFile> CreateStandardOutput(LogFiles logs);

// Stops runs from outside, from a signal handler (async-signal-safe): from
// then on every read of the operating system's files throws ReadInterrupted,
// a read waiting for data included, once PrepareReadInterruption has been
// called.
void InterruptReads() noexcept;
bool ReadsInterrupted() noexcept;

// Sets up what wakes a read that waits (a pipe, on POSIX); call it once,
// before any signal handler may call InterruptReads. Throws FileError.
void PrepareReadInterruption();

}  // namespace corvalen
