// One pass over the log: every line whose statement begins at the column (or
// up to four bytes later) becomes a record in the statements file.
#pragma once

#include <string_view>

#include "File.h"
#include "InputReader.h"
#include "Progress.h"
#include "RunSettings.h"

namespace corvalen {

inline constexpr int kStatementWindow = 5;
inline constexpr int kMaxStatementLength = 5000;

// The statement that a cut line holds, or an empty view. `cutLine` may be the
// first bytes only of a longer cut line of `cutLength` bytes, as long as it
// holds every byte that the search can look at.
std::string_view FindStatement(std::string_view cutLine, const RunSettings& settings);
std::string_view FindStatement(std::string_view cutLine, std::int64_t cutLength,
                               const RunSettings& settings);

// Reads `input` through TheInputReader (already reset) to its end and writes
// the records to `output`. Throws FileError when a read or a write fails;
// the records found before it are written first. Records are gathered in
// blocks but never held back across a read that may wait (see
// InputFile::ReadMayWait), nor past the end.
void ExtractionRun(const RunSettings& settings, InputFile& input, OutputFile& output,
                   const ShowProgress& show);

}  // namespace corvalen
