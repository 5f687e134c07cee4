// The texts the file layers fail with, the same on every system.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// "Cannot open 'in.log': No such file or directory"
std::string FileFailureText(std::string_view action, std::string_view path, std::string_view cause);

// Why the log itself cannot be the statements file, in plain words.
std::string LogAsOutputText(std::string_view path);

// Why a statements file that a run is writing cannot be read as a log.
std::string OutputOfAnotherRunText(std::string_view path);

}  // namespace corvalen
