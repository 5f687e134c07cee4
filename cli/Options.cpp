/*
 * Holds the tables of options and operands, reads the arguments with the first and writes the help
 * from both. ParseArguments looks each option up with Find, settles its value, checks it against
 * the row's choices and passes it to the row's apply function, which stores it in the Arguments
 * being filled. Operands are only collected on the way and get their meaning after the last word,
 * when it is known whether --output was given. A fault comes back as a sentence; an empty string
 * means that the arguments can be used or that help or version was asked for, which the action
 * tells.
 */
#include "Options.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "QuotedName.h"
#ifdef _WIN32
#include "WindowsText.h"
#endif

#ifndef CORVALEN_VERSION
// Used when the build defines no version; --version then prints "corvalen-extract unknown".
#define CORVALEN_VERSION "unknown"
#endif

namespace corvalen {
namespace {

constexpr const char* kProgram = "corvalen-extract";

// Appended to the help as it stands, without Wrap, so its lines must be kept within the help's
// width by hand. The closing colon leads to the example in kSeveralLogs, which follows directly.
constexpr const char* kDescription =
    "Copies the INSERT, UPDATE and DELETE statements recorded in the debug log\n"
    "INPUT to the statements file OUTPUT, one per line, each followed by the\n"
    "separator and the line end. OUTPUT is created anew. \"-\" as INPUT reads\n"
    "standard input, as OUTPUT writes standard output. With -o, every operand\n"
    "is a LOG, each read in turn into the one statements file OUTPUT:\n";

#ifdef _WIN32
// The command prompt hands "*" over as it is.
constexpr const char* kSeveralLogs = "  corvalen-extract --stats -o all.sql jdedebug_4711.log jdedebug_4712.log\n";
constexpr const char* kFooter =
    "Option values, INPUT and OUTPUT are taken as typed, blanks included; an\n"
    "empty value is allowed. Progress, warnings and --stats go to standard\n"
    "error. Ctrl+C, Ctrl+Break or closing the console stops the run: what was\n"
    "found is written, one line says so, and the exit status is 0xC000013A.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage.\n";
// HelpText cuts this text at its line breaks and wraps each piece by itself, so a line break here
// starts a new entry, and long entries need none.
constexpr const char* kProgressHelp =
    "auto: in a console the percentage, bytes read and rate, redrawn in place; elsewhere nothing\n"
    "lines: every progress text on a line of its own\n"
    "none: nothing";
#else
// Here the shell expands the "*" before the program starts, so each log arrives as an operand of
// its own.
constexpr const char* kSeveralLogs = "  corvalen-extract --stats -o all.sql jdedebug_*.log\n";
constexpr const char* kFooter =
    "Option values, INPUT and OUTPUT are taken byte for byte, blanks included;\n"
    "an empty value is allowed. Progress, warnings and --stats go to standard\n"
    "error. When the reader of standard output leaves, the run stops quietly,\n"
    "as if ended by SIGPIPE. SIGINT, SIGTERM and SIGHUP stop the run: what was\n"
    "found is written, one line says so, and the signal ends the program.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage.\n";
constexpr const char* kProgressHelp =
    "auto: on a terminal the percentage, bytes read and rate, redrawn in place (not where the statements are "
    "shown); elsewhere nothing\n"
    "lines: every progress text on a line of its own\n"
    "none: nothing";
#endif

// Any word but "lines" and "none" means Auto. That is enough because ParseArguments has already
// refused words outside the row's choices, and EndsReading, which passes an empty one, does not
// look at the mode.
ProgressMode ProgressOf(const std::string& word) {
  return word == "lines" ? ProgressMode::Lines : word == "none" ? ProgressMode::None : ProgressMode::Auto;
}

// Names are compared whole: abbreviations are not found, nor are short options run together, such
// as "-qf". The pointer leads into the static table and stays valid after the call.
const Option* Find(std::string_view name) {
  for (const Option& option : OptionTable())
    if (name == option.name || (option.shortName != nullptr && name == option.shortName)) return &option;
  return nullptr;
}

// "auto, lines or none"
std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// The help's layout: names from the third column, what they do from the
// 27th, lines no wider than 79, so that an 80-column terminal never wraps.
constexpr std::size_t kHelpColumn = 26;
constexpr std::size_t kHelpWidth = 79;

// `chunks` laid out from kHelpColumn, as many to a line as fit; `line`
// holds what stands before the column and goes first.
void Wrap(std::string& out, std::string line, const std::vector<std::string>& chunks) {
  // Drops the blanks that pad the line, then leaves it empty for reuse. For a line of blanks
  // alone, find_last_not_of gives npos, and npos + 1 is 0, so everything is erased.
  const auto end = [&out](std::string& done) {
    done.erase(done.find_last_not_of(' ') + 1);
    out += done + "\n";
    done.clear();
  };
  // Two blanks must remain before the column, so names of up to 24 characters share their line
  // with the help. "      --position COLUMN" has 23 and does; "      --encoding
  // windows-1252|utf-8" has 35 and gets a line to itself.
  if (line.size() + 2 > kHelpColumn) end(line);
  line.resize(kHelpColumn, ' ');
  bool empty = true;
  for (const std::string& chunk : chunks) {
    // The added 1 is the blank before the chunk. A chunk is never moved down from a line that
    // holds none yet: one wider than the column would fit no better there and would only leave an
    // empty line behind.
    if (!empty && line.size() + 1 + chunk.size() > kHelpWidth) {
      end(line);
      line.resize(kHelpColumn, ' ');
      empty = true;
    }
    if (!empty) line += ' ';
    line += chunk;
    empty = false;
  }
  end(line);
}

// Runs of blanks give no empty words. After the last word, find returns npos, which is cut to the
// text's size, and the step past it ends the loop.
std::vector<std::string> WordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// A default of letters and digits alone is shown bare; any other in double
// quotes, so that its blanks and punctuation are seen.
std::string ShownDefault(const std::string& value) {
  // The ranges are spelled out so that the locale has no say. "crlf" is shown bare, while
  // "windows-1252" gets quotes because of its hyphen.
  const bool bare = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  return bare ? value : "\"" + value + "\"";
}

}  // namespace

// Built on the first call and the same from then on, which is what lets Find hand out pointers
// into it. The rows are filled by position: name, short name, value name, choices, shown default,
// help, further help, manual text, apply. A null value name marks an option that takes no value,
// and the rest of the code tests for that.
const std::vector<Option>& OptionTable() {
  static const std::vector<Option> options = [] {
    // The defaults of the statement texts, the position and the separator are shown from here, so
    // the help follows a change of SettingsTexts. Those of the options with choices are written
    // out as words in their rows and have to be kept in step by hand.
    const SettingsTexts defaults;
    return std::vector<Option>{
        {"--help", "-h", nullptr, {}, "", "show this help and exit", nullptr,
         "Show the usage and exit. On Windows, */?* does the same.",
         [](Arguments& a, const std::string&) { a.action = Arguments::Action::Help; }},
        {"--version", "-V", nullptr, {}, "", "show the version and exit", nullptr, "Show the version and exit.",
         [](Arguments& a, const std::string&) { a.action = Arguments::Action::Version; }},
        {"--insert", nullptr, "TEXT", {}, defaults.InsertPrefix, "beginning of INSERT statements", nullptr,
         "Beginning of an INSERT statement.",
         [](Arguments& a, const std::string& v) { a.texts.InsertPrefix = v; }},
        {"--update", nullptr, "TEXT", {}, defaults.UpdatePrefix, "beginning of UPDATE statements", nullptr,
         "Beginning of an UPDATE statement.",
         [](Arguments& a, const std::string& v) { a.texts.UpdatePrefix = v; }},
        {"--delete", nullptr, "TEXT", {}, defaults.DeletePrefix, "beginning of DELETE statements", nullptr,
         "Beginning of a DELETE statement.",
         [](Arguments& a, const std::string& v) { a.texts.DeletePrefix = v; }},
        {"--position", nullptr, "COLUMN", {}, defaults.Position,
         "column where statements start, 1-based; a statement may begin up to four bytes later", nullptr,
         "The 1-based column where statements start, a whole number (a statement may begin up to four bytes "
         "later).",
         [](Arguments& a, const std::string& v) { a.texts.Position = v; }},
        {"--separator", nullptr, "TEXT", {}, defaults.Separator, "added after each statement", nullptr,
         "Added after each statement.", [](Arguments& a, const std::string& v) { a.texts.Separator = v; }},
        {"--line-end", nullptr, "END", {"crlf", "lf"}, "crlf",
         "after the separator: crlf (CR LF) or lf (LF alone)", nullptr,
         "What ends each record after the separator: *crlf* (CR LF, as the window writes) or *lf* (LF alone, "
         "for tools that want it).",
         [](Arguments& a, const std::string& v) { a.rules.RecordEnd = v == "lf" ? LineEnd::Lf : LineEnd::CrLf; }},
        {"--progress", nullptr, "MODE", {"auto", "lines", "none"}, "auto", "how the progress is shown",
         kProgressHelp,
         "*auto* shows the percentage read, the bytes and the rate in place when standard error is a terminal "
         "(cut to its width; of a pipe, whose size is not known, the bytes and the rate alone), and nothing "
         "otherwise, nor when the statements go to standard output on that same terminal; *lines* writes every "
         "progress text the window would show on a line of its own; *none* shows nothing.",
         [](Arguments& a, const std::string& v) { a.progress = ProgressOf(v); }},
        {"--format", nullptr, "FORMAT", {"statements", "jsonl"}, "statements",
         "statements: each statement, the separator and the line end; jsonl: one JSON object a line with the "
         "log, line, offset, context (the columns before the statement) and statement",
         nullptr,
         "*statements* writes each statement, the separator and the line end, as the window does. *jsonl* "
         "writes one JSON object a line: *log* (the name as given), *line* (1-based, a CR LF ending one "
         "line), *offset* (of the line's first byte in the log), *context* (the line's bytes before the "
         "statement, where the log writes the time, the process and the thread; at most 5000) and "
         "*statement* (the bytes the default format writes, without separator and line end); "
         "*--separator* and *--line-end* do not apply to it.",
         [](Arguments& a, const std::string& v) { a.jsonl = v == "jsonl"; }},
        {"--encoding", nullptr, "ENCODING", {"windows-1252", "utf-8"}, "windows-1252",
         "how --format jsonl reads the log's bytes as text", nullptr,
         "How *--format jsonl* reads the log's bytes as text: *windows-1252* (the code page Windows programs "
         "write their logs in on most servers) or *utf-8*, where each byte that is no part of a character "
         "becomes U+FFFD and one warning says how many there were.",
         [](Arguments& a, const std::string& v) { a.encoding = v; }},
        {"--output", "-o", kFileValue, {}, "",
         "the statements file; every operand is then a LOG, read in the order given (- for standard output)",
         nullptr,
         "The statements file, written as _OUTPUT_ is (*-* for standard output); every operand is then a log, "
         "each read in turn in the order given, its statements after those of the log before it. All the logs "
         "are opened and checked before _OUTPUT_ is created; *-* may stand for one of them.",
         [](Arguments& a, const std::string& v) { a.output = v; }},
        {"--quiet", "-q", nullptr, {}, "", "no warnings and no progress (errors are still told)", nullptr,
         "No warnings and no progress. Failures are still told.",
         [](Arguments& a, const std::string&) { a.quiet = true; }},
        {"--force", "-f", nullptr, {}, "",
         "write over OUTPUT even when it holds something other than statements (a log, say)", nullptr,
         "Write over an existing _OUTPUT_ even when it does not look like a statements file of this run.",
         [](Arguments& a, const std::string&) { a.force = true; }},
        {"--stats", nullptr, nullptr, {}, "",
         "at the end, one line: statements written, statements cut, bytes read, time taken (with -o, one more "
         "for each log before it)",
         nullptr,
         "At the end of a run that succeeded, one line on standard error: the statements written, the "
         "statements cut, the bytes read and the time taken. With several logs, a line of the same numbers "
         "for each log, naming it, comes before.",
         [](Arguments& a, const std::string&) { a.stats = true; }},
    };
  }();
  return options;
}

// The "..." at the end of a name is a mark that other code tests: it puts the operand into the
// second usage form and makes zsh offer it repeatedly. ParseArguments does not read this table, so
// a new operand needs code there as well.
const std::vector<Operand>& OperandTable() {
  static const std::vector<Operand> operands = {
      {"INPUT", "the debug log (- for standard input)"},
      {"OUTPUT", "the statements file (- for standard output)"},
      {"LOG...", "with -o: the debug logs, in the order they are read (- for standard input, once)"},
  };
  return operands;
}

// Compares the characters, not the pointers. Options found here keep their value as given in
// ParseArguments, and the completion scripts offer file names for them.
bool NamesAFile(const Option& option) {
  return option.value != nullptr && std::string_view(option.value) == kFileValue;
}

// Finds out by trying: the option is applied to fresh Arguments, and --help and --version are the
// ones that move the action away from Run. Every apply function must therefore accept an empty
// value and touch nothing but the Arguments it is given.
bool EndsReading(const Option& option) {
  Arguments probe;
  option.apply(probe, {});
  return probe.action != Arguments::Action::Run;
}

// When a fault is returned, the options before it have already been stored, so the caller must not
// use the arguments then.
std::string ParseArguments(const std::vector<std::string>& args, Arguments& arguments) {
  // Points into args, which stays unchanged during the call. Operands wait here because --output
  // may come after some of them: in "a.log -o out.sql b.log" both a.log and b.log are logs.
  std::vector<const std::string*> operands;
  bool optionsEnded = false;
  std::string position;  // as given, for the fault
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An option whose dashes a word processor made into an em or en dash.
    if (!optionsEnded && (arg.rfind("\u2014", 0) == 0 || arg.rfind("\u2013", 0) == 0))
      return "unknown option " + QuotedName(arg.substr(0, arg.find('=')));
    // An empty argument and a lone "-" are operands, as is everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
#ifdef _WIN32
      if (!optionsEnded && arg == "/?") {
        arguments.action = Arguments::Action::Help;
        return {};
      }
#endif
      operands.push_back(&arg);
      continue;
    }
    // Only the first "--" is dropped; a second one is caught by the test above and becomes an
    // operand.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" for long options only: "-q=1" is no option at all.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    // Only the first "=" splits, so "--separator=a=b" gives the value "a=b". Without one, equals
    // is npos and the whole argument is the name.
    const std::string name = arg.substr(0, equals);
    const Option* option = Find(name);
    if (option == nullptr) return "unknown option " + QuotedName(name);
    std::string value;
    if (option->value == nullptr) {
      if (equals != std::string::npos) return "option " + QuotedName(name) + " takes no value";
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is used up even if it looks like an option: "--separator --" sets the
      // separator to "--" and does not end the options.
      value = args[++i];  // whatever it looks like
    } else {
      return "option " + QuotedName(name) + " needs a value";
    }
    // The match is exact, case included: "--line-end LF" is refused, and so is an empty value.
    if (!option->choices.empty() &&
        std::find(option->choices.begin(), option->choices.end(), value) == option->choices.end()) {
      return "option " + QuotedName(name) + " takes " + Words(option->choices) + ", not " + QuotedName(value);
    }
    // Words from a fixed list have been checked already, and file names are left as given. The
    // position is noted before the conversion below can change it, so that the fault can quote
    // what was typed.
    if (option->value != nullptr && option->choices.empty() && !NamesAFile(*option)) {
      if (std::string_view(option->name) == "--position") position = value;
#ifdef _WIN32
      // Compared with the log's bytes, which are the ANSI code page's: a
      // character it cannot hold would become another one, or '?'.
      std::string missing;
      if (!AnsiFromUtf8Exactly(value, value, missing))
        return "option " + QuotedName(name) + " holds " + QuotedName(missing) + ", which the ANSI code page (" +
               std::to_string(AnsiCodePage()) + ") cannot hold";
#endif
    }
    // An option given again overwrites what the earlier one stored. Help and version return at
    // once: "--help --bogus" shows the help, while "--bogus --help" is a fault because the unknown
    // name is met first.
    option->apply(arguments, value);
    if (arguments.action != Arguments::Action::Run) return {};
  }
  // Checked after the loop, so only the last --position counts: "--position x --position 5"
  // passes.
  if (!ParsePosition(arguments.texts.Position))
    return "option '--position' takes a whole number, not " + QuotedName(position);
  // Waits for the end of the loop because --encoding may stand before --format. The empty text can
  // only mean that the option was not given, since its choices do not include it.
  if (!arguments.encoding.empty() && !arguments.jsonl) return "option '--encoding' applies to '--format jsonl' only";
  if (arguments.jsonl) {
    arguments.rules.JsonEncoding = arguments.encoding == "utf-8" ? TextEncoding::Utf8 : TextEncoding::Windows1252;
  }
  // Tests whether the option was given, not whether its value is empty: with -o "" every operand
  // is still a log.
  if (arguments.output) {
    if (operands.empty()) return "LOG is missing";
    bool standardInput = false;
    for (const std::string* log : operands) {
      // Read to its end by the first, it would be empty to the second.
      if (*log == "-" && std::exchange(standardInput, true))
        return "'-' is given as a LOG twice: standard input is read once";
      arguments.logs.push_back(*log);
    }
    // In both forms logs holds the full list in reading order, and InputFileName is the first of
    // them.
    arguments.texts.InputFileName = arguments.logs.front();
    arguments.texts.OutputFileName = *arguments.output;
    return {};
  }
  // Without --output exactly two operands are allowed, and the third is the one named in the
  // fault. A single operand is taken as INPUT, so OUTPUT is reported missing.
  if (operands.size() > 2) return "unexpected argument " + QuotedName(*operands[2]);
  if (operands.empty()) return "INPUT and OUTPUT are missing";
  if (operands.size() == 1) return "OUTPUT is missing";
  arguments.texts.InputFileName = *operands[0];
  arguments.texts.OutputFileName = *operands[1];
  arguments.logs = {arguments.texts.InputFileName};
  return {};
}

