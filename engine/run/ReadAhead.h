// Reads the log from the system in large blocks and hands the reader's
// refills their bytes from memory. The reader sees what it would see with a
// read call per refill: the same counts, a position that is the bytes handed
// out, and a refill that ends where a short read from the system ended. The
// log's size is asked of the system at most once per read from it: the
// refills of a block were read at one moment, and a question per refill
// cost as much as the whole run on machines whose system calls are dear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "File.h"

namespace corvalen {

// Measured on 1 GiB logs: reads of 64 and 128 KiB still cost more, 256 and
// 512 KiB the same, 1 and 4 MiB more again (the block no longer stays in
// the second-level cache while the run goes through it).
inline constexpr std::size_t kReadAheadBlock = 256 * 1024;

class ReadAheadInput final : public InputFileWrapper {
 public:
  explicit ReadAheadInput(std::unique_ptr<InputFile> target, std::size_t block = kReadAheadBlock);
  // Reads into `block`, taken beforehand; its size is the block's.
  ReadAheadInput(std::unique_ptr<InputFile> target, std::vector<unsigned char> block);

  // The block, for the next log's read-ahead once this one is done with.
  std::vector<unsigned char> TakeBlock() { return std::move(block_); }

  std::size_t Read(void* buffer, std::size_t n) override;
  std::int64_t Position() const override { return delivered_; }
  // The size as the system told it at the first call since the last read
  // from it (or before the first): never below what had been read then,
  // unless the log was cut.
  std::int64_t Size() override;
  bool ReadMayWait(std::size_t n) const override;
  const unsigned char* ReadInPlace(std::size_t n, std::size_t& got) override;
  bool TakeReady(std::size_t n) override;

  // Reads made from the system so far, and the sizes asked of it.
  int SystemReads() const { return systemReads_; }
  int SizesAsked() const { return sizesAsked_; }

 private:
  std::size_t Held() const { return end_ - begin_; }
  std::size_t MakeRoom(std::size_t n);
  const unsigned char* Hand(std::size_t n, std::size_t& given);

  std::vector<unsigned char> block_;
  std::size_t begin_ = 0;  // next byte to hand out
  std::size_t end_ = 0;    // end of the bytes read
  // The last read from the system gave less than asked: what it gave ends a
  // refill, as that read would have ended it had the refill made it.
  bool shortRead_ = false;
  bool readyReads_ = true;  // until the file says it cannot tell
  std::int64_t delivered_ = 0;
  int systemReads_ = 0;
  std::int64_t size_ = 0;
  bool sizeKnown_ = false;  // asked since the last read from the system
  int sizesAsked_ = 0;
};

}  // namespace corvalen
