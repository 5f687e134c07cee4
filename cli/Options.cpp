#include "Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <string_view>

#include "QuotedName.h"
#ifdef _WIN32
#include "WindowsText.h"
#endif

#ifndef CORVALEN_VERSION
#define CORVALEN_VERSION "unknown"
#endif

namespace corvalen {
namespace {

constexpr const char* kProgram = "corvalen-extract";

constexpr const char* kDescription =
    "Copies the INSERT, UPDATE and DELETE statements recorded in the debug log\n"
    "INPUT to the statements file OUTPUT, one per line, each followed by the\n"
    "separator and the line end. OUTPUT is created anew. \"-\" as INPUT reads\n"
    "standard input, as OUTPUT writes standard output.\n";

#ifdef _WIN32
constexpr const char* kFooter =
    "Option values, INPUT and OUTPUT are taken as typed, blanks included; an\n"
    "empty value is allowed. Progress, warnings and --stats go to standard\n"
    "error. Ctrl+C, Ctrl+Break or closing the console stops the run: what was\n"
    "found is written, one line says so, and the exit status is 0xC000013A.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage.\n";
constexpr const char* kProgressHelp =
    "auto: in a console the percentage, bytes read and\nrate, redrawn in place; elsewhere nothing;\n"
    "lines: every progress text on a line of its own;\nnone: nothing";
#else
constexpr const char* kFooter =
    "Option values, INPUT and OUTPUT are taken byte for byte, blanks included;\n"
    "an empty value is allowed. Progress, warnings and --stats go to standard\n"
    "error. When the reader of standard output leaves, the run stops quietly,\n"
    "as if ended by SIGPIPE. SIGINT, SIGTERM and SIGHUP stop the run: what was\n"
    "found is written, one line says so, and the signal ends the program.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage.\n";
constexpr const char* kProgressHelp =
    "auto: on a terminal the percentage, bytes read and\nrate, redrawn in place (not where the statements\n"
    "are shown); elsewhere nothing;\n"
    "lines: every progress text on a line of its own;\nnone: nothing";
#endif

// One option: a flag when `value` is null, else the name of its value and,
// where the value is one of a few words, those words.
struct Option {
  const char* name;
  const char* shortName;  // "-q", or null
  const char* value;
  const char* help;
  std::vector<std::string> choices;
  std::function<void(Arguments&, const std::string&)> apply;
  std::string shownDefault;
};

ProgressMode ProgressOf(const std::string& word) {
  return word == "lines" ? ProgressMode::Lines : word == "none" ? ProgressMode::None : ProgressMode::Auto;
}

const std::vector<Option>& Options() {
  static const std::vector<Option> options = [] {
    const SettingsTexts defaults;
    return std::vector<Option>{
        {"--help", "-h", nullptr, "Show this help and exit", {},
         [](Arguments& a, const std::string&) { a.action = Arguments::Action::Help; }, ""},
        {"--version", "-V", nullptr, "Show the version and exit", {},
         [](Arguments& a, const std::string&) { a.action = Arguments::Action::Version; }, ""},
        {"--insert", nullptr, "TEXT", "Beginning of an INSERT statement", {},
         [](Arguments& a, const std::string& v) { a.texts.InsertPrefix = v; }, defaults.InsertPrefix},
        {"--update", nullptr, "TEXT", "Beginning of an UPDATE statement", {},
         [](Arguments& a, const std::string& v) { a.texts.UpdatePrefix = v; }, defaults.UpdatePrefix},
        {"--delete", nullptr, "TEXT", "Beginning of a DELETE statement", {},
         [](Arguments& a, const std::string& v) { a.texts.DeletePrefix = v; }, defaults.DeletePrefix},
        {"--position", nullptr, "TEXT",
         "Column where statements start, 1-based; a statement\nmay begin up to four bytes later", {},
         [](Arguments& a, const std::string& v) { a.texts.Position = v; }, defaults.Position},
        {"--separator", nullptr, "TEXT", "Added after each statement", {},
         [](Arguments& a, const std::string& v) { a.texts.Separator = v; }, defaults.Separator},
        {"--line-end", nullptr, "END", "After the separator: crlf (CR LF) or lf (LF alone)", {"crlf", "lf"},
         [](Arguments& a, const std::string& v) { a.rules.RecordEnd = v == "lf" ? LineEnd::Lf : LineEnd::CrLf; },
         "crlf"},
        {"--progress", nullptr, "MODE", kProgressHelp,
         {"auto", "lines", "none"}, [](Arguments& a, const std::string& v) { a.progress = ProgressOf(v); }, "auto"},
        {"--quiet", "-q", nullptr, "No warnings and no progress (errors are still told)", {},
         [](Arguments& a, const std::string&) { a.quiet = true; }, ""},
        {"--force", "-f", nullptr,
         "Write over OUTPUT even when it holds something other\nthan statements (a log, say)", {},
         [](Arguments& a, const std::string&) { a.force = true; }, ""},
        {"--stats", nullptr, nullptr,
         "At the end, one line: statements written, statements\ncut, bytes read, time taken", {},
         [](Arguments& a, const std::string&) { a.stats = true; }, ""},
    };
  }();
  return options;
}

const Option* Find(std::string_view name) {
  for (const Option& option : Options())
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

// The usage line first, as users expect it.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return make_usage(app, name) + "\n" + app->get_description() + make_positionals(app) +
           make_groups(app, mode) + "\n" + app->get_footer();
  }
};

}  // namespace

