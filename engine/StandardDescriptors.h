// Start-up of a process that may have been started with standard input,
// output or error closed (as daemons and some schedulers do): the first file
// it opens would take the place of one of them, and whatever is written to
// standard error would land in that file.
#pragma once

namespace corvalen {

// Opens /dev/null on each of descriptors 0 to 2 that is closed. Call it
// first in main, before anything is opened. False when that failed; the
// caller should then end at once. Nothing to do on Windows.
bool OpenStandardDescriptors();

}  // namespace corvalen
