/*
 * Checks the command-line reader against a table of argument lists, then holds the option table to
 * that same table and to two README files. A row pairs the arguments with either the fault they
 * must give or a function that turns default Arguments into the expected ones. The first test
 * parses the rows one by one and compares faults, then settings, the latter as text made by
 * Describe. The second walks OptionTable() and looks for its names among the rows that expect no
 * fault, so a new option needs rows here before the tests pass. The README test is built only
 * where CORVALEN_SOURCE_DIR is defined, since it opens files of the source tree.
 */
#include "Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corvalen {
namespace {

// The brackets keep neighbours apart and empty texts visible: {"a", "b"} gives "[a][b]" and {"ab"}
// gives "[ab]", while {""} gives "[]" and an empty list gives nothing.
std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += "[" + text + "]";
  return out;
}

// Every field, so that a case that sets one more than it says is caught.
std::string Describe(const Arguments& a) {
  // Both arrays are indexed by the enumerator's value, so the words must stand in the enumerators'
  // order: Action::Help is 1 and prints "help". A new enumerator needs its word here, or the index
  // runs past the end.
  const char* const actions[] = {"run", "help", "version"};
  const char* const progress[] = {"auto", "lines", "none"};
  // Brackets around the texts make blanks and empty values show, as in " UPDATE\t". The output is
  // bracketed only when it is set, so -o with an empty name prints "-o=[]" and no -o prints
  // "-o=no"; an output really called "no" prints "[no]".
  return std::string("action=") + actions[static_cast<int>(a.action)] + " input=[" + a.texts.InputFileName +
         "] output=[" + a.texts.OutputFileName + "] insert=[" + a.texts.InsertPrefix + "] update=[" +
         a.texts.UpdatePrefix + "] delete=[" + a.texts.DeletePrefix + "] position=[" + a.texts.Position +
         "] separator=[" + a.texts.Separator + "] trim=" + (a.rules.TrimFileNames ? "yes" : "no") +
         " end=" + (a.rules.RecordEnd == LineEnd::Lf ? "lf" : "crlf") +
         " progress=" + progress[static_cast<int>(a.progress)] + " quiet=" + (a.quiet ? "yes" : "no") +
         " stats=" + (a.stats ? "yes" : "no") + " force=" + (a.force ? "yes" : "no") + " json=" +
         (!a.rules.JsonEncoding ? "no" : *a.rules.JsonEncoding == TextEncoding::Utf8 ? "utf-8" : "windows-1252") +
         " -o=" + (a.output ? "[" + *a.output + "]" : "no") + " logs=" + Joined(a.logs);
}

using Change = std::function<void(Arguments&)>;

// What a run on "in" and "out" expects beyond the defaults.
Change Run(Change change = [](Arguments&) {}) {
  // The change is captured by copy because the returned function sits in the table long after this
  // call has ended. It runs after the two file names are set, so a change may also replace them.
  return [change](Arguments& a) {
    a.texts.InputFileName = "in";
    a.texts.OutputFileName = "out";
    change(a);
  };
}

// For readings that end early. The file names stay empty on purpose: "in --help --bogus" must
// leave InputFileName unset although "in" came first.
Change Action(Arguments::Action action) {
  return [action](Arguments& a) { a.action = action; };
}

// With -o: the output, the logs, and the first of them where INPUT stands.
Change Several(std::string output, std::vector<std::string> logs, Change change = [](Arguments&) {}) {
  // Everything is captured by value, as the parameters are gone when the function runs. With "b"
  // and "a" as logs and all.sql as output, it expects InputFileName "b", OutputFileName and output
  // both "all.sql", and logs in the order b, a.
  return [=](Arguments& a) {
    a.output = output;
    a.texts.OutputFileName = output;
    // Needs at least one log: front() on an empty list is undefined. A row without logs expects
    // the fault "LOG is missing" and so does not come through here.
    a.texts.InputFileName = logs.front();
    a.logs = logs;
    change(a);
  };
}

// An aggregate, so a row is written as nested braces in this order: arguments, fault, change. A
// row that expects a fault can leave the last one out.
struct Case {
  std::vector<std::string> args;
  std::string fault;  // empty: the arguments are good and `expected` holds
  // The default changes nothing; for a row with a fault it is not even called, as the settings are
  // not compared then.
  Change expected = [](Arguments&) {};
};

