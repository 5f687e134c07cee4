#include "ConsoleText.h"

#ifdef _WIN32
#include <windows.h>

#include "WindowsText.h"
#else
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace corvalen {

#ifdef _WIN32
namespace {

// The standard handles are written directly: the C runtime's text mode would
// turn each LF into CR LF, and what is said must be the same bytes everywhere.
HANDLE StandardHandle(int fd) {
  return ::GetStdHandle(fd == STDOUT_FILENO ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

// What is said is UTF-8 (file names as typed). A console is handed UTF-16,
// which it shows whatever its code page; a file or a pipe gets the UTF-8.
int WriteAll(int fd, std::string_view text) {
  const HANDLE handle = StandardHandle(fd);
  DWORD mode = 0;
  if (!text.empty() && ::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFromUtf8(text);
    DWORD put = 0;
    if (!::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr))
      return static_cast<int>(::GetLastError());
    return 0;
  }
  while (!text.empty()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!::WriteFile(handle, text.data(), want, &put, nullptr)) return static_cast<int>(::GetLastError());
    if (put == 0) return ERROR_DISK_FULL;
    text.remove_prefix(put);
  }
  return 0;
}

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(StandardHandle(fd), &mode) != 0;
}

std::size_t TerminalWidth(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(StandardHandle(fd), &info)) return 0;
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

// A process has one console.
bool SameTerminal(int fd, int other) { return IsTerminal(fd) && IsTerminal(other); }

// No signal to end by: told as any other failure.
bool ReaderGoneError(int) { return false; }
#else
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

bool IsTerminal(int fd) { return ::isatty(fd) != 0; }

std::size_t TerminalWidth(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool SameTerminal(int fd, int other) {
  struct stat a, b;
  return IsTerminal(fd) && IsTerminal(other) && ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 &&
         a.st_rdev == b.st_rdev;
}

bool ReaderGoneError(int error) { return error == EPIPE; }
#endif

std::string ErrorText(int error) {
  std::string text = std::system_category().message(error);
  // Windows ends its texts with a full stop and a line end.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace corvalen
