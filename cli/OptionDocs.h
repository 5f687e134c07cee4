// What the shells and the manual page know of the options, made from the
// option table when the program is built, so that none of them can miss one.
#pragma once

#include <string>

namespace corvalen {

// The completion scripts: the options, the words of those that take a few,
// and file names for INPUT and OUTPUT.
std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

// The manual page's list of options, in scdoc.
std::string ManualOptions();

}  // namespace corvalen
