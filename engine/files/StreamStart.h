// The first bytes of a log that cannot be looked at without taking them (a
// pipe, a terminal): taken to tell a compressed log from a text, then handed
// out again, so that the run reads the stream whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "File.h"

namespace corvalen {

// Reads until the bytes tell whether the stream is compressed (see
// MayBeginCompressed): kCompressedMagicLength of them at most, often one,
// fewer at the end. Throws what the reads throw.
std::string ReadStreamStart(InputFile& input);

// `target` with `start`, the bytes already taken from it, put back in front.
class ReplayedStartInput final : public InputFileWrapper {
 public:
  ReplayedStartInput(std::unique_ptr<InputFile> target, std::string start)
      : InputFileWrapper(std::move(target)), start_(std::move(start)) {}

  // The bytes put back come alone, so a read never waits while they are
  // held: the run writes out its records before any read that may wait.
  std::size_t Read(void* buffer, std::size_t n) override;
  std::int64_t Position() const override;
  bool ReadMayWait(std::size_t n) const override;

 private:
  std::size_t Held() const { return start_.size() - given_; }

  std::string start_;
  std::size_t given_ = 0;
};

}  // namespace corvalen
