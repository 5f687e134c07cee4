// corvalen-extract as users run it: a process, its files, its messages and
// its exit status.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "ByteModel.h"
#include "Extractor.h"
#include "GeneratedLogs.h"
#include "MemoryFiles.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::Extract;
using testing::kLead;
using testing::ProcessResult;
using testing::RunProcess;

class ExtractCli : public testing::TempDirTest {
 protected:
  // The names in the test's folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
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

TEST_F(ExtractCli, OptionsAreTakenByteForByte) {
  Write(Path("log"), "x ins into t values (1)\nx  upd t set a=1\n");
  const ProcessResult r = Extract({"--position=2", "--insert", "ins into", "--update=upd t", "--delete", "",
                                   "--separator", "", "--progress", "none", Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), "ins into t values (1)\r\nupd t set a=1\r\n");
}

// The shell has delimited the names already: blanks and control bytes at
// their ends belong to them, unlike in the window's typed fields. (Windows
// itself drops blanks at the end of a name and refuses control bytes.)
#ifndef _WIN32
TEST_F(ExtractCli, InputAndOutputAreTheNamesAsGiven) {
  const std::string log = kLead + "UPDATE TESTDTA.F1 SET A=1\n";
  const std::string records = "UPDATE TESTDTA.F1 SET A=1;\r\n";
  Write(Path(" sp.log"), log);
  Write(Path("JDEDEBUG.LOG"), log);
  Write(Path("-"), log);
  struct Case {
    std::string input, output;
    int status;
    std::string created;  // the one new file, by its exact name
  } cases[] = {
      {Path(" sp.log"), Path("out"), 0, "out"},
      {Path(" sp.log"), Path("out "), 0, "out "},
      {Path("JDEDEBUG.LOG"), Path("\tout"), 0, "\tout"},
      {Path(" JDEDEBUG.LOG "), Path("out"), 1, ""},  // no file of that name
      {Path("JDEDEBUG.LOG") + "\n", Path("out"), 1, ""},
      {Path("-"), Path(" -"), 0, " -"},  // a path, not standard input or output
  };
  for (const Case& c : cases) {
    const std::set<std::string> before = Names();
    const ProcessResult r = Extract({c.input, c.output});
    EXPECT_EQ(r.status, c.status) << "[" << c.input << "] [" << c.output << "]: " << r.err;
    std::set<std::string> made;
    for (const std::string& name : Names())
      if (!before.count(name)) made.insert(name);
    if (c.status == 0) {
      EXPECT_EQ(made, std::set<std::string>{c.created}) << "[" << c.output << "]";
      EXPECT_EQ(ReadAll(Path(c.created)), records);
      fs::remove(Path(c.created));
    } else {
      EXPECT_TRUE(made.empty());
      EXPECT_EQ(r.err.rfind("corvalen-extract: Cannot open input file\n", 0), 0u) << r.err;
    }
  }
}
#endif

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

// The texts written out, not computed: eight full buffers with a statement
// in each. At each refill the share read so far, halves to even (12.5 gives
// 12, 37.5 gives 38); after each statement the share at the end of its
// buffer; the ninth refill reads nothing.
TEST_F(ExtractCli, ProgressLinesOfEightFullBuffersAreExactlyThese) {
  std::string log;
  std::string statements;
  for (int k = 0; k < 8; ++k) {
    const std::string statement = "UPDATE TESTDTA.F1 SET A=" + std::to_string(k);
    std::string block = kLead + statement + "\n" + kLead + "SELECT ";
    block += std::string(10000 - block.size() - 1, 'x') + "\n";
    ASSERT_EQ(block.size(), 10000u);
    log += block;
    statements += statement + ";\r\n";
  }
  Write(Path("log"), log);
  const ProcessResult r = Extract({"--progress", "lines", Path("log"), Path("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "0%\n12%\n"
            "12%\n25%\n"
            "25%\n38%\n"
            "38%\n50%\n"
            "50%\n62%\n"
            "62%\n75%\n"
            "75%\n88%\n"
            "88%\n100%\n"
            "100%\n");
  EXPECT_EQ(ReadAll(Path("out")), statements);
}

// On a terminal (script(1) gives it one) the progress is one line redrawn in
// place: the window's percentages in their order, the bytes read, and a
// line of blanks at the end that leaves the terminal as it was.
#ifndef _WIN32
// Why no pseudo-terminal can be had here (a root without /dev/pts, as a bare
// chroot or some containers have), or empty when one can: a master opened
// and its terminal opened by its name, as script(1) does.
std::string NoPseudoTerminal() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return std::string("posix_openpt: ") + std::strerror(errno);
  std::string why;
  const char* name = nullptr;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
    why = std::string("grantpt, unlockpt or ptsname: ") + std::strerror(errno);
  } else {
    const int terminal = ::open(name, O_RDWR | O_NOCTTY);
    if (terminal < 0)
      why = std::string(name) + ": " + std::strerror(errno);
    else
      ::close(terminal);
  }
  ::close(master);
  return why;
}

// A terminal made by script(1), which a Windows build cannot start.
TEST_F(ExtractCli, OnATerminalTheProgressIsOneLineRedrawnInPlace) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
  if (const std::string why = NoPseudoTerminal(); !why.empty())
    GTEST_SKIP() << "no pseudo-terminal can be had here (" << why << ")";
  std::string log;
  while (log.size() < 2999900) log += kLead + "DELETE FROM TESTDTA.F3 WHERE K=" + std::to_string(log.size()) + "\n";
  log.append(3000000 - log.size(), 'x');
  Write(Path("log"), log);
  const ProcessResult r = RunProcess({"/usr/bin/script", "-qec",
                                      std::string(testing::ExtractorPath()) + " " + Path("log") + " " + Path("out"),
                                      "/dev/null"});
  ASSERT_EQ(r.status, 0) << r.err;
  testing::MemoryInputFile input(log);
  const testing::ModelResult model = testing::RunByteModel(*MakeRunSettings(SettingsTexts{}), input);
  EXPECT_EQ(ReadAll(Path("out")), model.Output);

