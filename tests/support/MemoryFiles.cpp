#include "MemoryFiles.h"

#include <algorithm>
#include <cstring>

namespace corvalen::testing {

std::size_t MemoryInputFile::Read(void* buffer, std::size_t n) {
  const int read = reads_++;
  if (BeforeRead) BeforeRead(read, data_);
  if (read == FailingRead) throw FileError("Cannot read \"" + path_ + "\": Input/output error");
  const auto start = static_cast<std::size_t>(std::min<std::int64_t>(position_, static_cast<std::int64_t>(data_.size())));
  const std::size_t got = std::min(n, data_.size() - start);
  std::memcpy(buffer, data_.data() + start, got);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::int64_t MemoryInputFile::Size() {
  Calls.push_back("P" + std::to_string(position_));
  Calls.push_back("S" + std::to_string(data_.size()));
  return static_cast<std::int64_t>(data_.size());
}

void MemoryOutputFile::Write(const void* data, std::size_t n) {
  ++Writes;
  const std::size_t room = Capacity - std::min(Capacity, Data.size());
  Data.append(static_cast<const char*>(data), std::min(n, room));
  if (n > room) throw FileError("Cannot write \"memory.sql\": No space left on device");
}

}  // namespace corvalen::testing
