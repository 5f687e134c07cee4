// kill -9 at random moments of runs of the extractor: whatever the moment,
// the statements file holds a byte prefix of the full result. The last
// record may be cut (the kernel stops a write at a page once the process is
// being killed), but nothing else may differ: no byte of an older file, no
// hole, no record out of its place.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

using testing::Process;
using testing::ProcessResult;

class KilledRuns : public testing::TempDirTest {};

TEST_F(KilledRuns, AKilledRunLeavesAPrefixOfTheFullResult) {
  // About 4 MB of log, a statement on every other line.
  const std::string lead(28, ' ');
  std::string log;
  for (int i = 0; log.size() < 4'000'000; ++i) {
    log += lead + "INSERT INTO TESTDTA.F0911 VALUES (" + std::to_string(i) + ", 'some text to make it longer')\r\n";
    log += lead + "SELECT * FROM TESTDTA.F0101\r\n";
  }
  Write(Path("log"), log);
  const std::string out = Path("out");
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult whole = testing::RunProcess({CORVALEN_EXTRACT, Path("log"), out});
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string full = ReadAll(out);
  ASSERT_GT(full.size(), 1'000'000u);

  // Kill times spread over the first half of a whole run's time (a run
  // started anew takes longer than the one measured, whose log was cached
  // already), so that every stage is hit: before the output is made, while
  // it is written, at its end. The same output each time, as a user's loop
  // has it.
  std::mt19937 random(18);
  std::uniform_int_distribution<long> delay(0, runTime.count() / 2 + 500);
  constexpr int kKills = 300;
  int prefixes = 0, killed = 0, empty = 0, complete = 0, cutMidRecord = 0;
  for (int i = 0; i < kKills; ++i) {
    Process run({CORVALEN_EXTRACT, Path("log"), out});
    ASSERT_TRUE(run.Started());
    ::usleep(static_cast<useconds_t>(delay(random)));
    run.Signal(SIGKILL);
    const ProcessResult r = run.Wait();
    killed += r.signal == SIGKILL;
    const std::string left = ReadAll(out);
    const bool prefix = left.size() <= full.size() && full.compare(0, left.size(), left) == 0;
    prefixes += prefix;
    empty += left.empty();
    complete += left == full;
    cutMidRecord += prefix && !left.empty() && left.compare(left.size() - 2, 2, "\r\n") != 0;
    if (!prefix) {
      std::size_t at = 0;
      while (at < left.size() && at < full.size() && left[at] == full[at]) ++at;
      ADD_FAILURE() << "kill " << i << ": " << left.size() << " bytes, not a prefix from byte " << at;
    }
  }
  EXPECT_EQ(prefixes, kKills);
  EXPECT_GT(killed, kKills / 3);  // many kills came during the run
  RecordProperty("kills", kKills);
  RecordProperty("killed_during_the_run", killed);
  RecordProperty("prefixes", prefixes);
  RecordProperty("empty", empty);
  RecordProperty("complete", complete);
  RecordProperty("cut_mid_record", cutMidRecord);
  std::printf("%d kills (%d during the run): %d prefixes, %d empty, %d complete, %d ending mid-record\n", kKills,
              killed, prefixes, empty, complete, cutMidRecord);
}

}  // namespace
}  // namespace corvalen
