// The inputs of one run, taken from seven texts as the user typed them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "JsonRecord.h"

namespace corvalen {

// Always tested in this order.
enum class StatementKind { Insert = 0, Update = 1, Delete = 2 };
inline constexpr int kStatementKindCount = 3;

// The seven fields of the main window, exactly as typed.
struct SettingsTexts {
  std::string InputFileName = "C:\\JDEDEBUG.LOG";
  std::string OutputFileName = "C:\\JDEDEBUG_SQL.LOG";
  std::string InsertPrefix = "INSERT INTO TESTDTA.F";
  std::string UpdatePrefix = "UPDATE TESTDTA.F";
  std::string DeletePrefix = "DELETE FROM TESTDTA.F";
  std::string Position = "29";
  std::string Separator = ";";
};

// How each record ends in the statements file.
enum class LineEnd { CrLf, Lf };

// What a front end decides beyond the seven texts.
struct SettingsRules {
  // Blanks and control bytes around the file names go, as in a typed field.
  // A command line hands the names over already delimited by the shell.
  bool TrimFileNames = true;
  LineEnd RecordEnd = LineEnd::CrLf;
  // JSON records, the log's bytes read in this encoding, instead of the
  // statements file's records.
  std::optional<TextEncoding> JsonEncoding;
};

// Records as JSON lines with where each stands in the log (`--format
// jsonl`), instead of statement, separator and line end.
struct JsonRecords {
  std::string LogName;  // as given, in UTF-8
  TextEncoding Encoding = TextEncoding::Windows1252;
};

struct RunSettings {
  std::string InputFileName;   // trimmed, unless the rules say otherwise
  std::string OutputFileName;
  std::string InsertPrefix;
  std::string UpdatePrefix;
  std::string DeletePrefix;
  std::int32_t TextPosition = 29;  // 1-based column where statements start
  std::string Separator;
  std::string RecordEnd = "\r\n";  // after the separator
  std::optional<JsonRecords> Json;  // none: the statements file's records

  // Per kind, indexed by StatementKind.
  std::array<unsigned char, kStatementKindCount> LeadChar{};
  std::array<std::int32_t, kStatementKindCount> MatchLength{};

  const std::string& Prefix(StatementKind kind) const;
};

// Removes the bytes of code 0 to 32 at both ends.
std::string_view TrimText(std::string_view text);

// Parses a column position: blanks, then decimal with an optional sign or
// `$` and hexadecimal, and nothing after. Empty on failure.
std::optional<std::int32_t> ParsePosition(std::string_view text);

// Parses the position first (empty result when it fails), then works out the
// lead characters and match lengths.
std::optional<RunSettings> MakeRunSettings(const SettingsTexts& texts, const SettingsRules& rules = {});

}  // namespace corvalen
