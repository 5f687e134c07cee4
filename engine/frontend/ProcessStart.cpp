/*
 * Gives a process usable standard descriptors and a last catch for exceptions. PrepareProcess
 * records in closedAtStart what it found closed, and ClosedAtStart only reads that, so it answers
 * false until PrepareProcess has run.
 */
#include "ProcessStart.h"

#include "FailureText.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace corvalen {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

bool PrepareProcess() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    // The short circuit matters: errno means something only once fcntl has failed, and a success
    // may leave an old EBADF in it.
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    // The lowest free descriptor, so this one: those below are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return false;
    if (opened != fd) {
      const bool moved = ::dup2(opened, fd) == fd;
      ::close(opened);
      if (!moved) return false;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  return true;
}

bool ClosedAtStart(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

int RunGuarded(const std::function<int()>& body, const std::function<void(const std::string&)>& tell) noexcept {
  try {
    return body();
  } catch (...) {
    // An exception from tell or ExceptionText would otherwise leave a noexcept function and call
    // terminate.
    try {
      tell(ExceptionText(std::current_exception()));
    } catch (...) {
    }
    return 1;
  }
}

}  // namespace corvalen
