#include "ReadAhead.h"

#include <algorithm>
#include <cstring>

namespace corvalen {

ReadAheadInput::ReadAheadInput(std::unique_ptr<InputFile> target, std::size_t block)
    : InputFileWrapper(std::move(target)), block_(block) {}

ReadAheadInput::ReadAheadInput(std::unique_ptr<InputFile> target, std::vector<unsigned char> block)
    : InputFileWrapper(std::move(target)), block_(std::move(block)) {}

bool ReadAheadInput::ReadMayWait(std::size_t n) const {
  const std::size_t held = Held();
  return !(held >= n || (held > 0 && shortRead_));
}

std::size_t ReadAheadInput::Read(void* buffer, std::size_t n) {
  std::size_t given = 0;
  const unsigned char* data = Hand(n, given);
  if (given > 0) std::memcpy(buffer, data, given);
  return given;
}

const unsigned char* ReadAheadInput::ReadInPlace(std::size_t n, std::size_t& got) {
  return Hand(n, got);
}

std::int64_t ReadAheadInput::Size() {
  if (!sizeKnown_) {
    size_ = Target().Size();
    sizeKnown_ = true;
    ++sizesAsked_;
  }
  return size_;
}

// Says nothing of the end of the log, so it never ends a refill: only a
// read that may wait tells where a short one ended.
bool ReadAheadInput::TakeReady(std::size_t n) {
  if (!ReadMayWait(n)) return true;
  if (!readyReads_) return false;
  const std::size_t want = MakeRoom(n);
  const std::optional<std::size_t> got = Target().ReadReady(block_.data() + end_, want);
  if (!got) {
    readyReads_ = false;
    return false;
  }
  ++systemReads_;
  end_ += *got;
  shortRead_ = false;
  // Nothing ready says nothing of the log: the read that follows tells.
  if (*got > 0) sizeKnown_ = false;
  return !ReadMayWait(n);
}

// What is left goes to the front, so that one read fills the rest: a
// refill that spans two blocks is whole unless the system's read comes up
// short. Returns the room.
std::size_t ReadAheadInput::MakeRoom(std::size_t n) {
  if (block_.size() < n) block_.resize(n);
  const std::size_t held = Held();
  if (begin_ > 0) {
    std::memmove(block_.data(), block_.data() + begin_, held);
    begin_ = 0;
    end_ = held;
  }
  return block_.size() - end_;
}

// The bytes handed out stay in the block until the next read from the
// system, which moves what is left to the front.
const unsigned char* ReadAheadInput::Hand(std::size_t n, std::size_t& given) {
  if (n > 0 && ReadMayWait(n)) {
    const std::size_t want = MakeRoom(n);
    ++systemReads_;
    const std::size_t got = Target().Read(block_.data() + end_, want);
    end_ += got;
    shortRead_ = got < want;
    sizeKnown_ = false;
  }
  given = std::min(n, Held());
  const unsigned char* data = block_.data() + begin_;
  begin_ += given;
  delivered_ += static_cast<std::int64_t>(given);
  if (begin_ == end_) begin_ = end_ = 0;
  return data;
}

}  // namespace corvalen
