#include "StreamStart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CompressedLog.h"
#include "GzipData.h"
#include "MemoryFiles.h"

namespace corvalen {
namespace {

using testing::MemoryInputFile;

// A stream whose reads give `piece` bytes at most, as a pipe whose writer
// sends its bytes a few at a time.
std::unique_ptr<MemoryInputFile> Stream(const std::string& bytes, std::size_t piece) {
  auto file = std::make_unique<MemoryInputFile>(bytes, "-");
  file->ReadPiece = piece;
  return file;
}

TEST(StreamStart, TakesOnlyTheBytesThatTellACompressedLogFromAText) {
  const std::string gzip = testing::Gzip("2026-12-18 10:00:00 4711 UPDATE TESTDTA.F1 SET A=1\n");
  struct Case {
    const char* name;
    std::string stream;
    std::string start;  // what is taken, a byte a read
    const char* format;  // nullptr: a text
  } cases[] = {
      {"a text log: its first byte begins no format", "2026-12-18 10:00:00\n", "2", nullptr},
      {"gzip: its two bytes", gzip, gzip.substr(0, 2), "gzip"},
      {"zstd", std::string("\x28\xb5\x2f\xfd\x04\x00", 6), std::string("\x28\xb5\x2f\xfd", 4), "zstd"},
      {"xz: all six", std::string("\xfd" "7zXZ\0\x00\x04", 8), std::string("\xfd" "7zXZ\0", 6), "xz"},
      {"bzip2: its block size too", "BZh91AY&SY", "BZh9", "bzip2"},
      {"a text that begins as bzip2 does", "BZh is no block size\n", "BZh ", nullptr},
      {"zip", std::string("PK\x03\x04\x14\x00", 6), std::string("PK\x03\x04", 4), "zip"},
      {"a text that begins as zip does", "PKG 1\n", "PKG", nullptr},
      {"an empty stream", "", "", nullptr},
      {"a stream that ends within a magic", "\x1f", "\x1f", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
      SCOPED_TRACE("reads of " + std::to_string(piece));
      auto stream = Stream(c.stream, piece);
      const std::string start = ReadStreamStart(*stream);
      // A whole read may bring more than the magic; one byte at a time, no more than it needs.
      if (piece == 1) {
        EXPECT_EQ(start, c.start);
      }
      EXPECT_EQ(c.stream.compare(0, start.size(), start), 0);
      EXPECT_LE(start.size(), kCompressedMagicLength);
      const CompressedFormat* format = CompressedFormatOf(start);
      EXPECT_EQ(format == nullptr ? std::string("text") : format->Name, c.format ? c.format : "text");
    }
  }
}

TEST(StreamStart, TheBytesTakenAreHandedOutAgainBeforeTheRest) {
  std::string log;
  for (int i = 0; i < 500; ++i) log += "2026-12-18 10:00:00 4711 UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\n";
  for (const std::string& stream : {log, testing::Gzip(log), std::string("PK"), std::string()}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
      auto target = Stream(stream, piece);
      std::string start = ReadStreamStart(*target);
      ReplayedStartInput input(std::move(target), start);
      EXPECT_EQ(input.Position(), 0);
      // Held bytes are served without the system: the run may hold its records.
      EXPECT_EQ(input.ReadMayWait(100), start.empty());
      std::string read;
      char buffer[1000];
      while (const std::size_t got = input.Read(buffer, sizeof buffer)) {
        read.append(buffer, got);
        EXPECT_EQ(input.Position(), static_cast<std::int64_t>(read.size()));
      }
      EXPECT_EQ(read, stream) << stream.size() << " bytes in reads of " << piece;
      EXPECT_TRUE(input.ReadMayWait(100));
    }
  }
}

}  // namespace
}  // namespace corvalen
