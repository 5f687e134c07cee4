#include "ExtractCommand.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "File.h"
#include "GoCommand.h"
#include "Process.h"
#include "RunSettings.h"
#include "StandardStreams.h"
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
    "separator and CR LF. OUTPUT is created anew. \"-\" as INPUT reads standard\n"
    "input, as OUTPUT writes standard output.\n";

constexpr const char* kFooter =
    "Option values are taken byte for byte, blanks included; an empty value is\n"
    "allowed. INPUT and OUTPUT lose blanks and control bytes at both ends.\n"
    "Progress, warnings and --stats go to standard error.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage.\n";

enum class ProgressMode { Auto, Lines, None };

#ifdef _WIN32
#ifndef STDOUT_FILENO
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#endif

// The standard handles are written directly: the C runtime's text mode would
// turn each LF into CR LF, and what is said must be the same bytes everywhere.
HANDLE StandardHandle(int fd) {
  return ::GetStdHandle(fd == STDOUT_FILENO ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// What is said is UTF-8 (file names as typed). A console is handed UTF-16,
// which it shows whatever its code page; a file or a pipe gets the UTF-8.
void WriteAll(int fd, std::string_view text) {
  const HANDLE handle = StandardHandle(fd);
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFromUtf8(text);
    DWORD put = 0;
    ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
    return;
  }
  while (!text.empty()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!::WriteFile(handle, text.data(), want, &put, nullptr) || put == 0) return;
    text.remove_prefix(put);
  }
}

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(StandardHandle(fd), &mode) != 0;
}
#else
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere left to tell anyone
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool IsTerminal(int fd) { return ::isatty(fd) != 0; }
#endif

// "412 MiB", "1.21 GiB": three significant digits at most, as pv shows them.
std::string HumanBytes(double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1000 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  const int decimals = unit == 0 || bytes >= 100 ? 0 : bytes >= 10 ? 1 : 2;
  std::snprintf(text, sizeof text, "%.*f %s", decimals, bytes, kUnits[unit]);
  return text;
}

// Progress on standard error. Lines are gathered and sent whenever the text
// changes, so a reader sees each new percentage at once without paying a
// system call for every repeat. On a terminal one line is redrawn in place
// with the bytes read and the rate: when the percentage changes, and while
// it stands still (a pipe, a slow share) at most four times a second,
// looked at only when the run has read more.
class ProgressPrinter {
 public:
  explicit ProgressPrinter(ProgressMode mode) : mode_(mode) {}
  ~ProgressPrinter() { Finish(); }

  ShowProgress Callback() {
    switch (mode_) {
      case ProgressMode::None: return {};
      case ProgressMode::Lines: return [this](const std::string& text) { Line(text); };
      case ProgressMode::Auto: break;
    }
    return [this](const std::string& text) { InPlace(text); };
  }

  void Reading(const InputFile& input) {
    input_ = &input;
    start_ = Clock::now();
  }