  std::vector<std::string> expected;  // the texts, each change once
  for (const std::string& text : model.Progress)
    if (expected.empty() || expected.back() != text) expected.push_back(text);
  ASSERT_FALSE(r.out.empty());
  ASSERT_EQ(r.out.front(), '\r') << r.out;
  std::vector<std::string> lines;
  for (std::size_t at = 1; at <= r.out.size();) {
    const std::size_t end = std::min(r.out.find('\r', at), r.out.size());
    lines.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  // The last two: blanks over the line, then nothing after the return.
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines.back(), "");
  lines.pop_back();
  EXPECT_EQ(lines.back().find_first_not_of(' '), std::string::npos) << lines.back();
  EXPECT_GE(lines.back().size(), lines[lines.size() - 2].size());
  lines.pop_back();
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    const std::string text = line.substr(0, line.find(' '));
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  EXPECT_EQ(shown, expected) << r.out;
  EXPECT_EQ(lines.front().substr(0, 7), "0%  0 B") << lines.front();
  // 100 % shows first at the refill after 2,990,000 bytes; a slow machine
  // may redraw it once more after the last one.
  const std::string last = lines.back().substr(0, 14);
  EXPECT_TRUE(last == "100%  2.85 MiB" || last == "100%  2.86 MiB") << lines.back();
}
#endif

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

