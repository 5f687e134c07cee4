// Start-up of either program, before anything is opened.
//
// It may have been started with standard input, output or error closed (as
// daemons and some schedulers do): the first file it opens would then take
// the place of one of them, and what is written to standard error would land
// in that file. And a write to a pipe whose reader has gone, or past the
// file size limit (ulimit -f), would kill it with a signal, unsaid, instead
// of failing with a cause that can be told.
#pragma once

#include <functional>
#include <string>

namespace corvalen {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, and ignores
// SIGPIPE and SIGXFSZ. Call it first in main. False when a descriptor could
// not be opened; the caller should then end at once. Nothing to do on
// Windows.
bool PrepareProcess();

// Whether standard descriptor `fd` (0 to 2) was closed when PrepareProcess
// found it, and so is /dev/null now: nothing may be read from or written to
// it as if it were the stream asked for. Always false on Windows.
bool ClosedAtStart(int fd);

// Runs a program's body. An exception that leaves it (no descriptor left
// for a pipe made at the start, memory run out) is told through `tell`, in
// the words a failed run would use (ExceptionText), and gives exit status 1,
// where it would end the process by terminate.
int RunGuarded(const std::function<int()>& body, const std::function<void(const std::string&)>& tell) noexcept;

}  // namespace corvalen
