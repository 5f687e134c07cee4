#include "ExtractCommand.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "File.h"
#include "GoCommand.h"
#include "Process.h"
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
    "  --progress MODE    auto: percentage in place on a terminal, else nothing;\n"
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

// Progress on standard error. Lines are gathered and sent whenever the text
// changes, so a reader sees each new percentage at once without paying a
// system call for every repeat.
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

  void Finish() {
    if (mode_ == ProgressMode::Auto && !last_.empty()) {
      WriteAll(STDERR_FILENO, "\r     \r");
      last_.clear();
    }
    Flush();
  }

 private:
  void Line(const std::string& text) {
    if (text != last_ || pending_.size() > 60000) Flush();
    last_ = text;
    pending_ += text;
    pending_ += '\n';
  }

  void InPlace(const std::string& text) {
    if (text == last_) return;
    last_ = text;
    WriteAll(STDERR_FILENO, "\r" + text);
  }

  void Flush() {
    WriteAll(STDERR_FILENO, pending_);
    pending_.clear();
  }

  ProgressMode mode_;
  std::string last_;
  std::string pending_;
};

int UsageError(const std::string& problem) {
  WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + problem + "\nTry '" + kProgram + " --help'.\n");
  return 2;
}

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
    outputPath_ = settings.OutputFileName;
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
    status_ = 1;
    if (InterruptingSignal() == 0) Failure(RefusalMessage(refusal), cause.c_str());
  }

  void Busy(bool busy) override {
    if (busy) outputCreated_ = true;
    if (!busy) printer_.Finish();
  }

  ShowProgress Progress() override { return printer_.Callback(); }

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
  int status_ = 0;
  std::string outputPath_;
  bool outputCreated_ = false;
};

}  // namespace

int ExtractMain(int argc, char** argv) {
  Arguments args;
  const int status = ParseArguments(argc, argv, args);
  if (status >= 0) return status;
  PrepareSignals();
  ExtractOutcomes outcomes(args.progress);
  GoCommand(args.texts, DefaultFileSystem(), outcomes);
  if (const int signal = InterruptingSignal(); signal != 0) {
    outcomes.TellInterruption(signal);
    EndBySignal(signal);
  }
  return outcomes.Status();
}

}  // namespace corvalen
