// Writes a debug log for the benchmarks: the same bytes for the same
// arguments on every machine (own generator, no library distributions).
//
//   corvalen-loggen [--size BYTES[K|M|G]] [--share PERCENT] [--eol lf|crlf]
//                   [--seed N] [--one-line] OUTPUT
//
// Lines carry a timestamp and a process/thread id, the recorded text starting
// at column 29 or up to four bytes later. Mostly trace lines and SELECTs; the
// given share of lines are INSERT/UPDATE/DELETE statements on TESTDTA tables
// that the default settings pick out. Near misses (other libraries, lower
// case, a statement one column too far, a statement mid-line) keep the search
// honest, and rare long lines cross many buffers. The count of statements a
// run should find goes to standard output. --one-line writes a single line of
// the given size that starts with a statement and has no line end.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// splitmix64: tiny, fast, and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, n); the bias is far below anything a benchmark can see.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  bool Percent(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 * 100.0 < p; }

 private:
  std::uint64_t state_;
};

const char* const kTables[] = {"F0101", "F4211", "F4201", "F42199", "F0911", "F4311",
                               "F41021", "F4111", "F0006", "F03B11", "F5542001", "F4801"};
const char* const kColumns[] = {"SDKCOO", "SDDOCO", "SDDCTO", "SDLNID", "SDMCU", "SDITM",
                                "SDLITM", "SDUORG", "SDUPRC", "SDAEXP", "SDLTTR", "SDNXTR",
                                "ABAN8", "ABALPH", "GLDOC", "GLAA", "SHSTS", "SLDOCO"};
// Each takes a table name, then a number.
const char* const kTrace[] = {
    "Entering JDB_OpenTable( Table = %s) handle %u",
    "Exiting JDB_CloseTable with Success(%s) after %u ms",
    "Fetched from %s: %u row(s)",
    "JDB_Fetch: table %s, request %u",
    "BSFN GetNextNumber for %s returned %u",
    "Object Requested: %s  LOCK=%u",
    "ENTER JDB_InitBhvr for %s with hUser %u",
    "Obtained dynamic memory for %s, pointer %u",
};

class Writer {
 public:
  Writer(std::FILE* file, std::string eol) : file_(file), eol_(std::move(eol)) {}

  void Line(const std::string& text) {
    buffer_ += text;
    buffer_ += eol_;
    if (buffer_.size() >= (1 << 20)) Flush();
  }

  void Raw(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= (1 << 20)) Flush();
  }

  void Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::perror("corvalen-loggen: write");
      std::exit(1);
    }
    written_ += buffer_.size();
    buffer_.clear();
  }

  std::uint64_t Size() const { return written_ + buffer_.size(); }
  std::size_t EolSize() const { return eol_.size(); }

 private:
  std::FILE* file_;
  std::string eol_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

class LogMaker {
 public:
  LogMaker(std::uint64_t seed, double share) : random_(seed), share_(share) {}

  // The 28 bytes in front of the recorded text.
  std::string Header() {
    const std::uint32_t t = ++tick_ / 7;
    char head[64];
    std::snprintf(head, sizeof head, "Dec 15 %02u:%02u:%02u %04u/%04u   ", (9 + t / 3600) % 24,
                  t / 60 % 60, t % 60, pid_, 3000 + random_.Below(9));
    return head;
  }

  const char* Table() { return kTables[random_.Below(std::size(kTables))]; }
  const char* Column() { return kColumns[random_.Below(std::size(kColumns))]; }

  std::string Value() {
    switch (random_.Below(3)) {
      case 0: return std::to_string(random_.Below(1000000)) + ".000000";
      case 1: return "'" + std::to_string(10000 + random_.Below(90000)) + "'";
      default: return "'" + std::string(1 + random_.Below(12), static_cast<char>('A' + random_.Below(26))) + "'";
    }
  }

  std::string Where() {
    std::string where = " WHERE ( " + std::string(Column()) + " = " + Value();
    for (std::uint32_t n = random_.Below(3); n > 0; --n)
      where += " AND " + std::string(Column()) + " = " + Value();
    return where + " )";
  }

  // A statement the default settings pick out, schema and table given.
  std::string Statement(const std::string& schema) {
    std::string text;
    switch (random_.Below(3)) {
      case 0: {
        const std::uint32_t n = 2 + random_.Below(14);
        std::string columns, values;
        for (std::uint32_t i = 0; i < n; ++i) {
          columns += (i ? ", " : "") + std::string(Column());
          values += (i ? ", " : "") + Value();
        }
        text = "INSERT INTO " + schema + "." + Table() + " ( " + columns + " ) VALUES ( " + values + " )";
        break;
      }
      case 1: {
        text = "UPDATE " + schema + "." + Table() + " SET " + Column() + " = " + Value();
        for (std::uint32_t n = random_.Below(6); n > 0; --n) text += ", " + std::string(Column()) + " = " + Value();
        text += Where();
        break;
      }
      default: text = "DELETE FROM " + schema + "." + Table() + Where(); break;
    }
    return text;
  }