// Shared by both tests of ParseArguments. The table is a local static, built at the first call,
// and the reference stays good until the program ends. Rows do not depend on each other, so a new
// one can go anywhere.
const std::vector<Case>& Cases() {
  using A = Arguments;
  static const std::vector<Case> cases = {
      // Each option, spelt both ways where it takes a value.
      {{"in", "out"}, "", Run()},
      {{"--insert", "INSERT X", "in", "out"}, "", Run([](A& a) { a.texts.InsertPrefix = "INSERT X"; })},
      {{"--insert=INSERT X", "in", "out"}, "", Run([](A& a) { a.texts.InsertPrefix = "INSERT X"; })},
      {{"--update", "U", "in", "out"}, "", Run([](A& a) { a.texts.UpdatePrefix = "U"; })},
      {{"in", "--update=U", "out"}, "", Run([](A& a) { a.texts.UpdatePrefix = "U"; })},
      {{"--delete", "D", "in", "out"}, "", Run([](A& a) { a.texts.DeletePrefix = "D"; })},
      {{"in", "out", "--delete=D"}, "", Run([](A& a) { a.texts.DeletePrefix = "D"; })},
      {{"--position", "1", "in", "out"}, "", Run([](A& a) { a.texts.Position = "1"; })},
      {{"--position=+07", "in", "out"}, "", Run([](A& a) { a.texts.Position = "+07"; })},
      {{"--separator", "", "in", "out"}, "", Run([](A& a) { a.texts.Separator = ""; })},
      {{"--separator=;;", "in", "out"}, "", Run([](A& a) { a.texts.Separator = ";;"; })},
      {{"--line-end", "lf", "in", "out"}, "", Run([](A& a) { a.rules.RecordEnd = LineEnd::Lf; })},
      {{"--line-end=crlf", "in", "out"}, "", Run()},
      {{"--progress", "lines", "in", "out"}, "", Run([](A& a) { a.progress = ProgressMode::Lines; })},
      {{"--progress=none", "in", "out"}, "", Run([](A& a) { a.progress = ProgressMode::None; })},
      {{"--progress=auto", "in", "out"}, "", Run()},
      {{"-q", "in", "out"}, "", Run([](A& a) { a.quiet = true; })},
      {{"in", "out", "--quiet"}, "", Run([](A& a) { a.quiet = true; })},
      {{"-f", "in", "out"}, "", Run([](A& a) { a.force = true; })},
      {{"--force", "in", "out"}, "", Run([](A& a) { a.force = true; })},
      {{"--stats", "in", "out"}, "", Run([](A& a) { a.stats = true; })},
      {{"--format", "jsonl", "in", "out"}, "", Run([](A& a) {
         a.jsonl = true;
         // No --encoding was given, so JSON output is expected to settle on Windows-1252. For
         // statements the optional stays empty, which is why "--format jsonl --format statements"
         // expects plain Run(): nothing of the earlier jsonl may remain.
         a.rules.JsonEncoding = TextEncoding::Windows1252;
       })},
      {{"--format=statements", "in", "out"}, "", Run()},
      {{"--format=jsonl", "--encoding", "utf-8", "in", "out"}, "", Run([](A& a) {
         a.jsonl = true;
         a.encoding = "utf-8";
         a.rules.JsonEncoding = TextEncoding::Utf8;
       })},
      {{"--encoding=windows-1252", "--format", "jsonl", "in", "out"}, "", Run([](A& a) {
         // The encoding comes before the format here and must be accepted all the same. Whether
         // the two go together can therefore be judged only once the options have all been read,
         // not when --encoding is met.
         a.jsonl = true;
         a.encoding = "windows-1252";
         a.rules.JsonEncoding = TextEncoding::Windows1252;
       })},
      {{"--format", "jsonl", "--format", "statements", "in", "out"}, "", Run()},
      {{"--encoding", "utf-8", "in", "out"}, "option '--encoding' applies to '--format jsonl' only"},
      // Several logs: with -o every operand is one, in the order given,
      // wherever the option stands; "-" once.
      {{"-o", "all.sql", "a", "b", "c"}, "", Several("all.sql", {"a", "b", "c"})},
      {{"--output", "all.sql", "a"}, "", Several("all.sql", {"a"})},
      {{"a", "-", "--output=-", "b", "--stats"}, "", Several("-", {"a", "-", "b"}, [](A& a) { a.stats = true; })},
      {{"-o", "x", "-o", "all.sql", "b", "a"}, "", Several("all.sql", {"b", "a"})},
      {{"-o", "all.sql", "--", "-q", "--", "a"}, "", Several("all.sql", {"-q", "--", "a"})},
      {{"-o", "", "a", "a"}, "", Several("", {"a", "a"})},
      // A file's name, not compared with the log: any character, also on Windows.
      {{"--output=\u65e5\u672c.sql", "a"}, "", Several("\u65e5\u672c.sql", {"a"})},
      {{"-o", "all.sql"}, "LOG is missing"},
      {{"--stats", "-o", "all.sql", "--"}, "LOG is missing"},
      {{"a", "b", "-o"}, "option '-o' needs a value"},
      {{"-o", "all.sql", "-", "a", "-"}, "'-' is given as a LOG twice: standard input is read once"},
      {{"-o=all.sql", "a"}, "unknown option '-o=all.sql'"},
      {{"--format", "json", "in", "out"}, "option '--format' takes statements or jsonl, not 'json'"},
      {{"--format=jsonl", "--encoding", "latin1", "in", "out"},
       "option '--encoding' takes windows-1252 or utf-8, not 'latin1'"},
      // Help and version end the reading: what follows them, good or bad, is
      // not looked at, and the files are not taken.
      {{"-h"}, "", Action(A::Action::Help)},
      {{"in", "--help", "--bogus"}, "", Action(A::Action::Help)},
      {{"--insert", "X", "-h", "--position=x"}, "", [](A& a) {
         // What was read before -h stays in the settings, while "--position=x" after it raises no
         // fault.
         a.texts.InsertPrefix = "X";
         a.action = A::Action::Help;
       }},
      {{"-V", "ignored", "too"}, "", Action(A::Action::Version)},
      {{"--version", "--help"}, "", Action(A::Action::Version)},
      {{"--help", "--version"}, "", Action(A::Action::Help)},
      // Values taken byte for byte, whatever they look like.
      {{"--insert", "--quiet", "in", "out"}, "", Run([](A& a) { a.texts.InsertPrefix = "--quiet"; })},
      {{"--insert=--x=y", "in", "out"}, "", Run([](A& a) { a.texts.InsertPrefix = "--x=y"; })},
      {{"--separator", "-", "in", "out"}, "", Run([](A& a) { a.texts.Separator = "-"; })},
      {{"--separator", "--", "in", "out"}, "", Run([](A& a) { a.texts.Separator = "--"; })},
      {{"--update", " UPDATE\t", "in", "out"}, "", Run([](A& a) { a.texts.UpdatePrefix = " UPDATE\t"; })},
      {{"--insert", "-h", "in", "out"}, "", Run([](A& a) { a.texts.InsertPrefix = "-h"; })},
      // The last of a repeated option counts; the position is judged once,
      // at the end.
      {{"--insert", "A", "--insert=B", "in", "out"}, "", Run([](A& a) { a.texts.InsertPrefix = "B"; })},
      {{"--line-end=lf", "--line-end", "crlf", "in", "out"}, "", Run()},
      {{"--position", "x", "--position", "5", "in", "out"}, "", Run([](A& a) { a.texts.Position = "5"; })},
      {{"-q", "--quiet", "-q", "in", "out"}, "", Run([](A& a) { a.quiet = true; })},
      // "-" is a file, standard input or output; "--" ends the options.
      {{"-", "-"}, "", [](A& a) { a.texts.InputFileName = a.texts.OutputFileName = "-"; }},
      {{"-q", "-", "out"}, "", [](A& a) {
         a.texts.InputFileName = "-";
         a.texts.OutputFileName = "out";
         a.quiet = true;
       }},
      {{"--", "-q", "--x"}, "", [](A& a) {
         // After "--" even the spelling of a real option, "-q", is a file name, and quiet must
         // stay off.
         a.texts.InputFileName = "-q";
         a.texts.OutputFileName = "--x";
       }},
      {{"in", "--", "--"}, "", [](A& a) {
         // Only the first "--" ends the options. The second is an operand like any other and
         // becomes OUTPUT.
         a.texts.InputFileName = "in";
         a.texts.OutputFileName = "--";
       }},
      {{"-f", "--", "in", "out"}, "", Run([](A& a) { a.force = true; })},
      // Operands.
      {{}, "INPUT and OUTPUT are missing"},
      {{"--"}, "INPUT and OUTPUT are missing"},
      {{"-q"}, "INPUT and OUTPUT are missing"},
      {{"in"}, "OUTPUT is missing"},
      {{"in", "--stats"}, "OUTPUT is missing"},
      {{"a", "b", "c"}, "unexpected argument 'c'"},
      {{"--", "a", "b", "-q"}, "unexpected argument '-q'"},
      // Unknown options: no abbreviations, no bundling, no other case.
      {{"--pos", "29", "in", "out"}, "unknown option '--pos'"},
      {{"--ins=X", "in", "out"}, "unknown option '--ins'"},
      {{"-x", "in", "out"}, "unknown option '-x'"},
      {{"-qf", "in", "out"}, "unknown option '-qf'"},
      {{"-q=1", "in", "out"}, "unknown option '-q=1'"},
      {{"--QUIET", "in", "out"}, "unknown option '--QUIET'"},
      {{"---quiet", "in", "out"}, "unknown option '---quiet'"},
      {{"-i", "X", "in", "out"}, "unknown option '-i'"},
      {{"\u2014quiet", "in", "out"}, "unknown option '\u2014quiet'"},
      {{"in", "\u2013position=3", "out"}, "unknown option '\u2013position'"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},  // the first fault wins
      // A flag takes no value.
      {{"--quiet=", "in", "out"}, "option '--quiet' takes no value"},
      {{"--force=yes", "in", "out"}, "option '--force' takes no value"},
      {{"--stats=1", "in", "out"}, "option '--stats' takes no value"},
      {{"--help=", "in", "out"}, "option '--help' takes no value"},
      {{"--version=1"}, "option '--version' takes no value"},
      // A value missing at the end.
      {{"in", "out", "--insert"}, "option '--insert' needs a value"},
      {{"in", "out", "--update"}, "option '--update' needs a value"},
      {{"in", "out", "--delete"}, "option '--delete' needs a value"},
      {{"--position"}, "option '--position' needs a value"},
      {{"in", "out", "--separator"}, "option '--separator' needs a value"},
      {{"in", "out", "--line-end"}, "option '--line-end' needs a value"},
      {{"in", "out", "--progress"}, "option '--progress' needs a value"},
      // Words of their own, exactly.
      {{"--progress", "sometimes", "in", "out"}, "option '--progress' takes auto, lines or none, not 'sometimes'"},
      {{"--progress=", "in", "out"}, "option '--progress' takes auto, lines or none, not ''"},
      {{"--progress", "--quiet", "in", "out"}, "option '--progress' takes auto, lines or none, not '--quiet'"},
      {{"--line-end=LF", "in", "out"}, "option '--line-end' takes crlf or lf, not 'LF'"},
      {{"--line-end", "lf ", "in", "out"}, "option '--line-end' takes crlf or lf, not 'lf '"},
      // The window's check of the position, before the operands'.
      {{"--position", "abc"}, "option '--position' takes a whole number, not 'abc'"},
      {{"--position=29 ", "in", "out"}, "option '--position' takes a whole number, not '29 '"},
      {{"--position", "", "in", "out"}, "option '--position' takes a whole number, not ''"},
      {{"--position", "5", "--position=x", "in", "out"}, "option '--position' takes a whole number, not 'x'"},
      {{"--position", "-q", "in", "out"}, "option '--position' takes a whole number, not '-q'"},
#ifdef _WIN32
      {{"/?"}, "", Action(A::Action::Help)},
      {{"in", "/?", "--bogus"}, "", Action(A::Action::Help)},
#else
      {{"/?", "out"}, "", [](A& a) {
         // Outside Windows "/?" is an ordinary path, so it is taken as INPUT and does not ask for
         // help.
         a.texts.InputFileName = "/?";
         a.texts.OutputFileName = "out";
       }},
#endif
  };
  return cases;
}

