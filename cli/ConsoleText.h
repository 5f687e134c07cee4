// What the extractor says on its standard output and error: bytes written
// as they are, on every system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#ifndef STDOUT_FILENO
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#endif

namespace corvalen {

// Writes all of `text` to standard output or error (STDOUT_FILENO,
// STDERR_FILENO). Returns 0, or the system's error code when a write failed.
int WriteAll(int fd, std::string_view text);

bool IsTerminal(int fd);

// The columns of the terminal or console `fd` is; 0 when it is none or does
// not tell.
std::size_t TerminalWidth(int fd);

// Whether two of the standard streams are the same terminal (on Windows:
// both the console).
bool SameTerminal(int fd, int other);

// Whether `error` from WriteAll says that nobody reads the stream any more
// (always false on Windows, which has no SIGPIPE to end by).
bool ReaderGoneError(int error);

// The system's text for an error code from WriteAll.
std::string ErrorText(int error);

}  // namespace corvalen