  void Finish() {
    input_ = nullptr;
    if (mode_ == ProgressMode::Auto && shown_ > 0) {
      WriteAll(STDERR_FILENO, "\r" + std::string(shown_, ' ') + "\r");
      shown_ = 0;
      last_.clear();
    }
    Flush();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Line(const std::string& text) {
    if (text != last_ || pending_.size() > 60000) Flush();
    last_ = text;
    pending_ += text;
    pending_ += '\n';
  }

  void InPlace(const std::string& text) {
    const std::int64_t position = input_ != nullptr ? input_->Position() : 0;
    if (text == last_) {
      if (position == position_) return;
      position_ = position;
      if (Clock::now() - drawn_ < std::chrono::milliseconds(250)) return;
    }
    last_ = text;
    position_ = position;
    Draw();
  }

  void Draw() {
    drawn_ = Clock::now();
    std::string line = last_;
    if (input_ != nullptr) {
      line += "  " + HumanBytes(static_cast<double>(position_));
      const double seconds = std::chrono::duration<double>(drawn_ - start_).count();
      if (seconds >= 0.1) line += "  " + HumanBytes(static_cast<double>(position_) / seconds) + "/s";
    }
    // Blanks over what is left of a longer line before.
    const std::size_t length = line.size();
    if (length < shown_) line.append(shown_ - length, ' ');
    shown_ = length;
    WriteAll(STDERR_FILENO, "\r" + line);
  }

  void Flush() {
    WriteAll(STDERR_FILENO, pending_);
    pending_.clear();
  }

  ProgressMode mode_;
  std::string last_;
  std::string pending_;
  const InputFile* input_ = nullptr;
  Clock::time_point start_;
  Clock::time_point drawn_;
  std::int64_t position_ = -1;
  std::size_t shown_ = 0;  // length of the line on the terminal
};

// The window's message, then what the system said.
int Failure(std::string_view message, const char* detail) {
  std::string text(kProgram);
  text += ": ";
  text += message;
  text += '\n';
  if (detail != nullptr && *detail != '\0') {
    text += kProgram;
    text += ": ";
    text += detail;
    text += '\n';
  }
  WriteAll(STDERR_FILENO, text);
  return 1;
}

struct Arguments {
  SettingsTexts texts;
  ProgressMode progress = ProgressMode::Auto;
  bool quiet = false;
  bool stats = false;
};

// CLI11 reads "--name=" as "--name" alone and would take the next argument
// as its value: an empty value is handed over as an argument of its own.
std::vector<std::string> SplitEmptyValues(int argc, char** argv, const std::vector<std::string>& valueOptions) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      args.insert(args.end(), argv + i, argv + argc);
      break;
    }
    const bool takesValue = std::find(valueOptions.begin(), valueOptions.end(), arg) != valueOptions.end();
    if (takesValue && i + 1 < argc) {
      args.push_back(arg);
      args.push_back(argv[++i]);  // a value, whatever it looks like
      continue;
    }
    if (!arg.empty() && arg.back() == '=' &&
        std::find(valueOptions.begin(), valueOptions.end(), arg.substr(0, arg.size() - 1)) != valueOptions.end()) {
      args.push_back(arg.substr(0, arg.size() - 1));
      args.emplace_back();
      continue;
    }
    args.push_back(arg);
  }
  return args;
}

int UsageError(const std::string& problem) {
  WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + problem + "\n" + kProgram + ": Try '" + kProgram +
                              " --help'.\n");
  return 2;
}

// The usage line first, as users expect it.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return make_usage(app, name) + "\n" + app->get_description() + make_positionals(app) +
           make_groups(app, mode) + "\n" + app->get_footer();
  }
};