// Expectations inside the loop are EXPECT, not ASSERT: one failing row is reported and the rows
// after it still run.
TEST(ParseArguments, EachCaseGivesItsSettingsOrItsFault) {
  for (const Case& c : Cases()) {
    std::string line;
    // Built for the failure message alone. The brackets show empty arguments and blanks:
    // "--separator" with an empty value reads "[--separator] [] [in] [out] ".
    for (const std::string& arg : c.args) line += "[" + arg + "] ";
    // The expectations below are the same lines for each row, so without this trace a failure
    // would not tell which row it came from. It holds until the end of the iteration.
    SCOPED_TRACE(line);
    // New for each row, so that settings of one row cannot leak into the next.
    Arguments parsed;
    const std::string fault = ParseArguments(c.args, parsed);
    // Also covers the good rows: their fault is empty, and so must be the one returned.
    EXPECT_EQ(fault, c.fault);
    // After a fault the settings may be half filled, and nothing is expected of them.
    if (!c.fault.empty()) continue;
    Arguments expected;
    // Starts from the same defaults as the parsed ones, so a row states only what differs. Help
    // and version rows keep their logs empty; the line below fills them only for a run without
    // --output.
    c.expected(expected);
    // Two operands: INPUT is the one log.
    if (expected.action == Arguments::Action::Run && !expected.output) expected.logs = {expected.texts.InputFileName};
    // Comparing texts makes a failure print both sides in words, with no comparison or print
    // operator needed for Arguments.
    EXPECT_EQ(Describe(parsed), Describe(expected));
  }
}

