#include "ByteModel.h"

#include <algorithm>

#include "ExtractionRun.h"
#include "InputReader.h"
#include "JsonRecord.h"
#include "Progress.h"
#include "ReadAhead.h"

namespace corvalen::testing {
namespace {

// Writes down what is asked of the file beneath it.
class CallRecorder final : public InputFile {
 public:
  CallRecorder(InputFile& file, std::vector<std::string>& calls) : file_(file), calls_(calls) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    const std::size_t got = file_.Read(buffer, n);
    calls_.push_back("R" + std::to_string(n) + "=" + std::to_string(got));
    return got;
  }
  // Where the run reads in place, each refill is one read here too.
  const unsigned char* ReadInPlace(std::size_t n, std::size_t& got) override {
    const unsigned char* data = file_.ReadInPlace(n, got);
    if (data != nullptr) calls_.push_back("R" + std::to_string(n) + "=" + std::to_string(got));
    return data;
  }
  // Not written down: the run counts the bytes handed out rather than ask,
  // and the progress texts show whether it counts right.
  std::int64_t Position() const override { return file_.Position(); }
  std::int64_t Size() override {
    const std::int64_t size = file_.Size();
    calls_.push_back("S" + std::to_string(size));
    return size;
  }
  const std::string& Path() const override { return file_.Path(); }
  bool ReadMayWait(std::size_t n) const override { return file_.ReadMayWait(n); }
  std::optional<FileIdentity> Identity() const override { return file_.Identity(); }

 private:
  InputFile& file_;
  std::vector<std::string>& calls_;
};

// The test's file, lent to a wrapper that wants to own its target.
class Lent final : public InputFile {
 public:
  explicit Lent(InputFile& file) : file_(file) {}
  std::size_t Read(void* buffer, std::size_t n) override { return file_.Read(buffer, n); }
  std::int64_t Position() const override { return file_.Position(); }
  std::int64_t Size() override { return file_.Size(); }
  const std::string& Path() const override { return file_.Path(); }
  std::optional<FileIdentity> Identity() const override { return file_.Identity(); }

 private:
  InputFile& file_;
};

struct ModelReader {
  unsigned char Buffer[10000];
  int Pos = 0;
  int Count = 0;
  bool Exhausted = false;

  std::int64_t SizeAtRefill = 0;
  std::int64_t Largest = 0;
  bool Shrunk = false;

  unsigned char Next(InputFile& input, std::vector<std::string>& progress) {
    if (Pos < Count) return Buffer[Pos++];
    const std::int64_t p = input.Position();
    SizeAtRefill = input.Size();
    Shrunk = Shrunk || SizeAtRefill < Largest;
    Largest = std::max(Largest, SizeAtRefill);
    progress.push_back(ProgressText(p, SizeAtRefill));
    Count = static_cast<int>(input.Read(Buffer, sizeof Buffer));
    Pos = 0;
    if (Count == 0) {
      Exhausted = true;
      // The size is asked once more at the end, to tell a log cut under the run.
      if (Largest > 0 && !Shrunk) input.Size();
      return 0;
    }
    Pos = 1;
    return Buffer[0];
  }
};

// The statement and where it begins in the cut line.
std::pair<std::string, std::size_t> Find(const std::string& cut, const RunSettings& s) {
  if (cut.size() <= 5) return {};
  for (std::size_t i = 0; i < 5; ++i) {
    for (int k = 0; k < 3; ++k) {
      if (static_cast<unsigned char>(cut[i]) != s.LeadChar[k]) continue;
      const std::string candidate = cut.substr(i, static_cast<std::size_t>(s.MatchLength[k]));
      if (candidate == s.Prefix(static_cast<StatementKind>(k))) return {cut.substr(i, 5000), i};
    }
  }
  return {};
}

}  // namespace

