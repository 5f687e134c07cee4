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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>

#include "ByteModel.h"
#include "Extractor.h"
#include "GeneratedLogs.h"
#include "GzipData.h"
#include "MemoryFiles.h"
#include "QuotedName.h"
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
      EXPECT_EQ(r.err, "corvalen-extract: Cannot open input file " + QuotedName(c.input) + ": No such file or directory\n");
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

#ifndef _WIN32
// A terminal made by script(1), which a Windows build cannot start.
// On a terminal the line is drawn only where it cannot land among the
// statements, no wider than the terminal, and of a pipe, whose size is not
// known, with the bytes alone.
TEST_F(ExtractCli, OnATerminalTheLineKeepsOffTheStatementsFitsAndNamesNoShareOfAPipe) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
  std::string log;
  while (log.size() < 3000000) log += kLead + "DELETE FROM TESTDTA.F3 WHERE K=" + std::to_string(log.size()) + "\n";
  Write(Path("log"), log);
  const std::string extract = testing::ExtractorPath();
  const auto onTerminal = [&](const std::string& command) {
    const ProcessResult r = RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"});
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    return r.out;
  };
  // Statements on the same terminal: no line among them.
  const std::string shown = onTerminal(extract + " " + Path("log") + " -");
  EXPECT_NE(shown.find("DELETE FROM TESTDTA.F3"), std::string::npos);
  EXPECT_EQ(shown.find('%'), std::string::npos) << shown.substr(0, 200);
  // Ten columns: never more than nine drawn.
  const std::string narrow = onTerminal("stty cols 10; " + extract + " " + Path("log") + " " + Path("out"));
  ASSERT_NE(narrow.find('%'), std::string::npos) << narrow;
  std::size_t longest = 0;
  for (std::size_t at = 0; at < narrow.size();) {
    const std::size_t end = std::min(narrow.find('\r', at), narrow.size());
    longest = std::max(longest, end - at);
    at = end + 1;
  }
  EXPECT_LE(longest, 9u) << narrow;
  // A pipe: bytes, no share of a size nobody knows.
  const std::string piped = onTerminal("cat " + Path("log") + " | " + extract + " - " + Path("out"));
  EXPECT_NE(piped.find(" B"), std::string::npos) << piped;
  EXPECT_EQ(piped.find('%'), std::string::npos) << piped;
  EXPECT_EQ(ReadAll(Path("out")).size(), testing::DefaultOutput(log).size());
}
#endif

