#include "RecordWriter.h"

namespace corvalen {

void RecordWriter::Flush() {
  if (used_ == 0) return;
  if (!Write(block_.get(), used_)) return;
  written_ += used_;
  used_ = 0;
  room_ = kRecordBlock - static_cast<std::size_t>(written_ % kRecordBlock);
}

void RecordWriter::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == room_) {
      Flush();
      if (used_ > 0) return;  // a write failed: nothing more reaches the file
    }
    const std::size_t count = std::min(bytes.size(), room_ - used_);
    std::copy_n(bytes.begin(), count, block_.get() + used_);
    used_ += count;
    bytes.remove_prefix(count);
  }
}

bool RecordWriter::Write(const char* data, std::size_t size) {
  if (failed_) return false;
  // A failed write may have written part of the block: never write it twice.
  failed_ = true;
  output_.Write(data, size);
  failed_ = false;
  return true;
}

}  // namespace corvalen
