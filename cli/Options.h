// The extractor's command line, read strictly: long options spelt out in
// full, a value only where one is wanted, and the first fault named.
#pragma once

#include <string>
#include <vector>

#include "ProgressPrinter.h"
#include "RunSettings.h"

namespace corvalen {

struct Arguments {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  SettingsTexts texts;
  // The shell has delimited INPUT and OUTPUT already: taken as given.
  SettingsRules rules{false, LineEnd::CrLf};
  ProgressMode progress = ProgressMode::Auto;
  bool quiet = false;
  bool stats = false;
  bool force = false;  // an existing file that is no statements file is written over
};

// Reads the arguments after the program's name into `arguments`. Returns
// the fault in one line ("unknown option '--pos'"), empty when they are good.
// Help and version end the reading where they stand. On Windows the texts
// compared with the log come out in the ANSI code page, as the log's bytes
// are; one that it cannot hold is a fault.
std::string ParseArguments(const std::vector<std::string>& args, Arguments& arguments);

// What --help and --version print.
std::string HelpText();
std::string VersionText();

}  // namespace corvalen
