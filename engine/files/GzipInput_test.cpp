#include "GzipInput.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "GzipData.h"
#include "MemoryFiles.h"

namespace corvalen {
namespace {

using testing::Gzip;
using testing::MemoryInputFile;

// Lines of a log with some variety, so that the compressed form has
// several blocks.
std::string Log(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "Dec 17 10:00:" + std::to_string(i % 60) + " 4711/1234 INSERT INTO TESTDTA.F4211 VALUES(" +
            std::to_string(i * 7919) + ")\r\n";
  return text;
}

struct ReadResult {
  std::string Text;
  std::string Failure;  // empty when the log was read to its end
};

// Reads the whole log in pieces of `piece` bytes, as the reader does.
ReadResult ReadAll(const std::string& compressed, std::size_t piece, std::size_t filePiece = SIZE_MAX) {
  auto file = std::make_unique<MemoryInputFile>(compressed, "rotated.log.gz");
  file->ReadPiece = filePiece;
  GzipInput input(std::move(file));
  ReadResult result;
  std::string buffer(piece, '\0');
  try {
    while (std::size_t got = input.Read(buffer.data(), piece)) result.Text.append(buffer.data(), got);
  } catch (const FileError& e) {
    result.Failure = e.what();
  }
  return result;
}

TEST(GzipInput, GivesTheTextOfEveryMemberInTurnWhateverThePieces) {
  const std::string a = Log(3000), b = Log(17), empty;
  struct Case {
    const char* name;
    std::string compressed;
    std::string text;
  } cases[] = {
      {"one member", Gzip(a), a},
      {"two members, as `cat a.gz b.gz` makes", Gzip(a) + Gzip(b), a + b},
      {"an empty member between two", Gzip(b) + Gzip(empty) + Gzip(a), b + a},
      {"an empty log", Gzip(empty), ""},
      {"stored, not compressed", Gzip(a, 0), a},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{10000}, std::size_t{1} << 20}) {
      for (std::size_t filePiece : {std::size_t{1}, std::size_t{4093}, SIZE_MAX}) {
        if (piece == 1 && filePiece == 1 && c.text.size() > 100000) continue;  // the same path, only slower
        const ReadResult got = ReadAll(c.compressed, piece, filePiece);
        EXPECT_EQ(got.Failure, "") << c.name;
        EXPECT_TRUE(got.Text == c.text) << c.name << ", pieces of " << piece << " from reads of " << filePiece
                                        << ": " << got.Text.size() << " bytes instead of " << c.text.size();
      }
    }
  }
}

TEST(GzipInput, ABrokenLogFailsWithItsCauseAfterTheTextBeforeTheFault) {
  const std::string text = Log(20000);
  const std::string whole = Gzip(text);
  std::string flipped = whole;
  flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x55);
  std::string badCheck = whole;
  badCheck[whole.size() - 6] = static_cast<char>(badCheck[whole.size() - 6] ^ 1);  // the CRC
  struct Case {
    const char* name;
    std::string compressed;
    const char* failure;
    bool textIsTheLogs = true;
  } cases[] = {
      {"cut in the middle", whole.substr(0, whole.size() / 2),
       "Cannot read 'rotated.log.gz': the compressed data ends early: the file is cut short"},
      {"cut inside the trailer", whole.substr(0, whole.size() - 3),
       "Cannot read 'rotated.log.gz': the compressed data ends early: the file is cut short"},
      {"cut inside the header", whole.substr(0, 5),
       "Cannot read 'rotated.log.gz': the compressed data ends early: the file is cut short"},
      // Deflate may decode a changed byte into other text before it finds
      // the fault (zcat writes that text too); only the check at the
      // member's end tells.
      {"a byte changed in the middle", flipped, "Cannot read 'rotated.log.gz': the compressed data is corrupt (", false},
      {"the check changed", badCheck, "Cannot read 'rotated.log.gz': the compressed data is corrupt (incorrect data check)"},
      {"text after the last member", whole + "tail\n",
       "Cannot read 'rotated.log.gz': the bytes after the compressed log are not gzip data"},
      {"a second member with a bad header", whole + "\x1f\x8c garbage",
       "Cannot read 'rotated.log.gz': the compressed data is corrupt (incorrect header check)"},
  };
  for (const Case& c : cases) {
    const ReadResult got = ReadAll(c.compressed, 10000);
    EXPECT_EQ(got.Failure.rfind(c.failure, 0), 0u) << c.name << ": " << got.Failure;
    // What came before the fault was handed out, and nothing that is not the log's.
    if (c.textIsTheLogs) {
      EXPECT_TRUE(text.compare(0, got.Text.size(), got.Text) == 0) << c.name;
    }
  }
  // A fault found only at the end still leaves the whole text handed out.
  EXPECT_EQ(ReadAll(badCheck, 10000).Text.size(), text.size());
}

TEST(GzipInput, ThePositionIsTheCompressedBytesTakenAndTheSizeTheFilesSize) {
  const std::string text = Log(50000);
  const std::string compressed = Gzip(text) + Gzip(text);
  GzipInput input(std::make_unique<MemoryInputFile>(compressed));
  EXPECT_EQ(input.Size(), static_cast<std::int64_t>(compressed.size()));
  EXPECT_EQ(input.Position(), 0);
  std::string buffer(10000, '\0');
  std::int64_t last = 0;
  bool movedInside = false;
  while (std::size_t got = input.Read(buffer.data(), buffer.size())) {
    ASSERT_GE(input.Position(), last);
    ASSERT_LE(input.Position(), static_cast<std::int64_t>(compressed.size()));
    movedInside = movedInside || (input.Position() > 0 && input.Position() < static_cast<std::int64_t>(compressed.size()));
    last = input.Position();
    (void)got;
  }
  EXPECT_TRUE(movedInside);
  EXPECT_EQ(input.Position(), static_cast<std::int64_t>(compressed.size()));
  EXPECT_EQ(input.TextPosition(), static_cast<std::int64_t>(2 * text.size()));
  EXPECT_EQ(input.Read(buffer.data(), buffer.size()), 0u);  // and stays at its end
}

}  // namespace
}  // namespace corvalen
