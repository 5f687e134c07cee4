#include "ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "MemoryFiles.h"

namespace corvalen {
namespace {

using testing::MemoryInputFile;

// What one reader's refill sees: the count, and the position after it.
struct Refill {
  std::size_t got;
  std::int64_t position;
  bool operator==(const Refill&) const = default;
};

std::vector<Refill> Drain(InputFile& input, std::string& bytes) {
  std::vector<Refill> refills;
  char buffer[10000];
  for (;;) {
    const std::size_t got = input.Read(buffer, sizeof buffer);
    bytes.append(buffer, got);
    refills.push_back({got, input.Position()});
    if (got == 0 || refills.size() > 10000) return refills;
  }
}

// A log of `size` bytes that no shift of itself matches.
std::string Patterned(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + i / 256);
  return data;
}

// What a read call per refill gives.
std::vector<Refill> PlainRefills(const std::string& data) {
  MemoryInputFile plain(data);
  std::string bytes;
  return Drain(plain, bytes);
}

TEST(ReadAhead, RefillsAndPositionsAreThoseOfAReadPerRefill) {
  const std::size_t blocks[] = {10000, 10001, 16384, 65536, kReadAheadBlock};
  for (const std::size_t block : blocks) {
    const std::size_t sizes[] = {0, 1, 9999, 10000, 10001, 20000, block - 1, block, block + 1, 3 * block + 12345};
    for (const std::size_t size : sizes) {
      const std::string data = Patterned(size);
      const std::vector<Refill> expected = PlainRefills(data);

      ReadAheadInput ahead(std::make_unique<MemoryInputFile>(data), block);
      std::string aheadBytes;
      EXPECT_EQ(Drain(ahead, aheadBytes), expected) << "block " << block << ", size " << size;
      EXPECT_EQ(aheadBytes, data) << "block " << block << ", size " << size;
      // One read per block and the one that finds the end; never one per refill.
      EXPECT_LE(ahead.SystemReads(), static_cast<int>(size / (block - 10000 + 1) + 2))
          << "block " << block << ", size " << size;
    }
  }
}

// Read in place, the refills are the same, and the bytes of every refill
// stay where they were handed out until a read that may wait.
TEST(ReadAhead, InPlaceRefillsStayPutUntilAReadThatMayWait) {
  const std::size_t blocks[] = {10000, 10001, 16384, 65536, kReadAheadBlock};
  for (const std::size_t block : blocks) {
    const std::size_t size = 3 * block + 12345;
    const std::string data = Patterned(size);
    const std::vector<Refill> expected = PlainRefills(data);

    ReadAheadInput ahead(std::make_unique<MemoryInputFile>(data), block);
    std::vector<Refill> refills;
    std::vector<std::pair<const unsigned char*, std::size_t>> held;  // since the last read that may wait
    std::int64_t heldFrom = 0;
    for (;;) {
      if (ahead.ReadMayWait(10000)) {
        held.clear();
        heldFrom = ahead.Position();
      }
      std::size_t got = 0;
      const unsigned char* bytes = ahead.ReadInPlace(10000, got);
      ASSERT_NE(bytes, nullptr);
      refills.push_back({got, ahead.Position()});
      held.emplace_back(bytes, got);
      std::string seen;
      for (const auto& [at, count] : held) seen.append(reinterpret_cast<const char*>(at), count);
      ASSERT_EQ(seen, data.substr(static_cast<std::size_t>(heldFrom), seen.size())) << "block " << block;
      if (got == 0 || refills.size() > 10000) break;
    }
    EXPECT_EQ(refills, expected) << "block " << block;
  }
  // A file that holds nothing says so, and is read with Read.
  MemoryInputFile plain("abc");
  std::size_t got = 7;
  EXPECT_EQ(plain.ReadInPlace(10000, got), nullptr);
  EXPECT_EQ(got, 0u);
}

// Gives the data in the pieces a pipe would: each read returns at most the
// next piece, whatever was asked.
class PipeInput final : public InputFile {
 public:
  explicit PipeInput(std::deque<std::string> pieces) : pieces_(std::move(pieces)) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    Asked.push_back(n);
    if (pieces_.empty()) return 0;
    std::string& piece = pieces_.front();
    const std::size_t got = std::min(n, piece.size());
    piece.copy(static_cast<char*>(buffer), got);
    piece.erase(0, got);
    if (piece.empty()) pieces_.pop_front();
    position_ += static_cast<std::int64_t>(got);
    return got;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() override { return 0; }
  std::optional<FileIdentity> Identity() const override { return std::nullopt; }
  const std::string& Path() const override { return path_; }

  std::vector<std::size_t> Asked;