// Each fault in one line that names it, the way to the help after it, exit
// status 2, and nothing run or created.
TEST_F(ExtractCli, UsageErrorsNameTheFaultInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  } cases[] = {
      {{}, "INPUT and OUTPUT are missing"},
      {{"a"}, "OUTPUT is missing"},
      {{"a", "b", "c"}, "unexpected argument 'c'"},
      {{"--pos", "29", "in", "out"}, "unknown option '--pos'"},  // no abbreviations
      {{"--pos=29", "in", "out"}, "unknown option '--pos'"},
      {{"-q", "-x", "o2.sql"}, "unknown option '-x'"},
      {{"a", "b", "--bogus"}, "unknown option '--bogus'"},
      {{"-qV", "a", "b"}, "unknown option '-qV'"},
      {{"--Quiet", "a", "b"}, "unknown option '--Quiet'"},
      {{"--version=1"}, "option '--version' takes no value"},
      {{"--quiet=yes", "a", "b"}, "option '--quiet' takes no value"},
      {{"--stats=", "a", "b"}, "option '--stats' takes no value"},
      {{"--help=", "a", "b"}, "option '--help' takes no value"},
      {{"a", "b", "--insert"}, "option '--insert' needs a value"},
      {{"--position"}, "option '--position' needs a value"},
      {{"--progress", "sometimes", "a", "b"}, "option '--progress' takes auto, lines or none, not 'sometimes'"},
      {{"--progress=", "a", "b"}, "option '--progress' takes auto, lines or none, not ''"},
      {{"--line-end", "cr", "a", "b"}, "option '--line-end' takes crlf or lf, not 'cr'"},
      {{"--line-end=LF", "a", "b"}, "option '--line-end' takes crlf or lf, not 'LF'"},
      {{"--line-end", "lf\n", "a", "b"}, "option '--line-end' takes crlf or lf, not 'lf'$'\\n'"},
      {{"--bogus\n", "a", "b"}, "unknown option '--bogus'$'\\n'"},  // still one line
      {{"--bogus", "--help"}, "unknown option '--bogus'"},  // the first fault wins
#ifndef _WIN32
      {{"/?"}, "OUTPUT is missing"},  // a file name here
#endif
  };
  for (const Case& c : cases) {
    const ProcessResult r = Extract(c.args);
    EXPECT_EQ(r.status, 2) << c.fault;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "corvalen-extract: " + c.fault + "\nTry 'corvalen-extract --help'.\n");
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(ExtractCli, HelpAndVersion) {
  std::vector<std::string> helps = {"-h", "--help"};
#ifdef _WIN32
  helps.push_back("/?");
#endif
  for (const std::string& flag : helps) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{flag}, {"a", flag, "--bogus"}, {"--insert", "x", flag}}) {
      const ProcessResult help = Extract(args);
      EXPECT_EQ(help.status, 0) << flag;
      EXPECT_EQ(help.out.rfind("Usage: corvalen-extract [OPTIONS] INPUT OUTPUT\n", 0), 0u) << help.out;
      for (const char* option : {"--insert", "--update", "--delete", "--position", "--separator", "--line-end",
                                 "--progress", "--quiet", "--stats", "--version", "SIGPIPE",
                                 "Exit status: 0 done, 1 failed, 2 bad usage."})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
      EXPECT_EQ(help.err, "");
    }
  }
  for (const char* flag : {"-V", "--version"}) {
    const ProcessResult version = Extract({flag, "ignored", "too"});
    EXPECT_EQ(version.status, 0) << flag;
    EXPECT_EQ(version.out, "corvalen-extract 1.0.0\n");
    EXPECT_EQ(version.err, "");
  }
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

// Every line the program says about itself on standard error carries its
// name, so that it can be told apart in a script's log.
void ExpectEveryLineNamed(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.rfind("corvalen-extract: ", 0), 0u) << "line: " << line << "\nin:\n" << err;
}

TEST_F(ExtractCli, OptionValuesInBothFormsEmptyLastWinsAndDashLike) {
  Write(Path("log"), "-x ins t\n--- upd t\n");
  struct Case {
    std::vector<std::string> options;
    std::string output;
  } cases[] = {
      {{"--position=1", "--insert=-x ins", "--update", "--- upd", "--separator="}, "-x ins t\r\n--- upd t\r\n"},
      {{"--position", "1", "--insert", "-x ins", "--update=--- upd", "--separator", ""}, "-x ins t\r\n--- upd t\r\n"},
      {{"--position=1", "--insert=-x", "--insert=nothing", "--update=--", "--separator", "=", "--separator=;="},
       "--- upd t;=\r\n"},
      {{"--position=1", "--insert", " -x", "--update=--- upd t "}, ""},  // blanks are kept
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--progress=none", Path("log"), Path("out")});
    const ProcessResult r = Extract(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(Path("out")), c.output) << args[1];
  }
}

// The log with a known make-up: 3 statements, 2 of them longer than 5000
// bytes; the first of those begins at byte 28 + 31 + 28 + 2.
std::string LogWithCutStatements() {
  const std::string longUpdate = "UPDATE TESTDTA.F1 SET A='" + std::string(6000, 'a') + "'";
  return kLead + "UPDATE TESTDTA.F1 SET B=2\n" + kLead + "  " + longUpdate + "\r\n" + kLead + "SELECT 1\n" +
         kLead + longUpdate;
}

