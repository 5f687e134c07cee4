#include "QuotedName.h"

#include "Utf8.h"

namespace corvalen {
namespace {

// Length of the well-formed UTF-8 character that starts `text` and is
// printable as far as a terminal goes (no C1 control); 0 when there is none.
std::size_t PrintableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  if (lead < 0x80) return 0;
  // Names are UTF-8 on every system (the Windows programs convert theirs).
  std::size_t length = 0;
  const char32_t c = DecodeUtf8(text, length);
  return c == kNotUtf8 || c < 0xA0 ? 0 : length;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + (byte >> 3 & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string QuotedName(std::string_view name) {
  std::string out;
  bool quoted = false;  // inside '...'
  const auto close = [&] {
    if (quoted) out += '\'';
    quoted = false;
  };
  std::size_t i = 0;
  while (i < name.size()) {
    if (name[i] == '\'') {
      close();
      out += "\\'";
      ++i;
      continue;
    }
    std::size_t length = PrintableSequence(name.substr(i));
    if (length > 0) {
      if (!quoted) out += '\'';
      quoted = true;
      out.append(name.substr(i, length));
      i += length;
      continue;
    }
    close();
    out += "$'";
    do {
      AppendEscaped(out, static_cast<unsigned char>(name[i++]));
    } while (i < name.size() && name[i] != '\'' && PrintableSequence(name.substr(i)) == 0);
    out += '\'';
  }
  close();
  return out.empty() ? "''" : out;
}

}  // namespace corvalen
