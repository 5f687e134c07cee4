#include "ExtractCommand.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "File.h"
#include "GoCommand.h"
#include "GuardedFiles.h"
#include "Options.h"
#include "Signals.h"
#include "ProcessStart.h"
#include "ProgressPrinter.h"
#include "QuotedName.h"
#include "RunSettings.h"
#include "StandardStreamFiles.h"
#include "ConsoleText.h"
#include "StatementFinder.h"

namespace corvalen {
namespace {

constexpr const char* kProgram = "corvalen-extract";

// The window's message, then what the system said, on one line: a script's
// log keeps it together.
int Failure(std::string_view message, std::string_view detail) {
  std::string text(kProgram);
  text += ": ";
  text += message;
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  text += '\n';
  WriteAll(STDERR_FILENO, text);
  return 1;
}

// The fault in one line, then where to look, as the classic tools say it.
int UsageError(const std::string& fault) {
  WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + fault + "\nTry '" + kProgram + " --help'.\n");
  return 2;
}

// A reader of standard output that has gone ends the program as the signal
// would have ended it, had it not been ignored: the classic tools' quiet end.
[[noreturn]] void EndAsReaderWent() {
#ifdef SIGPIPE
  EndBySignal(SIGPIPE);
#else
  std::_Exit(1);  // not reached: Windows has no such signal, see ReaderGoneError
#endif
}

// Help and version on standard output: a failed write is a failure.
int Print(const std::string& text) {
#ifndef _WIN32
  // /dev/null stands in for it since the start: the text would be lost.
  if (ClosedAtStart(STDOUT_FILENO)) return Failure("cannot write to standard output", ErrorText(EBADF));
#endif
  const int error = WriteAll(STDOUT_FILENO, text);
  if (error == 0) return 0;
  if (ReaderGoneError(error)) EndAsReaderWent();
  return Failure("cannot write to standard output", ErrorText(error));
}

ProgressMode ShownProgress(const Arguments& args) {
  if (args.quiet) return ProgressMode::None;
  if (args.progress != ProgressMode::Auto) return args.progress;
  if (!IsTerminal(STDERR_FILENO)) return ProgressMode::None;
  // Statements shown on the same terminal: the line would be drawn among them.
  const std::string& output = args.texts.OutputFileName;
  const bool toStandardOutput =
      output == kStandardStreamName || StandardDescriptorNamed(output) == STDOUT_FILENO;
  if (toStandardOutput && SameTerminal(STDOUT_FILENO, STDERR_FILENO)) return ProgressMode::None;
  return ProgressMode::Auto;
}

std::string Plural(std::int64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void Warn(const std::string& text) { WriteAll(STDERR_FILENO, std::string(kProgram) + ": warning: " + text + "\n"); }

// Every log is held open from the check to its turn: a run over more of
// them than the soft limit of descriptors (often 1024) takes what the hard
// limit allows. One over still more is refused at the first log that does
// not open, before anything is created.
void RaiseOpenFileLimit() {
#ifndef _WIN32
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);  // a failure leaves the limit as it was
  }
#endif
}

// The Go command's outcomes as lines on standard error and an exit status.
class ExtractOutcomes final : public GoFrontEnd {
 public:
  ExtractOutcomes(const Arguments& args, const StandardStreamFiles& files)
      : printer_(ShownProgress(args)),
        files_(files),
        quiet_(args.quiet),
        stats_(args.stats),
        logs_(args.logs),
        progress_(ShownProgress(args) != ProgressMode::None),
        start_(std::chrono::steady_clock::now()),
        logStart_(start_) {}

  void Starting(const RunSettings& settings) override {
    outputPath_ = settings.OutputFileName;
    inputPath_ = settings.InputFileName;
    if (quiet_) return;
    const char* const kinds[] = {"INSERT", "UPDATE", "DELETE"};
    for (int k = 0; k < kStatementKindCount; ++k) {
      const std::string& prefix = settings.Prefix(static_cast<StatementKind>(k));
      if (TrimText(prefix).size() != prefix.size()) {
        Warn(std::string("the ") + kinds[k] + " prefix begins or ends with blanks or control bytes, so it matches nothing");
      }
    }
  }

  // "Cannot open input file 'nosuch.log': No such file or directory"
  void Refused(Refusal refusal, const std::string& cause) override {
    status_ = 1;
    if (InterruptingSignal() != 0) return;
    if (refusal == Refusal::Position) {
      Failure(RefusalMessage(refusal), cause);
      return;
    }
    const std::string& path = refusal == Refusal::Input ? LogName() : outputPath_;
    Failure(std::string(RefusalMessage(refusal)) + " " + QuotedName(path), cause);
  }

  void AtLog(std::size_t index) override { index_ = index; }

  void Opened(LogFiles logs) override {
    if (!Several() || !progress_) return;
    std::vector<std::int64_t> sizes;
    for (const InputFile* log : logs) {
      const std::optional<FileIdentity> identity = log->SizeKnown() ? log->Identity() : std::nullopt;
      sizes.push_back(identity ? identity->Size : -1);
    }
    printer_.Logs(logs_, std::move(sizes));
  }

