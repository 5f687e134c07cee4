#include "ExtractionRun.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

namespace corvalen {
namespace {

// Records are gathered into blocks: the statements file is held unshared, so
// nobody can tell, and one write per block is far cheaper than one per record.
class RecordWriter {
 public:
  explicit RecordWriter(OutputFile& output) : output_(output) { block_.reserve(kBlockSize); }

  void Add(std::string_view statement, std::string_view separator, std::string_view end) {
    const std::size_t size = statement.size() + separator.size() + end.size();
    if (block_.size() + size > kBlockSize) Flush();
    block_.append(statement);
    block_.append(separator);
    block_.append(end);
  }

  void Flush() {
    if (block_.empty() || failed_) return;
    // A failed write may have written part of the block: never write it twice.
    failed_ = true;
    output_.Write(block_.data(), block_.size());
    failed_ = false;
    block_.clear();
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  OutputFile& output_;
  std::string block_;
  bool failed_ = false;
};

// The texts of the refills and of the records, in the order the reader and
// the run would show them byte by byte, although the bytes of many refills
// are scanned at once: a refill's text waits until the scan reaches its
// first byte. The position after a record is the end of the refill that
// holds its line end, counted rather than asked; its size is the one asked
// at that refill (asking the system after every statement was about a
// quarter of a run with progress on a log with 8 % statements, and the
// percentage moves only at refills anyway).
class RunProgress {
 public:
  RunProgress(InputReader& reader, const ShowProgress& show) : reader_(reader), show_(show) {}

  bool Showing() const { return static_cast<bool>(show_); }

  // A refill from `start` with the size asked for it; `now` before a read
  // that may wait, so that the text is up while it waits.
  void Refilling(std::int64_t start, std::int64_t size, bool now) {
    if (!show_) return;
    waiting_.push_back({start, start, size});
    if (now) ShowAll();
  }

  void Refilled(std::int64_t count) {
    if (!show_) return;
    (waiting_.empty() ? shownEnd_ : waiting_.back().end) += count;
  }

  // A record for the line that ends at `lineEnd` (a log offset; the end of
  // the log for a last line without a line end).
  void AfterRecord(std::int64_t lineEnd) {
    if (!show_) return;
    ShowRefills(lineEnd);
    reader_.PositionShown = shownEnd_;
    show_(reader_.Texts.Text(shownEnd_, shownSize_));
  }

  // The scan has gone through every refill made so far.
  void ShowAll() { ShowRefills(INT64_MAX); }

 private:
  struct Refill {
    std::int64_t start, end, size;
  };

  void ShowRefills(std::int64_t upTo) {
    for (; next_ < waiting_.size() && waiting_[next_].start <= upTo; ++next_) {
      const Refill& refill = waiting_[next_];
      reader_.PositionShown = refill.start;
      show_(reader_.Texts.Text(refill.start, refill.size));
      shownEnd_ = refill.end;
      shownSize_ = refill.size;
    }
    if (next_ == waiting_.size()) {
      waiting_.clear();
      next_ = 0;
    }
  }

  InputReader& reader_;
  const ShowProgress& show_;
  std::vector<Refill> waiting_;  // at most a read-ahead block's refills
  std::size_t next_ = 0;
  std::int64_t shownEnd_ = 0;
  std::int64_t shownSize_ = 0;
};

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)

// Finds CR and LF 64 bytes at a time, each block in one pass: the cost is the
// same however short the lines, where a search per line end pays its start-up
// cost twice for every CR LF line.
class LineEndFinder {
 public:
  LineEndFinder(const unsigned char* begin, const unsigned char* end)
      : block_(begin), left_(end - begin), ends_(Ends()) {}

  // The next CR or LF, or the end. `from` is always just past the last hit.
  const unsigned char* Next(const unsigned char* /*from*/) {
    while (ends_ == 0) {
      if (left_ <= 64) return block_ + left_;
      block_ += 64;
      left_ -= 64;
      ends_ = Ends();
    }
    const unsigned char* hit = block_ + std::countr_zero(ends_);
    ends_ &= ends_ - 1;
    return hit;
  }

 private:
  // Bit i set when byte i of the block is CR or LF.
  std::uint64_t Ends() const {
    if (left_ >= 64) return Ends64(block_);
    unsigned char tail[64] = {};
    std::memcpy(tail, block_, static_cast<std::size_t>(left_));
    return Ends64(tail);
  }

  static std::uint64_t Ends64(const unsigned char* p) {
    return Ends16(p) | Ends16(p + 16) << 16 | Ends16(p + 32) << 32 | Ends16(p + 48) << 48;
  }

  static std::uint64_t Ends16(const unsigned char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  }

