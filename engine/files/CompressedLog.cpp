#include "CompressedLog.h"

#include <algorithm>

namespace corvalen {
namespace {

struct Magic {
  std::string_view Bytes;
  CompressedFormat Format;
};

using namespace std::string_view_literals;

constexpr Magic kMagics[] = {
    {"\x1f\x8b"sv, {"gzip", "zcat", true}},
    {"\x28\xb5\x2f\xfd"sv, {"zstd", "zstdcat", false}},
    {"\xfd" "7zXZ\0"sv, {"xz", "xzcat", false}},
    {"BZh"sv, {"bzip2", "bzcat", false}},
    {"PK\x03\x04"sv, {"zip", "unzip -p", false}},
    {"PK\x05\x06"sv, {"zip", "unzip -p", false}},  // an empty archive
};

}  // namespace

const CompressedFormat* CompressedFormatOf(std::string_view start) {
  for (const Magic& magic : kMagics) {
    if (start.substr(0, magic.Bytes.size()) != magic.Bytes) continue;
    // bzip2 names its block size, 1 to 9: "BZh" alone may begin a text.
    if (magic.Bytes == "BZh" && (start.size() < 4 || start[3] < '1' || start[3] > '9')) continue;
    return &magic.Format;
  }
  return nullptr;
}

bool MayBeginCompressed(std::string_view start) {
  if (start.size() >= kCompressedMagicLength) return false;
  for (const Magic& magic : kMagics) {
    const std::size_t common = std::min(start.size(), magic.Bytes.size());
    if (start.substr(0, common) != magic.Bytes.substr(0, common)) continue;
    // Whole and told: nothing more to wait for, but bzip2's block size.
    if (start.size() < magic.Bytes.size() || (magic.Bytes == "BZh" && start.size() == magic.Bytes.size()))
      return true;
  }
  return false;
}

}  // namespace corvalen
