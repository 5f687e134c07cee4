// One pass over the log: every line whose statement begins at the column (or
// up to four bytes later) becomes a record in the statements file.
#pragma once

#include <memory>

#include "File.h"
#include "Progress.h"
#include "RecordWriter.h"
#include "RunSettings.h"
#include "RunStats.h"

namespace corvalen {

// Reads `input` through TheInputReader (already reset) to its end and writes
// the records to `output`. Throws FileError when a read or a write fails;
// the records found before it are written first. Records are gathered in
// blocks of kRecordBlock but never held back across a read that may wait
// (see InputFile::ReadMayWait and TakeReady), nor past the end.
// `recordBlock`, when given, is the writer's block (kRecordBlock bytes),
// taken before the statements file was cut.
RunStats ExtractionRun(const RunSettings& settings, InputFile& input, OutputFile& output,
                       const ProgressReceiver& show, std::unique_ptr<char[]> recordBlock = nullptr);

// As above, the records going through `writer`, which the runs over several
// logs into one statements file share, so that the file's blocks stay whole
// across them. Its records are written when the run ends, or fails.
RunStats ExtractionRun(const RunSettings& settings, InputFile& input, RecordWriter& writer,
                       const ProgressReceiver& show);

}  // namespace corvalen
