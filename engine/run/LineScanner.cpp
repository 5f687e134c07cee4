#include "LineScanner.h"

#include <algorithm>
#include <bit>

namespace corvalen {
namespace {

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

// The line end after bit `bit` of block `i` of the chunk: from the masks
// made, else searched on.
const unsigned char* NextLineEnd(const std::uint64_t* ends, std::size_t i, int bit, std::size_t chunk,
                                 const unsigned char* first, const unsigned char* end) {
  std::uint64_t after = bit == 63 ? 0 : ends[i] & (~std::uint64_t{0} << (bit + 1));
  for (std::size_t j = i; j <= 64; ++j) {
    if (j > i) after = ends[j];
    if (after != 0) return first + (chunk + j) * kMaskBlock + static_cast<std::size_t>(std::countr_zero(after));
  }
  return LineEndFinder(std::min(first + (chunk + 65) * kMaskBlock, end), end).Next();
}

// The lines that end in [p, end), as an editor numbers them: LF, CR LF and a
// lone CR end one line each. `afterCr` tells whether the byte before `p` was
// a CR, and is left telling it of the byte before `end`. Two plain passes
// over the bytes, which the compiler makes vector loops of.
std::int64_t CountLineEnds(const unsigned char* p, const unsigned char* end, bool& afterCr) {
  if (p == end) return 0;
  std::int64_t ends = 0;
  for (const unsigned char* q = p; q < end; ++q) ends += (*q == '\r') | (*q == '\n');
  for (const unsigned char* q = p; q + 1 < end; ++q) ends -= (q[0] == '\r') & (q[1] == '\n');
  if (afterCr && *p == '\n') --ends;
  afterCr = end[-1] == '\r';
  return ends;
}

}  // namespace

LineScanner::LineScanner(const RunSettings& settings, RecordWriter& writer, RunProgress& progress)
    : settings_(settings),
      writer_(writer),
      progress_(progress),
      finder_(settings),
      cut_(settings.TextPosition > 1 ? std::int64_t{settings.TextPosition} - 1 : 0),
      json_(settings.Json.has_value()) {
  std::int32_t longestMatch = 0;
  for (const std::int32_t length : settings.MatchLength) longestMatch = std::max(longestMatch, length);
  keep_ = kStatementWindow - 1 + std::max<std::int64_t>(kMaxStatementLength, longestMatch);
  unsigned char leads[3];
  int count = 0;
  for (const unsigned char lead : settings.LeadChar) {
    // A line holds no CR or LF: a kind that begins with one never matches.
    if (lead == '\r' || lead == '\n') continue;
    if (std::find(leads, leads + count, lead) == leads + count) leads[count++] = lead;
  }
  leads_ = LeadBytes(leads, count);
}

void LineScanner::ScanWaiting() {
  const unsigned char* const begin = waiting_;
  const unsigned char* const end = waitingEnd_;
  waiting_ = waitingEnd_ = nullptr;
  if (begin != end) {
    scanned_ = begin;
    scannedStart_ = waitingStart_;
    // Every stretch ends with a line carried on, which counts the lines up
    // to itself.
    countedTo_ = begin;
    ScanLines(begin, end);
  }
  progress_.ShowAll();
}

void LineScanner::ScanLines(const unsigned char* begin, const unsigned char* const end) {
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

void LineScanner::EveryLine(const unsigned char* p, const unsigned char* const end) {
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
void LineScanner::Candidates(const unsigned char* first, const unsigned char* last, const unsigned char* end) {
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

// A whole line inside the bytes scanned: searched where it lies.
inline void LineScanner::Line(const unsigned char* begin, const unsigned char* end) {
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
void LineScanner::Carry(const unsigned char* begin, const unsigned char* end) {
  const std::int64_t start = lineLength_;
  if (start == 0) carriedStart_ = LogOffset(begin);
  lineLength_ += end - begin;
  if (json_) {
    if (start == 0) {
      CountLinesTo(begin);
      carriedLine_ = linesEnded_ + 1;
    }
    const std::int64_t headEnd = std::min({lineLength_, cut_, std::int64_t{kMaxStatementLength}});
    if (start < headEnd) carriedHead_.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(headEnd - start));
  }
  const std::int64_t from = std::max(start, cut_);
  const std::int64_t to = std::min(lineLength_, cut_ + keep_);
  if (from < to) {
    carried_.append(reinterpret_cast<const char*>(begin + (from - start)),
                    static_cast<std::size_t>(to - from));
  }
}

// The carried line ends at the log offset `lineEnd`.
void LineScanner::EndCarriedLine(std::int64_t lineEnd) {
  if (lineLength_ > cut_) {
    Emit(finder_.Find(carried_.data(), lineLength_ - cut_),
         reinterpret_cast<const unsigned char*>(carried_.data()), lineLength_ - cut_, true, lineEnd);
  }
  carried_.clear();
  carriedHead_.clear();
  lineLength_ = 0;
}

// `cutLine` is where the cut line's kept bytes start: in the bytes
// scanned, or in carried_. Inlined into every line searched: a call per
// record was 7 % of the scan of a log of nothing but statements.
[[gnu::always_inline]] inline void LineScanner::Emit(std::string_view statement, const unsigned char* cutLine,
                                                     std::int64_t cutLength, bool carried, std::int64_t lineEnd) {
  if (statement.empty()) return;
  if (json_) {
    AddJsonRecord(statement, cutLine, carried);
  } else {
    writer_.Add(statement, settings_.Separator, settings_.RecordEnd);
  }
  ++stats_.RecordsWritten;
  if (statement.size() == kMaxStatementLength) NoteCut(statement, cutLine, cutLength, carried);
  progress_.AfterRecord(lineEnd);
}

void LineScanner::NoteCut(std::string_view statement, const unsigned char* cutLine, std::int64_t cutLength,
                          bool carried) {
  const std::int64_t skipped = reinterpret_cast<const unsigned char*>(statement.data()) - cutLine;
  if (cutLength - skipped <= kMaxStatementLength) return;
  if (stats_.RecordsCut++ > 0) return;
  stats_.FirstCutOffset =
      carried ? carriedStart_ + cut_ + skipped : LogOffset(reinterpret_cast<const unsigned char*>(statement.data()));
}

void LineScanner::CountLinesTo(const unsigned char* p) {
  if (!json_) return;
  linesEnded_ += CountLineEnds(countedTo_, p, afterCr_);
  countedTo_ = p;
}

// The record with the line's number, where the line begins and what stands
// in it before the statement: the line's first bytes, at most as many as a
// statement may have.
void LineScanner::AddJsonRecord(std::string_view statement, const unsigned char* cutLine, bool carried) {
  StatementRecord record;
  record.Log = settings_.Json->LogName;
  record.Statement = statement;
  if (carried) {
    record.Line = carriedLine_;
    record.Offset = carriedStart_;
    context_ = carriedHead_;
    context_.append(reinterpret_cast<const char*>(cutLine),
                    static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(statement.data()) - cutLine));
    record.Context = context_;
  } else {
    const unsigned char* const line = cutLine - cut_;
    CountLinesTo(line);
    record.Line = linesEnded_ + 1;
    record.Offset = LogOffset(line);
    record.Context = std::string_view(reinterpret_cast<const char*>(line),
                                      static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(statement.data()) - line));
  }
  record.Context = record.Context.substr(0, kMaxStatementLength);
  record_.clear();
  stats_.UndecodedBytes += static_cast<std::int64_t>(AppendJsonRecord(record_, record, settings_.Json->Encoding));
  writer_.AddRecord(record_);
}

}  // namespace corvalen
