// The run's own work without the system's: the log is read into memory
// once, then scanned again and again through the read-ahead with every
// statement thrown away, and the processor time of each pass printed. On a
// shared machine the system calls' share moves a run's time more than a
// change to the scan does; this shows the scan alone.
//
//   corvalen-scan-cpu LOG [PASSES]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ExtractionRun.h"
#include "InputReader.h"
#include "LineMasks.h"
#include "ReadAhead.h"
#include "RunSettings.h"

namespace {

class LogInMemory final : public corvalen::InputFile {
 public:
  explicit LogInMemory(const std::string& data) : data_(data) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    const std::size_t given = std::min(n, data_.size() - at_);
    std::memcpy(buffer, data_.data() + at_, given);
    at_ += given;
    return given;
  }
  std::int64_t Position() const override { return static_cast<std::int64_t>(at_); }
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  const std::string& Path() const override { return path_; }
  std::optional<corvalen::FileIdentity> Identity() const override { return std::nullopt; }

 private:
  const std::string& data_;
  std::size_t at_ = 0;
  std::string path_ = "log";
};

class Discard final : public corvalen::OutputFile {
 public:
  void Write(const void*, std::size_t n) override { written += n; }
  void Close() override {}
  const std::string& Path() const override { return path_; }
  std::size_t written = 0;

 private:
  std::string path_ = "out";
};

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LOG [PASSES]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int passes = argc > 2 ? std::atoi(argv[2]) : 9;
  const auto settings = corvalen::MakeRunSettings({}, {});
  // Every way the processor has, each timed on its own passes.
  for (const corvalen::VectorWay way : corvalen::kVectorWays) {
    if (!corvalen::UseVectorWay(way)) continue;
    std::vector<double> times;
    std::size_t written = 0;
    for (int pass = 0; pass < passes; ++pass) {
      corvalen::ReadAheadInput input(std::make_unique<LogInMemory>(log));
      Discard output;
      corvalen::TheInputReader.Reset();
      const double start = CpuMs();
      corvalen::ExtractionRun(*settings, input, output, {});
      times.push_back(CpuMs() - start);
      written = output.written;
    }
    std::sort(times.begin(), times.end());
    std::printf("%s, %s: %zu bytes of statements; processor ms per pass: min %.2f, median %.2f\n", argv[1],
                corvalen::VectorWayName(way), written, times.front(), times[times.size() / 2]);
  }
}