// An option added to the table is tried above, by each of its names and,
// when it takes a value, in both spellings.
TEST(ParseArguments, EveryOptionOfTheTableIsTried) {
  // Holds the arguments of the good rows in the form in which the options are looked up below.
  std::set<std::string> tried;
  for (const Case& c : Cases()) {
    // A row that expects a fault does not show that an option works, so it does not count.
    if (!c.fault.empty()) continue;
    for (const std::string& arg : c.args) {
      const std::size_t equals = arg.find('=');
      // A long option with its value attached is cut just after the "=": "--insert=INSERT X"
      // becomes "--insert=", and "--insert=--x=y" does too, as the first "=" decides. The name
      // alone, "--insert", is stored unchanged, so the two spellings remain separate entries.
      tried.insert(arg.rfind("--", 0) == 0 && equals != std::string::npos ? arg.substr(0, equals + 1) : arg);
    }
  }
  for (const Option& option : OptionTable()) {
    if (option.value == nullptr) {
      EXPECT_TRUE(tried.count(option.name)) << option.name;
    } else {
      EXPECT_TRUE(tried.count(option.name)) << option.name << " VALUE";
      // Looks for the entry that keeps its "=", which only the attached spelling leaves in the
      // set.
      EXPECT_TRUE(tried.count(std::string(option.name) + "=")) << option.name << "=VALUE";
    }
    // A short name is looked for in one form only, even when it takes a value: "-o=all.sql" is an
    // unknown option.
    if (option.shortName != nullptr) {
      EXPECT_TRUE(tried.count(option.shortName)) << option.shortName;
    }
  }
}

