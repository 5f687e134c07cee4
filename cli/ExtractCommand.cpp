#include "ExtractCommand.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "File.h"
#include "GoCommand.h"
#include "RunSettings.h"

#ifndef CORVALEN_VERSION
#define CORVALEN_VERSION "unknown"
#endif

namespace corvalen {
namespace {

constexpr const char* kProgram = "corvalen-extract";

constexpr const char* kUsage =
    "Usage: corvalen-extract [OPTION]... INPUT OUTPUT\n"
    "Copies the INSERT, UPDATE and DELETE statements recorded in the debug log\n"
    "INPUT to the statements file OUTPUT, one per line, each followed by the\n"
    "separator and CR LF. OUTPUT is created anew.\n"
    "\n"
    "  --insert TEXT      beginning of an INSERT statement   (INSERT INTO TESTDTA.F)\n"
    "  --update TEXT      beginning of an UPDATE statement   (UPDATE TESTDTA.F)\n"
    "  --delete TEXT      beginning of a DELETE statement    (DELETE FROM TESTDTA.F)\n"
    "  --position TEXT    column where statements start, 1-based; a statement may\n"
    "                     begin up to four bytes later      (29)\n"
    "  --separator TEXT   added after each statement         (;)\n"
    "  --progress MODE    auto: on a terminal the percentage, bytes read and rate,\n"
    "                     redrawn in place; elsewhere nothing;\n"
    "                     lines: every progress text on its own line;\n"
    "                     none: nothing                      (auto)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Option values are taken byte for byte, blanks included; an empty value is\n"
    "allowed. INPUT and OUTPUT lose blanks and control bytes at both ends.\n"
    "Progress goes to standard error. Exit status: 0 done, 1 failed, 2 bad usage.\n";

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

void WriteAll(int fd, std::string_view text) {
  const HANDLE handle = StandardHandle(fd);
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

int UsageError(const std::string& problem) {
  WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + problem + "\nTry '" + kProgram + " --help'.\n");
  return 2;
}

// The window's message, then what the system said.
int Failure(std::string_view message, const char* detail) {
  std::string text(message);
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
};

// Returns -1 to go on, else an exit status.
int ParseArguments(int argc, char** argv, Arguments& args) {
  struct Option {
    std::string_view name;
    std::string* value;
  };
  std::string progress = "auto";
  const Option options[] = {
      {"--insert", &args.texts.InsertPrefix},  {"--update", &args.texts.UpdatePrefix},
      {"--delete", &args.texts.DeletePrefix},  {"--position", &args.texts.Position},
      {"--separator", &args.texts.Separator},  {"--progress", &progress},
  };
  std::string* paths[] = {&args.texts.InputFileName, &args.texts.OutputFileName};
  int pathCount = 0;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnd = true;
        continue;
      }
      if (arg == "--help") {
        WriteAll(STDOUT_FILENO, kUsage);
        return 0;
      }
      if (arg == "--version") {
        WriteAll(STDOUT_FILENO, std::string(kProgram) + " " + CORVALEN_VERSION + "\n");
        return 0;
      }
      const std::size_t equals = arg.find('=');
      const std::string_view name = arg.substr(0, equals);
      const Option* option = nullptr;
      for (const Option& candidate : options)
        if (candidate.name == name) option = &candidate;
      if (option == nullptr) return UsageError("unknown option '" + std::string(name) + "'");
      if (equals != std::string_view::npos) {
        *option->value = std::string(arg.substr(equals + 1));
      } else if (i + 1 < argc) {
        *option->value = argv[++i];
      } else {
        return UsageError("option '" + std::string(name) + "' needs a value");
      }
      continue;
    }
    if (pathCount == 2) return UsageError("too many arguments");
    *paths[pathCount++] = std::string(arg);
  }
  if (pathCount < 2) return UsageError(pathCount == 0 ? "missing INPUT and OUTPUT" : "missing OUTPUT");

  if (progress == "auto") {
    args.progress = IsTerminal(STDERR_FILENO) ? ProgressMode::Auto : ProgressMode::None;
  } else if (progress == "lines") {
    args.progress = ProgressMode::Lines;
  } else if (progress == "none") {
    args.progress = ProgressMode::None;
  } else {
    return UsageError("--progress takes auto, lines or none, not '" + progress + "'");
  }
  return -1;
}

// The Go command's outcomes as lines on standard error and an exit status.
class ExtractOutcomes final : public GoFrontEnd {
 public:
  explicit ExtractOutcomes(ProgressMode mode) : printer_(mode) {}

  void Starting(const RunSettings& settings) override {
    const char* const kinds[] = {"INSERT", "UPDATE", "DELETE"};
    for (int k = 0; k < kStatementKindCount; ++k) {
      const std::string& prefix = settings.Prefix(static_cast<StatementKind>(k));
      if (TrimText(prefix).size() != prefix.size()) {
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": warning: the " + kinds[k] +
                                    " prefix begins or ends with blanks or control bytes, so it matches nothing\n");
      }
    }
  }

  void Refused(Refusal refusal, const std::string& cause) override {
    status_ = Failure(RefusalMessage(refusal), cause.c_str());
  }

  void Busy(bool busy) override {
    if (!busy) printer_.Finish();
  }

  ShowProgress Progress() override { return printer_.Callback(); }

  void Reading(const InputFile& input) override { printer_.Reading(input); }

  void Failed(const std::string& text) override {
    status_ = Failure(std::string(kProgram) + ": " + text, nullptr);
  }

  int Status() const { return status_; }

 private:
  ProgressPrinter printer_;
  int status_ = 0;
};

}  // namespace

int ExtractMain(int argc, char** argv) {
  Arguments args;
  const int status = ParseArguments(argc, argv, args);
  if (status >= 0) return status;
  ExtractOutcomes outcomes(args.progress);
  GoCommand(args.texts, DefaultFileSystem(), outcomes);
  return outcomes.Status();
}

}  // namespace corvalen