TEST_F(ExtractCli, CutStatementsAreWarnedAboutWithTheFirstOffsetAndStatusZero) {
  const std::string log = LogWithCutStatements();
  ASSERT_EQ(log.compare(28 + 26 + 28 + 2, 6, "UPDATE"), 0);
  Write(Path("log"), log);
  const ProcessResult r = Extract({"--update", "UPDATE ", "--update=UPDATE TESTDTA.F", Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "corvalen-extract: warning: 2 statements longer than 5000 bytes cut to their first 5000; the first "
            "begins at byte offset 84 of the log\n");
  EXPECT_EQ(ReadAll(Path("out")).size(), 28u + 2 * (5000 + 3));

  const ProcessResult warnedTwice = Extract({"--insert", " INSERT", Path("log"), Path("out")});
  EXPECT_EQ(warnedTwice.status, 0);
  ExpectEveryLineNamed(warnedTwice.err);
  EXPECT_NE(warnedTwice.err.find("INSERT prefix"), std::string::npos) << warnedTwice.err;
  EXPECT_NE(warnedTwice.err.find("2 statements longer"), std::string::npos) << warnedTwice.err;

  for (const char* quiet : {"-q", "--quiet"}) {
    const ProcessResult silent = Extract({quiet, "--progress", "lines", "--insert", " INSERT", Path("log"), Path("out")});
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.err, "") << quiet;
    EXPECT_EQ(ReadAll(Path("out")).size(), 28u + 2 * (5000 + 3));
  }
  // Quiet is not silent about failures.
  const ProcessResult failed = Extract({"--quiet", Path("missing"), Path("out")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Cannot open input file"), std::string::npos);
}

TEST_F(ExtractCli, StatsLineCountsAKnownLog) {
  const std::string log = LogWithCutStatements();
  Write(Path("log"), log);
  for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{{}, {"--quiet"}}) {
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"--stats", Path("log"), Path("out")});
    const ProcessResult r = Extract(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string stats = r.err.substr(r.err.find("corvalen-extract: 3 statements") == std::string::npos
                                               ? 0
                                               : r.err.find("corvalen-extract: 3 statements"));
    EXPECT_TRUE(std::regex_match(stats, std::regex("corvalen-extract: 3 statements written, 2 cut, " +
                                                   std::to_string(log.size()) +
                                                   " bytes read, [0-9]+\\.[0-9]{3} s\n")))
        << r.err;
  }
  Write(Path("empty"), "");
  const ProcessResult none = Extract({"--stats", Path("empty"), Path("out")});
  EXPECT_TRUE(std::regex_match(none.err, std::regex("corvalen-extract: 0 statements written, 0 cut, 0 bytes read, "
                                                    "[0-9]+\\.[0-9]{3} s\n")))
      << none.err;
}

#ifndef _WIN32
// Through a shell, for the redirections.
ProcessResult Shell(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", script, testing::ExtractorPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

TEST_F(ExtractCli, DashIsStandardInputAndStandardOutput) {
  const std::string log = kLead + "UPDATE TESTDTA.F1 SET A=1\n" + kLead + "DELETE FROM TESTDTA.F2\n";
  const std::string records = "UPDATE TESTDTA.F1 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\n";
  Write(Path("log"), log);
  struct Case {
    const char* script;
    std::string stdoutText;
    std::string file;
  } cases[] = {
      {R"("$0" - "$2" < "$1")", "", records},
      {R"(cat "$1" | "$0" - "$2")", "", records},  // a pipe
      {R"("$0" "$1" -)", records, ""},
      {R"(cat "$1" | "$0" -- - -)", records, ""},
      {R"("$0" --stats "$1" - > "$2")", "", records},  // the statements file is the shell's
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Path("out"));
    const ProcessResult r = Shell(c.script, {Path("log"), Path("out")});
    EXPECT_EQ(r.status, 0) << c.script << ": " << r.err;
    EXPECT_EQ(r.out, c.stdoutText) << c.script;
    EXPECT_EQ(fs::exists(Path("out")) ? ReadAll(Path("out")) : "", c.file) << c.script;
  }
  // Appended to, not truncated: the shell decides how standard output is opened.
  Write(Path("out"), "kept\n");
  EXPECT_EQ(Shell(R"("$0" "$1" - >> "$2")", {Path("log"), Path("out")}).status, 0);
  EXPECT_EQ(ReadAll(Path("out")), "kept\n" + records);
}

TEST_F(ExtractCli, DashNeverMakesTheLogItsOwnOutput) {
  const std::string log = kLead + "UPDATE TESTDTA.F1 SET A=1\n";
  Write(Path("log"), log);
  for (const char* script : {R"("$0" - - < "$1" >> "$1")", R"("$0" "$1" - >> "$1")", R"("$0" - "$1" < "$1")"}) {
    const ProcessResult r = Shell(script, {Path("log")});
    EXPECT_EQ(r.status, 1) << script;
    EXPECT_NE(r.err.find("Cannot open output file"), std::string::npos) << script << ": " << r.err;
    EXPECT_EQ(ReadAll(Path("log")), log) << script;
  }
}

