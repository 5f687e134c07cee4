// What a statements file begins with, so that a file that is none (a log
// given in its place, the names swapped) is known before it is written over.
#pragma once

#include <cstddef>
#include <string_view>

#include "RunSettings.h"

namespace corvalen {

// How many of a file's first bytes LooksLikeStatementsFile needs.
std::size_t StatementsFileStartLength(const RunSettings& settings);

// Whether `start`, a file's first StatementsFileStartLength bytes (or all
// of a shorter file), begins as a run with `settings` begins its file: a
// record, that is a statement (at least one byte, no CR or LF, at most
// kMaxStatementLength bytes) followed by the separator and the record end;
// with JSON records, the opening of such a record.
bool LooksLikeStatementsFile(std::string_view start, const RunSettings& settings);

}  // namespace corvalen