// Returns -1 to go on, else an exit status.
int ParseArguments(int argc, char** argv, Arguments& args) {
  CLI::App app(kDescription, kProgram);
  app.footer(kFooter);
  app.formatter(std::make_shared<HelpFormatter>());
  app.get_formatter()->column_width(24);
  app.set_version_flag("-V,--version", std::string(kProgram) + " " + CORVALEN_VERSION, "Show the version and exit");
  app.set_help_flag("-h,--help", "Show this help and exit");

  std::string progress = "auto";
  const auto text = [&](const char* name, std::string& value, const std::string& what) {
    app.add_option(name, value, what)
        ->type_name("TEXT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->default_str(value);
  };
  text("--insert", args.texts.InsertPrefix, "Beginning of an INSERT statement");
  text("--update", args.texts.UpdatePrefix, "Beginning of an UPDATE statement");
  text("--delete", args.texts.DeletePrefix, "Beginning of a DELETE statement");
  text("--position", args.texts.Position,
       "Column where statements start, 1-based; a statement\nmay begin up to four bytes later");
  text("--separator", args.texts.Separator, "Added after each statement");
  app.add_option("--progress", progress,
                 "auto: on a terminal the percentage, bytes read and\nrate, redrawn in place; elsewhere nothing;\n"
                 "lines: every progress text on a line of its own;\nnone: nothing")
      ->type_name("MODE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->check(CLI::IsMember({"auto", "lines", "none"}))
      ->default_str("auto");
  app.add_flag("-q,--quiet", args.quiet, "No warnings and no progress (errors are still told)");
  app.add_flag("--stats", args.stats,
               "At the end, one line: statements written, statements\ncut, bytes read, time taken");
  app.add_option("INPUT", args.texts.InputFileName, "The debug log")->required()->type_name("");
  app.add_option("OUTPUT", args.texts.OutputFileName, "The statements file")->required()->type_name("");

  std::vector<std::string> rest = SplitEmptyValues(
      argc, argv, {"--insert", "--update", "--delete", "--position", "--separator", "--progress"});
  std::reverse(rest.begin(), rest.end());  // CLI11 takes them from the back
  try {
    app.parse(rest);
  } catch (const CLI::CallForHelp&) {
    WriteAll(STDOUT_FILENO, app.help());
    return 0;
  } catch (const CLI::CallForVersion& e) {
    WriteAll(STDOUT_FILENO, std::string(e.what()) + "\n");
    return 0;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }

  if (args.quiet) {
    args.progress = ProgressMode::None;
  } else if (progress == "auto") {
    args.progress = IsTerminal(STDERR_FILENO) ? ProgressMode::Auto : ProgressMode::None;
  } else {
    args.progress = progress == "lines" ? ProgressMode::Lines : ProgressMode::None;
  }
  return -1;
}

std::string Plural(std::int64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void Warn(const std::string& text) { WriteAll(STDERR_FILENO, std::string(kProgram) + ": warning: " + text + "\n"); }

// The Go command's outcomes as lines on standard error and an exit status.
class ExtractOutcomes final : public GoFrontEnd {
 public:
  explicit ExtractOutcomes(const Arguments& args)
      : printer_(args.progress), quiet_(args.quiet), stats_(args.stats), start_(std::chrono::steady_clock::now()) {}

  void Starting(const RunSettings& settings) override {
    outputPath_ = settings.OutputFileName;
    if (quiet_) return;
    const char* const kinds[] = {"INSERT", "UPDATE", "DELETE"};
    for (int k = 0; k < kStatementKindCount; ++k) {
      const std::string& prefix = settings.Prefix(static_cast<StatementKind>(k));
      if (TrimText(prefix).size() != prefix.size()) {
        Warn(std::string("the ") + kinds[k] + " prefix begins or ends with blanks or control bytes, so it matches nothing");
      }
    }
  }

  void Refused(Refusal refusal, const std::string& cause) override {
    status_ = 1;
    if (InterruptingSignal() == 0) Failure(RefusalMessage(refusal), cause.c_str());
  }

  void Busy(bool busy) override {
    if (busy) outputCreated_ = true;
    if (!busy) printer_.Finish();
  }

  ShowProgress Progress() override { return printer_.Callback(); }

  void Finished(const RunStats& stats) override {
    if (!quiet_ && stats.RecordsCut > 0) {
      Warn(Plural(stats.RecordsCut, "statement") + " longer than " + std::to_string(kMaxStatementLength) +
           " bytes cut to their first " + std::to_string(kMaxStatementLength) + "; the first begins at byte offset " +
           std::to_string(stats.FirstCutOffset) + " of the log");
    }
    if (stats_) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      char time[32];
      std::snprintf(time, sizeof time, "%.3f s", seconds);
      WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + Plural(stats.RecordsWritten, "statement") +
                                  " written, " + std::to_string(stats.RecordsCut) + " cut, " +
                                  Plural(stats.BytesRead, "byte") + " read, " + time + "\n");
    }
  }

  void Reading(const InputFile& input) override { printer_.Reading(input); }

  void Failed(const std::string& text) override {
    status_ = 1;
    if (InterruptingSignal() == 0) Failure(text, nullptr);
  }

  int Status() const { return status_; }

  // Once the files are closed: what a signal stopped, in one line.
  void TellInterruption(int signal) const {
    WriteAll(STDERR_FILENO, std::string(kProgram) + ": " +
                                InterruptedText(signal, outputCreated_ ? outputPath_ : std::string()) + "\n");
  }

 private:
  ProgressPrinter printer_;
  bool quiet_;
  bool stats_;
  std::chrono::steady_clock::time_point start_;
  int status_ = 0;
  std::string outputPath_;
  bool outputCreated_ = false;
};

}  // namespace

int ExtractMain(int argc, char** argv) {
  Arguments args;
  const int status = ParseArguments(argc, argv, args);
  if (status >= 0) return status;
#ifdef _WIN32
  // Arguments come as UTF-8; the texts compared with the log are bytes of
  // the ANSI code page, as a program's narrow arguments are.
  for (std::string* text : {&args.texts.InsertPrefix, &args.texts.UpdatePrefix, &args.texts.DeletePrefix,
                            &args.texts.Position, &args.texts.Separator})
    *text = AnsiFromUtf8(*text);
#endif
  PrepareSignals();
  ExtractOutcomes outcomes(args);
  StandardStreams files(DefaultFileSystem());
  GoCommand(args.texts, files, outcomes);
  if (const int signal = InterruptingSignal(); signal != 0) {
    outcomes.TellInterruption(signal);
    EndBySignal(signal);
  }
  return outcomes.Status();
}

}  // namespace corvalen
