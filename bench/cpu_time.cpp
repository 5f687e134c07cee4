// Runs a command and appends its processor time to a file, one line a run,
// so that a benchmark can take the median of each run's processor time.
// hyperfine exports only the mean of user and system time, and on a guest
// whose host takes free memory back now and then, one run in twenty can
// take three times as long as the others and move a mean by a tenth.
//
//   corvalen-bench-cpu FILE NAME COMMAND [ARG ...]
//
// appends "NAME<TAB>user seconds<TAB>system seconds" to FILE (for the
// command and every child it waited for) and exits as the command did.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: corvalen-bench-cpu FILE NAME COMMAND [ARG ...]\n");
    return 2;
  }
  // posix_spawn shares the memory until the exec, where a fork would copy
  // its map: the start is in every timed row's wall time.
  pid_t child = 0;
  const int failed = ::posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ);
  if (failed != 0) {
    std::fprintf(stderr, "corvalen-bench-cpu: %s: %s\n", argv[3], std::strerror(failed));
    return 127;
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "corvalen-bench-cpu: wait4: %s\n", std::strerror(errno));
      return 1;
    }
  }
  char line[512];
  const int length =
      std::snprintf(line, sizeof line, "%s\t%.6f\t%.6f\n", argv[2], Seconds(usage.ru_utime), Seconds(usage.ru_stime));
  // One write to a file opened for appending: lines of separate runs never
  // interleave.
  const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0 || length <= 0 || static_cast<size_t>(length) >= sizeof line ||
      ::write(fd, line, static_cast<size_t>(length)) != length) {
    std::fprintf(stderr, "corvalen-bench-cpu: cannot append to %s\n", argv[1]);
    return 1;
  }
  ::close(fd);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
