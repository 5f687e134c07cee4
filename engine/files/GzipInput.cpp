#include "GzipInput.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "FileMessages.h"

namespace corvalen {

namespace {

// As large as the read-ahead's block: the compressed file is read in as few
// calls as the plain log is.
constexpr std::size_t kCompressedBlock = 256 * 1024;
constexpr unsigned char kGzipFirstByte = 0x1f;

}  // namespace

struct GzipInput::Stream {
  z_stream z{};
};

GzipInput::GzipInput(std::unique_ptr<InputFile> compressed)
    : InputFileWrapper(std::move(compressed)), stream_(std::make_unique<Stream>()) {
  // 16 + MAX_WBITS: the gzip wrapper, with its header and its check of
  // every member's length and CRC, and no other.
  if (inflateInit2(&stream_->z, 16 + MAX_WBITS) != Z_OK)
    throw FileError(FileFailureText("Cannot read", Path(), "out of memory"));
}

GzipInput::~GzipInput() { inflateEnd(&stream_->z); }

std::int64_t GzipInput::Position() const { return readFromFile_ - stream_->z.avail_in; }

bool GzipInput::TakeIn() {
  z_stream& z = stream_->z;
  if (z.avail_in > 0) return true;
  // Taken at the first read, not at the open: a run over many logs holds
  // them all open from the start, but reads one at a time.
  if (in_.empty()) in_.resize(kCompressedBlock);
  const std::size_t got = Target().Read(in_.data(), in_.size());
  readFromFile_ += static_cast<std::int64_t>(got);
  z.next_in = in_.data();
  z.avail_in = static_cast<uInt>(got);
  return got > 0;
}

std::string GzipInput::Inflate() {
  z_stream& z = stream_->z;
  const uInt asked = z.avail_out;
  // An empty member gives no text, and a read from the file may end inside
  // a header: go on until some text comes out.
  while (z.avail_out == asked) {
    if (!memberOpen_) {
      if (!TakeIn()) {
        finished_ = true;
        return {};
      }
      // zcat goes on after a member only into another one.
      if (z.next_in[0] != kGzipFirstByte) return "the bytes after the compressed log are not gzip data";
      if (inflateReset(&z) != Z_OK) return "the compressed data is corrupt";
      memberOpen_ = true;
    }
    if (!TakeIn()) return "the compressed data ends early: the file is cut short";
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      memberOpen_ = false;
    } else if (status == Z_MEM_ERROR) {
      return "out of memory";
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      // Z_DATA_ERROR (a bad header, block or check), and Z_NEED_DICT, which
      // no gzip member may ask for.
      return std::string("the compressed data is corrupt (") + (z.msg ? z.msg : "bad data") + ")";
    }
  }
  return {};
}

std::size_t GzipInput::Read(void* buffer, std::size_t n) {
  if (!failure_.empty()) throw FileError(failure_);
  if (finished_ || n == 0) return 0;
  z_stream& z = stream_->z;
  const uInt asked = static_cast<uInt>(std::min<std::size_t>(n, UINT_MAX));
  z.next_out = static_cast<Bytef*>(buffer);
  z.avail_out = asked;
  const std::string fault = Inflate();
  const std::size_t produced = asked - z.avail_out;
  handedOut_ += static_cast<std::int64_t>(produced);
  if (!fault.empty()) {
    failure_ = FileFailureText("Cannot read", Path(), fault);
    if (produced == 0) throw FileError(failure_);
  }
  return produced;
}

}  // namespace corvalen
