// Files in memory for tests, with failures and growth on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "File.h"

namespace corvalen::testing {

class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string data, std::string path = "memory.log")
      : own_(std::move(data)), data_(&own_), path_(std::move(path)) {}
  // Reads `shared` as it stands at each call, as a log that its writer
  // goes on appending to.
  MemoryInputFile(std::string* shared, std::string path) : data_(shared), path_(std::move(path)) {}
  MemoryInputFile(const MemoryInputFile&) = delete;  // would read the other's bytes
  MemoryInputFile& operator=(const MemoryInputFile&) = delete;

  std::size_t Read(void* buffer, std::size_t n) override;
  std::optional<std::size_t> ReadReady(void* buffer, std::size_t n) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() override;
  const std::string& Path() const override { return path_; }
  std::optional<FileIdentity> Identity() const override { return std::nullopt; }

  // The read with this 0-based number throws instead of reading.
  int FailingRead = -1;
  // A read gives at most this many bytes, as a pipe may.
  std::size_t ReadPiece = SIZE_MAX;
  // Called before every read with its number: may grow or cut the data.
  std::function<void(int read, std::string& data)> BeforeRead;
  // When set, told the number of the next read (and free to grow or cut
  // the data, as BeforeRead): the bytes before the offset it returns are
  // ready, ReadReady gives them. Unset, the file cannot tell.
  std::function<std::size_t(int read, std::string& data)> ReadyUpTo;
  // Every position and size asked for, in order ("P123", "S456").
  std::vector<std::string> Calls;

 private:
  std::string own_;
  std::string* data_;
  std::string path_;
  std::int64_t position_ = 0;
  int reads_ = 0;
};

class MemoryOutputFile final : public OutputFile {
 public:
  void Write(const void* data, std::size_t n) override;
  // A write after it fails, as it does on a real file.
  void Close() override { Closed = true; }
  const std::string& Path() const override { return path_; }

  std::string Data;
  int Writes = 0;
  bool Closed = false;
  // Bytes the medium can take in all; a write past them stores what fits and throws.
  std::size_t Capacity = SIZE_MAX;

 private:
  std::string path_ = "memory.sql";
};

// A file system in memory: one log (or several, by name), one statements
// file, and failures on demand. It remembers what was opened and whether it
// is still open. The log is read as it stands (a test may append to it
// while it is open); a file is known by its name as spelt, so a log is
// refused as the statements file only under the name it was opened by.
class MemoryFileSystem final : public FileSystem {
 public:
  std::string Log;
  // Logs by name; a name not among them opens Log (if not refused below).
  std::map<std::string, std::string> Logs;
  // These names do not open, as a missing file.
  std::vector<std::string> Missing;
  int FailingRead = -1;                                 // this read throws FileError
  std::string FailingLog;                               // set: of this log only
  std::function<void(int read)> BeforeRead;             // called before every read
  std::size_t ReadPiece = SIZE_MAX;                     // bytes a read gives at most
  bool FailOpenInput = false;
  bool FailCreateOutput = false;
  bool FailClose = false;                               // the output's Close() throws
  std::size_t Capacity = SIZE_MAX;                      // bytes the output takes

  int InputOpens = 0;
  int OutputCreates = 0;
  std::string InputPath;
  std::string OutputPath;
  bool InputOpen = false;  // any of them
  int InputsOpen = 0;
  int MostInputsOpen = 0;
  bool OutputOpen = false;
  bool OutputClosedByClose = false;
  std::string Written;

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  using FileSystem::CreateOutput;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, LogFiles logs) override;
};

// The operating system's files, remembering whether the input is still open.
class TrackingFileSystem final : public FileSystemWrapper {
 public:
  TrackingFileSystem() : FileSystemWrapper(DefaultFileSystem()) {}
  bool InputOpen = false;
  int InputOpens = 0;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
};

}  // namespace corvalen::testing