 private:
  std::deque<std::string> pieces_;
  std::int64_t position_ = 0;
  std::string path_ = "pipe";
};

TEST(ReadAhead, AShortReadFromTheSystemEndsARefill) {
  struct Case {
    const char* name;
    std::deque<std::string> pieces;
    std::vector<std::size_t> refills;
    std::vector<bool> mayWait;  // before each refill
  } cases[] = {
      {"pieces smaller than a refill", {std::string(3000, 'a'), std::string(4000, 'b')}, {3000, 4000, 0},
       {true, true, true}},
      {"a piece of several refills", {std::string(25000, 'a'), std::string(100, 'b')}, {10000, 10000, 5000, 100, 0},
       {true, false, false, true, true}},
      // The seventh refill tops up the block; the second piece runs out in
      // that read, and the refill after the next one ends with it.
      {"pieces that fill the block",
       {std::string(65536, 'a'), std::string(65536, 'b'), std::string(7, 'c')},
       {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 1072, 7, 0},
       {true, false, false, false, false, false, true, false, false, false, false, false, true, false, true, true}},
  };
  for (Case& c : cases) {
    std::string expectedBytes;
    for (const std::string& piece : c.pieces) expectedBytes += piece;
    auto pipe = std::make_unique<PipeInput>(c.pieces);
    PipeInput& system = *pipe;
    ReadAheadInput ahead(std::move(pipe), 65536);
    std::vector<std::size_t> refills;
    std::vector<bool> mayWait;
    std::string bytes;
    char buffer[10000];
    for (;;) {
      mayWait.push_back(ahead.ReadMayWait(sizeof buffer));
      const std::size_t reads = system.Asked.size();
      const std::size_t got = ahead.Read(buffer, sizeof buffer);
      // The answer was true: it went to the system.
      EXPECT_EQ(system.Asked.size() > reads, mayWait.back()) << c.name << ", refill " << refills.size();
      refills.push_back(got);
      bytes.append(buffer, got);
      if (got == 0) break;
    }
    EXPECT_EQ(refills, c.refills) << c.name;
    EXPECT_EQ(mayWait, c.mayWait) << c.name;
    EXPECT_EQ(bytes, expectedBytes) << c.name;
    EXPECT_EQ(ahead.Position(), static_cast<std::int64_t>(expectedBytes.size())) << c.name;
  }
}

// What the system holds ready is taken before a read that may wait, in as
// many pieces as it comes, and the refills stay those of a read per refill:
// only a read that waits tells where a short one ended.
TEST(ReadAhead, ReadyBytesAreTakenWithoutWaitingAndLeaveTheRefillsAlone) {
  const std::size_t blocks[] = {10000, 16384, kReadAheadBlock};
  struct Ready {
    const char* name;
    std::function<std::size_t(int read, std::string&)> upTo;  // told the next waiting read's number
  } readies[] = {
      {"all", [](int, std::string&) { return SIZE_MAX; }},
      {"none", [](int, std::string&) { return std::size_t{0}; }},
      {"the first 100000 bytes", [](int, std::string&) { return std::size_t{100000}; }},
      {"7777 bytes more after each read that waits",
       [](int read, std::string&) { return std::size_t(read + 1) * 7777; }},
      {"a file that cannot tell", nullptr},
  };
  for (const std::size_t block : blocks) {
    for (const Ready& ready : readies) {
      const std::size_t size = 3 * block + 12345;
      const std::string data = Patterned(size);
      const std::vector<Refill> expected = PlainRefills(data);

      auto file = std::make_unique<MemoryInputFile>(data);
      MemoryInputFile& system = *file;
      system.ReadyUpTo = ready.upTo;
      int waitingReads = 0;
      system.BeforeRead = [&](int, std::string&) { ++waitingReads; };
      ReadAheadInput ahead(std::move(file), block);
      std::vector<Refill> refills;
      std::string bytes;
      char buffer[10000];
      for (;;) {
        const int before = waitingReads;
        const bool served = ahead.ReadMayWait(sizeof buffer) ? ahead.TakeReady(sizeof buffer) : true;
        const std::size_t got = ahead.Read(buffer, sizeof buffer);
        // Said served without waiting: no read waited.
        EXPECT_EQ(waitingReads == before, served) << ready.name << ", block " << block;
        refills.push_back({got, ahead.Position()});
        bytes.append(buffer, got);
        if (got == 0 || refills.size() > 10000) break;
      }
      EXPECT_EQ(refills, expected) << ready.name << ", block " << block;
      EXPECT_EQ(bytes, data) << ready.name << ", block " << block;
      if (ready.name == readies[0].name) {
        // The last refill's short one, and the one that finds the end.
        EXPECT_LE(waitingReads, 2) << "block " << block;
      }
    }
  }
}

// After a read that came up short at the end, the log grows and only part
// of what it gained is ready: the refill waits for the rest, as a read per
// refill would have had it whole.
TEST(ReadAhead, AReadyReadSaysNothingOfTheEnd) {
  auto file = std::make_unique<MemoryInputFile>(std::string(25000, 'a'));
  MemoryInputFile& system = *file;
  system.ReadyUpTo = [](int read, std::string& data) {
    if (read == 1 && data.size() == 25000) data.append(20000, 'b');
    return read == 0 ? std::size_t{0} : std::size_t{28000};
  };
  ReadAheadInput ahead(std::move(file), kReadAheadBlock);
  std::vector<std::size_t> refills;
  char buffer[10000];
  for (;;) {
    if (ahead.ReadMayWait(sizeof buffer)) ahead.TakeReady(sizeof buffer);
    const std::size_t got = ahead.Read(buffer, sizeof buffer);
    refills.push_back(got);
    if (got == 0) break;
  }
  EXPECT_EQ(refills, (std::vector<std::size_t>{10000, 10000, 5000, 10000, 10000, 0}));
}

TEST(ReadAhead, ALogThatGrowsIsReadToItsNewEnd) {
  // The first read from the system takes all of the log; it grows after
  // that. The rest of the block ends a refill, as the short read that
  // brought it would have; what was appended comes with the next refill.
  auto file = std::make_unique<MemoryInputFile>(std::string(25000, 'a'));
  MemoryInputFile& system = *file;
  system.BeforeRead = [](int read, std::string& data) {
    if (read == 1) data.append(7000, 'c');
  };
  ReadAheadInput ahead(std::move(file), kReadAheadBlock);
  std::vector<std::size_t> refills;
  char buffer[10000];
  for (;;) {
    const std::size_t got = ahead.Read(buffer, sizeof buffer);
    refills.push_back(got);
    if (got == 0) break;
  }
  EXPECT_EQ(refills, (std::vector<std::size_t>{10000, 10000, 5000, 7000, 0}));
  EXPECT_EQ(ahead.Position(), 32000);
  EXPECT_EQ(ahead.Size(), 32000);  // asked of the file itself
}

// The size is asked of the system once per read from it, after the read:
// the refills of a block share it, and a log that a writer extends between
// the reads shows growing sizes, never one below what had been read.
TEST(ReadAhead, TheSizeIsAskedOncePerReadFromTheSystem) {
  const std::size_t block = 32768;
  auto file = std::make_unique<MemoryInputFile>(Patterned(100000));
  MemoryInputFile& system = *file;
  system.BeforeRead = [](int read, std::string& data) {
    if (read < 6) data.append(3000, 'b');
  };
  ReadAheadInput ahead(std::move(file), block);
  struct Asked {
    std::int64_t size, handedOut, readFromSystem;
    int systemReads;
  };
  std::vector<Asked> asked;  // at each refill, before its read, as the reader asks
  char buffer[10000];
  for (std::size_t got = 1; got > 0;) {
    const std::int64_t size = ahead.Size();
    asked.push_back({size, ahead.Position(), system.Position(), ahead.SystemReads()});
    got = ahead.Read(buffer, sizeof buffer);
  }
  const auto length = static_cast<std::int64_t>(100000 + 6 * 3000);
  EXPECT_EQ(ahead.Position(), length);
  // Once before the first read, then once after each read but the last.
  const auto questions = std::count_if(system.Calls.begin(), system.Calls.end(),
                                       [](const std::string& call) { return call[0] == 'S'; });
  EXPECT_EQ(questions, ahead.SystemReads());
  EXPECT_EQ(ahead.SizesAsked(), ahead.SystemReads());
  EXPECT_GT(asked.size(), static_cast<std::size_t>(ahead.SystemReads()) + 3);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE("refill " + std::to_string(i));
    EXPECT_GE(asked[i].size, asked[i].readFromSystem);
    EXPECT_GE(asked[i].size, asked[i].handedOut);
    if (i == 0) continue;
    EXPECT_GE(asked[i].size, asked[i - 1].size);
    if (asked[i].systemReads == asked[i - 1].systemReads) {
      EXPECT_EQ(asked[i].size, asked[i - 1].size);
    }
  }
  EXPECT_EQ(asked.front().size, 100000);
  EXPECT_EQ(asked.back().size, length);
  // The end is asked once more, after the read that found nothing.
  EXPECT_EQ(ahead.Size(), length);
  EXPECT_EQ(ahead.SizesAsked(), ahead.SystemReads() + 1);
  EXPECT_EQ(ahead.Size(), length);
  EXPECT_EQ(ahead.SizesAsked(), ahead.SystemReads() + 1);
}

}  // namespace
}  // namespace corvalen
