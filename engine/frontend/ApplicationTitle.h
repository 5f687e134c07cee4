// The title that the windows and their messages carry: the program's name.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// The executable's file name without its folder, cut at its first full stop,
// every byte after the first in lower case ("C:\\TOOLS\\TOOL.EXE" gives
// "Tool"). Back slashes and drive colons end a folder only on Windows.
std::string ApplicationTitle(std::string_view executablePath);

}  // namespace corvalen
