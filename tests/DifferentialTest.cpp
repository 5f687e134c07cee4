// The run against the byte-at-a-time model over many generated logs: the
// statements file, the progress texts and every question asked of the file
// must be the same, with and without the read-ahead of the Go command.
#include <gtest/gtest.h>

#include <random>

#include "ByteModel.h"
#include "ExtractionRun.h"
#include "GeneratedLogs.h"
#include "MemoryFiles.h"
#include "ReadAhead.h"

namespace corvalen {
namespace {

using testing::MemoryInputFile;
using testing::ModelResult;
using testing::SizeAfterRecord;

const char* const kPrefixes[] = {
    "INSERT INTO TESTDTA.F", "UPDATE TESTDTA.F", "DELETE FROM TESTDTA.F", "", "U", "UP",
    " UPDATE", "UPDATE ", "\x01", "\xE9\xFF", "AB",
};
const char* const kPositions[] = {"29", "1", "0", "-3", "$1D", "  7", "+2", "$FFFFFFFF", "40", "3"};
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
  std::mt19937 random(7);
  int withStatements = 0;
  for (unsigned round = 0; round < 600; ++round) {
    const std::string log = GenerateLog(random);
    const RunSettings settings = GenerateSettings(random);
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
}

TEST(Differential, LinesAcrossEveryBufferBoundary) {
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
  }
}

}  // namespace
}  // namespace corvalen
