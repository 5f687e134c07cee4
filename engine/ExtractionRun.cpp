#include "ExtractionRun.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LineMasks.h"


namespace corvalen {
namespace {

// The search of a cut line, with what it needs of the settings worked out
// once: which kinds each byte leads, so that a byte that leads none costs
// one look.
class StatementFinder {
 public:
  explicit StatementFinder(const RunSettings& settings) {
    for (int k = 0; k < kStatementKindCount; ++k) {
      const auto kind = static_cast<std::size_t>(k);
      kinds_[settings.LeadChar[kind]] |= static_cast<unsigned char>(1u << k);
      prefix_[kind] = settings.Prefix(static_cast<StatementKind>(k));
      matchLength_[kind] = settings.MatchLength[kind];
    }
  }

  // The places of the window whose byte leads a kind, a bit each.
  unsigned Places(const char* window) const {
    unsigned places = 0;
    for (int i = 0; i < kStatementWindow; ++i) {
      places |= static_cast<unsigned>(kinds_[static_cast<unsigned char>(window[i])] != 0) << i;
    }
    return places;
  }

  // The first place of the window, and there the first kind in their
  // order, whose beginning the line holds.
  std::string_view Find(const char* cutLine, std::int64_t cutLength) const {
    if (cutLength <= kStatementWindow) return {};
    return FindAt(cutLine, cutLength, Places(cutLine));
  }

  // The same, with the window's `places` known: where a line's statement
  // starts is anyone's guess, and a branch per byte of the window would
  // mostly guess wrong.
  std::string_view FindAt(const char* cutLine, std::int64_t cutLength, unsigned places) const {
    while (places != 0) {
      const int i = std::countr_zero(places);
      places &= places - 1;
      unsigned kinds = kinds_[static_cast<unsigned char>(cutLine[i])];
      while (kinds != 0) {
        const auto kind = static_cast<std::size_t>(std::countr_zero(kinds));
        kinds &= kinds - 1;
        const std::string_view prefix = prefix_[kind];
        const std::int64_t candidate = std::min<std::int64_t>(matchLength_[kind], cutLength - i);
        if (candidate != static_cast<std::int64_t>(prefix.size())) continue;
        if (std::memcmp(cutLine + i, prefix.data(), prefix.size()) != 0) continue;
        const std::int64_t length = std::min<std::int64_t>(cutLength - i, kMaxStatementLength);
        return {cutLine + i, static_cast<std::size_t>(length)};
      }
    }
    return {};
  }

 private:
  std::array<unsigned char, 256> kinds_{};
  std::array<std::string_view, kStatementKindCount> prefix_;
  std::array<std::int32_t, kStatementKindCount> matchLength_{};
};

// Records are gathered into blocks: the statements file is held unshared, so
// nobody can tell, and one write per block is far cheaper than one per record.
// A block ends where the file's next one begins, a record going on in the
// next: written whole at whole offsets, the file is kept by the system in
// large pieces, which cost less to write, to cut on the next run and to hand
// to the disk (86 MB in 256 KiB writes took 27 ms, in unaligned ones of
// 65000 bytes 40).
class RecordWriter {
 public:
  explicit RecordWriter(OutputFile& output) : output_(output), block_(new char[kBlockSize]) {}

  void Add(std::string_view statement, std::string_view separator, std::string_view end) {
    const std::size_t size = statement.size() + separator.size() + end.size();
    if (used_ + size > room_) {
      Append(statement);
      Append(separator);
      Append(end);
      return;
    }
    // Copied without the checks of a growing string: a statement is a few
    // hundred bytes, and there is one in every dozen lines.
    char* at = block_.get() + used_;
    at = std::copy(statement.begin(), statement.end(), at);
    at = std::copy(separator.begin(), separator.end(), at);
    std::copy(end.begin(), end.end(), at);
    used_ += size;
  }

  void Flush() {
    if (used_ == 0) return;
    if (!Write(block_.get(), used_)) return;
    written_ += used_;
    used_ = 0;
    room_ = kBlockSize - static_cast<std::size_t>(written_ % kBlockSize);
  }

