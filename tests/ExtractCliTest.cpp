// corvalen-extract as users run it: a process, its files, its messages and
// its exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ByteModel.h"
#include "MemoryFiles.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::RunProcess;

const std::string kLead(28, ' ');

class ExtractCli : public testing::TempDirTest {
 protected:
  static ProcessResult Extract(std::vector<std::string> args) {
    args.insert(args.begin(), CORVALEN_EXTRACT);
    return RunProcess(args);
  }
};

TEST_F(ExtractCli, WritesTheStatementsFileWithDefaults) {
  Write(Path("log"), kLead + "UPDATE TESTDTA.F1 SET A=1\r\n" + kLead + "SELECT 1\r\n" + kLead +
                         "  INSERT INTO TESTDTA.F2 VALUES (2)");
  const ProcessResult r = Extract({Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // progress auto: standard error is no terminal here
  EXPECT_EQ(ReadAll(Path("out")), "UPDATE TESTDTA.F1 SET A=1;\r\nINSERT INTO TESTDTA.F2 VALUES (2);\r\n");
}

TEST_F(ExtractCli, OptionsAreTakenByteForByteAndPathsTrimmed) {
  Write(Path("log"), "x ins into t values (1)\nx  upd t set a=1\n");
  const ProcessResult r = Extract({"--position=2", "--insert", "ins into", "--update=upd t", "--delete",
                                   "", "--separator", "", "--progress", "none", "  " + Path("log") + " ",
                                   "\t" + Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), "ins into t values (1)\r\nupd t set a=1\r\n");
}

TEST_F(ExtractCli, APrefixWithBlankEdgesIsWarnedAbout) {
  Write(Path("log"), kLead + "UPDATE TESTDTA.F1 SET A=1\n");
  const ProcessResult r = Extract({"--update", "UPDATE ", Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("UPDATE prefix"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), "");
}

TEST_F(ExtractCli, ProgressLinesAreTheWindowsSequence) {
  std::string log;
  while (log.size() < 35000) log += kLead + "DELETE FROM TESTDTA.F3 WHERE K=" + std::to_string(log.size()) + "\n";
  Write(Path("log"), log);
  const ProcessResult r = Extract({"--progress", "lines", Path("log"), Path("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  testing::MemoryInputFile input(log);
  const testing::ModelResult model = testing::RunByteModel(*MakeRunSettings(SettingsTexts{}), input);
  std::string expected;
  for (const std::string& text : model.Progress) expected += text + "\n";
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(ReadAll(Path("out")), model.Output);
}

TEST_F(ExtractCli, FailuresBeforeTheRunUseTheWindowsMessagesAndTouchNothing) {
  Write(Path("log"), kLead + "UPDATE TESTDTA.F1 SET A=1\n");
  Write(Path("existing"), "keep me");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--position", "abc", Path("missing"), Path("new1")}, "corvalen-extract: Position is not a valid number\n"},
      {{"--position", "29 ", Path("log"), Path("new2")}, "corvalen-extract: Position is not a valid number\n"},
      {{Path("missing"), Path("existing")}, "corvalen-extract: Cannot open input file\n"},
      {{dir_.string(), Path("new3")}, "corvalen-extract: Cannot open input file\n"},
      {{Path("log"), Path("no/folder/out")}, "corvalen-extract: Cannot open output file\n"},
      {{Path("log"), Path("log")}, "corvalen-extract: Cannot open output file\n"},
      {{Path("log"), Path(".") + "/log"}, "corvalen-extract: Cannot open output file\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Extract(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
  }
  EXPECT_EQ(ReadAll(Path("existing")), "keep me");
  EXPECT_EQ(ReadAll(Path("log")), kLead + "UPDATE TESTDTA.F1 SET A=1\n");
  for (const char* name : {"new1", "new2", "new3"}) EXPECT_FALSE(fs::exists(Path(name))) << name;
}

TEST_F(ExtractCli, AFullDiskIsReportedAsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Write(Path("log"), kLead + "UPDATE TESTDTA.F1 SET A=1\n");
  const ProcessResult r = Extract({Path("log"), "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

TEST_F(ExtractCli, UsageErrorsHelpAndVersion) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"a"}, {"a", "b", "c"}, {"--bogus", "a", "b"}, {"a", "b", "--insert"},
           {"--progress", "sometimes", "a", "b"}}) {
    const ProcessResult r = Extract(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  const ProcessResult help = Extract({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: corvalen-extract", 0), 0u) << help.out;
  const ProcessResult version = Extract({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "corvalen-extract 1.0.0\n");
}

TEST_F(ExtractCli, PathsThatLookLikeOptionsAfterDoubleDash) {
  Write(Path("-log"), kLead + "UPDATE TESTDTA.F1 SET A=1\n");
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  const ProcessResult r = Extract({"--", "-log", "-out"});
  fs::current_path(previous);  // Windows removes no folder that is in use
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("-out")), "UPDATE TESTDTA.F1 SET A=1;\r\n");
}

}  // namespace
}  // namespace corvalen
