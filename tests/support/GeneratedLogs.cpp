/*
 * Builds test logs by appending random pieces until the size is reached, then cutting to exactly
 * that size. Both builders draw from the caller's generator alone, so within one build the same
 * generator state and size give the same log.
 */
#include "GeneratedLogs.h"

#include <cstdio>
#include <iterator>

namespace corvalen::testing {
namespace {

const char* const kPieces[] = {
    "INSERT INTO TESTDTA.F0101 VALUES (1)", "UPDATE TESTDTA.F4211 SET A=1", "DELETE FROM TESTDTA.F1",
    "update testdta.f1", "SELECT * FROM X", "UP", "U", "AB", "\x01", " ", "    ", "xyz", "\r",
    "\n", "\r\n", "\n\r", "\x1a", "\xE9\xFF", "UPDATE TEST", "GO;",
};

}  // namespace

std::string MixedLog(std::mt19937& random, std::size_t size) {
  std::string log;
  while (log.size() < size) {
    const unsigned roll = random() % 100;
    // Out of 100 rolls, 3 give a long run, 2 a random byte, 3 a NUL, 32 up to 44 blanks and 60 a
    // piece from the table.
    if (roll < 3) {
      log.append(4000 + random() % 9000, static_cast<char>('a' + random() % 3));  // long run
    } else if (roll < 5) {
      log.push_back(static_cast<char>(random() % 256));
    } else if (roll < 8) {
      log.push_back('\0');
    } else if (roll < 40) {
      log.append(random() % 45, ' ');
    } else {
      log += kPieces[random() % std::size(kPieces)];
    }
    if (random() % 4 == 0) {
      const char* const ends[] = {"\n", "\r\n", "\r"};
      log += ends[random() % std::size(ends)];
    }
  }
  log.resize(size);
  return log;
}

std::string DebugLog(std::mt19937& random, std::size_t size) {
  const char* const statements[] = {
      "INSERT INTO TESTDTA.F4211 ( SDKCOO, SDDOCO ) VALUES ( '00001', ",
      "UPDATE TESTDTA.F4201 SET SHSTS='540' WHERE ( SHDOCO = ",
      "DELETE FROM TESTDTA.F0911 WHERE GLDOC = ",
      "SELECT * FROM TESTDTA.F0101 WHERE ABAN8 = ",
      "Fetched rows: ",
  };
  std::string log;
  while (log.size() < size) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "Dec 15 09:%02u:%02u 4512/3320", static_cast<unsigned>(random() % 60),
                  static_cast<unsigned>(random() % 60));
    std::string line = stamp;
    // The stamp is 25 characters, so resizing to 28 to 32 pads it and cuts nothing; the statement
    // then starts at position 29 to 33.
    line.resize(kLead.size() + random() % 5, ' ');
    line += statements[random() % std::size(statements)];
    line += std::to_string(random() % 100000);
    if (random() % 50 == 0) line.append(6000, 'X');  // past the statement limit
    log += line + "\r\n";
  }
  // The cut can fall anywhere, even between the CR and LF of the last line.
  log.resize(size);
  return log;
}

}  // namespace corvalen::testing
