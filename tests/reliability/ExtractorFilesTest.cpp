// The extractor against the file system's odder corners: paths with unusual
// bytes and lengths, links to missing files, and many runs at once. The log
// under another name is the file layer's to refuse (FilePosix_test).
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <thread>

#include "ByteModel.h"
#include "Extractor.h"
#include "GeneratedLogs.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::DefaultOutput;
using testing::Extract;
using testing::kLead;
using testing::ProcessResult;

class ExtractorFiles : public testing::TempDirTest {};

std::string SomeLog(int lines) {
  std::string log;
  for (int i = 0; i < lines; ++i) {
    log += kLead + "UPDATE TESTDTA.F4211 SET A=" + std::to_string(i) + "\r\n";
    log += kLead + "SELECT " + std::string(static_cast<std::size_t>(i % 300), 's') + "\r\n";
  }
  return log;
}

TEST_F(ExtractorFiles, PathsWithBlanksNonAsciiBytesAndGreatLength) {
  const std::string log = SomeLog(20);
  const std::string expected = DefaultOutput(log);
  // A long path well within the system's limit: nested folders of long names.
  std::string deep = dir_.string();
  while (deep.size() < PATH_MAX - 600) deep += "/" + std::string(200, 'd');
  fs::create_directories(deep);
  const std::string names[] = {
      "my log file.txt", "journal d\xC3\xA9" "bogue.log", "latin1 \xE9\xE8.log", "\xFF\xFE.log",
      "semi;colon'quote\".log", "-dash.log", deep + "/" + std::string(250, 'n'),
  };
  for (const std::string& name : names) {
    const std::string in = name.front() == '/' ? name : Path(name);
    const std::string out = in + ".sql";
    Write(in, log);
    const ProcessResult r = Extract({"--", in, out});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(ReadAll(out), expected) << name;
  }

  // Past the limits: a name longer than a folder entry may be, and a path
  // longer than the system takes. The window's messages, nothing created.
  const std::string tooLongName = Path(std::string(NAME_MAX + 1, 'x'));
  const std::string tooLongPath = deep + "/" + std::string(200, 'e') + "/" + std::string(200, 'e') + "/out";
  const std::string in = deep + "/" + std::string(250, 'n');
  for (const std::string& bad : {tooLongName, tooLongPath}) {
    const ProcessResult asOutput = Extract({in, bad});
    EXPECT_EQ(asOutput.status, 1);
    EXPECT_EQ(asOutput.err.rfind("corvalen-extract: Cannot open output file '", 0), 0u) << asOutput.err;
    const ProcessResult asInput = Extract({bad, Path("out")});
    EXPECT_EQ(asInput.status, 1);
    EXPECT_EQ(asInput.err.rfind("corvalen-extract: Cannot open input file '", 0), 0u) << asInput.err;
    EXPECT_FALSE(fs::exists(Path("out")));
  }
}

TEST_F(ExtractorFiles, ManyRunsAtOnceOnTheSameLog) {
  const std::string log = SomeLog(20000);  // a few megabytes
  Write(Path("log"), log);
  const std::string expected = DefaultOutput(log);
  constexpr int kRuns = 12;
  std::vector<ProcessResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i)
    runs.emplace_back([&, i] { results[i] = Extract({Path("log"), Path("out" + std::to_string(i))}); });
  for (std::thread& t : runs) t.join();
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(results[i].status, 0) << results[i].err;
    EXPECT_EQ(ReadAll(Path("out" + std::to_string(i))), expected) << i;
  }
  EXPECT_EQ(ReadAll(Path("log")), log);
}

TEST_F(ExtractorFiles, ManyRunsAtOnceOntoTheSameOutput) {
  // The output is held unshared: a run either writes all of it or is told
  // it cannot have it, and the file ends whole.
  const std::string log = SomeLog(20000);
  Write(Path("log"), log);
  const std::string expected = DefaultOutput(log);
  constexpr int kRuns = 8;
  std::vector<ProcessResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) runs.emplace_back([&, i] { results[i] = Extract({Path("log"), Path("out")}); });
  for (std::thread& t : runs) t.join();
  int done = 0;
  for (const ProcessResult& r : results) {
    if (r.status == 0) {
      ++done;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("corvalen-extract: Cannot open output file '", 0), 0u) << r.err;
    }
  }
  EXPECT_GE(done, 1);
  RecordProperty("runs_refused", kRuns - done);
  EXPECT_EQ(ReadAll(Path("out")), expected);
}

// A symbolic link to a file that does not exist yet is written as
// `cat > link` writes it: the file it names is made. Where that cannot be
// done, the cause is the true one.
TEST_F(ExtractorFiles, ALinkToAMissingFileMakesThatFile) {
  const std::string log = SomeLog(20);
  Write(Path("log"), log);
  fs::create_directory(Path("sub"));
  fs::create_symlink("target.out", Path("relative"));
  fs::create_symlink(Path("absolute.out"), Path("absolute"));
  fs::create_symlink("relative", Path("chain"));            // a link to a dangling link
  fs::create_symlink("../made.out", Path("sub/up"));        // relative to the link's own folder
  fs::create_symlink("no/such/folder/x.out", Path("nofolder"));
  fs::create_symlink("loop", Path("loop"));
  struct Case {
    std::string output;
    std::string made;   // the file that holds the statements; empty when refused
    std::string cause;  // after the name when refused
  } cases[] = {
      {Path("relative"), Path("target.out"), ""},
      {Path("absolute"), Path("absolute.out"), ""},
      {Path("chain"), Path("target.out"), ""},
      {Path("sub/up"), Path("made.out"), ""},
      {Path("nofolder"), "", "No such file or directory"},
      {Path("loop"), "", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    for (const std::string& made : {Path("target.out"), Path("absolute.out"), Path("made.out")}) fs::remove(made);
    const ProcessResult r = Extract({Path("log"), c.output});
    EXPECT_TRUE(fs::is_symlink(c.output));
    if (!c.made.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(ReadAll(c.made), testing::DefaultOutput(log));
      // And again, now that the file is there.
      EXPECT_EQ(Extract({Path("log"), c.output}).status, 0);
      EXPECT_EQ(ReadAll(c.made), testing::DefaultOutput(log));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "corvalen-extract: Cannot open output file '" + c.output + "': " + c.cause + "\n");
    }
  }
  EXPECT_FALSE(fs::exists(Path("no")));
  EXPECT_EQ(ReadAll(Path("log")), log);
}

}  // namespace
}  // namespace corvalen
