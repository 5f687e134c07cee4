/*
 * Starts programs for tests and gathers their exit status and output, in one version for Windows
 * and one for POSIX. RunProcess sends stdout and stderr to temporary files and reads them after
 * the program has ended, so a program that writes a lot cannot stall on a full pipe. On Windows,
 * PipedProcess also gives the test the write end of the program's input. Elsewhere, Process holds
 * the child so that it can be signalled, polled and waited for, and RunProcess is one Process
 * waited for at once.
 */
#include "Subprocess.h"

#ifdef _WIN32
#include <windows.h>

#include "WindowsText.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; it is passed on as the child's environment.
extern char** environ;
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TempFiles.h"

namespace corvalen::testing {
namespace {

#ifdef _WIN32
// Quoted so that the C runtime's parsing of the command line gives the
// argument back unchanged: backslashes are literal unless a quote follows.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, the odd one escaping the quote: 1 becomes 3.
    // Before other characters they stay n.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // Backslashes at the end stand before the closing quote, so they are doubled to keep that quote
  // from being escaped.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// "what: error N: the system's text", for a start that failed, so that the
// test's failure tells its cause rather than only status -1.
std::string StartFailure(const std::string& what, DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in text, hence the cast,
  // and LocalFree gives it back. IGNORE_INSERTS is needed because no values for placeholders are
  // passed.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? Utf8FromWide(std::wstring(text, length)) : "";
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ') message.pop_back();
  return what + ": error " + std::to_string(error) + (message.empty() ? "" : ": " + message) + "\n";
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable, without which the child could not use it as a standard
  // handle.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace

#ifdef _WIN32

// Bytes of the ANSI code page, as CreateProcessA takes them.
ProcessResult RunProcess(const std::vector<std::string>& argv) {
  std::vector<std::wstring> wide;
  for (const std::string& arg : argv) wide.push_back(WideFromAnsi(arg));
  return RunProcess(wide);
}

// The status is set only once an exit code has been read. When a start or wait fails, it stays as
// constructed and the reason comes first in err.
ProcessResult RunProcess(const std::vector<std::wstring>& argv) {
  ProcessResult result;
  if (argv.empty()) return result;
  const std::string dir = MakeTempDirectory("corvalen-run-");
  if (dir.empty()) {
    result.err = StartFailure("RunProcess: no folder for the output", ::GetLastError());
    return result;
  }
  const std::string outPath = dir + "\\out";
  const std::string errPath = dir + "\\err";
  struct Stdio {
    const char* path;
    DWORD access;
    DWORD disposition;
    HANDLE handle = INVALID_HANDLE_VALUE;
  } stdio[] = {{"NUL", GENERIC_READ, OPEN_EXISTING},
               {outPath.c_str(), GENERIC_WRITE, CREATE_ALWAYS},
               {errPath.c_str(), GENERIC_WRITE, CREATE_ALWAYS}};
  std::string failure;
  for (Stdio& s : stdio) {
    s.handle = InheritableFile(s.path, s.access, s.disposition);
    // The first failure is the one kept, and any failure here means the program is not started.
    if (s.handle == INVALID_HANDLE_VALUE && failure.empty())
      failure = StartFailure(std::string("RunProcess: cannot open ") + s.path, ::GetLastError());
  }
  std::wstring line;
  for (const std::wstring& arg : argv) {
    // Even an empty argument adds two quotes, so the line is empty only before the first one.
    if (!line.empty()) line += L' ';
    AppendQuoted(line, arg);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = stdio[0].handle;
  startup.hStdOutput = stdio[1].handle;
  startup.hStdError = stdio[2].handle;
  PROCESS_INFORMATION process{};
  if (failure.empty()) {
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Naming
    // the program separately means that PATH is not searched.
    if (::CreateProcessW(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &process)) {
      DWORD code = 0;
      if (::WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0)
        failure = StartFailure("RunProcess: waiting for the program failed", ::GetLastError());
      else if (!::GetExitCodeProcess(process.hProcess, &code))
        failure = StartFailure("RunProcess: no exit code", ::GetLastError());
      else
        result.status = static_cast<int>(code);
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    } else {
      failure = StartFailure("RunProcess: CreateProcessW failed for " + Utf8FromWide(argv[0]), ::GetLastError());
    }
  }
  // The handles were opened without sharing for deletion, so they must be closed before the folder
  // can be removed.
  for (const Stdio& s : stdio)
    if (s.handle != INVALID_HANDLE_VALUE) ::CloseHandle(s.handle);
  result.out = ReadFile(outPath);
  result.err = failure + ReadFile(errPath);
  std::error_code ignored;
  // The error_code form does not throw, so a failed cleanup does not cost the caller the result.
  std::filesystem::remove_all(dir, ignored);
  return result;
}

PipedProcess::PipedProcess(const std::vector<std::string>& argv, const std::string& outputPath) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    error_ = StartFailure("PipedProcess: no pipe", ::GetLastError());
    return;
  }
  // Only the program's end is inherited: it sees the end of its input once
  // the test closes its own.
  ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  // Both ends go into members at once, so the destructor closes them if a later step fails.
  input_ = writeEnd;
  // Until CloseProgramsEnd is called, the pipe still has a reader here even when the program has
  // ended.
  programsEnd_ = readEnd;
  // NUL is a device that exists already; a real path is created or emptied.
  const HANDLE output = InheritableFile(outputPath, GENERIC_WRITE, outputPath == "NUL" ? OPEN_EXISTING : CREATE_ALWAYS);
  if (output == INVALID_HANDLE_VALUE) {
    error_ = StartFailure("PipedProcess: cannot open " + outputPath, ::GetLastError());
    return;
  }
  std::wstring line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, WideFromAnsi(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = output;
  // Sharing one handle means sharing one file position, so neither stream overwrites the other.
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  // Not in a process group of its own: Wine would then ignore every console
  // event in it, not only Ctrl+C as Windows does.
  if (::CreateProcessW(WideFromAnsi(argv.at(0)).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
    process_ = process.hProcess;
    thread_ = process.hThread;
  } else {
    error_ = StartFailure("PipedProcess: CreateProcessW failed for " + argv.at(0), ::GetLastError());
  }
  ::CloseHandle(output);
}

PipedProcess::~PipedProcess() {
  // Closing handles does not end the program; a caller that needs it gone calls Wait first.
  CloseInput();
  CloseProgramsEnd();
  if (thread_ != nullptr) ::CloseHandle(thread_);
  if (process_ != nullptr) ::CloseHandle(process_);
}

void PipedProcess::CloseInput() {
  if (input_ != nullptr) ::CloseHandle(input_);
  // Set to null so that a second call, such as the destructor's, does nothing.
  input_ = nullptr;
}

void PipedProcess::CloseProgramsEnd() {
  if (programsEnd_ != nullptr) ::CloseHandle(programsEnd_);
  programsEnd_ = nullptr;
}

// Gives the exit code, or 99 when the program was not started or had to be terminated after the
// timeout. The second wait is there because TerminateProcess returns before the process is gone.
unsigned long PipedProcess::Wait(unsigned long milliseconds) {
  if (process_ == nullptr) return 99;
  if (::WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) {
    ::TerminateProcess(process_, 99);
    ::WaitForSingleObject(process_, INFINITE);
  }
  DWORD code = 99;
  ::GetExitCodeProcess(process_, &code);
  return code;
}

std::string MakeTempDirectory(const std::string& prefix, const std::filesystem::path& parent) {
  static unsigned counter = 0;
  const std::filesystem::path where = parent.empty() ? std::filesystem::temp_directory_path() : parent;
  const std::string base = where.string() + "\\" + prefix + std::to_string(::GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string dir = base + std::to_string(::GetTickCount64()) + "-" + std::to_string(++counter);
    // Creating fails if the name exists, so success means the folder is new. A taken name is tried
    // again with the next counter, up to 100 times; any other error ends the search.
    if (::CreateDirectoryA(dir.c_str(), nullptr)) return dir;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}

#else

Process::Process(const std::vector<std::string>& argv, ProcessStdio stdio) {
  char outPath[] = "/tmp/corvalen-out-XXXXXX";
  char errPath[] = "/tmp/corvalen-err-XXXXXX";
  // Never inherited beyond the places made for them: a child must start
  // with the descriptors it is given and no others (a test of the limit on
  // descriptors counts them).
  const int outFd = ::mkostemp(outPath, O_CLOEXEC);
  const int errFd = ::mkostemp(errPath, O_CLOEXEC);
  outPath_ = outPath;
  errPath_ = errPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // kClosed is tested first; any other negative value means the default, which is the temporary
  // file for 1 and 2 and /dev/null for 0. The copy that dup2 makes lacks close-on-exec, so it
  // reaches the child.
  const auto place = [&](int given, int fd, int gathered) {
    if (given == kClosed) {
      posix_spawn_file_actions_addclose(&actions, fd);
    } else if (given >= 0) {
      posix_spawn_file_actions_adddup2(&actions, given, fd);
    } else if (gathered >= 0) {
      posix_spawn_file_actions_adddup2(&actions, gathered, fd);
    } else {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDONLY, 0);
    }
  };
  // The child carries these out in order, so an err of 1 means its own stdout as just placed, not
  // this process's.
  place(stdio.in, 0, -1);
  place(stdio.out, 1, outFd);
  place(stdio.err, 2, errFd);
  // Whatever this process was handed (by ctest, say) is not the child's.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> args;
  // These point into argv's strings, which outlive the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Started as from a terminal, whatever this process ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // An ignored signal stays ignored across exec, and a test sending SIGINT or SIGTERM would then
  // see no effect.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  // args[0] is taken as a path, without a search of PATH. The pid is kept only on success, as it
  // means nothing otherwise.
  if (!argv.empty() && ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outFd);
  ::close(errFd);
}

Process::~Process() {
  if (Started() && !ended_) {
    ::kill(pid_, SIGKILL);
    // A killed child stays a zombie until it is waited for.
    Wait();
  }
  ::unlink(outPath_.c_str());
  ::unlink(errPath_.c_str());
}

// Turns a wait status into the result: exit code 3 gives status 3 and signal 0, while death by
// SIGKILL gives status -1 and signal 9. Once ended_ is set, the pid is no longer used, since the
// system may give it to another process.
void Process::Reaped(int status) {
  ended_ = true;
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool Process::RunningAfter(int milliseconds) {
  // Polls every 5 ms, and at least once even for 0. With 12 it looks at 0, 5, 10 and 15 and then
  // returns true; a child found ended is reaped on the way.
  for (int waited = 0; Started() && !ended_; waited += 5) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      Reaped(status);
      break;
    }
    if (waited >= milliseconds) return true;
    ::usleep(5000);
  }
  return false;
}

void Process::Signal(int signal) {
  if (Started() && !ended_) ::kill(pid_, signal);
}

ProcessResult Process::Wait() {
  if (Started() && !ended_) {
    int status = 0;
    // A signal can interrupt waitpid, which then returns -1, so it is called again.
    while (::waitpid(pid_, &status, 0) < 0) {
    }
    Reaped(status);
  }
  result_.out = ReadFile(outPath_);
  result_.err = ReadFile(errPath_);
  return result_;
}

// The temporary Process lives to the end of the expression, so the result is taken before its
// destructor removes the output files.
ProcessResult RunProcess(const std::vector<std::string>& argv) { return Process(argv).Wait(); }

std::string MakeTempDirectory(const std::string& prefix, const std::filesystem::path& parent) {
  const std::filesystem::path where = parent.empty() ? std::filesystem::temp_directory_path() : parent;
  std::string pattern = (where / (prefix + "XXXXXX")).string();
  // mkdtemp writes the name it chose over the six X's, so pattern then holds the folder made.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

#endif

}  // namespace corvalen::testing
