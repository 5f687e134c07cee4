#include "Process.h"

#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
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
void OnStopSignal(int signal) {
  if (interruptingSignal == 0) interruptingSignal = signal;
  InterruptReads();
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
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in open (a named pipe without reader) ends too.
  // SA_RESETHAND: a second signal ends the process at once, should the
  // first not be enough.
  action.sa_flags = SA_RESETHAND;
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