// As `seq 1000000 | head -1`: no message, and the status of SIGPIPE, even
// when the signal was ignored by whoever started the program. Standard
// error stays quiet of what would have followed (the statistics).
TEST_F(ExtractCli, AReaderOfStandardOutputThatLeavesEndsTheRunQuietly) {
  std::string log;
  while (log.size() < 2000000) log += kLead + "UPDATE TESTDTA.F1 SET A=1\n";
  Write(Path("log"), log);
  for (const char* script : {
           R"({ "$0" "$1" -; echo "status $?" >&2; } | head -c 10 > /dev/null)",
           R"({ "$0" --stats --line-end=lf "$1" -; echo "status $?" >&2; } | head -c 10 > /dev/null)",
           R"(trap '' PIPE; { "$0" --stats "$1" -; echo "status $?" >&2; } | head -c 10 > /dev/null)",
           R"({ "$0" - - < "$1"; echo "status $?" >&2; } | head -c 10 > /dev/null)",
       }) {
    const ProcessResult r = Shell(script, {Path("log")});
    EXPECT_EQ(r.err, "status 141\n") << script;
  }
}

// The same end through a file name (a named pipe) or a full disk is a
// failure to report: only standard output is the reader's to end.
TEST_F(ExtractCli, AFailedWriteToANamedFileIsStillAFailure) {
  std::string log;
  while (log.size() < 2000000) log += kLead + "UPDATE TESTDTA.F1 SET A=1\n";
  Write(Path("log"), log);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const ProcessResult fifo =
      Shell(R"(head -c 10 "$2" > /dev/null & "$0" "$1" "$2"; echo "status $?" >&2; wait)", {Path("log"), Path("fifo")});
  EXPECT_NE(fifo.err.find("corvalen-extract: Cannot write"), std::string::npos) << fifo.err;
  EXPECT_NE(fifo.err.find("Broken pipe"), std::string::npos) << fifo.err;
  EXPECT_NE(fifo.err.find("status 1\n"), std::string::npos) << fifo.err;
  ExpectEveryLineNamed(fifo.err.substr(0, fifo.err.find("status ")));

  // Help and version: the text is the program's output.
  for (const char* flag : {"--help", "--version"}) {
    const ProcessResult full = Shell(R"("$0" "$1" > /dev/full)", {flag});
    EXPECT_EQ(full.status, 1) << flag;
    EXPECT_EQ(full.err, "corvalen-extract: cannot write to standard output\n"
                        "corvalen-extract: No space left on device\n") << flag;
  }
}

#endif

// The same statements, each ended by the line end asked for, in a file or
// on standard output.
TEST_F(ExtractCli, LineEndOption) {
  Write(Path("log"), kLead + "UPDATE TESTDTA.F1 SET A=1\r\n" + kLead + "DELETE FROM TESTDTA.F2\r" + kLead +
                         "INSERT INTO TESTDTA.F3 VALUES (3)\n");
  const std::string crlf = "UPDATE TESTDTA.F1 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\nINSERT INTO TESTDTA.F3 VALUES (3);\r\n";
  const std::string lf = "UPDATE TESTDTA.F1 SET A=1;\nDELETE FROM TESTDTA.F2;\nINSERT INTO TESTDTA.F3 VALUES (3);\n";
  struct Case {
    std::vector<std::string> options;
    std::string records;
  } cases[] = {
      {{}, crlf},
      {{"--line-end", "crlf"}, crlf},
      {{"--line-end=lf"}, lf},
      {{"--line-end", "lf", "--line-end=crlf"}, crlf},  // the last one counts
      {{"--line-end=crlf", "--line-end", "lf"}, lf},
      {{"--line-end=lf", "--separator="}, "UPDATE TESTDTA.F1 SET A=1\nDELETE FROM TESTDTA.F2\nINSERT INTO TESTDTA.F3 VALUES (3)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> toFile = c.options;
    toFile.insert(toFile.end(), {Path("log"), Path("out")});
    const ProcessResult r = Extract(toFile);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(Path("out")), c.records);
    std::vector<std::string> toStdout = c.options;
    toStdout.insert(toStdout.end(), {Path("log"), "-"});
    const ProcessResult piped = Extract(toStdout);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, c.records);
  }
}

}  // namespace
}  // namespace corvalen
