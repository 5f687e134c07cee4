// Every input of the fuzz corpus, and every crash the fuzzers ever found,
// through the same checks the fuzz targets make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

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

// Several logs into one statements file give the single runs' files one
// after the other: the corpus's logs in groups of 1, 2, 3 and 7, in order.
TEST(FuzzCorpus, SeveralLogsGiveTheirSingleRunsOneAfterAnother) {
  std::vector<std::string> inputs;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(CORVALEN_FUZZ_DIR) / folder / "run";
    if (!fs::exists(dir)) continue;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) inputs.push_back(testing::ReadFile(path.string()));
  }
  ASSERT_GE(inputs.size(), 10u);
  const std::size_t sizes[] = {1, 2, 3, 7};
  int groups = 0;
  std::int64_t records = 0;
  for (std::size_t at = 0, g = 0; at < inputs.size(); at += sizes[g % 4], ++g) {
    std::vector<std::string_view> group;
    for (std::size_t i = at; i < std::min(inputs.size(), at + sizes[g % 4]); ++i) group.push_back(inputs[i]);
    EXPECT_EQ(fuzzing::CheckSeveralLogs(group, &records), "") << "inputs " << at << " to " << at + group.size() - 1;
    ++groups;
  }
  EXPECT_GE(groups, 8);
  // Statements enough for the comparison to mean something.
  EXPECT_GE(records, 1000) << records;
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
