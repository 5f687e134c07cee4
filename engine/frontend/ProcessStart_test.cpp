#include "ProcessStart.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "File.h"

namespace corvalen {
namespace {

// Whatever leaves a program's body is told once and gives exit status 1.
TEST(ProcessStart, RunGuardedTellsWhatLeavesTheBodyInOneText) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int status;
    std::vector<std::string> told;
  } cases[] = {
      {"a status", [] { return 3; }, 3, {}},
      {"a file error", []() -> int { throw FileError("Cannot make a pipe: Too many open files"); }, 1,
       {"Cannot make a pipe: Too many open files"}},
      {"no memory", []() -> int { throw std::bad_alloc(); }, 1, {"Out of memory"}},
      {"not an exception of the library", []() -> int { throw 42; }, 1, {"Unknown failure"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> told;
    EXPECT_EQ(RunGuarded(c.body, [&](const std::string& text) { told.push_back(text); }), c.status) << c.name;
    EXPECT_EQ(told, c.told) << c.name;
  }
  // Nor does a failure to tell it escape.
  EXPECT_EQ(RunGuarded([]() -> int { throw FileError("x"); }, [](const std::string&) { throw std::bad_alloc(); }), 1);
}

// A process started without standard descriptors (POSIX: Windows hands
// none that a file could take the place of).
#ifndef _WIN32
TEST(ProcessStart, ClosedStandardDescriptorsAreOpenedOnDevNullBeforeAnyFile) {
  for (const int closed : {0b111, 0b110, 0b010, 0b100, 0b001}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd = 0; fd <= 2; ++fd)
        if (closed & 1 << fd) ::close(fd);
      ::signal(SIGPIPE, SIG_DFL);
      if (!PrepareProcess()) ::_exit(2);
      struct sigaction pipe {};
      ::sigaction(SIGPIPE, nullptr, &pipe);
      if (pipe.sa_handler != SIG_IGN) ::_exit(5);  // a reader that leaves is a failed write
      for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0) ::_exit(3);
      const int file = ::open("/dev/zero", O_RDONLY);
      ::_exit(file > 2 ? 0 : 4);  // the first file is no standard descriptor
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "closed " << closed << ": " << status;
  }
}
#endif

}  // namespace
}  // namespace corvalen
