// The extractor's command line, read strictly: long options spelt out in
// full, a value only where one is wanted, and the first fault named. Each
// option is written once, in the table below: the reading, --help, the
// manual page's option list and the shells' completions all come from it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ProgressPrinter.h"
#include "RunSettings.h"

namespace corvalen {

struct Arguments {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  SettingsTexts texts;
  // The shell has delimited INPUT and OUTPUT already: taken as given.
  SettingsRules rules{false, LineEnd::CrLf, {}};
  ProgressMode progress = ProgressMode::Auto;
  bool quiet = false;
  bool stats = false;
  bool force = false;  // an existing file that is no statements file is written over
  bool jsonl = false;  // --format jsonl
  std::string encoding;  // as given to --encoding; empty when not given
  std::optional<std::string> output;  // --output: every operand is then a log
  // The logs, in the order given: INPUT alone, or every operand with --output.
  std::vector<std::string> logs;
};

// The value of an option that names a file (--output): the name is taken as
// typed, as the operands are, and the shells complete it as a file's.
inline constexpr const char* kFileValue = "OUTPUT";

// One option. A flag when `value` is null; else its value is any text or,
// when `choices` are given, one of those words.
struct Option {
  const char* name;       // "--insert"
  const char* shortName;  // "-q", or null
  const char* value;      // "TEXT", in the help; lower case, the shells' label for it
  std::vector<std::string> choices;
  std::string shownDefault;  // empty: none shown
  const char* help;          // one line of --help, which the shells show too
  const char* helpMore;      // lines of --help alone, or null
  const char* manual;        // the manual page's paragraph, in scdoc
  std::function<void(Arguments&, const std::string&)> apply;
};

// Every option, in the order --help and the manual page list them.
const std::vector<Option>& OptionTable();

// INPUT and OUTPUT, and the LOG... that --output takes; a name that ends
// in "..." stands for any number of operands.
struct Operand {
  const char* name;
  const char* help;
};
const std::vector<Operand>& OperandTable();

// Whether the option ends the reading where it stands (--help, --version):
// nothing else given with it counts.
bool EndsReading(const Option& option);

// Whether its value is a file's name (kFileValue). Compared as text: each
// file may hold a copy of the literal of its own.
bool NamesAFile(const Option& option);

// Reads the arguments after the program's name into `arguments`. Returns
// the fault in one line ("unknown option '--pos'"), empty when they are good.
// Help and version end the reading where they stand. On Windows the texts
// compared with the log come out in the ANSI code page, as the log's bytes
// are; one that it cannot hold is a fault.
std::string ParseArguments(const std::vector<std::string>& args, Arguments& arguments);

// What --help and --version print.
std::string HelpText();
std::string VersionText();

}  // namespace corvalen