 private:
  // As many blocks as it takes.
  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (used_ == room_) {
        Flush();
        if (used_ > 0) return;  // a write failed: nothing more reaches the file
      }
      const std::size_t count = std::min(bytes.size(), room_ - used_);
      std::copy_n(bytes.begin(), count, block_.get() + used_);
      used_ += count;
      bytes.remove_prefix(count);
    }
  }

  // False when an earlier write failed.
  bool Write(const char* data, std::size_t size) {
    if (failed_) return false;
    // A failed write may have written part of the block: never write it twice.
    failed_ = true;
    output_.Write(data, size);
    failed_ = false;
    return true;
  }

  static constexpr std::size_t kBlockSize = kRecordBlock;
  OutputFile& output_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::size_t room_ = kBlockSize;  // up to the file's next block
  std::uint64_t written_ = 0;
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
    // Empty when the refill was shown before its read: the record's text
    // was forgotten then.
    (waiting_.empty() ? shownEnd_ : waiting_.back().end) += count;
  }

  // A record for the line that ends at `lineEnd` (a log offset; the end of
  // the log for a last line without a line end).
  void AfterRecord(std::int64_t lineEnd) {
    if (!show_) return;
    if (next_ < waiting_.size() && waiting_[next_].start <= lineEnd) ShowRefills(lineEnd);
    reader_.PositionShown = shownEnd_;
    // Records between two refills all show one text: it is looked up and
    // shown once, and the rest are counted.
    if (recordText_ != nullptr) {
      ++repeats_;
      return;
    }
    recordText_ = &reader_.Texts.Text(shownEnd_, shownSize_);
    show_(*recordText_);
  }

  // The scan has gone through every refill made so far; the repeats go out
  // too, since a read that may wait may follow.
  void ShowAll() { ShowRefills(INT64_MAX); }

 private:
  struct Refill {
    std::int64_t start, end, size;
  };

  void ShowRefills(std::int64_t upTo) {
    ShowRepeats();
    for (; next_ < waiting_.size() && waiting_[next_].start <= upTo; ++next_) {
      const Refill& refill = waiting_[next_];
      reader_.PositionShown = refill.start;
      show_(reader_.Texts.Text(refill.start, refill.size));
      shownEnd_ = refill.end;
      shownSize_ = refill.size;
      recordText_ = nullptr;  // the texts' one string now holds the refill's
    }
    if (next_ == waiting_.size()) {
      waiting_.clear();
      next_ = 0;
    }
  }

  void ShowRepeats() {
    if (repeats_ == 0) return;
    show_.Repeat(*recordText_, repeats_);
    repeats_ = 0;
  }

  InputReader& reader_;
  const ShowProgress& show_;
  std::vector<Refill> waiting_;  // at most a read-ahead block's refills
  std::size_t next_ = 0;
  std::int64_t shownEnd_ = 0;
  std::int64_t shownSize_ = 0;
  const std::string* recordText_ = nullptr;  // the text after a record, once shown
  std::size_t repeats_ = 0;                  // of it, not shown yet
};

// Finds CR and LF through the masks, 64 bytes at a time: the cost is the
// same however short the lines, where a search per line end pays its
// start-up cost twice for every CR LF line.
class LineEndFinder {
 public:
  LineEndFinder(const unsigned char* begin, const unsigned char* end) : block_(begin), left_(end - begin) {
    Make();
    ends_ = made_[0];
  }

  // The next CR or LF, or the end.
  const unsigned char* Next() {
    while (ends_ == 0) {
      if (left_ <= static_cast<std::ptrdiff_t>(kMaskBlock)) return block_ + left_;
      block_ += kMaskBlock;
      left_ -= kMaskBlock;
      if (++at_ == count_) Make();
      ends_ = made_[at_];
    }
    const unsigned char* hit = block_ + std::countr_zero(ends_);
    ends_ &= ends_ - 1;
    return hit;
  }

 private:
  static constexpr std::size_t kAhead = 8;  // blocks whose masks are made at once