  void Busy(bool busy) override {
    if (busy) outputCreated_ = true;
    if (!busy) printer_.Finish();
  }

  ProgressReceiver Progress() override { return printer_.Callback(); }

  // Each log's numbers wait for the end, where they are told as one log's
  // are: the warnings first, then the lines of --stats.
  void LogFinished(const RunStats& stats) override {
    const auto now = std::chrono::steady_clock::now();
    done_.push_back({stats, std::chrono::duration<double>(now - logStart_).count()});
    logStart_ = now;
  }

  void Finished(const RunStats& stats) override {
    if (!Several()) {
      Warnings(stats, {});
    } else {
      for (std::size_t i = 0; i < done_.size(); ++i) Warnings(done_[i].stats, logs_[i]);
    }
    if (!stats_) return;
    if (Several()) {
      for (std::size_t i = 0; i < done_.size(); ++i)
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + QuotedName(logs_[i]) + ": " +
                                    StatsText(done_[i].stats, done_[i].seconds) + "\n");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + StatsText(stats, seconds) + "\n");
  }

  void Reading(const InputFile& input) override {
    logStart_ = std::chrono::steady_clock::now();
    printer_.Reading(input, index_);
  }

  void Failed(const std::string& text) override {
    status_ = 1;
    if (InterruptingSignal() == 0 && !files_.ReaderGone()) Failure(text, {});
  }

  int Status() const { return status_; }

  // Once the files are closed: what a signal stopped, in one line.
  void TellInterruption(int signal) const {
    WriteAll(STDERR_FILENO, std::string(kProgram) + ": " +
                                InterruptedText(signal, outputCreated_ ? outputPath_ : std::string()) + "\n");
  }

 private:
  struct LogDone {
    RunStats stats;
    double seconds;
  };

  bool Several() const { return logs_.size() > 1; }
  const std::string& LogName() const { return Several() ? logs_[index_] : inputPath_; }

  // What a run over one log has to warn of; `log` names it when there are
  // several, where "the log" would not say which.
  void Warnings(const RunStats& stats, const std::string& log) const {
    if (quiet_) return;
    const std::string ofLog = log.empty() ? "the log" : QuotedName(log);
    if (stats.UndecodedBytes > 0) {
      Warn(Plural(stats.UndecodedBytes, "byte") + " of " + (log.empty() ? "the log's" : "the") +
           " statements and contexts " + (log.empty() ? "" : "of " + ofLog + " ") +
           (stats.UndecodedBytes == 1 ? "is" : "are") + " no UTF-8 and became U+FFFD in the JSON records");
    }
    if (stats.RecordsCut > 0) {
      Warn(Plural(stats.RecordsCut, "statement") + " longer than " + std::to_string(kMaxStatementLength) +
           " bytes cut to their first " + std::to_string(kMaxStatementLength) + "; the first begins at byte offset " +
           std::to_string(stats.FirstCutOffset) + " of " + ofLog);
    }
    if (stats.Shrunk.To >= 0) {
      Warn(QuotedName(log.empty() ? inputPath_ : log) + " was cut during the run, from " +
           Plural(stats.Shrunk.From, "byte") + " to " + Plural(stats.Shrunk.To, "byte") +
           ": statements after the cut may be missing");
    }
  }

  // "12 statements written, 0 cut, 4711 bytes read, 0.012 s"
  static std::string StatsText(const RunStats& stats, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f s", seconds);
    return Plural(stats.RecordsWritten, "statement") + " written, " + std::to_string(stats.RecordsCut) + " cut, " +
           Plural(stats.BytesRead, "byte") + " read, " + time;
  }

  ProgressPrinter printer_;
  const StandardStreamFiles& files_;
  bool quiet_;
  bool stats_;
  std::vector<std::string> logs_;  // as given
  bool progress_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point logStart_;  // of the log being read
  int status_ = 0;
  std::string outputPath_;
  std::string inputPath_;
  bool outputCreated_ = false;
  std::size_t index_ = 0;  // of the log the run is at
  std::vector<LogDone> done_;
};

int Extract(int argc, char** argv) {
  Arguments args;
  const std::string fault = ParseArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), args);
  if (!fault.empty()) return UsageError(fault);
  switch (args.action) {
    case Arguments::Action::Help: return Print(HelpText());
    case Arguments::Action::Version: return Print(VersionText());
    case Arguments::Action::Run: break;
  }
  PrepareSignals();
  StandardStreamFiles files(DefaultFileSystem());
  GuardedFiles guarded(files, MakeRunSettings(args.texts, args.rules), args.force);
  ExtractOutcomes outcomes(args, files);
  if (args.logs.size() > 1) RaiseOpenFileLimit();
  GoCommand(args.texts, args.logs, guarded, outcomes, args.rules);
  if (const int signal = InterruptingSignal(); signal != 0) {
    outcomes.TellInterruption(signal);
    EndBySignal(signal);
  }
  if (files.ReaderGone()) EndAsReaderWent();
  return outcomes.Status();
}

}  // namespace

int ExtractMain(int argc, char** argv) {
  return RunGuarded([&] { return Extract(argc, argv); },
                    [](const std::string& text) { Failure(text, {}); });
}

}  // namespace corvalen
