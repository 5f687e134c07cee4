#include "Signals.h"

#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

#include "File.h"
#include "QuotedName.h"

namespace corvalen {
namespace {

volatile std::sig_atomic_t interruptingSignal = 0;

#ifdef _WIN32
HANDLE mainThread = nullptr;

// Ctrl+C, Ctrl+Break and the console closing, as SIGINT stops a run on
// POSIX. The handler runs on a thread of its own: the main thread sees the
// flag at its next read, and a read that waits is cancelled.
BOOL WINAPI OnConsoleControl(DWORD event) {
  int signal = SIGTERM;
  if (event == CTRL_C_EVENT) signal = SIGINT;
  if (event == CTRL_BREAK_EVENT) signal = SIGBREAK;
  if (interruptingSignal == 0) interruptingSignal = signal;
  InterruptReads();
  if (mainThread != nullptr) ::CancelSynchronousIo(mainThread);
  // The process ends as soon as a close handler returns: this one waits for
  // the main thread to write what was found and end it (Windows allows a
  // few seconds).
  if (signal == SIGTERM) ::Sleep(INFINITE);
  return TRUE;
}
#else
struct timespec firstSignalAt {};

// A second signal ends the process at once only this long after the first,
// while the first is still being handled (a write that waits for a reader):
// one sooner is its twin, as timeout(1) sends the signal to the process and
// then to its whole group, and would otherwise end the run untold.
constexpr long kSecondSignalAfterMs = 500;

void OnStopSignal(int signal) {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  if (interruptingSignal == 0) {
    interruptingSignal = signal;
    firstSignalAt = now;
    InterruptReads();
    return;
  }
  const long elapsedMs =
      (now.tv_sec - firstSignalAt.tv_sec) * 1000L + (now.tv_nsec - firstSignalAt.tv_nsec) / 1000000L;
  if (elapsedMs < kSecondSignalAfterMs) return;
  // Delivered, by its default action, as soon as this handler returns.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

bool Ignored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
#endif

}  // namespace

void PrepareSignals() {
#ifdef _WIN32
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, ::GetCurrentThread(), process, &mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS))
    mainThread = nullptr;
  // Ctrl+C stays ignored if it was when the process started.
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  PrepareReadInterruption();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // One handler at a time: the first signal's time is theirs alone.
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a wait in open (a named pipe without reader) ends too.
  action.sa_flags = 0;
  // SIGHUP too: the terminal closed or the session dropped is no reason to
  // lose what was found.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    if (!Ignored(signal)) ::sigaction(signal, &action, nullptr);
#endif
}

int InterruptingSignal() { return interruptingSignal; }

std::string InterruptedText(int signal, const std::string& outputPath) {
#ifdef _WIN32
  const char* name = signal == SIGINT     ? "Ctrl+C"
                     : signal == SIGBREAK ? "Ctrl+Break"
                     : signal == SIGTERM  ? "the console closing"
                                          : "a signal";
#else
  const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
  if (signal == SIGHUP) name = "SIGHUP";
#endif
  std::string text = std::string("interrupted by ") + name;
  if (!outputPath.empty()) text += "; the statements found until then are in " + QuotedName(outputPath);
  return text;
}

void EndBySignal(int signal) {
#ifndef _WIN32
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
#else
  // What a console program ended by Ctrl+C returns, whichever event it was.
  (void)signal;
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
#endif
}

}  // namespace corvalen
