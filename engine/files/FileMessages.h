// The texts the file layers fail with, the same on every system.
#pragma once

#include <string>
#include <string_view>

#include "File.h"

namespace corvalen {

// "Cannot open 'in.log': No such file or directory"
std::string FileFailureText(std::string_view action, std::string_view path, std::string_view cause);

// A file refused at its opening: FileFailureText, with `cause` kept for a
// front end that names the file itself.
FileError FileRefusal(std::string_view action, std::string_view path, std::string cause);

// Why the log itself cannot be the statements file, in plain words: the
// text names the file, the cause says "it is ...".
FileError LogAsOutput(std::string_view path);

// Why a statements file that a run is writing cannot be read as a log.
FileError OutputOfAnotherRun(std::string_view path);

}  // namespace corvalen
