/*
 * Turns the texts a user typed into the values a run works with. MakeRunSettings parses the
 * position first and stops there when it fails; otherwise it copies the texts into the settings
 * and derives each kind's lead byte and match length from the copies. The prefixes must therefore
 * be stored before the loop that reads them back through Prefix.
 */
#include "RunSettings.h"

namespace corvalen {
namespace {

bool IsBlank(unsigned char c) { return c <= 32; }

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Delete leaves the switch for the last return, so a value outside the three kinds gets
// DeletePrefix too and no path ends without a result.
const std::string& RunSettings::Prefix(StatementKind kind) const {
  switch (kind) {
    case StatementKind::Insert: return InsertPrefix;
    case StatementKind::Update: return UpdatePrefix;
    case StatementKind::Delete: break;
  }
  return DeletePrefix;
}

// The result is a view into `text` and must not outlive it. In a text of blanks only, the first
// loop carries `begin` to `end` and the result is empty.
std::string_view TrimText(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::optional<std::int32_t> ParsePosition(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return std::nullopt;

  if (text[i] == '$') {
    ++i;
    if (i == text.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(static_cast<unsigned char>(text[i]));
      // The limit is checked before the multiplication: 0x0FFFFFFF * 16 + 15 is just 0xFFFFFFFF,
      // while a ninth significant digit is refused. Leading zeros keep the value at 0 and cost
      // nothing.
      if (digit < 0 || value > 0x0FFFFFFFu) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // From 0x80000000 up the value stands for its two's-complement negative.
    return static_cast<std::int32_t>(value);
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    // At most 2147483647 * 10 + 9 before the check below, which 64 bits hold.
    value = value * 10 + (c - '0');
    // -2147483648 is refused as well: it can only be written as $80000000.
    if (value > 2147483647) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<RunSettings> MakeRunSettings(const SettingsTexts& texts, const SettingsRules& rules) {
  const std::optional<std::int32_t> position = ParsePosition(texts.Position);
  if (!position) return std::nullopt;

  RunSettings settings;
  settings.InputFileName = rules.TrimFileNames ? std::string(TrimText(texts.InputFileName)) : texts.InputFileName;
  settings.OutputFileName = rules.TrimFileNames ? std::string(TrimText(texts.OutputFileName)) : texts.OutputFileName;
  settings.InsertPrefix = texts.InsertPrefix;
  settings.UpdatePrefix = texts.UpdatePrefix;
  settings.DeletePrefix = texts.DeletePrefix;
  settings.TextPosition = *position;
  settings.Separator = texts.Separator;
  settings.RecordEnd = rules.RecordEnd == LineEnd::Lf ? "\n" : "\r\n";
  // Takes the name from `settings`, so it is the trimmed one when the rules trim.
  if (rules.JsonEncoding) settings.Json = JsonRecords{settings.InputFileName, *rules.JsonEncoding};
  for (int k = 0; k < kStatementKindCount; ++k) {
    const std::string& prefix = settings.Prefix(static_cast<StatementKind>(k));
    // An empty prefix leads with 0x01 and matches a line holding that byte.
    settings.LeadChar[k] = prefix.empty() ? 0x01 : static_cast<unsigned char>(prefix[0]);
    // Blanks at either end count out of the length but stay in the compared
    // text, so such a prefix matches nothing.
    settings.MatchLength[k] = static_cast<std::int32_t>(TrimText(prefix).size());
  }
  return settings;
}

}  // namespace corvalen
