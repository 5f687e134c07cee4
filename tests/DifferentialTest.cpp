// The run against the byte-at-a-time model over many generated logs: the
// statements file, the progress texts and every question asked of the file
// must be the same, with and without the read-ahead of the Go command, with
// every way of making the scan's masks.
#include <gtest/gtest.h>

#include <random>

#include "ByteModel.h"
#include "ExtractionRun.h"
#include "GeneratedLogs.h"
#include "MemoryFiles.h"
#include "ReadAhead.h"
#include "VectorWays.h"

namespace corvalen {
namespace {

using testing::MemoryInputFile;
using testing::ModelResult;
using testing::SizeAfterRecord;
using testing::ForEachVectorWay;

const char* const kPrefixes[] = {
    "INSERT INTO TESTDTA.F", "UPDATE TESTDTA.F", "DELETE FROM TESTDTA.F", "", "U", "UP",
    " UPDATE", "UPDATE ", "\x01", "\xE9\xFF", "AB",
};
// Around 59 too: the masks reach a window that ends up to 63 bytes after
// its line end, beyond that each line is searched.
const char* const kPositions[] = {"29", "1", "0", "-3", "$1D", "  7", "+2", "$FFFFFFFF", "40", "3", "58", "59", "60"};
const char* const kSeparators[] = {";", "", " GO", "\r\n", ";;;;"};
std::string GenerateLog(std::mt19937& random) {
  const int style = static_cast<int>(random() % 4);
  return testing::MixedLog(random, style == 0 ? random() % 200 : style == 1 ? random() % 30000 : random() % 70000);
}

RunSettings GenerateSettings(std::mt19937& random) {
  SettingsTexts texts;
  auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
  texts.InsertPrefix = pick(kPrefixes);
  texts.UpdatePrefix = pick(kPrefixes);
  texts.DeletePrefix = random() % 10 == 0 ? std::string(6000, 'a') : pick(kPrefixes);
  texts.Position = pick(kPositions);
  texts.Separator = pick(kSeparators);
  return *MakeRunSettings(texts);
}

bool Changes(unsigned seed) { return seed % 3 == 0; }

void Grow(int read, std::string& data, unsigned seed) {
  // Deterministic growth and, rarely, truncation, so both runs see the same file.
  if (!Changes(seed)) return;
  if (read % 2 == 1) data += "xxxxxxxxxxxxxxxxxxxxxxxxxxxxUPDATE TESTDTA.F9 SET A=" + std::to_string(read) + "\n";
  if (seed % 9 == 0 && read == 3) data.resize(data.size() / 2);
}

// Blocks of the read-ahead: as large as a refill, just larger, and sizes
// that put the refills across the blocks' ends at every offset.
const std::size_t kBlocks[] = {0, 10000, 10001, 16384, 65536, kReadAheadBlock};

TEST(Differential, RunMatchesTheByteModelOnGeneratedLogs) {
  ForEachVectorWay([](VectorWay way) {
  SCOPED_TRACE(VectorWayName(way));
  std::mt19937 random(7);
  int withStatements = 0;
  for (unsigned round = 0; round < 600; ++round) {
    const std::string log = GenerateLog(random);
    RunSettings settings = GenerateSettings(random);
    // A round in four writes JSON records, in either encoding.
    if (round % 4 == 1) settings.Json = JsonRecords{"log " + std::to_string(round), round % 8 == 1 ? TextEncoding::Utf8 : TextEncoding::Windows1252};
    // A log that changes during the run is changed on the file's reads, so
    // through the read-ahead only blocks that read as the model reads see
    // the same file.
    const std::size_t block = kBlocks[(round / 3) % (Changes(round) ? 2 : std::size(kBlocks))];
    SCOPED_TRACE("round " + std::to_string(round) + ", read-ahead block " + std::to_string(block));

    MemoryInputFile modelInput(log);
    modelInput.BeforeRead = [round](int read, std::string& data) { Grow(read, data, round); };
    const ModelResult model = RunByteModel(settings, modelInput);

    MemoryInputFile input(log);
    input.BeforeRead = [round](int read, std::string& data) { Grow(read, data, round); };
    const ModelResult run = RunEngine(settings, input, block);

    ASSERT_EQ(run.Output, model.Output);
    ASSERT_EQ(run.Progress, model.Progress);
    ASSERT_EQ(run.Calls, model.Calls);
    ASSERT_EQ(run.UndecodedBytes, model.UndecodedBytes);
    if (!Changes(round)) {
      // Where the log does not change, the texts are those of a size asked
      // anew after every record.
      MemoryInputFile literalInput(log);
      ASSERT_EQ(run.Progress, RunByteModel(settings, literalInput, SizeAfterRecord::AskedAnew).Progress);
    }
    if (!model.Output.empty()) ++withStatements;
  }
  // The generator must produce matches often enough for the comparison to mean something.
  EXPECT_GT(withStatements, 150);
  });
}

TEST(Differential, LinesAcrossEveryBufferBoundary) {
  ForEachVectorWay([](VectorWay way) {
  SCOPED_TRACE(VectorWayName(way));
  const RunSettings settings = *MakeRunSettings(SettingsTexts{});
  const std::string statement = "UPDATE TESTDTA.F4211 SET X=1";
  for (std::size_t shift = 9900; shift < 10040; ++shift) {
    std::string log(shift, 'x');
    log += "\n" + testing::kLead + statement + "\r\n" + std::string(28, '-') + "    " + statement;
    MemoryInputFile modelInput(log);
    const ModelResult model = RunByteModel(settings, modelInput);
    for (const std::size_t block : kBlocks) {
      MemoryInputFile input(log);
      const ModelResult run = RunEngine(settings, input, block);
      ASSERT_EQ(run.Output, model.Output) << shift << ", block " << block;
      ASSERT_EQ(run.Progress, model.Progress) << shift << ", block " << block;
      ASSERT_EQ(run.Calls, model.Calls) << shift << ", block " << block;
    }
    ASSERT_EQ(model.Output, statement + ";\r\n" + statement + ";\r\n") << shift;
    // The JSON records of lines carried across a refill: their number, where
    // they begin and the columns before the statement.
    RunSettings json = settings;
    json.Json = JsonRecords{"x.log", TextEncoding::Windows1252};
    MemoryInputFile jsonModelInput(log);
    const ModelResult jsonModel = RunByteModel(json, jsonModelInput);
    for (const std::size_t block : kBlocks) {
      MemoryInputFile input(log);
      ASSERT_EQ(RunEngine(json, input, block).Output, jsonModel.Output) << shift << ", block " << block;
    }
  }
  });
}

// Line ends at every offset of the 64-byte blocks of the masks, windows
// that reach into the next block or past the end of what is scanned, near
// misses in the window, and columns on both sides of the masks' reach; in
// logs dense with statements, which the run scans line by line, and sparse
// ones, which it scans by the masks.
TEST(Differential, LinesAtEveryOffsetOfTheMasks) {
  for (const bool sparse : {false, true}) {
  const char* const kEnds[] = {"\n", "\r\n", "\r", "\n\r"};
  const std::string statements[] = {"UPDATE TESTDTA.F4211 SET X=1", "DELETE FROM TESTDTA.F1 WHERE A=2",
                                    "UPDATE TESTDTA", "DxUPDATE", "INSERT INTO TESTDTA.F0101 VALUES (3)"};
  for (const char* position : {"1", "2", "29", "54", "58", "59", "60", "64"}) {
  // JSON records count every line end, also of the lines the masks pass over.
  for (const bool json : {false, true}) {
    SettingsTexts texts;
    texts.Position = position;
    RunSettings settings = *MakeRunSettings(texts);
    if (json) settings.Json = JsonRecords{"x.log", TextEncoding::Utf8};
    const std::size_t column = static_cast<std::size_t>(std::max(settings.TextPosition, 1)) - 1;
    std::mt19937 random(11);
    std::string log;
    for (std::size_t n = 0; log.size() < 140000; ++n) {
      // Fillers of every length, some with lead bytes where a window may fall.
      std::string filler(n % 131, 'x');
      for (char& c : filler)
        if (random() % 16 == 0) c = "UID"[random() % 3];
      log += filler + kEnds[n % 4];
      log += std::string(column + random() % 6, random() % 2 ? ' ' : 'U') + statements[n % 5] + kEnds[(n / 4) % 4];
      if (sparse) log += std::string(500, '-') + "\n";
    }
    MemoryInputFile modelInput(log);
    const ModelResult model = RunByteModel(settings, modelInput);
    ASSERT_FALSE(model.Output.empty()) << position;
    ForEachVectorWay([&](VectorWay way) {
      for (const std::size_t block : kBlocks) {
        MemoryInputFile input(log);
        const ModelResult run = RunEngine(settings, input, block);
        ASSERT_EQ(run.Output, model.Output) << "position " << position << ", block " << block << ", "
                                            << VectorWayName(way) << (sparse ? ", sparse" : ", dense");
        ASSERT_EQ(run.Progress, model.Progress) << "position " << position << ", block " << block;
        ASSERT_EQ(run.Calls, model.Calls) << "position " << position << ", block " << block;
      }
    });
  }
  }
  }
}

}  // namespace
}  // namespace corvalen