ModelResult RunByteModel(const RunSettings& settings, MemoryInputFile& file, SizeAfterRecord rule) {
  ModelResult result;
  CallRecorder input(file, result.Calls);
  MemoryOutputFile output;
  ModelReader reader;
  // For JSON records: the bytes taken, and the lines ended as an editor
  // counts them (a CR LF is one line end, not two).
  std::int64_t taken = 0;
  std::int64_t linesEnded = 0;
  unsigned char last = 0;
  while (!reader.Exhausted) {
    const std::int64_t lineOffset = taken;
    const std::int64_t lineNumber = linesEnded + 1;
    std::string line;
    for (;;) {
      const unsigned char byte = reader.Next(input, result.Progress);
      if (reader.Exhausted) break;
      ++taken;
      const bool lfOfCrLf = byte == 10 && last == 13;
      last = byte;
      if (byte == 10 || byte == 13) {
        if (!lfOfCrLf) ++linesEnded;
        break;
      }
      line.push_back(static_cast<char>(byte));
    }
    std::size_t drop = 0;
    std::string cut = line;
    if (settings.TextPosition > 1) {
      drop = static_cast<std::size_t>(settings.TextPosition - 1);
      cut = drop >= line.size() ? std::string() : line.substr(drop);
    }
    const auto [statement, at] = Find(cut, settings);
    if (statement.empty()) continue;
    std::string record = statement + settings.Separator + settings.RecordEnd;
    if (settings.Json) {
      record.clear();
      const std::string context = line.substr(0, std::min<std::size_t>(drop + at, 5000));
      result.UndecodedBytes += static_cast<std::int64_t>(AppendJsonRecord(
          record, {settings.Json->LogName, lineNumber, lineOffset, context, statement}, settings.Json->Encoding));
    }
    output.Write(record.data(), record.size());
    const std::int64_t p = input.Position();
    const std::int64_t size = rule == SizeAfterRecord::AskedAnew ? input.Size() : reader.SizeAtRefill;
    result.Progress.push_back(ProgressText(p, size));
  }
  result.Output = output.Data;
  return result;
}

ModelResult RunEngine(const RunSettings& settings, MemoryInputFile& file, std::size_t readAheadBlock,
                      MemoryOutputFile* output) {
  ModelResult result;
  std::unique_ptr<InputFile> ahead;
  if (readAheadBlock > 0) ahead = std::make_unique<ReadAheadInput>(std::make_unique<Lent>(file), readAheadBlock);
  CallRecorder input(ahead ? *ahead : file, result.Calls);
  MemoryOutputFile ownOutput;
  MemoryOutputFile& out = output != nullptr ? *output : ownOutput;
  TheInputReader.Reset();
  // Repeats are taken as counts, as the front ends take them, and given out
  // one by one: the texts are then those of a call each. A repeat of any
  // other text than the last is kept as such, to differ from every model.
  std::vector<std::string>& texts = result.Progress;
  const ProgressReceiver show([&texts](const std::string& text) { texts.push_back(text); },
                          [&texts](const std::string& text, std::size_t times) {
                            if (texts.empty() || texts.back() != text) texts.push_back("repeat of " + text);
                            texts.insert(texts.end(), times, text);
                          });
  result.UndecodedBytes = ExtractionRun(settings, input, out, show).UndecodedBytes;
  result.Output = out.Data;
  return result;
}

std::string DefaultOutput(const std::string& log) {
  MemoryInputFile input(log);
  return RunByteModel(*MakeRunSettings(SettingsTexts{}), input).Output;
}

bool IsCutShortOf(const std::string& output, const std::string& full) {
  if (output.empty()) return true;
  const std::string end = ";\r\n";
  if (output.size() < end.size() || output.compare(output.size() - end.size(), end.size(), end) != 0) return false;
  const std::size_t before = output.size() > end.size() ? output.rfind("\r\n", output.size() - end.size() - 1) : std::string::npos;
  const std::size_t last = before == std::string::npos ? 0 : before + 2;
  const std::size_t statement = output.size() - end.size() - last;
  return full.compare(0, last + statement, output, 0, last + statement) == 0 && full.size() >= last + statement;
}

}  // namespace corvalen::testing
