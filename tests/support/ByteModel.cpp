#include "ByteModel.h"

#include "ExtractionRun.h"
#include "Progress.h"

namespace corvalen::testing {
namespace {

struct ModelReader {
  unsigned char Buffer[10000];
  int Pos = 0;
  int Count = 0;
  bool Exhausted = false;

  unsigned char Next(MemoryInputFile& input, std::vector<std::string>& progress) {
    if (Pos < Count) return Buffer[Pos++];
    const std::int64_t p = input.Position();
    progress.push_back(ProgressText(p, input.Size()));
    Count = static_cast<int>(input.Read(Buffer, sizeof Buffer));
    Pos = 0;
    if (Count == 0) {
      Exhausted = true;
      return 0;
    }
    Pos = 1;
    return Buffer[0];
  }
};

std::string Find(const std::string& cut, const RunSettings& s) {
  if (cut.size() <= 5) return {};
  for (std::size_t i = 0; i < 5; ++i) {
    for (int k = 0; k < 3; ++k) {
      if (static_cast<unsigned char>(cut[i]) != s.LeadChar[k]) continue;
      const std::string candidate = cut.substr(i, static_cast<std::size_t>(s.MatchLength[k]));
      if (candidate == s.Prefix(static_cast<StatementKind>(k))) return cut.substr(i, 5000);
    }
  }
  return {};
}

}  // namespace

ModelResult RunByteModel(const RunSettings& settings, MemoryInputFile& input) {
  ModelResult result;
  MemoryOutputFile output;
  ModelReader reader;
  while (!reader.Exhausted) {
    std::string line;
    for (;;) {
      const unsigned char byte = reader.Next(input, result.Progress);
      if (reader.Exhausted || byte == 10 || byte == 13) break;
      line.push_back(static_cast<char>(byte));
    }
    std::string cut = line;
    if (settings.TextPosition > 1) {
      const auto drop = static_cast<std::size_t>(settings.TextPosition - 1);
      cut = drop >= line.size() ? std::string() : line.substr(drop);
    }
    const std::string statement = Find(cut, settings);
    if (statement.empty()) continue;
    const std::string record = statement + settings.Separator + "\r\n";
    output.Write(record.data(), record.size());
    const std::int64_t p = input.Position();
    result.Progress.push_back(ProgressText(p, input.Size()));
  }
  result.Output = output.Data;
  return result;
}

ModelResult RunEngine(const RunSettings& settings, MemoryInputFile& input) {
  ModelResult result;
  MemoryOutputFile output;
  TheInputReader.Reset();
  ExtractionRun(settings, input, output, [&result](const std::string& text) { result.Progress.push_back(text); });
  result.Output = output.Data;
  return result;
}

}  // namespace corvalen::testing
