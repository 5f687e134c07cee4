/*
 * Runs the process's one reader, TheInputReader, over logs held in memory and checks the bytes,
 * progress texts and cut record it yields. Two paths are driven: Drain pulls single bytes through
 * ReadNextByte, while the refill test calls AskSize and Refill itself. Since the reader is shared
 * state, each test resets it before reading, directly or through Drain.
 */
#include "InputReader.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "MemoryFiles.h"
#include "ReferenceReader.h"

namespace corvalen {
namespace {

using testing::MemoryInputFile;
using testing::ReadNextByte;

struct Drained {
  std::string bytes;
  std::vector<std::string> progress;
  int reads;
};

Drained Drain(MemoryInputFile& input) {
  Drained result{{}, {}, 0};
  InputReader& reader = TheInputReader;
  reader.Reset();
  const ProgressReceiver show = [&](const std::string& text) { result.progress.push_back(text); };
  for (;;) {
    const unsigned char byte = ReadNextByte(reader, input, show);
    // The flag, not the byte, ends the loop: the call that meets the end also returns 0, and a 0
    // may equally be data.
    if (reader.InputExhausted) {
      EXPECT_EQ(byte, 0);
      break;
    }
    result.bytes.push_back(static_cast<char>(byte));
  }
  return result;
}

TEST(InputReader, ShowsProgressBeforeEachRefill) {
  // Each text is the bytes read so far against the size, before a refill: 25000 bytes give 0,
  // 10000, 20000 and 25000, the last before the read that finds the end. Halves go to the even
  // number, so 12.5 shows as 12 and 37.5 as 38.
  struct Case {
    std::size_t size;
    std::vector<std::string> progress;
  } cases[] = {
      {80000, {"0%", "12%", "25%", "38%", "50%", "62%", "75%", "88%", "100%"}},
      {25000, {"0%", "40%", "80%", "100%"}},
      {10000, {"0%", "100%"}},
      {1, {"0%", "100%"}},
      {0, {"0%"}},
  };
  for (const Case& c : cases) {
    std::string data(c.size, 'x');
    // Steps of 7 run through all 256 byte values, starting with 0, so the one-byte log is a single
    // NUL.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    MemoryInputFile input(data);
    const Drained drained = Drain(input);
    EXPECT_EQ(drained.bytes, data) << c.size;  // NUL bytes are data
    EXPECT_EQ(drained.progress, c.progress) << c.size;
  }
}

TEST(InputReader, FollowsALogThatGrowsWhileItIsRead) {
  MemoryInputFile input(std::string(20000, 'a'));
  input.BeforeRead = [](int read, std::string& data) {
    // Reads count from 0, so this is the second.
    if (read == 1) data.append(20000, 'b');
  };
  const Drained drained = Drain(input);
  EXPECT_EQ(drained.bytes.size(), 40000u);
  // Sizes asked at each refill: 20000, 20000 (grows during read 1), 40000...
  EXPECT_EQ(drained.progress, (std::vector<std::string>{"0%", "50%", "50%", "75%", "100%"}));
}

TEST(InputReader, ResetClearsTheExhaustedFlag) {
  MemoryInputFile empty("");
  Drain(empty);
  EXPECT_TRUE(TheInputReader.InputExhausted);
  TheInputReader.Reset();
  EXPECT_FALSE(TheInputReader.InputExhausted);
  EXPECT_EQ(TheInputReader.BufferPos, 0);
  EXPECT_EQ(TheInputReader.BufferCount, 0);
}

// The run's own refills: whole buffers, handed out at once, and the sizes
// asked before them, the first one below an earlier one kept as the cut.
TEST(InputReader, RefillsHandOutWholeBuffersAndKeepTheFirstCut) {
  std::string log(25000, 'a');
  // 10000 is no multiple of 26, so the second buffer starts at 'q' and a buffer repeated or
  // swapped would show.
  for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<char>('a' + i % 26);
  MemoryInputFile input(log);
  input.BeforeRead = [](int read, std::string& data) {
    if (read == 2) data.resize(12000);  // cut behind the reader, before the third read
  };
  InputReader& reader = TheInputReader;
  reader.Reset();
  std::string handed;
  std::vector<std::int64_t> sizes;
  for (;;) {
    sizes.push_back(reader.AskSize(input));
    const std::span<const unsigned char> bytes = reader.Refill(input);
    EXPECT_EQ(reader.BufferPos, reader.BufferCount);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(reader.BufferCount));
    if (reader.InputExhausted) break;
    handed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  EXPECT_EQ(handed, log.substr(0, 20000));
  // The third size was asked before the cut; the end asks once more.
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{25000, 25000, 25000}));
  EXPECT_EQ(reader.Shrunk.From, 25000);
  EXPECT_EQ(reader.Shrunk.To, 12000);
  EXPECT_EQ(reader.Shrunk.ReadBefore, 20000);
  reader.Reset();
  // A negative To means no cut, which leaves 0 free for a log cut to nothing.
  EXPECT_EQ(reader.Shrunk.To, -1);
}

TEST(InputReader, FailedReadIsRaisedNotTakenForTheEnd) {
  MemoryInputFile input(std::string(30000, 'a'));
  input.FailingRead = 1;
  TheInputReader.Reset();
  // Uses up the first buffer, so the next call has to refill and meets the failing read.
  for (int i = 0; i < 10000; ++i) ReadNextByte(TheInputReader, input, {});
  EXPECT_THROW(ReadNextByte(TheInputReader, input, {}), FileError);
}

}  // namespace
}  // namespace corvalen
