// A gzip-compressed log read as the text it holds: every member in turn,
// as zcat reads them, so that rotated logs need no temporary copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "File.h"

namespace corvalen {

class GzipInput final : public InputFileWrapper {
 public:
  // `compressed` is read from its current position, which must be the
  // first byte of a gzip member.
  explicit GzipInput(std::unique_ptr<InputFile> compressed);
  ~GzipInput() override;
  GzipInput(const GzipInput&) = delete;
  GzipInput& operator=(const GzipInput&) = delete;

  // Decompressed bytes; 0 only after the last member's end. A member that is
  // corrupt, cut short or followed by bytes that begin none throws FileError.
  std::size_t Read(void* buffer, std::size_t n) override;

  // The compressed bytes taken in so far, so that a percentage against
  // Size() (the compressed file's) follows the reading of the file itself.
  std::int64_t Position() const override;
  std::int64_t FilePosition() const override { return Position(); }

  // Decompressed bytes handed out so far: offsets in the log's text.
  std::int64_t TextPosition() const { return handedOut_; }

 private:
  struct Stream;

  // Fills the compressed buffer when inflate has taken all of it; false at
  // the end of the file.
  bool TakeIn();
  // Inflates into z's output until some text comes out; the cause of a
  // fault, or empty.
  std::string Inflate();

  std::unique_ptr<Stream> stream_;
  std::vector<unsigned char> in_;
  std::int64_t readFromFile_ = 0;
  std::int64_t handedOut_ = 0;
  bool memberOpen_ = true;  // inside a member: its end is still to come
  bool finished_ = false;
  // A fault found while a Read still had text to hand out: the next Read
  // throws it, so that all the text before the fault is the log's.
  std::string failure_;
};

}  // namespace corvalen
