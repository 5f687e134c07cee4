// The headless extractor: the window's Go command driven from arguments.
#pragma once

namespace corvalen {

// Returns the exit status: 0 done, 1 the run could not be made or failed,
// 2 the arguments are wrong.
int ExtractMain(int argc, char** argv);

}  // namespace corvalen
