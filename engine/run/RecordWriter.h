// The records on their way to the statements file, gathered into blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "File.h"

namespace corvalen {

// Records go to the statements file in blocks of this size, each ending on
// a multiple of it in the file, except those written before a read that may
// wait and the last.
inline constexpr std::size_t kRecordBlock = 256 * 1024;

// The statements file is held unshared, so nobody can tell that records wait
// in a block, and one write per block is far cheaper than one per record. A
// block ends where the file's next one begins, a record going on in the
// next: written whole at whole offsets, the file is kept by the system in
// large pieces, which cost less to write, to cut on the next run and to hand
// to the disk (86 MB in 256 KiB writes took 27 ms, in unaligned ones of
// 65000 bytes 40).
class RecordWriter {
 public:
  // `block`: kRecordBlock bytes taken beforehand, or none to take them now.
  explicit RecordWriter(OutputFile& output, std::unique_ptr<char[]> block = nullptr)
      : output_(output), block_(block ? std::move(block) : std::unique_ptr<char[]>(new char[kRecordBlock])) {}

  void Add(std::string_view statement, std::string_view separator, std::string_view end) {
    const std::size_t size = statement.size() + separator.size() + end.size();
    if (used_ + size > room_) {
      Append(statement);
      Append(separator);
      Append(end);
      return;
    }
    // Copied without the checks of a growing string: a statement is a few
    // hundred bytes, and there is one in every dozen lines.
    char* at = block_.get() + used_;
    at = std::copy(statement.begin(), statement.end(), at);
    at = std::copy(separator.begin(), separator.end(), at);
    std::copy(end.begin(), end.end(), at);
    used_ += size;
  }

  // A record made whole beforehand (a JSON line).
  void AddRecord(std::string_view record) {
    if (used_ + record.size() > room_) {
      Append(record);
      return;
    }
    std::copy(record.begin(), record.end(), block_.get() + used_);
    used_ += record.size();
  }

  // Writes what the block holds. Throws FileError when the write fails;
  // after that nothing more is written, so no byte reaches the file twice.
  void Flush();

 private:
  // As many blocks as it takes.
  void Append(std::string_view bytes);
  // False when an earlier write failed.
  bool Write(const char* data, std::size_t size);

  OutputFile& output_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::size_t room_ = kRecordBlock;  // up to the file's next block
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace corvalen
