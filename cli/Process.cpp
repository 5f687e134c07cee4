#include "Process.h"

#include <csignal>
#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "File.h"
#include "QuotedName.h"

namespace corvalen {
namespace {

volatile std::sig_atomic_t interruptingSignal = 0;

#ifndef _WIN32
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
#ifndef _WIN32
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
  const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
#ifndef _WIN32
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
  std::_Exit(128 + signal);
#endif
}

}  // namespace corvalen
