// The scan of the log's bytes, line by line, for the records they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RunStats.h"
#include "LineMasks.h"
#include "RecordWriter.h"
#include "RunProgress.h"
#include "RunSettings.h"
#include "StatementFinder.h"

namespace corvalen {

// Takes the refills where they lie and scans many at once, up to the next
// read that may overwrite them. Through line-end and lead-byte masks, only
// the lines that may hold a statement at the column are cut and searched;
// a line that goes on past the bytes scanned is carried, only as far as
// the search can look.
class LineScanner {
 public:
  LineScanner(const RunSettings& settings, RecordWriter& writer, RunProgress& progress);

  // The bytes of a refill, where they lie. They join the bytes waiting to be
  // scanned when they follow them in memory; otherwise those are scanned
  // first.
  void Add(const unsigned char* data, std::size_t count) {
    if (data != waitingEnd_) {
      ScanWaiting();
      waiting_ = data;
      waitingStart_ = stats_.BytesRead;
    }
    waitingEnd_ = data + count;
    stats_.BytesRead += static_cast<std::int64_t>(count);
  }

  // Scans the bytes waiting; they may be overwritten once this returns. Once
  // only, even when the scan throws.
  void ScanWaiting();

  // The input ended: what was carried is the last line.
  void EndCarriedLine() { EndCarriedLine(stats_.BytesRead); }

  const RunStats& Stats() const { return stats_; }

 private:
  void ScanLines(const unsigned char* begin, const unsigned char* end);
  void EveryLine(const unsigned char* p, const unsigned char* end);
  void Candidates(const unsigned char* first, const unsigned char* last, const unsigned char* end);
  // Inlined into the loops of the scan, where they are defined.
  inline void Line(const unsigned char* begin, const unsigned char* end);
  inline void Emit(std::string_view statement, const unsigned char* cutLine, std::int64_t cutLength, bool carried,
                   std::int64_t lineEnd);
  void Carry(const unsigned char* begin, const unsigned char* end);
  void EndCarriedLine(std::int64_t lineEnd);
  void NoteCut(std::string_view statement, const unsigned char* cutLine, std::int64_t cutLength, bool carried);
  void AddJsonRecord(std::string_view statement, const unsigned char* cutLine, bool carried);
  // JSON records only: counts the line ends of the stretch up to `p`.
  void CountLinesTo(const unsigned char* p);

  // Where a byte of those being scanned lies in the log.
  std::int64_t LogOffset(const unsigned char* p) const { return scannedStart_ + (p - scanned_); }

  const RunSettings& settings_;
  RecordWriter& writer_;
  RunProgress& progress_;
  const StatementFinder finder_;
  const std::int64_t cut_;
  std::int64_t keep_;
  LeadBytes leads_;
  std::int64_t windows_ = 0;       // lines with a lead byte in the window, in the last stretch scanned
  std::int64_t scannedBytes_ = 0;  // its length
  // Whether a line end's window lies in its block or the next.
  const bool masksReach_ = cut_ + kStatementWindow <= 63;
  std::int64_t lineLength_ = 0;
  const unsigned char* waiting_ = nullptr;  // the bytes not scanned yet
  const unsigned char* waitingEnd_ = nullptr;
  std::int64_t waitingStart_ = 0;  // where they begin in the log
  const unsigned char* scanned_ = nullptr;  // the bytes being scanned
  std::int64_t scannedStart_ = 0;
  std::int64_t carriedStart_ = 0;  // where the carried line begins in the log
  std::string carried_;
  RunStats stats_;
  // For JSON records only; the line ends are counted only up to the lines
  // that give one, so the default records cost nothing more.
  const bool json_;
  const unsigned char* countedTo_ = nullptr;  // in the stretch being scanned
  std::int64_t linesEnded_ = 0;                // before countedTo_
  bool afterCr_ = false;                       // the byte before countedTo_ was a CR
  std::int64_t carriedLine_ = 0;               // the carried line's number
  std::string carriedHead_;                    // its bytes before the cut
  std::string context_;
  std::string record_;
};

}  // namespace corvalen
