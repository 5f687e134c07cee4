// Writes the logs that both builds of corvalen-extract are run on: all line
// ends, NULs and bytes above 127, lines past every limit, statements at
// every offset of the window, and sizes whose progress falls near halves.
// Usage: GenerateLogs FOLDER
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

const char* const kPieces[] = {
    "INSERT INTO TESTDTA.F0101 VALUES (1)", "UPDATE TESTDTA.F4211 SET A=1", "DELETE FROM TESTDTA.F1",
    "update testdta.f1", "SELECT * FROM X", "UP", "U", "AB", "\x01", " ", "    ", "xyz", "\r",
    "\n", "\r\n", "\n\r", "\x1a", "\xE9\xFF", "UPDATE TEST", "GO;",
};

std::string Mixed(std::mt19937& random, std::size_t size) {
  std::string log;
  while (log.size() < size) {
    const unsigned roll = random() % 100;
    if (roll < 2) {
      log.append(4000 + random() % 9000, static_cast<char>('a' + random() % 3));
    } else if (roll < 5) {
      log.push_back(static_cast<char>(random() % 256));
    } else if (roll < 8) {
      log.push_back('\0');
    } else if (roll < 40) {
      log.append(random() % 40, ' ');
    } else {
      log += kPieces[random() % std::size(kPieces)];
    }
    if (random() % 4 == 0) {
      const char* ends[] = {"\n", "\r\n", "\r"};
      log += ends[random() % 3];
    }
  }
  log.resize(size);
  return log;
}

// Debug-log-like lines: a time stamp to column 28, a statement or a note.
std::string Lines(std::mt19937& random, std::size_t size) {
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
    line.resize(28 + random() % 5, ' ');
    line += statements[random() % std::size(statements)];
    line += std::to_string(random() % 100000);
    if (random() % 50 == 0) line.append(6000, 'X');  // past the statement limit
    log += line + "\r\n";
  }
  log.resize(size);
  return log;
}

bool Save(const std::string& dir, const std::string& name, const std::string& data) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << data;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: GenerateLogs FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::mt19937 random(20261215);
  bool ok = Save(dir, "empty.log", "") && Save(dir, "one-byte.log", "U") &&
            Save(dir, "no-line-end.log", std::string(28, ' ') + "UPDATE TESTDTA.F1 SET A=1");
  // Refills at 230 of 400 and 236 of 800 buffers land next to halves.
  ok = ok && Save(dir, "lines-400-buffers.log", Lines(random, 4000000)) &&
       Save(dir, "lines-800-buffers.log", Lines(random, 8000000)) &&
       Save(dir, "lines-8-buffers.log", Lines(random, 80000)) &&
       Save(dir, "lines-2.5-buffers.log", Lines(random, 25000));
  for (int i = 0; ok && i < 12; ++i) {
    const std::size_t sizes[] = {200, 9999, 10001, 35000, 123457, 300000};
    ok = Save(dir, "mixed-" + std::to_string(i) + ".log", Mixed(random, sizes[i % std::size(sizes)]));
  }
  if (!ok) {
    std::fprintf(stderr, "GenerateLogs: cannot write to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