// One line each: the window's message, the name, and why, as a script's
// log should keep them.
TEST_F(ExtractCli, FailuresBeforeTheRunUseTheWindowsMessagesAndTouchNothing) {
  Write(Path("log"), kLead + "UPDATE TESTDTA.F1 SET A=1\n");
  Write(Path("existing"), "keep me");
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string cause;  // the system's words, here those of Linux
  } cases[] = {
      {{Path("missing"), Path("existing")}, "Cannot open input file '" + Path("missing") + "': ",
       "No such file or directory"},
      {{dir_.string(), Path("new3")}, "Cannot open input file '" + dir_.string() + "': ", "Is a directory"},
      {{Path("log"), Path("no/folder/out")}, "Cannot open output file '" + Path("no/folder/out") + "': ",
       "No such file or directory"},
      {{Path("log"), Path("log")}, "Cannot open output file '" + Path("log") + "': ",
       "it is the log being read, so it cannot be the statements file too"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Extract(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err.rfind("corvalen-extract: " + c.message, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
#ifndef _WIN32
    EXPECT_EQ(r.err, "corvalen-extract: " + c.message + c.cause + "\n");
#endif
  }
  EXPECT_EQ(ReadAll(Path("existing")), "keep me");
  EXPECT_EQ(ReadAll(Path("log")), kLead + "UPDATE TESTDTA.F1 SET A=1\n");
  EXPECT_FALSE(fs::exists(Path("new3")));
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
      // The window's check of the position, made before anything else.
      {{"--position", "abc", "missing", "new1"}, "option '--position' takes a whole number, not 'abc'"},
      {{"--position=29 ", "a", "b"}, "option '--position' takes a whole number, not '29 '"},
      {{"--position", "", "a", "b"}, "option '--position' takes a whole number, not ''"},
      {{"--position=2147483648", "a", "b"}, "option '--position' takes a whole number, not '2147483648'"},
#ifndef _WIN32
      // Dashes a word processor made of "--" (UTF-8 here; on Windows the
      // names test types them).
      {{"\u2014quiet", "a", "b"}, "unknown option '\u2014quiet'"},
      {{"a", "\u2013position=3", "b"}, "unknown option '\u2013position'"},
#endif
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
      EXPECT_EQ(help.out.rfind("Usage: corvalen-extract [OPTIONS] INPUT OUTPUT\n"
                               "       corvalen-extract [OPTIONS] -o OUTPUT LOG...\n",
                               0),
                0u)
          << help.out;
      for (const char* option : {"--insert", "--update", "--delete", "--position", "--separator", "--line-end",
                                 "--progress", "--quiet", "--stats", "--version", "-f, --force",
                                 "(default: \"INSERT INTO TESTDTA.F\")", "(default: 29)", "(default: \";\")",
                                 "--line-end crlf|lf", "Exit status: 0 done, 1 failed, 2 bad usage.",
                                 "-o, --output OUTPUT", "corvalen-extract --stats -o all.sql jdedebug_"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
      // Laid out for an 80-column terminal, with no words of a parser's own.
      for (std::size_t at = 0, end; at < help.out.size(); at = end + 1) {
        end = help.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the help ends without a line end";
        EXPECT_LE(end - at, 79u) << help.out.substr(at, end - at);
        if (end > at) {
          EXPECT_NE(help.out[end - 1], ' ') << "a blank at the end: " << help.out.substr(at, end - at);
        }
      }
      EXPECT_EQ(help.out.find("REQUIRED"), std::string::npos) << help.out;
      // Each system's words: a console and Ctrl+C on Windows, which has no
      // terminals or signals to speak of.
#ifdef _WIN32
      for (const char* word : {"in a console", "Ctrl+C", "0xC000013A"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
      // The command prompt expands no "*".
      for (const char* word : {"terminal", "SIG", "_*"}) EXPECT_EQ(help.out.find(word), std::string::npos) << word;
#else
      for (const char* word : {"on a terminal", "SIGPIPE", "SIGINT, SIGTERM and SIGHUP"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
#endif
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
    fs::remove(Path("out"));  // each run has a separator of its own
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

// An existing file that is not empty and does not begin as this run's
// statements file would (the two names swapped, a log given as the output)
// is left as it is, unless --force says otherwise.
TEST_F(ExtractCli, AnOutputThatHoldsSomethingElseIsLeftUnlessForced) {
  const std::string log = kLead + "UPDATE TESTDTA.F1 SET A=1\r\n";
  Write(Path("log"), log);
  const std::string longest = std::string(5000, 's');
  struct Case {
    std::string existing;
    std::vector<std::string> options;
    bool written;
  } cases[] = {
      {"", {}, true},
      {"UPDATE TESTDTA.F9 SET B=2;\r\n", {}, true},
      {"U;\r\nanything after the first record\n\x01\x02", {}, true},
      {longest + ";\r\n", {}, true},                                  // the longest statement
      {longest + "s;\r\n", {}, false},                                // longer than a statement can be
      {"UPDATE TESTDTA.F9 SET B=2;\n", {}, false},                    // another run's line end
      {"UPDATE TESTDTA.F9 SET B=2;\n", {"--line-end=lf"}, true},
      {"UPDATE TESTDTA.F9 SET B=2;\r\n", {"--line-end=lf"}, false},
      {"UPDATE TESTDTA.F9 SET B=2;\r\n", {"--separator=|"}, false},  // another run's separator
      {"UPDATE TESTDTA.F9 SET B=2|;\r\n", {"--separator=|;"}, true},
      {"UPDATE TESTDTA.F9 SET B=2\r\n", {"--separator="}, true},
      {"UPDATE X;\n\r\n", {"--separator=;\n"}, true},                // a separator that ends a line
      {";\r\n", {}, false},                                           // no statement before it
      {"UPDATE TESTDTA.F9 SET B=2;", {}, false},                      // no line end
      {log, {}, false},                                               // a log
      {log, {"--force"}, true},
      {log, {"-f"}, true},
      {std::string(70000, '\0'), {}, false},
      {std::string(70000, '\0'), {"-f", "--quiet"}, true},
  };
  for (const Case& c : cases) {
    Write(Path("out"), c.existing);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {Path("log"), Path("out")});
    const ProcessResult r = Extract(args);
    SCOPED_TRACE(::testing::PrintToString(c.existing.substr(0, 40)) + " " + ::testing::PrintToString(c.options));
    if (c.written) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(ReadAll(Path("out")), c.existing);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("corvalen-extract: Cannot open output file '" + Path("out") +
                                "': it holds something other than statements (its first line does not end with ",
                            0),
                0u)
          << r.err;
      EXPECT_NE(r.err.find("), so it is left as it is; --force writes over it\n"), std::string::npos) << r.err;
      EXPECT_EQ(ReadAll(Path("out")), c.existing);
    }
  }
}

// The slip as it was made: the operands swapped, with the default names.
TEST_F(ExtractCli, SwappedNamesLeaveTheLogWhole) {
  std::string log;
  for (int i = 0; i < 1000; ++i) log += kLead + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\r\n";
  Write(Path("JDEDEBUG.LOG"), log);
  ASSERT_EQ(Extract({Path("JDEDEBUG.LOG"), Path("out.sql")}).status, 0);
  const ProcessResult r = Extract({"--stats", Path("out.sql"), Path("JDEDEBUG.LOG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvalen-extract: Cannot open output file '" + Path("JDEDEBUG.LOG") +
                       "': it holds something other than statements (its first line does not end with ';' and CR "
                       "LF), so it is left as it is; --force writes over it\n");
  EXPECT_EQ(ReadAll(Path("JDEDEBUG.LOG")), log);
  // Devices and standard output are written as ever.
  for (const char* output : {
#ifdef _WIN32
           "NUL",
#else
           "/dev/null",
#endif
           "-"}) {
    const ProcessResult written = Extract({Path("JDEDEBUG.LOG"), output});
    EXPECT_EQ(written.status, 0) << output << ": " << written.err;
  }
}

// The first bytes of the formats logs are compressed with, then bytes of
// no meaning: refused before the output is made, with the command that
// reads it as text.
// A gzip log, whatever its name, is read as the text it holds: the
// statements are those of the text; every member in turn; the percentage
// follows the compressed bytes read. A cut or corrupt one ends the run with
// its cause and status 1, what was found before it written.
TEST_F(ExtractCli, AGzipLogIsReadAsTheTextItHolds) {
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += (i % 7 == 0 ? kLead + "UPDATE TESTDTA.F" + std::to_string(i) + " SET A=1" : "trace line " + std::to_string(i * 7919)) +
            (i % 2 ? "\r\n" : "\n");
  Write(Path("text.log"), text);
  ASSERT_EQ(Extract({Path("text.log"), Path("text.sql")}).status, 0);
  const std::string records = ReadAll(Path("text.sql"));
  ASSERT_GT(records.size(), 100000u);
  const std::string half = text.substr(0, text.size() / 2);
  const std::string compressed = testing::Gzip(text);
  const struct {
    const char* name;
    std::string file;
  } logs[] = {
      {"one member", compressed},
      {"two members, as cat a.gz b.gz makes", testing::Gzip(half) + testing::Gzip(text.substr(half.size()))},
  };
  for (const auto& log : logs) {
    Write(Path("rotated.1"), log.file);
    const ProcessResult r = Extract({"--progress=lines", Path("rotated.1"), Path("out.sql")});
    EXPECT_EQ(r.status, 0) << log.name << ": " << r.err;
    EXPECT_EQ(ReadAll(Path("out.sql")), records) << log.name;
    // Percentages of the compressed file: from 0 % up to 100 %, never back.
    std::vector<int> shares;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) shares.push_back(std::stoi(line));
    ASSERT_FALSE(shares.empty()) << log.name;
    EXPECT_EQ(shares.front(), 0) << log.name;
    EXPECT_EQ(shares.back(), 100) << log.name;
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << log.name;
    EXPECT_GT(std::set<int>(shares.begin(), shares.end()).size(), 2u) << log.name;
  }
  Write(Path("empty.gz"), testing::Gzip(""));
  EXPECT_EQ(Extract({Path("empty.gz"), Path("out.sql")}).status, 0);
  EXPECT_EQ(ReadAll(Path("out.sql")), "");

  // Cut short, or corrupt in its middle: one line, status 1, and the
  // records of the text before the fault. Cut, they are a prefix of the
  // whole; corrupt data may inflate to other text before zlib finds the
  // fault (its check comes at the member's end), as zcat's does.
  std::string corrupt = compressed;
  for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
  const struct {
    const char* name;
    std::string file;
    std::string cause;
  } broken[] = {
      {"cut", compressed.substr(0, compressed.size() * 2 / 3), "the compressed data ends early: the file is cut short"},
      {"corrupt", corrupt, "the compressed data is corrupt ("},
      {"followed by other bytes", compressed + "trailing", "the bytes after the compressed log are not gzip data"},
  };
  for (const auto& log : broken) {
    Write(Path("broken.gz"), log.file);
    const ProcessResult r = Extract({Path("broken.gz"), Path("out.sql")});
    EXPECT_EQ(r.status, 1) << log.name;
    EXPECT_EQ(r.err.rfind("corvalen-extract: Cannot read '" + Path("broken.gz") + "': " + log.cause, 0), 0u)
        << log.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << log.name;
    const std::string found = ReadAll(Path("out.sql"));
    if (std::string(log.name) == "corrupt") continue;
    EXPECT_EQ(records.compare(0, found.size(), found), 0) << log.name;
    if (std::string(log.name) == "cut") {
      EXPECT_LT(found.size(), records.size()) << log.name;
      EXPECT_GT(found.size(), records.size() / 3) << log.name;
    }
  }
}

TEST_F(ExtractCli, ACompressedLogIsRefusedWithTheCommandThatReadsIt) {
  struct Case {
    std::string magic;
    std::string name;
    std::string reader;
  } cases[] = {
      {std::string("\x28\xb5\x2f\xfd\x04", 5), "zstd", "zstdcat"},
      {std::string("\xfd" "7zXZ\0", 6), "xz", "xzcat"},
      {"BZh91AY&SY", "bzip2", "bzcat"},
      {"PK\x03\x04\x14\x00", "zip", "unzip -p"},
  };
  for (const Case& c : cases) {
    Write(Path("x.log.z"), c.magic + std::string(100, '\x9c') + "\n" + kLead + "UPDATE TESTDTA.F1 SET A=1\n");
    const ProcessResult r = Extract({Path("x.log.z"), Path("x.sql")});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "corvalen-extract: Cannot open input file '" + Path("x.log.z") + "': it is compressed with " +
                         c.name + ", not a text log; read it with: " + c.reader + " '" + Path("x.log.z") +
                         "' | corvalen-extract - '" + Path("x.sql") + "'\n");
    EXPECT_FALSE(fs::exists(Path("x.sql"))) << c.name;
  }
  // Texts that begin like one are still texts.
  for (const std::string& start : {std::string("BZh "), std::string("PK"), std::string("\x1f")}) {
    Write(Path("text.log"), start + "\n" + kLead + "UPDATE TESTDTA.F1 SET A=1\n");
    const ProcessResult r = Extract({Path("text.log"), Path("x.sql")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(Path("x.sql")), "UPDATE TESTDTA.F1 SET A=1;\r\n");
  }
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

// Standard streams closed at the start are /dev/null by the time the files
// are opened, so that nothing lands in them; asked for by name they are
// refused as `cat` refuses them, before anything is made.
TEST_F(ExtractCli, AStandardStreamClosedAtTheStartIsABadDescriptor) {
  const std::string log = kLead + "UPDATE TESTDTA.F1 SET A=1\n";
  Write(Path("log"), log);
  fs::create_symlink("/dev/stdout", Path("mine"));
  struct Case {
    std::string script;
    std::string name;  // the file refused
    bool input;
  } cases[] = {
      {R"("$0" "$1" - >&-)", "-", false},
      {R"("$0" "$1" /dev/stdout >&-)", "/dev/stdout", false},
      {R"("$0" "$1" /dev/fd/1 >&-)", "/dev/fd/1", false},
      {R"("$0" "$1" /proc/self/fd/1 >&-)", "/proc/self/fd/1", false},
      {R"("$0" "$1" //dev/../dev/stdout >&-)", "//dev/../dev/stdout", false},
      {R"("$0" "$1" "$3" >&-)", Path("mine"), false},  // a link of the user's own
      {R"(exec 3>&1; "$0" "$1" /dev/stderr 2>&- 1>&3)", "", false},  // nowhere to say it
      {R"("$0" - "$2" <&-)", "-", true},
      {R"("$0" /dev/stdin "$2" <&-)", "/dev/stdin", true},
      {R"("$0" /proc/self/fd/0 "$2" <&-)", "/proc/self/fd/0", true},
  };
  for (const Case& c : cases) {
    Write(Path("out"), "UPDATE TESTDTA.F9 SET B=2;\r\n");
    const ProcessResult r = Shell(c.script, {Path("log"), Path("out"), Path("mine")});
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.out, "") << c.script;
    if (!c.name.empty()) {
      EXPECT_EQ(r.err, std::string("corvalen-extract: Cannot open ") + (c.input ? "input" : "output") + " file '" +
                           c.name + "': Bad file descriptor\n")
          << c.script;
    }
    EXPECT_EQ(ReadAll(Path("out")), "UPDATE TESTDTA.F9 SET B=2;\r\n") << c.script;
  }
  for (const char* flag : {"--help", "--version"}) {
    const ProcessResult r = Shell(R"("$0" "$1" >&-)", {flag});
    EXPECT_EQ(r.status, 1) << flag;
    EXPECT_EQ(r.err, "corvalen-extract: cannot write to standard output: Bad file descriptor\n") << flag;
  }
  // Open, the same names are the streams.
  const ProcessResult open = Shell(R"("$0" "$1" /proc/self/fd/1)", {Path("log")});
  EXPECT_EQ(open.status, 0) << open.err;
  EXPECT_EQ(open.out, "UPDATE TESTDTA.F1 SET A=1;\r\n");
}

// A compressed log on standard input, redirected from a file or through a
// pipe, or a named pipe, is read or refused as one given by name.
TEST_F(ExtractCli, ACompressedLogOnStandardInputIsReadOrRefusedAsByName) {
  const std::string log = kLead + "UPDATE TESTDTA.F1 SET A=1\n";
  Write(Path("log.gz"), testing::Gzip(log));
  ProcessResult r = Shell(R"("$0" - "$2" < "$1")", {Path("log.gz"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), "UPDATE TESTDTA.F1 SET A=1;\r\n");
  Write(Path("log.zst"), std::string("\x28\xb5\x2f\xfd\x04\x00", 6) + log);
  r = Shell(R"("$0" - "$2" < "$1")", {Path("log.zst"), Path("out3")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvalen-extract: Cannot open input file '-': it is compressed with zstd, not a text log; "
                   "read it with: zstdcat | corvalen-extract - '" + Path("out3") + "'\n");
  EXPECT_FALSE(fs::exists(Path("out3")));

  // Through pipes, whose first bytes the extractor must take to look at.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += kLead + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\n";
  Write(Path("many.gz"), testing::Gzip(many.substr(0, 300000)) + testing::Gzip(many.substr(300000)));
  Write(Path("many"), many);
  ASSERT_EQ(Extract({Path("many"), Path("plain.sql")}).status, 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {
      {"a pipe", R"(cat "$1" | "$0" - "$2")"},
      {"a pipe that gives a byte at a time first", R"({ head -c 1 "$1"; sleep 0.2; tail -c +2 "$1"; } | "$0" - "$2")"},
      {"a named pipe", R"(cat "$1" > "$3" & "$0" "$3" "$2"; status=$?; wait; exit $status)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("piped.sql"));
    r = Shell(c.script, {Path("many.gz"), Path("piped.sql"), Path("fifo")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string piped = ReadAll(Path("piped.sql"));
    EXPECT_TRUE(piped == ReadAll(Path("plain.sql"))) << piped.size() << " bytes";
    r = Shell(c.script, {Path("log.zst"), Path("out4"), Path("fifo")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("it is compressed with zstd, not a text log"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("out4")));
  }
  // A text log through a pipe loses nothing to the look at its start.
  r = Shell(R"(cat "$1" | "$0" - "$2")", {Path("many"), Path("piped.sql")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadAll(Path("piped.sql")) == ReadAll(Path("plain.sql")));
}

// Short of memory (`ulimit -v`), the run fails before the statements file
// is cut: at every limit tried the file is either the old one or the new one
// whole. Sanitizers reserve more address space than any such limit.
TEST_F(ExtractCli, OutOfMemoryLeavesTheOutputAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: a limit on address space stops it at once";
#endif
  std::string log;
  for (int i = 0; i < 3000; ++i) log += kLead + "UPDATE TESTDTA.F1 SET A=" + std::to_string(i) + "\n";
  Write(Path("log"), log);
  ASSERT_EQ(Extract({Path("log"), Path("new")}).status, 0);
  const std::string result = ReadAll(Path("new"));
  const std::string old = "UPDATE TESTDTA.F9 SET B=2;\r\n";
  int outOfMemory = 0;
  for (int limit = 2000; limit <= 16000; limit += 100) {
    Write(Path("out"), old);
    const ProcessResult r =
        Shell(R"(ulimit -v "$3" && exec "$0" "$1" "$2")", {Path("log"), Path("out"), std::to_string(limit)});
    const std::string now = ReadAll(Path("out"));
    EXPECT_TRUE(now == old || (now == result && r.status == 0))
        << "limit " << limit << " KiB: status " << r.status << ", " << now.size() << " bytes, " << r.err;
    if (r.err.find("Out of memory") != std::string::npos) ++outOfMemory;
  }
  // Else the limits missed the window where the run starts and fails.
  EXPECT_GT(outOfMemory, 0);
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
    EXPECT_EQ(full.err, "corvalen-extract: cannot write to standard output: No space left on device\n") << flag;
  }
}

#endif

// The same statements, each ended by the line end asked for, in a file or
// on standard output.
// JSON records as a reader of them takes them: through jq, whose
// statements are the default format's records in the log's encoding, and
// the line, offset and context where the log has them.
#ifndef _WIN32
TEST_F(ExtractCli, JsonRecordsReadByJqHoldTheDefaultStatementsAndWhereTheyStand) {
  if (RunProcess({"/bin/sh", "-c", "command -v jq && command -v iconv"}).status != 0)
    GTEST_SKIP() << "jq or iconv is not installed (Debian packages jq and libc-bin)";
  // Every byte from 0x80 to 0xFF, quotes, a backslash, a tab and a control
  // byte; a statement cut to 5000 bytes; lines of every ending. The five
  // bytes Windows-1252 leaves out are the C1 controls of their number, which
  // iconv does not take back: they stand in a line of their own.
  const std::string unassigned = "\x81\x8D\x8F\x90\x9D";
  std::string high;
  for (int c = 0x80; c <= 0xFF; ++c)
    if (unassigned.find(static_cast<char>(c)) == std::string::npos) high += static_cast<char>(c);
  const std::string log = "first line\r\n" + kLead + "UPDATE TESTDTA.F1 SET A='" + high + "'\r\n" +
                          std::string(28, '\xE9') + "INSERT INTO TESTDTA.F2 VALUES (\"q\", '\\', '\t\x01')\n" +
                          "\r" + kLead + "DELETE FROM TESTDTA.F3 WHERE B='" + std::string(6000, 'x') + "'\r" + kLead +
                          "UPDATE TESTDTA.F4 SET U='" + unassigned + "'";
  Write(Path("log"), log);
  ASSERT_EQ(Extract({"--line-end=lf", "--separator=", Path("log"), Path("records")}).status, 0);
  const ProcessResult json = Extract({"--format", "jsonl", Path("log"), Path("log.jsonl")});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, "corvalen-extract: warning: 1 statement longer than 5000 bytes cut to their first 5000; the "
                      "first begins at byte offset " + std::to_string(log.find("DELETE")) + " of the log\n");
  // The statements, back in Windows-1252, are the records; and where they stand.
  const auto jq = [&](const std::string& filter, const std::string& file) {
    const ProcessResult r = RunProcess({"/bin/sh", "-c", "jq -j '" + filter + "' \"$1\"", "-", file});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const ProcessResult back = RunProcess(
      {"/bin/sh", "-c", "jq -j 'select(.line != 6) | .statement + \"\\n\"' \"$1\" | iconv -f UTF-8 -t WINDOWS-1252",
       "-", Path("log.jsonl")});
  ASSERT_EQ(back.status, 0) << back.err;
  const std::string records = ReadAll(Path("records"));
  EXPECT_EQ(back.out + "UPDATE TESTDTA.F4 SET U='" + unassigned + "'\n", records);
  EXPECT_EQ(jq(R"(select(.line == 6) | .statement | explode | .[-6:] | map(tostring) | join(" "))", Path("log.jsonl")),
            "129 141 143 144 157 39");
  EXPECT_EQ(jq(R"("\(.log) \(.line) \(.offset) \(.context | length)\n")", Path("log.jsonl")),
            Path("log") + " 2 12 28\n" + Path("log") + " 3 " + std::to_string(12 + 28 + 25 + 123 + 3) + " 28\n" +
                Path("log") + " 5 " + std::to_string(log.find(kLead + "DELETE")) + " 28\n" + Path("log") + " 6 " +
                std::to_string(log.rfind(kLead)) + " 28\n");
  std::string accents;
  for (int i = 0; i < 28; ++i) accents += "\xC3\xA9";  // é in UTF-8
  EXPECT_EQ(jq(R"(select(.line == 3) | .context)", Path("log.jsonl")), accents);

  // Read as UTF-8, the same log's high bytes are no text: each one becomes
  // U+FFFD, and one warning says how many. A UTF-8 log goes through whole.
  const ProcessResult utf8 = Extract({"--format=jsonl", "--encoding=utf-8", Path("log"), Path("utf8.jsonl")});
  ASSERT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(utf8.err, "corvalen-extract: warning: 156 bytes of the log's statements and contexts are no UTF-8 and "
                      "became U+FFFD in the JSON records\n" + json.err);
  std::string replaced;
  for (int i = 0; i < 123; ++i) replaced += "\xEF\xBF\xBD";  // U+FFFD
  EXPECT_EQ(jq(R"(select(.line == 2) | .statement)", Path("utf8.jsonl")), "UPDATE TESTDTA.F1 SET A='" + replaced + "'");
  Write(Path("utf8.log"), kLead + "UPDATE TESTDTA.F1 SET A='\xC5\x99\xE6\x97\xA5\xF0\x9F\x98\x80'\n");
  ASSERT_EQ(Extract({"--format=jsonl", "--encoding=utf-8", Path("utf8.log"), Path("utf8.jsonl")}).status, 0);
  EXPECT_EQ(jq(".statement", Path("utf8.jsonl")), "UPDATE TESTDTA.F1 SET A='\xC5\x99\xE6\x97\xA5\xF0\x9F\x98\x80'");

  // An earlier JSON records file is written over by a run in jsonl, and
  // kept from a run of statements, as a log would be.
  EXPECT_EQ(Extract({"--format=jsonl", Path("log"), Path("log.jsonl")}).status, 0);
  const ProcessResult statements = Extract({Path("log"), Path("log.jsonl")});
  EXPECT_EQ(statements.status, 1);
  EXPECT_NE(ReadAll(Path("log.jsonl")).find("{\"log\":"), std::string::npos);
}
#endif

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
    fs::remove(Path("out"));  // each run has a line end of its own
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

// Several logs (-o OUTPUT LOG...): every one is checked before anything is
// created. A log that does not open, or the output named among the logs
// by another spelling, is told in the one line naming it, exit 1, and an
// existing output is left as it was, a new one not made.
TEST_F(ExtractCli, SeveralLogsAreAllCheckedBeforeAnythingIsCreated) {
  const std::string log = kLead + "UPDATE TESTDTA.F1 SET A=1\n";
  Write(Path("a.log"), log);
  Write(Path("b.log"), log);
  Write(Path("x.log.zst"), std::string("\x28\xb5\x2f\xfd\x04", 5) + std::string(100, '\x9c'));
  Write(Path("old.sql"), "kept;\r\n");
  fs::create_directory(Path("folder"));
  fs::create_directory(Path("sub"));
  fs::create_hard_link(Path("b.log"), Path("sub/hard.log"));
  std::vector<std::string> runAs;  // empty: the extractor as it is
#ifndef _WIN32
  Write(Path("unreadable.log"), log);
  fs::permissions(Path("unreadable.log"), fs::perms::none);
  // Root reads any file: it gives that up for this case, where it can.
  if (::geteuid() == 0) runAs = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
#endif
  struct Case {
    const char* name;
    std::string third;   // the third log, after a.log and b.log
    std::string output;  // none: old.sql and new.sql in turn
    std::string message;
    std::string cause;  // as Linux says it
  } cases[] = {
      {"a missing log", Path("nosuch.log"), "", "Cannot open input file '" + Path("nosuch.log") + "': ",
       "No such file or directory"},
      {"a folder", Path("folder"), "", "Cannot open input file '" + Path("folder") + "': ", "Is a directory"},
      {"a zstd log", Path("x.log.zst"), "", "Cannot open input file '" + Path("x.log.zst") + "': ",
       "it is compressed with zstd, not a text log; read it with: zstdcat '" + Path("x.log.zst") +
           "' | corvalen-extract - 'OUT'"},
#ifndef _WIN32
      {"an unreadable log", Path("unreadable.log"), "", "Cannot open input file '" + Path("unreadable.log") + "': ",
       "Permission denied"},
#endif
      {"the output as the first log by another spelling", Path("c.log"),
       (fs::path(Path("sub")) / ".." / "a.log").string(),
       "Cannot open output file '" + (fs::path(Path("sub")) / ".." / "a.log").string() + "': ",
       "it is the log being read, so it cannot be the statements file too"},
      {"the output as the second log by a hard link", Path("c.log"), Path("sub/hard.log"),
       "Cannot open output file '" + Path("sub/hard.log") + "': ",
       "it is the log being read, so it cannot be the statements file too"},
  };
  Write(Path("c.log"), log);
  for (const Case& c : cases) {
    const bool unreadable = c.third == Path("unreadable.log");
    for (const std::string& output : c.output.empty() ? std::vector<std::string>{Path("old.sql"), Path("new.sql")}
                                                      : std::vector<std::string>{c.output}) {
      SCOPED_TRACE(std::string(c.name) + " -> " + output);
      std::vector<std::string> args = {"-o", output, Path("a.log"), Path("b.log"), c.third};
      ProcessResult r;
      if (unreadable && !runAs.empty()) {
#ifndef _WIN32
        std::vector<std::string> argv = runAs;
        const std::vector<std::string> command = testing::ExtractorCommand(args);
        argv.insert(argv.end(), command.begin(), command.end());
        r = RunProcess(argv);
        if (r.status == 0 || r.err.find("Cannot open input file") == std::string::npos) {
          std::cerr << "Not tried: root could not give up reading any file here (" << r.err << ")\n";
          continue;
        }
#endif
      } else {
        r = Extract(args);
      }
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err.rfind("corvalen-extract: " + c.message, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
#ifndef _WIN32
      std::string cause = c.cause;
      if (const std::size_t out = cause.find("'OUT'"); out != std::string::npos) cause.replace(out, 5, QuotedName(output));
      EXPECT_EQ(r.err, "corvalen-extract: " + c.message + cause + "\n");
#endif
      EXPECT_EQ(ReadAll(Path("old.sql")), "kept;\r\n");
      EXPECT_FALSE(fs::exists(Path("new.sql")));
    }
  }
  for (const char* name : {"a.log", "b.log", "c.log"}) EXPECT_EQ(ReadAll(Path(name)), log) << name;
}

// Each log as if it were run alone, one after the other into one file; the
// progress names the log and the total; --stats and the warnings name each
// log. One log given with -o is told exactly as without it.
TEST_F(ExtractCli, SeveralLogsGiveTheirSingleRunsInTurnNamedInProgressAndStats) {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += (i % 5 == 0 ? kLead + "UPDATE TESTDTA.F" + std::to_string(i) + " SET A=1" : "trace " + std::to_string(i)) +
            (i % 2 ? "\r\n" : "\n");
  Write(Path("a.log"), text.substr(0, 150000));
  Write(Path("b.log.gz"), testing::Gzip(text));  // a gzip log among plain ones
  Write(Path("c.log"), LogWithCutStatements());
  const std::vector<std::string> logs = {Path("a.log"), Path("b.log.gz"), Path("c.log")};
  std::string expected;
  for (const std::string& log : logs) {
    ASSERT_EQ(Extract({"-q", log, Path("one.sql")}).status, 0) << log;
    expected += ReadAll(Path("one.sql"));
  }
  const ProcessResult r = Extract({"--stats", "--progress=lines", "-o", Path("all.sql"), logs[0], logs[1], logs[2]});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("all.sql")), expected);

  std::istringstream lines(r.err);
  std::vector<std::string> progress, other;
  for (std::string line; std::getline(lines, line);)
    (line.rfind("corvalen-extract: ", 0) == 0 ? other : progress).push_back(line);
  // "2/3 NAME 37%, 12% of all": the logs in turn, each from 0 % to 100 %, the
  // total never back and at 100 % at the end.
  const std::regex shape("([1-3])/3 (.*) ([0-9]+)%, ([0-9]+)% of all");
  int lastLog = 1, lastShare = 0, lastTotal = 0;
  std::set<int> totals;
  for (const std::string& line : progress) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    const int at = std::stoi(m[1]), share = std::stoi(m[3]), total = std::stoi(m[4]);
    EXPECT_EQ(m[2].str(), logs[static_cast<std::size_t>(at - 1)]) << line;
    ASSERT_GE(at, lastLog) << line;
    if (at > lastLog) {
      EXPECT_EQ(lastShare, 100) << line;
      EXPECT_EQ(share, 0) << line;
    } else {
      EXPECT_GE(share, lastShare) << line;
    }
    EXPECT_GE(total, lastTotal) << line;
    lastLog = at;
    lastShare = share;
    lastTotal = total;
    totals.insert(total);
  }
  EXPECT_EQ(lastLog, 3);
  EXPECT_EQ(lastTotal, 100);
  EXPECT_GT(totals.size(), 10u);

  // The warning names c.log; a line for each log, then the total.
  ASSERT_EQ(other.size(), 5u) << r.err;
  EXPECT_EQ(other[0], "corvalen-extract: warning: 2 statements longer than 5000 bytes cut to their first 5000; the "
                      "first begins at byte offset 84 of '" + Path("c.log") + "'");
  const std::string number = "[0-9]+\\.[0-9]{3} s";
  std::int64_t records = 0, bytes = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(other[i + 1], m, std::regex("corvalen-extract: '(.*)': ([0-9]+) statements written, "
                                                             "([0-9]) cut, ([0-9]+) bytes read, " + number)))
        << other[i + 1];
    EXPECT_EQ(m[1].str(), logs[i]);
    EXPECT_EQ(m[3].str(), i == 2 ? "2" : "0");
    records += std::stoll(m[2]);
    bytes += std::stoll(m[4]);
  }
  EXPECT_EQ(bytes, static_cast<std::int64_t>(150000 + text.size() + LogWithCutStatements().size()));
  EXPECT_TRUE(std::regex_match(other[4], std::regex("corvalen-extract: " + std::to_string(records) +
                                                    " statements written, 2 cut, " + std::to_string(bytes) +
                                                    " bytes read, " + number)))
      << other[4];

  // One log: the same bytes, progress and messages as the two operands give.
  for (const std::string& log : logs) {
    const ProcessResult plain = Extract({"--progress=lines", log, Path("one.sql")});
    const ProcessResult withO = Extract({"--progress=lines", "-o", Path("one.sql"), log});
    EXPECT_EQ(withO.status, plain.status) << log;
    EXPECT_EQ(withO.err, plain.err) << log;
  }
}

// A log that fails during the run ends it with its one line and exit 1; the
// statements of the logs before it, and of its own text before the fault,
// stay in the file; the logs after it are not read.
TEST_F(ExtractCli, ALogThatFailsDuringTheRunEndsItWithWhatWasFoundKept) {
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += (i % 7 == 0 ? kLead + "UPDATE TESTDTA.F" + std::to_string(i) + " SET A=1" : "trace " + std::to_string(i)) +
            "\n";
  Write(Path("a.log"), kLead + "DELETE FROM TESTDTA.F1\n");
  const std::string compressed = testing::Gzip(text);
  Write(Path("cut.gz"), compressed.substr(0, compressed.size() * 2 / 3));
  Write(Path("c.log"), kLead + "DELETE FROM TESTDTA.F3\n");
  Write(Path("text.log"), text);
  ASSERT_EQ(Extract({Path("text.log"), Path("text.sql")}).status, 0);
  const std::string records = ReadAll(Path("text.sql"));
  const ProcessResult r = Extract({"--stats", "-o", Path("out.sql"), Path("a.log"), Path("cut.gz"), Path("c.log")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvalen-extract: Cannot read '" + Path("cut.gz") +
                       "': the compressed data ends early: the file is cut short\n");
  const std::string found = ReadAll(Path("out.sql"));
  const std::string first = "DELETE FROM TESTDTA.F1;\r\n";
  ASSERT_EQ(found.rfind(first, 0), 0u);
  const std::string second = found.substr(first.size());
  EXPECT_EQ(records.compare(0, second.size(), second), 0);
  EXPECT_GT(second.size(), records.size() / 3);
  EXPECT_LT(second.size(), records.size());
}

TEST_F(ExtractCli, DashGivenTwiceAmongTheLogsIsAUsageError) {
  Write(Path("a.log"), kLead + "DELETE FROM TESTDTA.F1\n");
  const ProcessResult r = Extract({"-o", Path("out.sql"), "-", Path("a.log"), "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "corvalen-extract: '-' is given as a LOG twice: standard input is read once\n"
                   "Try 'corvalen-extract --help'.\n");
  EXPECT_FALSE(fs::exists(Path("out.sql")));
}

#ifndef _WIN32
// "-" as one of the logs reads standard input in its turn; standard output
// as the statements file is refused when it is any of the logs.
TEST_F(ExtractCli, DashStandsForOneOfSeveralLogs) {
  Write(Path("a.log"), kLead + "DELETE FROM TESTDTA.F1\n");
  Write(Path("b.log"), kLead + "DELETE FROM TESTDTA.F2\n");
  Write(Path("in.log"), kLead + "UPDATE TESTDTA.F9 SET A=1\n");
  const std::string records = "DELETE FROM TESTDTA.F1;\r\nUPDATE TESTDTA.F9 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\n";
  struct Case {
    const char* script;
    int status;
    std::string out;  // standard output, or the file out.sql
  } cases[] = {
      {R"("$0" -o "$4" "$1" - "$2" < "$3")", 0, records},
      {R"(cat "$3" | "$0" -o "$4" "$1" - "$2")", 0, records},
      {R"("$0" -o - "$1" - "$2" < "$3")", 0, records},
      {R"("$0" -o - "$1" - "$2" < "$3" >> "$2")", 1, ""},  // standard output is b.log
      {R"("$0" -o - "$1" - "$2" < "$3" >> "$3")", 1, ""},  // and here the log on standard input
  };
  for (const Case& c : cases) {
    fs::remove(Path("out.sql"));
    const ProcessResult r = Shell(c.script, {Path("a.log"), Path("b.log"), Path("in.log"), Path("out.sql")});
    EXPECT_EQ(r.status, c.status) << c.script << ": " << r.err;
    if (c.status == 0) {
      EXPECT_EQ(fs::exists(Path("out.sql")) ? ReadAll(Path("out.sql")) : r.out, c.out) << c.script;
    } else {
      EXPECT_EQ(r.err.rfind("corvalen-extract: Cannot open output file '-': ", 0), 0u) << c.script << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  EXPECT_EQ(ReadAll(Path("b.log")), kLead + "DELETE FROM TESTDTA.F2\n");
  EXPECT_EQ(ReadAll(Path("in.log")), kLead + "UPDATE TESTDTA.F9 SET A=1\n");
  // A pipe's size is not known: the progress names each log, and no total.
  const ProcessResult r = Shell(R"(cat "$3" | "$0" --progress=lines -o "$4" "$1" - "$2")",
                                {Path("a.log"), Path("b.log"), Path("in.log"), Path("out.sql")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.err);
  std::set<std::string> heads;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("of all"), std::string::npos) << line;
    heads.insert(line.substr(0, line.rfind(' ')));
  }
  EXPECT_EQ(heads, (std::set<std::string>{"1/3 " + Path("a.log"), "2/3 -", "3/3 " + Path("b.log")})) << r.err;
}

// On a terminal of 40 columns, several logs with long names: the line names
// the log and the total and never gets wider than 39 columns, the name
// giving way from its front before the numbers do.
TEST_F(ExtractCli, OnATerminalSeveralLogsFitTheWidthTheNameCutFromItsFront) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
  if (const std::string why = NoPseudoTerminal(); !why.empty())
    GTEST_SKIP() << "no pseudo-terminal can be had here (" << why << ")";
  std::string log;
  while (log.size() < 3000000) log += kLead + "DELETE FROM TESTDTA.F3 WHERE K=" + std::to_string(log.size()) + "\n";
  const std::string a = Path("jdedebug_4711_with_a_long_name_of_its_own.log");
  const std::string b = Path("jdedebug_4712_with_a_long_name_of_its_own.log");
  Write(a, log);
  Write(b, log);
  const ProcessResult r = RunProcess({"/usr/bin/script", "-qec",
                                      "stty cols 40; " + std::string(testing::ExtractorPath()) + " -o " +
                                          Path("out") + " " + a + " " + b,
                                      "/dev/null"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t longest = 0;
  std::set<std::string> heads;
  bool total = false;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = std::min(r.out.find('\r', at), r.out.size());
    const std::string line = r.out.substr(at, end - at);
    longest = std::max(longest, line.size());
    if (line.find("of all") != std::string::npos) total = true;
    if (line.find("_own.log ") != std::string::npos) heads.insert(line.substr(0, line.find("...") + 3));
    at = end + 1;
  }
  EXPECT_LE(longest, 39u) << r.out;
  EXPECT_TRUE(total) << r.out;
  EXPECT_EQ(heads, (std::set<std::string>{"1/2 ...", "2/2 ..."})) << r.out;
  EXPECT_EQ(ReadAll(Path("out")), testing::DefaultOutput(log) + testing::DefaultOutput(log));
}

// Every log is held open from the check to its turn: more logs than the
// soft limit of descriptors still run, the limit raised to the hard one.
TEST_F(ExtractCli, MoreLogsThanTheSoftLimitOfDescriptors) {
  const ProcessResult hard = Shell("ulimit -Hn", {});
  if (hard.out != "unlimited\n" && std::stol(hard.out) < 400)
    GTEST_SKIP() << "the hard limit of open files here is " << hard.out << ", below the 400 this needs";
  std::vector<std::string> args;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const std::string name = Path("log" + std::to_string(i));
    Write(name, kLead + "DELETE FROM TESTDTA.F" + std::to_string(i) + "\n");
    expected += "DELETE FROM TESTDTA.F" + std::to_string(i) + ";\r\n";
    args.push_back(name);
  }
  args.insert(args.begin(), Path("out.sql"));
  const ProcessResult r = Shell(R"(ulimit -Sn 64 && exec "$0" -o "$@")", args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out.sql")), expected);
}
#endif

}  // namespace
}  // namespace corvalen
