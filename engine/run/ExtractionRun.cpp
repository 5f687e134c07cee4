#include "ExtractionRun.h"

#include <span>

#include "InputReader.h"
#include "LineScanner.h"
#include "RecordWriter.h"
#include "RunProgress.h"

namespace corvalen {
namespace {

void Scan(InputReader& reader, InputFile& input, RunProgress& progress, LineScanner& scanner,
          RecordWriter& writer) {
  std::int64_t size = 0;  // the log's, as asked at the last refill
  for (;;) {
    // Records are never held back while the system may keep the run
    // waiting: a log read from a pipe that pauses shows what was found.
    // The bytes read ahead stay where they are until then, so the scan
    // takes many refills at once.
    const bool mayWait = input.ReadMayWait(kInputBufferSize);
    if (mayWait) {
      scanner.ScanWaiting();
      // What the system holds ready is taken without waiting: the records
      // are written only before a read that may wait, so that the file gets
      // its blocks whole.
      if (!input.TakeReady(kInputBufferSize)) writer.Flush();
    }
    // The size is shown at every refill (the read-ahead asks the system
    // once per block); unseen, it only tells of a log cut under the run.
    // The first question tells a file from a pipe, and the one the reader
    // asks when the reads end catches the cut. Asked before every read from
    // the system as well, it cost 4,100 calls and 5 ms of a 1 GiB log's 240.
    if (progress.Showing() || scanner.Stats().BytesRead == 0) size = reader.AskSize(input);
    // A compressed log's percentage follows the compressed bytes read.
    progress.Refilling(scanner.Stats().BytesRead, size, mayWait, input.FilePosition());
    const std::span<const unsigned char> bytes = reader.Refill(input);
    progress.Refilled(static_cast<std::int64_t>(bytes.size()), input.FilePosition());
    if (reader.InputExhausted) {
      scanner.ScanWaiting();
      scanner.EndCarriedLine();
      return;
    }
    scanner.Add(bytes.data(), bytes.size());
    // The reader's own buffer is overwritten by the next refill.
    if (bytes.data() == reader.InputBuffer) scanner.ScanWaiting();
  }
}

}  // namespace

RunStats ExtractionRun(const RunSettings& settings, InputFile& input, OutputFile& output,
                       const ProgressReceiver& show, std::unique_ptr<char[]> recordBlock) {
  RecordWriter writer(output, std::move(recordBlock));
  return ExtractionRun(settings, input, writer, show);
}

RunStats ExtractionRun(const RunSettings& settings, InputFile& input, RecordWriter& writer,
                       const ProgressReceiver& show) {
  RunProgress progress(show);
  LineScanner scanner(settings, writer, progress);
  try {
    Scan(TheInputReader, input, progress, scanner, writer);
  } catch (...) {
    // What was found before a failed read still reaches the file: the
    // bytes handed out are still where they were, since a failed question
    // of the size comes before the read.
    try {
      scanner.ScanWaiting();
      writer.Flush();
    } catch (...) {
    }
    throw;
  }
  writer.Flush();
  RunStats stats = scanner.Stats();
  stats.Shrunk = TheInputReader.Shrunk;
  return stats;
}

}  // namespace corvalen
