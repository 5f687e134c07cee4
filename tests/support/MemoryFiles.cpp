/*
 * Keeps logs and statements in strings and throws FileError where a test asks for it.
 * MemoryFileSystem hands out a MemoryInputFile over one of its log strings, inside a TrackedInput
 * that keeps the open flag and counts, and a MemoryOutput that writes into the file system's own
 * fields. Both refer back to the file system, so it must outlive them. TrackingFileSystem puts the
 * same tracker around files of the file system it wraps.
 */
#include "MemoryFiles.h"

#include <algorithm>
#include <cstring>

#include "FileMessages.h"

namespace corvalen::testing {

std::size_t MemoryInputFile::Read(void* buffer, std::size_t n) {
  const int read = reads_++;
  std::string& data = *data_;
  // Called before the data is measured, so this read sees what the hook grew or cut; it is called
  // for a read that will fail too.
  if (BeforeRead) BeforeRead(read, data);
  if (read == FailingRead) throw FileError("Cannot read \"" + path_ + "\": Input/output error");
  // A cut can leave the position past the end. With position 100 and 60 bytes left, start becomes
  // 60 and the read gives 0 bytes.
  const auto start = static_cast<std::size_t>(std::min<std::int64_t>(position_, static_cast<std::int64_t>(data.size())));
  const std::size_t got = std::min({n, ReadPiece, data.size() - start});
  std::memcpy(buffer, data.data() + start, got);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::optional<std::size_t> MemoryInputFile::ReadReady(void* buffer, std::size_t n) {
  if (!ReadyUpTo) return std::nullopt;
  std::string& data = *data_;
  // The counter is not advanced here, so the hook hears the number that the next Read will have.
  const std::size_t upTo = ReadyUpTo(reads_, data);  // may change the data
  const auto start = static_cast<std::size_t>(position_);
  const std::size_t ready = std::min(upTo, data.size());
  // The inner min keeps the unsigned difference from wrapping: ready 30 with start 40 gives 30 -
  // 30 = 0.
  const std::size_t got = std::min(n, ready - std::min(ready, start));
  if (got > 0) std::memcpy(buffer, data.data() + start, got);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::int64_t MemoryInputFile::Size() {
  Calls.push_back("P" + std::to_string(position_));
  Calls.push_back("S" + std::to_string(data_->size()));
  return static_cast<std::int64_t>(data_->size());
}

void MemoryOutputFile::Write(const void* data, std::size_t n) {
  ++Writes;
  if (Closed) throw FileError("Cannot write \"memory.sql\": Bad file descriptor");
  // With Capacity 10 and 8 bytes held, room is 2: a write of 5 stores 2 bytes and then throws.
  const std::size_t room = Capacity - std::min(Capacity, Data.size());
  Data.append(static_cast<const char*>(data), std::min(n, room));
  if (n > room) throw FileError("Cannot write \"memory.sql\": No space left on device");
}

namespace {

// Tells whether it is still open, and how many are.
class TrackedInput final : public InputFileWrapper {
 public:
  // The two pointers go together: most is used whenever count is given.
  TrackedInput(std::unique_ptr<InputFile> target, bool& open, int* count = nullptr, int* most = nullptr)
      : InputFileWrapper(std::move(target)), open_(open), count_(count) {
    open_ = true;
    if (count_ != nullptr) {
      ++*count_;
      *most = std::max(*most, *count_);
    }
  }
  ~TrackedInput() override {
    if (count_ != nullptr) --*count_;
    // With a count, the flag stays true until the last open file is gone; without one, it drops
    // with this file.
    open_ = count_ != nullptr && *count_ > 0;
  }

 private:
  bool& open_;
  int* count_;
};

class MemoryOutput final : public OutputFile {
 public:
  explicit MemoryOutput(MemoryFileSystem& files) : files_(files) { files_.OutputOpen = true; }
  ~MemoryOutput() override { files_.OutputOpen = false; }
  void Write(const void* data, std::size_t n) override {
    if (closed_) throw FileError("Cannot write \"memory.sql\": Bad file descriptor");
    const std::size_t room = files_.Capacity - std::min(files_.Capacity, files_.Written.size());
    files_.Written.append(static_cast<const char*>(data), std::min(n, room));
    if (n > room) throw FileError("Cannot write \"memory.sql\": No space left on device");
  }
  void Close() override {
    // Both flags are set before the throw, so a failed close still counts as closed.
    closed_ = true;
    files_.OutputClosedByClose = true;
    if (files_.FailClose) throw FileError("Cannot write \"memory.sql\": Input/output error");
  }
  const std::string& Path() const override { return files_.OutputPath; }

 private:
  MemoryFileSystem& files_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::OpenInput(const std::string& path) {
  // Counted and noted before the refusal below, so failed attempts show too.
  ++InputOpens;
  InputPath = path;
  if (FailOpenInput || std::find(Missing.begin(), Missing.end(), path) != Missing.end())
    throw FileError("Cannot open \"" + path + "\": No such file or directory");
  const auto named = Logs.find(path);
  auto file = std::make_unique<MemoryInputFile>(named != Logs.end() ? &named->second : &Log, path);
  if (FailingLog.empty() || FailingLog == path) file->FailingRead = FailingRead;
  file->ReadPiece = ReadPiece;
  // The other settings are copied at opening, but this calls the file system's hook as it stands
  // at each read. A hook that is unset at opening is not picked up later.
  if (BeforeRead) file->BeforeRead = [this](int read, std::string&) { BeforeRead(read); };
  return std::make_unique<TrackedInput>(std::move(file), InputOpen, &InputsOpen, &MostInputsOpen);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateOutput(const std::string& path, LogFiles logs) {
  ++OutputCreates;
  OutputPath = path;
  for (const InputFile* log : logs)
    if (path == log->Path()) throw LogAsOutput(path);
  if (FailCreateOutput) throw FileError("Cannot create \"" + path + "\": Permission denied");
  // Cleared after the refusals, so a failed create leaves the earlier output as it was.
  Written.clear();
  return std::make_unique<MemoryOutput>(*this);
}

std::unique_ptr<InputFile> TrackingFileSystem::OpenInput(const std::string& path) {
  ++InputOpens;
  return std::make_unique<TrackedInput>(FileSystemWrapper::OpenInput(path), InputOpen);
}

}  // namespace corvalen::testing