  // The masks from block_ on: whole blocks, or the bytes left.
  void Make() {
    at_ = 0;
    const std::size_t whole = std::min(kAhead, static_cast<std::size_t>(left_) / kMaskBlock);
    if (whole > 0) {
      std::uint64_t leads[kAhead];
      MakeMasks(block_, whole, LeadBytes{}, {made_, leads});
      count_ = whole;
    } else {
      made_[0] = MakeTailMasks(block_, static_cast<std::size_t>(left_), LeadBytes{}).Ends;
      count_ = 1;
    }
  }

  const unsigned char* block_;
  std::ptrdiff_t left_;
  std::uint64_t ends_ = 0;
  std::uint64_t made_[kAhead];
  std::size_t at_ = 0;
  std::size_t count_ = 0;
};

class LineScanner {
 public:
  LineScanner(const RunSettings& settings, RecordWriter& writer, RunProgress& progress)
      : settings_(settings),
        writer_(writer),
        progress_(progress),
        finder_(settings),
        cut_(settings.TextPosition > 1 ? std::int64_t{settings.TextPosition} - 1 : 0) {
    std::int32_t longestMatch = 0;
    for (const std::int32_t length : settings.MatchLength) longestMatch = std::max(longestMatch, length);
    keep_ = kStatementWindow - 1 + std::max<std::int64_t>(kMaxStatementLength, longestMatch);
    for (const unsigned char lead : settings.LeadChar) {
      // A line holds no CR or LF: a kind that begins with one never matches.
      if (lead == '\r' || lead == '\n') continue;
      bool known = false;
      for (int i = 0; i < leads_.Count; ++i) known = known || leads_.Bytes[static_cast<std::size_t>(i)] == lead;
      if (!known) leads_.Bytes[static_cast<std::size_t>(leads_.Count++)] = lead;
    }
    for (int i = leads_.Count; i < 3; ++i) leads_.Bytes[static_cast<std::size_t>(i)] = leads_.Bytes[0];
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
  void ScanLines(const unsigned char* begin, const unsigned char* const end) {
    // Where most lines have a lead byte in their window (a log of little
    // else but statements), the masks of the lead bytes cost more than they
    // save: the last stretch scanned decides.
    const bool dense = windows_ * 4 * static_cast<std::int64_t>(kMaskBlock) > scannedBytes_;
    windows_ = 0;
    scannedBytes_ = end - begin;
    if (!masksReach_ || dense) {
      EveryLine(begin, end);
      return;
    }
    // The first line may go on one carried; the last goes on past the end.
    // Those are taken one by one, and between them only the lines that the
    // masks cannot rule out.
    const unsigned char* first = LineEndFinder(begin, end).Next();
    if (first == end) {
      Carry(begin, end);
      return;
    }
    Line(begin, first);
    const unsigned char* last = end - 1;
    while (*last != '\r' && *last != '\n') --last;
    if (leads_.Count > 0) Candidates(first, last, end);
    Carry(last + 1, end);
  }

  void EveryLine(const unsigned char* p, const unsigned char* const end) {
    LineEndFinder finder(p, end);
    for (;;) {
      const unsigned char* lineEnd = finder.Next();
      if (lineEnd == end) {
        Carry(p, end);
        return;
      }
      Line(p, lineEnd);
      p = lineEnd + 1;
    }
  }

  // Searches the lines that follow the line ends from `first` up to, not
  // including, `last`, and have a lead byte in their window. A line end at
  // bit j of a block has its window at bits j + cut + 1 to j + cut + 5, in
  // that block or the next.
  void Candidates(const unsigned char* first, const unsigned char* last, const unsigned char* end) {
    constexpr std::size_t kChunk = 64;  // blocks whose masks are made at once
    const std::size_t lastAt = static_cast<std::size_t>(last - first);
    // Windows past the end are never needed: a line whose window goes past
    // it ends before its window does.
    const std::size_t span = static_cast<std::size_t>(end - first);
    const int shift = static_cast<int>(cut_) + 1;
    // This chunk's blocks and the one after it.
    std::uint64_t ends[kChunk + 1];
    std::uint64_t leads[kChunk + 1];
    std::uint64_t blockHits[kChunk];
    for (std::size_t chunk = 0; chunk * kMaskBlock < lastAt; chunk += kChunk) {
      for (std::size_t i = 0; i <= kChunk; ++i) {
        const std::size_t at = (chunk + i) * kMaskBlock;
        if (at + kMaskBlock <= span) {
          const std::size_t whole = std::min(kChunk + 1 - i, (span - at) / kMaskBlock);
          MakeMasks(first + at, whole, leads_, {ends + i, leads + i});
          i += whole - 1;
        } else {
          const BlockMasks tail = at < span ? MakeTailMasks(first + at, span - at, leads_) : BlockMasks{};
          ends[i] = tail.Ends;
          leads[i] = tail.Leads;
        }
      }
      // Nearly every block has none: only those with hits are gone through.
      std::uint64_t blocksHit = WindowHits(ends, leads, kChunk, shift, blockHits);
      // Only the line ends before `last` count.
      if (lastAt < (chunk + kChunk) * kMaskBlock) {
        const std::size_t lastBlock = lastAt / kMaskBlock - chunk;
        blockHits[lastBlock] &= (std::uint64_t{1} << (lastAt % kMaskBlock)) - 1;
        blocksHit &= ~std::uint64_t{0} >> (63 - lastBlock);
      }
      while (blocksHit != 0) {
        const std::size_t i = static_cast<std::size_t>(std::countr_zero(blocksHit));
        blocksHit &= blocksHit - 1;
        std::uint64_t hits = blockHits[i];
        const std::size_t at = (chunk + i) * kMaskBlock;
        while (hits != 0) {
          const int bit = std::countr_zero(hits);
          hits &= hits - 1;
          const unsigned char* lineStart = first + at + static_cast<std::size_t>(bit) + 1;
          Line(lineStart, NextLineEnd(ends, i, bit, chunk, first, end));
        }
      }
    }
  }

  // The line end after bit `bit` of block `i` of the chunk: from the masks
  // made, else searched on.
  static const unsigned char* NextLineEnd(const std::uint64_t* ends, std::size_t i, int bit, std::size_t chunk,
                                          const unsigned char* first, const unsigned char* end) {
    std::uint64_t after = bit == 63 ? 0 : ends[i] & (~std::uint64_t{0} << (bit + 1));
    for (std::size_t j = i; j <= 64; ++j) {
      if (j > i) after = ends[j];
      if (after != 0) return first + (chunk + j) * kMaskBlock + static_cast<std::size_t>(std::countr_zero(after));
    }
    return LineEndFinder(std::min(first + (chunk + 65) * kMaskBlock, end), end).Next();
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
    const char* window = reinterpret_cast<const char*>(begin + cut_);
    const unsigned places = finder_.Places(window);
    if (places == 0) return;
    ++windows_;
    Emit(finder_.FindAt(window, length - cut_, places), begin + cut_, length - cut_, false, LogOffset(end));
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
      Emit(finder_.Find(carried_.data(), lineLength_ - cut_),
           reinterpret_cast<const unsigned char*>(carried_.data()), lineLength_ - cut_, true, lineEnd);
    }
    carried_.clear();
    lineLength_ = 0;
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
      // What the system holds ready is taken without waiting: the records
      // are written only before a read that may wait, so that the file gets
      // its blocks whole.
      if (!input.TakeReady(kInputBufferSize)) writer.Flush();
    }
    // The size is shown at every refill; unseen, it only tells of a log cut
    // under the run. The first question tells a file from a pipe, and the
    // one the reader asks when the reads end catches the cut: a read past
    // the end of a cut log finds nothing. Asked before every read from the
    // system as well, it cost 4,100 calls and 5 ms of a 1 GiB log's 240.
    if (progress.Showing() || scanner.Stats().BytesRead == 0) reader.AskBeforeRefill(input);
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
  return StatementFinder(settings).Find(cutLine.data(), cutLength);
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
