// Every input of the fuzz corpus, and every crash the fuzzers ever found,
// through the same checks the fuzz targets make.
#include <gtest/gtest.h>

#include <filesystem>

#include "FuzzChecks.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

int Replay(const std::string& target, std::string (*check)(std::string_view)) {
  int count = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(CORVALEN_FUZZ_DIR) / folder / target;
    if (!fs::exists(dir)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(check(testing::ReadFile(entry.path().string())), "") << entry.path();
      ++count;
    }
  }
  return count;
}

TEST(FuzzCorpus, PositionTextsAgreeWithTheReference) {
  EXPECT_GE(Replay("position", fuzzing::CheckPosition), 20);
}

TEST(FuzzCorpus, RunsAgreeWithTheByteModel) {
  EXPECT_GE(Replay("run", fuzzing::CheckRun), 10);
}

// The reference is only worth something if it is right where it matters.
TEST(FuzzCorpus, ReferencePositionOnTheDocumentedCases) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"29", 29}, {"   29", 29}, {"$1d", 29}, {"-0", 0}, {"-2147483647", -2147483647},
      {"$80000000", INT32_MIN}, {"$FFFFFFFF", -1}, {"$000000001D", 29}, {"00002147483647", 2147483647},
      {"29 ", std::nullopt}, {"\t29", std::nullopt}, {"-2147483648", std::nullopt},
      {"$100000000", std::nullopt}, {"+$1", std::nullopt}, {"$", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fuzzing::ReferencePosition(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace corvalen
