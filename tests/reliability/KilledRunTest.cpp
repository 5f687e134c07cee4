// kill -9 at random moments of runs of the extractor: whatever the moment,
// the statements file holds a byte prefix of the full result, or, when the
// kill came before the run cut the file, the file it found. The last record
// may be cut (the kernel stops a write at a page once the process is being
// killed), but nothing else may differ: no byte of an older file after the
// run's own, no hole, no record out of its place.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

using testing::Process;
using testing::ProcessResult;

class KilledRuns : public testing::TempDirTest {};

// The bytes around `at`, escaped, to show where two files part.
std::string Around(const std::string& bytes, std::size_t at) {
  const std::size_t from = at > 16 ? at - 16 : 0;
  std::string shown;
  for (std::size_t i = from; i < std::min(bytes.size(), at + 16); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  return shown;
}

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
  // The middle of three whole runs: one run slowed down by a busy machine
  // does not set the kill moments of all.
  std::vector<long> runTimes;
  for (int i = 0; i < 3; ++i) {
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult whole = testing::RunProcess({CORVALEN_EXTRACT, Path("log"), out});
    runTimes.push_back(static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count()));
    ASSERT_EQ(whole.status, 0) << whole.err;
  }
  std::sort(runTimes.begin(), runTimes.end());
  const std::string full = ReadAll(out);
  ASSERT_GT(full.size(), 1'000'000u);
  // Every third run starts from the longer result of another log, as a
  // user's output of yesterday: a run that wrote over it without cutting it
  // first, or cut it late, leaves some of it behind its own bytes.
  std::string earlier = full;
  std::replace(earlier.begin(), earlier.end(), 'T', 't');
  earlier += earlier.substr(0, 100'000);

  // Kill moments spread from the start to a little past a run's time, so
  // that every stage is hit: before the output is made, while it is
  // written, at its end. The same output each time, as a user's loop has
  // it. How long a run takes changes with the machine's load while the test
  // runs, so the span follows what the kills found: too few of the last
  // ones came during a run, it shrinks; nearly all did, it grows. Kills go
  // on until enough came during a run. CORVALEN_KILL_SEED replays a seed.
  const char* seedText = std::getenv("CORVALEN_KILL_SEED");
  const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 18u;
  std::mt19937 random(seed);
  long span = runTimes[1] + 500;
  constexpr int kKillsDuringARun = 200;
  constexpr int kMostKills = 1500;
  constexpr int kWindow = 25;
  int kills = 0, prefixes = 0, untouched = 0, killed = 0, empty = 0, complete = 0, cutMidRecord = 0, failures = 0;
  int killedInWindow = 0;
  bool foundEarlier = false;  // the next run finds the other log's result
  for (; kills < kMostKills && killed < kKillsDuringARun; ++kills) {
    const long delay = std::uniform_int_distribution<long>(0, span)(random);
    if (kills % 3 == 2) {
      Write(out, earlier);
      foundEarlier = true;
    }
    Process run({CORVALEN_EXTRACT, Path("log"), out});
    ASSERT_TRUE(run.Started());
    ::usleep(static_cast<useconds_t>(delay));
    run.Signal(SIGKILL);
    const ProcessResult r = run.Wait();  // reaped before the file is read
    const bool killedDuringTheRun = r.signal == SIGKILL;
    killed += killedDuringTheRun;
    killedInWindow += killedDuringTheRun;
    const std::string left = ReadAll(out);
    const bool prefix = left.size() <= full.size() && full.compare(0, left.size(), left) == 0;
    prefixes += prefix;
    // A kill before the cut leaves the file as the run found it.
    const bool asFound = foundEarlier && left == earlier;
    untouched += asFound;
    empty += left.empty();
    complete += left == full;
    cutMidRecord += prefix && !left.empty() && left.compare(left.size() - 2, 2, "\r\n") != 0;
    if (!prefix && !asFound && ++failures <= 5) {
      std::size_t at = 0;
      while (at < left.size() && at < full.size() && left[at] == full[at]) ++at;
      ADD_FAILURE() << "seed " << seed << ", kill " << kills << " after " << delay << " us"
                    << (foundEarlier ? " of a run onto another log's result" : "") << " ("
                    << (killedDuringTheRun ? "during the run" : "after its end, status " + std::to_string(r.status))
                    << "): " << left.size() << " bytes of " << full.size()
                    << ", not a prefix from byte " << at << "\n  left: " << Around(left, at)
                    << "\n  full: " << Around(full, at) << "\n  stderr: " << r.err;
    }
    foundEarlier = asFound;
    if ((kills + 1) % kWindow == 0) {
      if (killedInWindow < kWindow / 3) span = std::max(span / 2, 1000L);
      if (killedInWindow > kWindow * 9 / 10) span += span / 2;
      killedInWindow = 0;
    }
  }
  EXPECT_EQ(prefixes + untouched, kills);
  EXPECT_GE(killed, kKillsDuringARun) << "only " << killed << " of " << kills
                                      << " kills came during a run; the last span was " << span << " us";
  RecordProperty("seed", static_cast<int>(seed));
  RecordProperty("kills", kills);
  RecordProperty("killed_during_the_run", killed);
  RecordProperty("prefixes", prefixes);
  RecordProperty("untouched", untouched);
  RecordProperty("empty", empty);
  RecordProperty("complete", complete);
  RecordProperty("cut_mid_record", cutMidRecord);
  std::printf("seed %u: %d kills (%d during the run, whole runs took %ld to %ld us): %d prefixes, %d empty, "
              "%d complete, %d ending mid-record; %d another log's result left as found\n",
              seed, kills, killed, runTimes.front(), runTimes.back(), prefixes, empty, complete, cutMidRecord,
              untouched);
}

}  // namespace
}  // namespace corvalen