  const unsigned char* block_;
  std::ptrdiff_t left_;
  std::uint64_t ends_;
};

#else

// Finds CR or LF with one memchr per byte value, each redone only once the
// scan has passed its last hit.
class LineEndFinder {
 public:
  LineEndFinder(const unsigned char* begin, const unsigned char* end)
      : end_(end), cr_(Find(begin, '\r')), lf_(Find(begin, '\n')) {}

  const unsigned char* Next(const unsigned char* from) {
    if (cr_ < from) cr_ = Find(from, '\r');
    if (lf_ < from) lf_ = Find(from, '\n');
    return std::min(cr_, lf_);
  }

 private:
  const unsigned char* Find(const unsigned char* from, unsigned char byte) const {
    const void* hit = std::memchr(from, byte, static_cast<std::size_t>(end_ - from));
    return hit != nullptr ? static_cast<const unsigned char*>(hit) : end_;
  }

  const unsigned char* end_;
  const unsigned char* cr_;
  const unsigned char* lf_;
};

#endif

class LineScanner {
 public:
  LineScanner(const RunSettings& settings, RecordWriter& writer, RunProgress& progress)
      : settings_(settings),
        writer_(writer),
        progress_(progress),
        cut_(settings.TextPosition > 1 ? std::int64_t{settings.TextPosition} - 1 : 0) {
    std::int32_t longestMatch = 0;
    for (const std::int32_t length : settings.MatchLength) longestMatch = std::max(longestMatch, length);
    keep_ = kStatementWindow - 1 + std::max<std::int64_t>(kMaxStatementLength, longestMatch);
    for (const unsigned char lead : settings.LeadChar) lead_[lead] = 1;
  }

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

  // Scans the bytes waiting; they may be overwritten once this returns.
  // Scans the bytes waiting; they may be overwritten once this returns. Once
  // only, even when the scan throws.
  void ScanWaiting() {
    const unsigned char* const begin = waiting_;
    const unsigned char* const end = waitingEnd_;
    waiting_ = waitingEnd_ = nullptr;
    if (begin != end) {
      scanned_ = begin;
      scannedStart_ = waitingStart_;
      ScanLines(begin, end);
    }
    progress_.ShowAll();
  }

  // The input ended: what was carried is the last line.
  void EndCarriedLine() { EndCarriedLine(stats_.BytesRead); }

  const RunStats& Stats() const { return stats_; }

 private:
  void ScanLines(const unsigned char* p, const unsigned char* const end) {
    LineEndFinder finder(p, end);
    for (;;) {
      const unsigned char* lineEnd = finder.Next(p);
      if (lineEnd == end) {
        Carry(p, end);
        return;
      }
      Line(p, lineEnd);
      p = lineEnd + 1;
    }
  }

  // A whole line inside the bytes scanned: searched where it lies.
  void Line(const unsigned char* begin, const unsigned char* end) {
    if (lineLength_ > 0) {
      Carry(begin, end);
      EndCarriedLine(LogOffset(end));
      return;
    }
    const std::int64_t length = end - begin;
    if (length - cut_ <= kStatementWindow) return;
    // Nearly every line lacks a lead byte in the window: no search for those.
    const unsigned char* window = begin + cut_;
    if (!(lead_[window[0]] | lead_[window[1]] | lead_[window[2]] | lead_[window[3]] | lead_[window[4]]))
      return;
    Emit(FindStatement(View(window, length - cut_), length - cut_, settings_), window, length - cut_, false,
         LogOffset(end));
  }

  // The start of a line that goes on past the bytes scanned: only the bytes
  // that the search can look at are kept, whatever the line's length.
  void Carry(const unsigned char* begin, const unsigned char* end) {
    const std::int64_t start = lineLength_;
    if (start == 0) carriedStart_ = LogOffset(begin);
    lineLength_ += end - begin;
    const std::int64_t from = std::max(start, cut_);
    const std::int64_t to = std::min(lineLength_, cut_ + keep_);
    if (from < to) {
      carried_.append(reinterpret_cast<const char*>(begin + (from - start)),
                      static_cast<std::size_t>(to - from));
    }
  }

  // The carried line ends at the log offset `lineEnd`.
  void EndCarriedLine(std::int64_t lineEnd) {
    if (lineLength_ > cut_) {
      Emit(FindStatement(carried_, lineLength_ - cut_, settings_),
           reinterpret_cast<const unsigned char*>(carried_.data()), lineLength_ - cut_, true, lineEnd);
    }
    carried_.clear();
    lineLength_ = 0;
  }

  static std::string_view View(const unsigned char* begin, std::int64_t length) {
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(length)};
  }

