#include "StatementsFile.h"

#include <algorithm>
#include <string>

#include "StatementFinder.h"

namespace corvalen {

namespace {

// How every JSON record begins; no debug log line does.
constexpr std::string_view kJsonRecordStart = "{\"log\":\"";

}  // namespace

std::size_t StatementsFileStartLength(const RunSettings& settings) {
  if (settings.Json) return kJsonRecordStart.size();
  return kMaxStatementLength + settings.Separator.size() + settings.RecordEnd.size();
}

bool LooksLikeStatementsFile(std::string_view start, const RunSettings& settings) {
  if (settings.Json) return start.starts_with(kJsonRecordStart);
  const std::string tail = settings.Separator + settings.RecordEnd;
  // The statement ends at the latest where its line does; the separator
  // may hold line ends of its own, so each place up to there is tried.
  const std::size_t lineEnd = std::min(start.find_first_of("\r\n"), start.size());
  const std::size_t last = std::min<std::size_t>(lineEnd, kMaxStatementLength);
  for (std::size_t length = 1; length <= last; ++length)
    if (start.substr(length, tail.size()) == tail) return true;
  return false;
}

}  // namespace corvalen