  // One line; `found` tells whether the default settings pick it out.
  std::string Line(bool& found) {
    found = false;
    std::string line = Header();
    if (random_.Percent(share_)) {
      found = true;
      return line + std::string(random_.Below(10) < 7 ? 0 : random_.Below(5), ' ') + Statement("TESTDTA");
    }
    const std::uint32_t kind = random_.Below(1000);
    if (kind < 420) {
      line += std::string(random_.Below(3) * 2, ' ');
      line += "SELECT * FROM TESTDTA." + std::string(Table()) + Where();
    } else if (kind < 430) {
      line += Statement("PRODDTA");  // another library
    } else if (kind < 436) {
      std::string text = Statement("TESTDTA");  // typed in lower case by someone
      for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      line += text;
    } else if (kind < 442) {
      line += "     " + Statement("TESTDTA");  // one column too far
    } else if (kind < 448) {
      line += "Prepared: " + Statement("TESTDTA");  // mid-line
    } else if (kind < 458) {
      line.clear();  // a blank line
    } else if (kind < 459 && random_.Below(10) == 0) {
      // A dump that crosses many buffers.
      line += "BLOB ";
      line.append(2000 + random_.Below(40000), static_cast<char>('0' + random_.Below(10)));
    } else {
      char text[160];
      std::snprintf(text, sizeof text, kTrace[random_.Below(std::size(kTrace))], Table(), random_.Below(100000));
      line += std::string(random_.Below(4) * 2, ' ') + text;
      if (random_.Below(8) == 0) line.resize(line.size() / 2);  // a short, cut-off line
    }
    return line;
  }

 private:
  Random random_;
  double share_;
  std::uint32_t tick_ = 0;
  std::uint32_t pid_ = 4512;
};

bool ParseSize(const char* text, std::uint64_t& size) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  std::uint64_t unit = 1;
  if (*end == 'K') unit = 1ull << 10, ++end;
  else if (*end == 'M') unit = 1ull << 20, ++end;
  else if (*end == 'G') unit = 1ull << 30, ++end;
  if (*end == 'i' && unit > 1) ++end;
  if (*end == 'B' && unit > 1) ++end;
  if (*end != '\0') return false;
  size = value * unit;
  return true;
}

int Usage() {
  std::fputs("Usage: corvalen-loggen [--size BYTES[K|M|G]] [--share PERCENT] [--eol lf|crlf]\n"
             "                       [--seed N] [--one-line] OUTPUT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t size = 100ull << 20;
  double share = 8;
  std::string eol = "\n";
  std::uint64_t seed = 1;
  bool oneLine = false;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--size" && hasValue) {
      if (!ParseSize(argv[++i], size)) return Usage();
    } else if (arg == "--share" && hasValue) {
      share = std::atof(argv[++i]);
    } else if (arg == "--eol" && hasValue) {
      const std::string_view value = argv[++i];
      if (value == "lf") eol = "\n";
      else if (value == "crlf") eol = "\r\n";
      else return Usage();
    } else if (arg == "--seed" && hasValue) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--one-line") {
      oneLine = true;
    } else if (!arg.empty() && arg[0] != '-' && output == nullptr) {
      output = argv[i];
    } else {
      return Usage();
    }
  }
  if (output == nullptr || share < 0 || share > 100) return Usage();

  std::FILE* file = std::fopen(output, "wb");
  if (file == nullptr) {
    std::perror(output);
    return 1;
  }
  Writer writer(file, eol);
  LogMaker maker(seed, share);
  std::uint64_t statements = 0;

  if (oneLine) {
    std::string line = maker.Header() + "INSERT INTO TESTDTA.F4211 ( SDDOCO ) VALUES ( '";
    line.resize(std::min<std::uint64_t>(line.size(), size));
    writer.Raw(line);
    const std::string fill(1 << 20, 'X');
    while (writer.Size() < size)
      writer.Raw(std::string_view(fill).substr(0, std::min<std::uint64_t>(fill.size(), size - writer.Size())));
    statements = size > 34 ? 1 : 0;
  } else {
    // Whole lines while they fit; the rest becomes one trace line of the
    // exact length left, so the file ends with a line end.
    for (;;) {
      bool found = false;
      const std::string line = maker.Line(found);
      if (writer.Size() + line.size() + writer.EolSize() > size) break;
      writer.Line(line);
      statements += found;
    }
    const std::uint64_t left = size - writer.Size();
    if (left >= writer.EolSize()) {
      std::string line = maker.Header() + "Exiting";
      line.resize(left - writer.EolSize(), '.');
      writer.Line(line);
    } else {
      writer.Raw(std::string(left, '\n'));
    }
  }
  writer.Flush();
  if (std::fclose(file) != 0) {
    std::perror(output);
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(statements));
  return 0;
}
