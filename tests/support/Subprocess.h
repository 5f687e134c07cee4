// Runs a program and collects what it says, for end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace corvalen::testing {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Standard input is empty; the arguments reach the program byte for byte.
// On Windows, a program that could not be started leaves status -1 and an
// error text that begins with what failed and the system's error.
ProcessResult RunProcess(const std::vector<std::string>& argv);
#ifdef _WIN32
// The arguments as UTF-16, for names the ANSI code page cannot hold.
ProcessResult RunProcess(const std::vector<std::wstring>& argv);

// A program started with its standard input a new anonymous pipe, which the
// test writes to, and its standard output and error into one file ("NUL"
// drops them). Started() is false, and Error() says why, when it could not
// be. The handles left open are closed when this goes, the program is not
// waited for.
class PipedProcess {
 public:
  PipedProcess(const std::vector<std::string>& argv, const std::string& outputPath);
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;
  ~PipedProcess();

  bool Started() const { return process_ != nullptr; }
  const std::string& Error() const { return error_; }
  void* Process() const { return process_; }
  // The pipe's end the test writes to, and the program's end, which the
  // test may keep to see whether the program has read everything.
  void* Input() const { return input_; }
  void* ProgramsEnd() const { return programsEnd_; }
  void CloseInput();
  void CloseProgramsEnd();
  // The exit code once it ends within `milliseconds`; else it is ended
  // with code 99 and that is returned.
  unsigned long Wait(unsigned long milliseconds);

 private:
  void* process_ = nullptr;
  void* thread_ = nullptr;
  void* input_ = nullptr;
  void* programsEnd_ = nullptr;
  std::string error_;
};
#endif

#ifndef _WIN32
// Where a started program's standard descriptors come from: kDefault is
// /dev/null for input and a gathered file for output and error, kClosed
// starts it with the descriptor closed, any other descriptor is handed on.
constexpr int kDefault = -1;
constexpr int kClosed = -2;
struct ProcessStdio {
  int in = kDefault;
  int out = kDefault;
  int err = kDefault;
};

// A program started and left to run; killed and reaped if still running
// when this goes.
class Process {
 public:
  explicit Process(const std::vector<std::string>& argv, ProcessStdio stdio = {});
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // True when it has not ended after `milliseconds`.
  bool RunningAfter(int milliseconds);
  void Signal(int signal);
  ProcessResult Wait();

 private:
  void Reaped(int status);
  pid_t pid_ = -1;
  bool ended_ = false;
  ProcessResult result_;
  std::string outPath_;
  std::string errPath_;
};
#endif

// A new, empty folder in `parent` (the system's temporary folder when not
// given), its name beginning with `prefix`; empty when none could be made.
std::string MakeTempDirectory(const std::string& prefix, const std::filesystem::path& parent = {});

}  // namespace corvalen::testing