std::string HelpText() {
  // The two forms: the operands as given, and the logs that --output takes.
  std::string text = std::string("Usage: ") + kProgram + " [OPTIONS]";
  // The seven blanks are as wide as "Usage: ", so both forms start in the same column.
  std::string several = std::string("       ") + kProgram + " [OPTIONS] -o OUTPUT";
  // The conditional picks the string to append to: INPUT and OUTPUT go to the first form, and
  // "LOG..." goes after "-o OUTPUT" in the second.
  for (const Operand& operand : OperandTable())
    (std::string_view(operand.name).ends_with("...") ? several : text) += std::string(" ") + operand.name;
  text += "\n" + several + "\n\n";
  text += kDescription;
  text += kSeveralLogs;
  text += "\nArguments:\n";
  for (const Operand& operand : OperandTable()) Wrap(text, std::string("  ") + operand.name, WordsOf(operand.help));
  text += "\nOptions:\n";
  for (const Option& option : OptionTable()) {
    // Long names line up whether or not a short one stands before them.
    std::string names = option.shortName != nullptr ? std::string("  ") + option.shortName + ", " : "      ";
    names += option.name;
    if (option.value != nullptr) {
      std::string value = option.value;
      // The choices replace the value's name: the row shows "--line-end crlf|lf" rather than
      // "--line-end END".
      if (!option.choices.empty()) {
        value.clear();
        for (const std::string& choice : option.choices) value += (value.empty() ? "" : "|") + choice;
      }
      names += " " + value;
    }
    std::vector<std::string> chunks = WordsOf(option.help);
    // Kept whole: a default cut in two would read as two words.
    if (!option.shownDefault.empty()) chunks.push_back("(default: " + ShownDefault(option.shownDefault) + ")");
    Wrap(text, names, chunks);
    for (std::string_view more = option.helpMore != nullptr ? option.helpMore : ""; !more.empty();) {
      const std::size_t end = std::min(more.find('\n'), more.size());
      Wrap(text, {}, WordsOf(more.substr(0, end)));
      // Steps over the line break as well. After the last piece there is none, and removing more
      // than the view holds would be undefined, hence the limit.
      more.remove_prefix(std::min(end + 1, more.size()));
    }
  }
  text += "\n";
  text += kFooter;
  return text;
}

std::string VersionText() { return std::string(kProgram) + " " + CORVALEN_VERSION + "\n"; }

}  // namespace corvalen