std::string ParseArguments(const std::vector<std::string>& args, Arguments& arguments) {
  std::vector<const std::string*> operands;
  bool optionsEnded = false;
  std::string position;  // as given, for the fault
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An option whose dashes a word processor made into an em or en dash.
    if (!optionsEnded && (arg.rfind("\u2014", 0) == 0 || arg.rfind("\u2013", 0) == 0))
      return "unknown option " + QuotedName(arg.substr(0, arg.find('=')));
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
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" for long options only: "-q=1" is no option at all.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const Option* option = Find(name);
    if (option == nullptr) return "unknown option " + QuotedName(name);
    std::string value;
    if (option->value == nullptr) {
      if (equals != std::string::npos) return "option " + QuotedName(name) + " takes no value";
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];  // whatever it looks like
    } else {
      return "option " + QuotedName(name) + " needs a value";
    }
    if (!option->choices.empty() &&
        std::find(option->choices.begin(), option->choices.end(), value) == option->choices.end()) {
      return "option " + QuotedName(name) + " takes " + Words(option->choices) + ", not " + QuotedName(value);
    }
    if (option->value != nullptr && option->choices.empty()) {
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
    option->apply(arguments, value);
    if (arguments.action != Arguments::Action::Run) return {};
  }
  if (!ParsePosition(arguments.texts.Position))
    return "option '--position' takes a whole number, not " + QuotedName(position);
  if (operands.size() > 2) return "unexpected argument " + QuotedName(*operands[2]);
  if (operands.empty()) return "INPUT and OUTPUT are missing";
  if (operands.size() == 1) return "OUTPUT is missing";
  arguments.texts.InputFileName = *operands[0];
  arguments.texts.OutputFileName = *operands[1];
  return {};
}

std::string HelpText() {
  // CLI11 lays the help out; the reading above is ours, since its own takes
  // values for flags and abbreviations and names faults by what is left.
  CLI::App app(kDescription, kProgram);
  app.footer(kFooter);
  app.formatter(std::make_shared<HelpFormatter>());
  app.get_formatter()->column_width(24);
  app.set_help_flag();
  std::string ignored;
  for (const Option& option : Options()) {
    const std::string names = option.shortName != nullptr ? std::string(option.shortName) + "," + option.name
                                                          : std::string(option.name);
    if (option.value == nullptr) {
      app.add_flag(names, option.help);
      continue;
    }
    CLI::Option* added = app.add_option(names, ignored, option.help)->type_name(option.value);
    if (!option.choices.empty()) added->check(CLI::IsMember(option.choices));
    added->default_str(option.shownDefault);
  }
  app.add_option("INPUT", ignored, "The debug log")->required()->type_name("");
  app.add_option("OUTPUT", ignored, "The statements file")->required()->type_name("");
  return app.help();
}

std::string VersionText() { return std::string(kProgram) + " " + CORVALEN_VERSION + "\n"; }

}  // namespace corvalen