  // `cutLine` is where the cut line's kept bytes start: in the bytes
  // scanned, or in carried_.
  void Emit(std::string_view statement, const unsigned char* cutLine, std::int64_t cutLength, bool carried,
            std::int64_t lineEnd) {
    if (statement.empty()) return;
    writer_.Add(statement, settings_.Separator, settings_.RecordEnd);
    ++stats_.RecordsWritten;
    if (statement.size() == kMaxStatementLength) NoteCut(statement, cutLine, cutLength, carried);
    progress_.AfterRecord(lineEnd);
  }

  void NoteCut(std::string_view statement, const unsigned char* cutLine, std::int64_t cutLength, bool carried) {
    const std::int64_t skipped = reinterpret_cast<const unsigned char*>(statement.data()) - cutLine;
    if (cutLength - skipped <= kMaxStatementLength) return;
    if (stats_.RecordsCut++ > 0) return;
    stats_.FirstCutOffset =
        carried ? carriedStart_ + cut_ + skipped : LogOffset(reinterpret_cast<const unsigned char*>(statement.data()));
  }

  // Where a byte of those being scanned lies in the log.
  std::int64_t LogOffset(const unsigned char* p) const { return scannedStart_ + (p - scanned_); }

  const RunSettings& settings_;
  RecordWriter& writer_;
  RunProgress& progress_;
  const std::int64_t cut_;
  std::int64_t keep_;
  std::array<unsigned char, 256> lead_{};  // 1 for a lead byte; or-ed without branches
  std::int64_t lineLength_ = 0;
  const unsigned char* waiting_ = nullptr;  // the bytes not scanned yet
  const unsigned char* waitingEnd_ = nullptr;
  std::int64_t waitingStart_ = 0;  // where they begin in the log
  const unsigned char* scanned_ = nullptr;  // the bytes being scanned
  std::int64_t scannedStart_ = 0;
  std::int64_t carriedStart_ = 0;  // where the carried line begins in the log
  std::string carried_;
  RunStats stats_;
};

void Scan(InputReader& reader, InputFile& input, RunProgress& progress, LineScanner& scanner,
          RecordWriter& writer) {
  for (;;) {
    // Records are never held back while the system may keep the run
    // waiting: a log read from a pipe that pauses shows what was found.
    // The bytes read ahead stay where they are until then, so the scan
    // takes many refills at once.
    const bool mayWait = input.ReadMayWait(kInputBufferSize);
    if (mayWait) {
      scanner.ScanWaiting();
      writer.Flush();
    }
    reader.AskBeforeRefill(input);
    progress.Refilling(scanner.Stats().BytesRead, reader.SizeAtRefill, mayWait);
    const unsigned char* data = reader.ReadInPlace(input);
    progress.Refilled(reader.BufferCount);
    if (reader.InputExhausted) {
      scanner.ScanWaiting();
      scanner.EndCarriedLine();
      return;
    }
    scanner.Add(data, static_cast<std::size_t>(reader.BufferCount));
    // The reader's own buffer is overwritten by the next refill.
    if (data == reader.InputBuffer) scanner.ScanWaiting();
    reader.BufferPos = reader.BufferCount;
  }
}

}  // namespace

std::string_view FindStatement(std::string_view cutLine, const RunSettings& settings) {
  return FindStatement(cutLine, static_cast<std::int64_t>(cutLine.size()), settings);
}

std::string_view FindStatement(std::string_view cutLine, std::int64_t cutLength,
                               const RunSettings& settings) {
  if (cutLength <= kStatementWindow) return {};
  for (int i = 0; i < kStatementWindow; ++i) {
    const auto byte = static_cast<unsigned char>(cutLine[static_cast<std::size_t>(i)]);
    for (int k = 0; k < kStatementKindCount; ++k) {
      if (byte != settings.LeadChar[k]) continue;
      const std::string& prefix = settings.Prefix(static_cast<StatementKind>(k));
      const std::int64_t candidate = std::min<std::int64_t>(settings.MatchLength[k], cutLength - i);
      if (candidate != static_cast<std::int64_t>(prefix.size())) continue;
      if (std::memcmp(cutLine.data() + i, prefix.data(), prefix.size()) != 0) continue;
      const std::int64_t length = std::min<std::int64_t>(cutLength - i, kMaxStatementLength);
      return cutLine.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(length));
    }
  }
  return {};
}

RunStats ExtractionRun(const RunSettings& settings, InputFile& input, OutputFile& output,
                       const ShowProgress& show) {
  RecordWriter writer(output);
  RunProgress progress(TheInputReader, show);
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
  stats.ShrunkTo = TheInputReader.ShrunkTo;
  stats.ReadWhenShrunk = TheInputReader.ReadWhenShrunk;
  return stats;
}

}  // namespace corvalen
