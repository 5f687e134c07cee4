/*
 * Builds JSON lines out of a log's raw bytes. AppendJsonRecord writes the keys and numbers itself
 * and hands the texts to AppendJsonString, which sends ASCII through AppendEscaped and decodes the
 * rest by the encoding asked for. Everything is appended to the caller's string; what is returned
 * counts the bytes that could not be read.
 */
#include "JsonRecord.h"

#include "Utf8.h"

namespace corvalen {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252's 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendEscaped(std::string& json, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': json += "\\\""; return;
    case '\\': json += "\\\\"; return;
    case '\b': json += "\\b"; return;
    case '\f': json += "\\f"; return;
    case '\n': json += "\\n"; return;
    case '\r': json += "\\r"; return;
    case '\t': json += "\\t"; return;
    default: break;
  }
  if (c < 0x20) {
    json += "\\u00";
    json += kHex[c >> 4];
    json += kHex[c & 0xF];
  } else {
    AppendUtf8(json, c);
  }
}

}  // namespace

std::size_t AppendJsonString(std::string& json, std::string_view bytes, TextEncoding encoding) {
  std::size_t unreadable = 0;
  json += '"';
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      AppendEscaped(json, byte);
      ++i;
    } else if (encoding == TextEncoding::Windows1252) {
      // 0x80 takes entry 0, U+20AC; from 0xA0 up the byte is its own code point.
      AppendUtf8(json, byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
      ++i;
    } else {
      std::size_t length = 0;
      char32_t c = DecodeUtf8(bytes.substr(i), length);
      if (c == kNotUtf8) {
        c = kReplacement;
        ++unreadable;
      }
      AppendUtf8(json, c);
      // `length` has to be at least 1 on a failure too, or the loop would stay on the same byte.
      i += length;
    }
  }
  json += '"';
  return unreadable;
}

std::size_t AppendJsonRecord(std::string& json, const StatementRecord& record, TextEncoding encoding) {
  // LooksLikeStatementsFile knows a JSON file by this opening, so `log` must stay the first key,
  // written without blanks.
  json += "{\"log\":";
  // The name is read as UTF-8 whatever the log's encoding, and its count is left out of the
  // result.
  AppendJsonString(json, record.Log, TextEncoding::Utf8);
  json += ",\"line\":";
  json += std::to_string(record.Line);
  json += ",\"offset\":";
  json += std::to_string(record.Offset);
  json += ",\"context\":";
  std::size_t unreadable = AppendJsonString(json, record.Context, encoding);
  json += ",\"statement\":";
  unreadable += AppendJsonString(json, record.Statement, encoding);
  json += "}\n";
  return unreadable;
}

}  // namespace corvalen
