/*
 * Compresses a string with a single deflate call into a buffer sized beforehand, and returns the
 * bytes written.
 */
#include "GzipData.h"

#include <zlib.h>

#include <stdexcept>

namespace corvalen::testing {

std::string Gzip(const std::string& text, int level) {
  z_stream z{};
  // 16 + window bits: a gzip header and trailer around the deflate data.
  if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // The bound covers the worst case, so one Z_FINISH call has room to end the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked after deflateEnd, so that the stream's memory is released before the throw.
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

}  // namespace corvalen::testing