#ifdef CORVALEN_SOURCE_DIR
// Returns the part of a file from the marker `from`, included, up to the next `to`, left out. The
// result is empty when the file cannot be read or has no such marker, and the caller must check
// for that.
std::string Section(const std::string& path, const std::string& from, const std::string& to) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  const std::size_t start = text.find(from);
  if (!in || start == std::string::npos) return {};
  // The search for the end starts behind the opening marker, because "\n## " also matches the
  // start of "\n## corvalen-extract\n" and would give an empty section. When no end marker
  // follows, find returns npos, the count becomes huge, and substr stops at the end of the text: a
  // last section is taken whole.
  return text.substr(start, text.find(to, start + from.size()) - start);
}

// The two READMEs are written by hand: each tells of every option.
TEST(OptionTable, TheReadmesTellOfEveryOption) {
  const std::string source = CORVALEN_SOURCE_DIR;
  const struct {
    std::string name;
    std::string text;
  } readmes[] = {
      {"README.md", Section(source + "/README.md", "\n## corvalen-extract\n", "\n## ")},
      {"README.txt.in", Section(source + "/packaging/windows/README.txt.in", "\ncorvalen-extract.exe\n", "\nLicence\n")},
  };
  for (const auto& readme : readmes) {
    // Without this check a renamed heading would show up as one failure for each option name.
    // ASSERT leaves the test at once, so the README after it is not looked at then.
    ASSERT_FALSE(readme.text.empty()) << readme.name << ": its section on corvalen-extract is not found";
    for (const Option& option : OptionTable()) {
      // Both names are looked for separately; the short one is null for options that have none.
      for (const char* name : {option.name, option.shortName}) {
        if (name == nullptr) continue;
        // Whole: "--line" is not "--line-end".
        const std::regex told("(^|[^-a-z])" + std::string(name) + "([^-a-z]|$)");
        EXPECT_TRUE(std::regex_search(readme.text, told)) << readme.name << " tells nothing of " << name;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace corvalen
