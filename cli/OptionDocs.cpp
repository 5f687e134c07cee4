/*
 * Builds four texts from the rows of OptionTable(): completion scripts for bash, zsh and fish, and
 * the option list of the manual page. Each public function walks the table in order and appends to
 * a string that it returns whole; nothing is written or kept here. What a row becomes depends on
 * whether it takes no value, a file name, one of a few words, or free text. The zsh script also
 * reads OperandTable(), because there the operands are described one by one.
 */
#include "OptionDocs.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "Options.h"

namespace corvalen {
namespace {

constexpr const char* kMadeFrom = "# Made from corvalen-extract's option table (cli/Options.cpp) when it was built.\n";

// `text` with each byte of `special` preceded by a backslash.
std::string Escaped(std::string_view text, std::string_view special) {
  // Goes through the text once, so a backslash put in here is not escaped again. With "\\]" as
  // special, "a]b" becomes "a\]b"; list the backslash itself in special whenever the reader treats
  // it as an escape.
  std::string out;
  for (const char c : text) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// In single quotes for a POSIX shell, whatever `text` holds.
std::string ShellQuoted(std::string_view text) {
  // Nothing can be escaped inside single quotes, so a quote closes them, stands escaped on its own
  // and opens them again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The blank is the only separator, and the shells split the list at it again, so a choice in the
// table must not hold one.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The cast to unsigned char is needed: std::tolower is undefined for the negative values a plain
// char may have.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "the words --line-end and --progress take"
std::string WordsTaken() {
  std::vector<std::string> names;
  for (const Option& option : OptionTable())
    if (!option.choices.empty()) names.emplace_back(option.name);
  if (names.empty()) return "";
  std::string text = "the words ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text + (names.size() == 1 ? " takes," : " take,");
}

// Every line begins with "#", a comment in all three shells. The text ends with a line break, so
// the caller can append code directly.
std::string Opening(const char* shell, const char* filesNote) {
  return std::string("# ") + shell + " completion for corvalen-extract: its options, " + WordsTaken() +
         "\n# and file names for INPUT and OUTPUT" + filesNote + ".\n" + kMadeFrom;
}

}  // namespace

// Sorts the options that take a value into arms of one "case $prev": file names share an arm, free
// texts share another, and each option with choices gets its own because its words differ. Short
// names are matched there but not offered, since the list in all holds long names only.
std::string BashCompletion() {
  std::string words;
  std::string freeText;
  std::string files;
  std::string all;
  for (const Option& option : OptionTable()) {
    all += (all.empty() ? "" : " ") + std::string(option.name);
    if (option.value == nullptr) continue;
    std::string names = option.name;
    if (option.shortName != nullptr) names += std::string(" | ") + option.shortName;
    if (NamesAFile(option)) {
      files += (files.empty() ? "" : " | ") + names;
    } else if (option.choices.empty()) {
      freeText += (freeText.empty() ? "" : " | ") + names;
    } else {
      words += "    " + names + ")\n      COMPREPLY=($(compgen -W " + ShellQuoted(Joined(option.choices)) +
               " -- \"$cur\"))\n      return ;;\n";
    }
  }
  std::string text = Opening("bash", "") +
                     "_corvalen_extract() {\n"
                     "  local cur prev words cword split\n"
                     "  _init_completion -s || return\n"
                     "\n"
                     "  case $prev in\n" +
                     words;
  // An arm without a pattern would be a syntax error in bash, so an empty group is left out
  // altogether.
  if (!freeText.empty()) text += "    " + freeText + ")\n      return ;;  # free text\n";
  if (!files.empty()) text += "    " + files + ")\n      _filedir\n      return ;;\n";
  // With -s, _init_completion splits "--name=value" and sets split to true, so "$split && return"
  // offers nothing after the "=" of an option that no arm above has dealt with.
  text +=
      "  esac\n"
      "  $split && return\n"
      "\n"
      "  # After \"--\" every word is a file name, even one that begins with \"-\".\n"
      "  local i\n"
      "  for ((i = 1; i < cword; i++)); do\n"
      "    [[ ${words[i]} == -- ]] && { _filedir; return; }\n"
      "  done\n"
      "  if [[ $cur == -?* ]]; then\n"
      "    COMPREPLY=($(compgen -W " +
      ShellQuoted(all) +
      " -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  _filedir\n"
      "}\n"
      "complete -F _corvalen_extract corvalen-extract\n";
  return text;
}

// The "#compdef" line has to come first, before the opening comment, or zsh does not register the
// script.
std::string ZshCompletion() {
  std::string text = "#compdef corvalen-extract\n" + Opening("zsh", "") + "_arguments -S";
  for (const Option& option : OptionTable()) {
    const std::string about = "[" + Escaped(option.help, "\\]") + "]";
    std::string value;
    if (option.value != nullptr) {
      const std::string action = NamesAFile(option) ? "_files"
                                 : option.choices.empty()    ? " "
                                                             : "(" + Joined(option.choices) + ")";
      // For --line-end this gives ":end:(crlf lf)". A colon separates the parts, hence its escape;
      // the single blank used for free text shows the message and completes nothing.
      value = ":" + Escaped(Lower(option.value), "\\:") + ":" + action;
    }
    const std::string equals = option.value != nullptr ? "=" : "";
    std::string argument;
    if (option.shortName != nullptr) {
      // Either name, and not both; help and version take nothing else.
      const std::string exclusive = EndsReading(option) ? "- *"
                                                        : std::string(option.shortName) + " " + option.name;
      // The braces stay outside the quotes so that zsh expands them into two specifications: '(-q
      // --quiet)'{-q,--quiet}'[...]'.
      argument = ShellQuoted("(" + exclusive + ")") + "{" + option.shortName + "," + option.name + equals + "}" +
             ShellQuoted(about + value);
    } else if (EndsReading(option)) {
      argument = ShellQuoted("(- *)" + std::string(option.name) + equals + about + value);
    } else if (option.value == nullptr) {
      argument = ShellQuoted(option.name + about);
    } else {
      // Given again, the last counts: offered again.
      argument = ShellQuoted("*" + std::string(option.name) + equals + about + value);
    }
    text += " \\\n  " + argument;
  }
  // Counts only operands with a fixed place: INPUT gets 1, OUTPUT gets 2, and "LOG..." gets "*"
  // without using up a number.
  int place = 0;
  for (const Operand& operand : OperandTable()) {
    // "LOG...": as many as are given.
    const std::string at = std::string_view(operand.name).ends_with("...") ? "*" : std::to_string(++place);
    text += " \\\n  " + ShellQuoted(at + ":" + Escaped(operand.help, "\\:") + ":_files");
  }
  return text + "\n";
}

std::string FishCompletion() {
  std::string text = Opening("fish", " (fish's default)");
  for (const Option& option : OptionTable()) {
    const std::string_view name = option.name;
    text += "complete -c corvalen-extract";
    // Fish wants names without dashes: one is skipped here and two below, so "-q" gives "q" and
    // "--quiet" gives "quiet".
    if (option.shortName != nullptr) text += std::string(" -s ") + (option.shortName + 1);
    text += " -l " + std::string(name.substr(2));
    // -x: a value, no file names; -r -F: a file's name.
    if (NamesAFile(option)) {
      text += " -r -F";
    } else if (option.value != nullptr) {
      text += " -x";
    }
    if (!option.choices.empty()) text += " -a '" + Escaped(Joined(option.choices), "\\'") + "'";
    text += " -d '" + Escaped(option.help, "\\'") + "'\n";
  }
  return text;
}

std::string ManualOptions() {
  std::string text;
  for (const Option& option : OptionTable()) {
    if (!text.empty()) text += "\n";
    if (option.shortName != nullptr) text += "*" + std::string(option.shortName) + "*, ";
    text += "*" + std::string(option.name) + "*";
    if (option.value != nullptr && option.choices.empty()) {
      text += " _" + std::string(option.value) + "_";
    } else if (option.value != nullptr) {
      std::string words;
      for (const std::string& choice : option.choices) words += (words.empty() ? "*" : "|*") + choice + "*";
      text += " " + words;
    }
    text += "\n\t" + std::string(option.manual);
    // The default is plain text and needs its markup characters escaped; the manual text above
    // goes in as it stands because it carries markup of its own.
    if (!option.shownDefault.empty()) text += " Default: *" + Escaped(option.shownDefault, "\\*_") + "*.";
    text += "\n";
  }
  return text;
}

}  // namespace corvalen
