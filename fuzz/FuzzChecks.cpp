/*
 * Turns fuzz bytes into settings, a log and file faults, runs the engine on them and compares the
 * outcome with a simpler reference. A check returns an empty string when all agrees, otherwise a
 * text describing the first difference. CheckRun sets the engine against the byte model for each
 * way of making masks, CheckPosition sets ParsePosition against ReferencePosition, and
 * CheckSeveralLogs sets one Go command over many logs against a command for each log alone. Decode
 * gives the input its meaning for both kinds of run.
 */
#include "FuzzChecks.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ByteModel.h"
#include "ExtractionRun.h"
#include "GoCommand.h"
#include "InputReader.h"
#include "MemoryFiles.h"
#include "ReadAhead.h"
#include "RunSettings.h"
#include "VectorWays.h"

namespace corvalen::fuzzing {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::ModelResult;

// Makes bytes readable in a failure message: a newline shows as \x0A, and a backslash is escaped
// too, so that it cannot be taken for the start of an escape. At most 200 bytes are shown, but the
// count given is that of the whole text.
std::string Escaped(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "'";
  for (const char c : text.substr(0, 200)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  if (text.size() > 200) out += "...";
  return out + "' (" + std::to_string(text.size()) + " bytes)";
}

// Gives "7" for "007" and an empty view for "000", which the callers take as the value 0.
std::string_view StripLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Reads the fuzz input as a sequence of fields; past the end it gives zeros
// and empty texts, so every input decodes to something.
class Decoder {
 public:
  explicit Decoder(std::string_view data) : data_(data) {}

  unsigned Byte() {
    if (data_.empty()) return 0;
    const auto b = static_cast<unsigned char>(data_[0]);
    data_.remove_prefix(1);
    return b;
  }

  // A length byte, 255 meaning a longer text whose length follows in two
  // bytes, so prefixes of thousands of bytes stay within reach.
  std::string Text() {
    std::size_t length = Byte();
    if (length == 255) length += Byte() | (Byte() << 8);
    // The length asked for can reach 255 + 65535 = 65790; it is cut to what is left, so a short
    // input still gives a text.
    length = std::min(length, data_.size());
    std::string text(data_.substr(0, length));
    data_.remove_prefix(length);
    return text;
  }

  // Empties the decoder, so whatever is read after it comes out as zero or empty.
  std::string Rest() {
    std::string rest(data_);
    data_ = {};
    return rest;
  }

 private:
  std::string_view data_;
};

// What a fuzz input asks for, decoded once and shared by both runs.
struct Plan {
  // A text that the input does not set keeps the default from SettingsTexts.
  SettingsTexts texts;
  bool positionRefused = false;
  // Counted from 0; -1 means that no read fails.
  int failingRead = -1;
  // Bytes the output takes before writes fail; SIZE_MAX stands for no limit.
  std::size_t capacity = SIZE_MAX;
  std::string growth;
  // Bit n lets the file grow at the reads whose number leaves n when divided by 8.
  unsigned growthMask = 0;
  int truncateRead = -1;
  unsigned truncateKeep = 0;  // in 256ths of the size at that read
  std::string log;
};

constexpr std::size_t kMaxLog = 128 * 1024;

// The first byte holds switches and the fields follow in a fixed order, so moving a read here
// changes what every stored input means. Bits 1, 2 and 4 keep the default prefixes, position and
// separator; 8 asks for a failing read, 16 for a limited output, 32 for a growing file, 64 for a
// truncation and 128 for a repeated log.
Plan Decode(std::string_view data) {
  Decoder in(data);
  Plan plan;
  const unsigned mode = in.Byte();
  if ((mode & 1) == 0) {
    plan.texts.InsertPrefix = in.Text();
    plan.texts.UpdatePrefix = in.Text();
    plan.texts.DeletePrefix = in.Text();
  }
  if ((mode & 2) == 0) plan.texts.Position = in.Text();
  if ((mode & 4) == 0) plan.texts.Separator = in.Text();
  // One fault at most: CheckRunOneWay works out the expected output differently for a failing read
  // and for a full medium, and has no rule for both together.
  if (mode & 8) {
    plan.failingRead = static_cast<int>(in.Byte() % 32);
  } else if (mode & 16) {
    plan.capacity = in.Byte() | (in.Byte() << 8) | (in.Byte() << 16);
  }
  // Not combined with a failing read, because the lines expected before that read are cut from
  // plan.log, which must then be what the file held.
  if (plan.failingRead < 0 && (mode & 32)) {
    plan.growth = in.Text();
    plan.growthMask = in.Byte();
    if (mode & 64) {
      plan.truncateRead = static_cast<int>(in.Byte() % 16);
      plan.truncateKeep = in.Byte();
    }
  }
  const unsigned repeat = (mode & 128) ? in.Byte() + 1 : 1;
  const std::string body = in.Rest();
  // Whole copies only: a body of 50000 bytes repeated 5 times stops at two copies, as a third
  // would pass kMaxLog. A body longer than kMaxLog leaves the log empty.
  for (unsigned r = 0; r < repeat && plan.log.size() + body.size() <= kMaxLog; ++r) plan.log += body;
  return plan;
}

// The function keeps a reference to the plan, which must outlive it. An unchanging file gives an
// empty function, and CheckRunOneWay tests for that to learn whether the log stayed the same.
std::function<void(int, std::string&)> Hook(const Plan& plan) {
  if (plan.growth.empty() && plan.truncateRead < 0) return {};
  return [&plan](int read, std::string& file) {
    // 128 keeps half of the file and 0 empties it. Truncation comes before growth, so one read can
    // do both.
    if (read == plan.truncateRead) file.resize(file.size() * plan.truncateKeep / 256);
    // A mask of 5 adds the text at reads 0, 2, 8, 10 and so on. The size limit ends the growth, as
    // otherwise a run might never catch up with the end of the file.
    if (((plan.growthMask >> (read % 8)) & 1) && file.size() < 4 * kMaxLog) file += plan.growth;
  };
}

struct EngineResult {
  std::string output;
  std::vector<std::string> progress;
  std::vector<std::string> calls;
  bool failed = false;
};

// Works out anew what the settings must hold for each prefix and compares. For a prefix of space,
// A, B, space the lead is the space, the match length is 2 and the stored prefix is still all four
// bytes.
std::string CheckSettings(const SettingsTexts& texts, const RunSettings& s) {
  // Indexed by StatementKind, so the order here must be that of its values.
  const std::string* prefixes[] = {&texts.InsertPrefix, &texts.UpdatePrefix, &texts.DeletePrefix};
  for (int k = 0; k < kStatementKindCount; ++k) {
    const std::string& p = *prefixes[k];
    // An empty prefix has no first byte; the settings must then hold 0x01 as its lead.
    const unsigned char lead = p.empty() ? 0x01 : static_cast<unsigned char>(p[0]);
    std::size_t begin = 0;
    std::size_t end = p.size();
    while (begin < end && static_cast<unsigned char>(p[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(p[end - 1]) <= 32) --end;
    if (s.LeadChar[k] != lead || s.MatchLength[k] != static_cast<std::int32_t>(end - begin) ||
        s.Prefix(static_cast<StatementKind>(k)) != p) {
      return "settings of kind " + std::to_string(k) + " for prefix " + Escaped(p);
    }
  }
  if (s.Separator != texts.Separator) return "separator changed";
  return {};
}

std::string Mismatch(const char* what, std::string_view got, std::string_view expected) {
  return std::string(what) + " differs\n  run:   " + Escaped(got) + "\n  model: " + Escaped(expected);
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + " ";
  return out;
}

}  // namespace

// A second, plainly written parser to hold ParsePosition against; sharing code with it would hide
// a common error. Leading spaces are skipped, then comes either $ with hexadecimal digits or an
// optional sign with decimal ones. Anything after the digits, even a space, refuses the text.
std::optional<std::int32_t> ReferencePosition(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(start);
  if (rest[0] == '$') {
    const std::string_view digits = rest.substr(1);
    if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
      return std::nullopt;
    const std::string_view significant = StripLeadingZeros(digits);
    // Eight significant digits fill 32 bits, so stoul cannot overflow, and $00000000001 is still
    // accepted.
    if (significant.size() > 8) return std::nullopt;
    const unsigned long value = significant.empty() ? 0 : std::stoul(std::string(significant), nullptr, 16);
    // The 32 bits are taken as they are: $FFFFFFFF gives -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  const bool negative = rest[0] == '-';
  if (rest[0] == '-' || rest[0] == '+') rest.remove_prefix(1);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const std::string_view significant = StripLeadingZeros(rest);
  // Texts of equal length compare as their numbers do, hence the length test first. The limit
  // applies before the sign, so -2147483648 is refused while -2147483647 passes.
  if (significant.size() > 10 || (significant.size() == 10 && significant > "2147483647")) return std::nullopt;
  const long long value = significant.empty() ? 0 : std::stoll(std::string(significant));
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string CheckPosition(std::string_view text) {
  const std::optional<std::int32_t> got = ParsePosition(text);
  const std::optional<std::int32_t> expected = ReferencePosition(text);
  if (got == expected) return {};
  auto show = [](const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : std::string("refused"); };
  return "position " + Escaped(text) + ": ParsePosition gives " + show(got) + ", the reference " + show(expected);
}

namespace {

std::string CheckRunOneWay(std::string_view data);

}  // namespace

// Every way of making the scan's masks that the machine has.
std::string CheckRun(std::string_view data) {
  std::string problem;
  testing::ForEachVectorWay([&](VectorWay way) {
    // The callback cannot end the loop, so later ways are skipped once a problem is held, and the
    // message names the first way that failed.
    if (!problem.empty()) return;
    problem = CheckRunOneWay(data);
    if (!problem.empty()) problem = std::string("masks made ") + VectorWayName(way) + ": " + problem;
  });
  return problem;
}

namespace {

// Settles the settings first, then runs the model and the engine on the same log, and last
// compares by the kind of fault planned. Runs that end in a planned failure are judged by their
// output alone; the others go on to the full comparison at the end.
std::string CheckRunOneWay(std::string_view data) {
  Plan plan = Decode(data);
  std::optional<RunSettings> settings = MakeRunSettings(plan.texts);
  // Done before a refused position is replaced, so that the refusal itself is compared with the
  // reference.
  const std::string positionCheck = CheckPosition(plan.texts.Position);
  if (!positionCheck.empty()) return positionCheck;
  if (!settings) {
    // Refused as it should be; the rest of the input still makes a run.
    plan.texts.Position = "29";
    settings = MakeRunSettings(plan.texts);
    if (!settings) return "the default position is refused";
  }
  if (std::string problem = CheckSettings(plan.texts, *settings); !problem.empty()) return problem;

  // The model sees the file without faults; what a fault must leave is
  // derived from its result below.
  MemoryInputFile modelInput(plan.log);
  modelInput.BeforeRead = Hook(plan);
  const ModelResult model = RunByteModel(*settings, modelInput);

  // Through the Go command's read-ahead as well. Faults and changes of the
  // file are made on its reads, which only a block of one refill makes as
  // the model does.
  const bool faultsOnReads = plan.failingRead >= 0 || !plan.growth.empty() || plan.truncateRead >= 0;
  const std::size_t blocks[] = {0, kInputBufferSize, 10007, 65536, kReadAheadBlock};
  // The size of the input picks the block: 7 bytes give 10007 without faults (7 % 5 = 2) and
  // kInputBufferSize with them (7 % 2 = 1). Only the first two entries may be used with faults, so
  // their place in the array matters.
  const std::size_t block = blocks[data.size() % (faultsOnReads ? 2 : std::size(blocks))];

  EngineResult run;
  MemoryInputFile input(plan.log);
  input.BeforeRead = Hook(plan);
  input.FailingRead = plan.failingRead;
  MemoryOutputFile output;
  output.Capacity = plan.capacity;
  try {
    const ModelResult result = RunEngine(*settings, input, block, &output);
    run.progress = result.Progress;
    run.calls = result.Calls;
  } catch (const FileError&) {
    // Only a file error counts as a reported failure; another exception is a finding in itself.
    // Progress and calls stay empty here, because RunEngine returned nothing.
    run.failed = true;
  } catch (const std::exception& e) {
    return std::string("the run threw something other than a file error: ") + e.what();
  }
  // Read from the file and not from the result, so that a failed run also shows what it wrote
  // before the fault.
  run.output = output.Data;

  if (plan.failingRead >= 0) {
    // The model reads until a read gives nothing: one more read than buffers.
    const std::size_t reads = plan.log.size() / kInputBufferSize + 1 +
                              (plan.log.size() % kInputBufferSize != 0 ? 1 : 0);
    // A log of two and a half buffers takes 4 reads, numbered 0 to 3, the last one giving nothing;
    // one of exactly two buffers takes 3. A failing read numbered beyond these is not reached, and
    // the run is then compared in full below.
    if (static_cast<std::size_t>(plan.failingRead) >= reads) {
      if (run.failed) return "a run that made no failing read reported a failure";
    } else {
      if (!run.failed) return "a failed read was not reported";
      // Every line that ended before the failed read must be in the file.
      const std::string before = plan.log.substr(0, static_cast<std::size_t>(plan.failingRead) * kInputBufferSize);
      // A line still open where the reads stopped is not expected, so the model gets the text only
      // up to the last line end, or nothing when there is none.
      const std::size_t lastEnd = before.find_last_of("\r\n");
      MemoryInputFile whole(lastEnd == std::string::npos ? std::string() : before.substr(0, lastEnd + 1));
      const ModelResult expected = RunByteModel(*settings, whole);
      if (run.output != expected.Output) return Mismatch("output before a failed read", run.output, expected.Output);
      return {};
    }
  } else if (plan.capacity != SIZE_MAX) {
    // Output that fills the medium exactly is no overflow. With room for 100 bytes and 120 to
    // write, the run must fail and leave the first 100.
    const bool overflows = model.Output.size() > plan.capacity;
    if (run.failed != overflows)
      return overflows ? "a write past the end of the medium was not reported" : "a run that fitted reported a failure";
    const std::string expected = model.Output.substr(0, std::min(plan.capacity, model.Output.size()));
    if (run.output != expected) return Mismatch("output on a medium that fills up", run.output, expected);
    if (overflows) return {};
  } else if (run.failed) {
    return "a run without faults reported a failure";
  }

  if (run.output != model.Output) return Mismatch("output", run.output, model.Output);
  if (run.progress != model.Progress)
    return Mismatch("progress", Joined(run.progress), Joined(model.Progress));
  if (run.calls != model.Calls)
    return Mismatch("reads, position and size questions", Joined(run.calls), Joined(model.Calls));
  // An empty function tests as false, so this is the case of a log that did not change.
  if (!Hook(plan)) {
    // The log did not change: the texts are those of a size asked anew
    // after every record.
    MemoryInputFile literalInput(plan.log);
    const ModelResult literal = RunByteModel(*settings, literalInput, testing::SizeAfterRecord::AskedAnew);
    if (run.progress != literal.Progress)
      return Mismatch("progress with the size asked anew", Joined(run.progress), Joined(literal.Progress));
  }
  return {};
}

}  // namespace

namespace {

// What the Go command told, log by log.
class GroupFrontEnd final : public GoFrontEnd {
 public:
  explicit GroupFrontEnd(std::size_t logs) : progress(logs), stats(logs) {}

  void Refused(Refusal refusal, const std::string& cause) override {
    failure = std::string(RefusalMessage(refusal)) + ": " + cause;
  }
  void Busy(bool) override {}
  void AtLog(std::size_t index) override { at_ = index; }
  ProgressReceiver Progress() override {
    // The index is looked up when a text arrives, not when the receiver is made, so a receiver
    // obtained before AtLog still files under the current log. It holds this, so the front end
    // must outlive it.
    return [this](const std::string& text) { progress.at(at_).push_back(text); };
  }
  void LogFinished(const RunStats& s) override { stats.at(at_) = s; }
  void Finished(const RunStats& s) override { total = s; }
  void Failed(const std::string& text) override { failure = text; }

  std::vector<std::vector<std::string>> progress;
  std::vector<RunStats> stats;
  RunStats total;
  std::string failure;

 private:
  std::size_t at_ = 0;
};

// One text for all the numbers compared, so that a single comparison covers them and the message
// shows both sides.
std::string Numbers(const RunStats& s) {
  return std::to_string(s.RecordsWritten) + " written, " + std::to_string(s.RecordsCut) + " cut, first at " +
         std::to_string(s.FirstCutOffset) + ", " + std::to_string(s.BytesRead) + " read, " +
         std::to_string(s.UndecodedBytes) + " undecoded";
}

// Runs all logs in one command, then each in a command of its own, and requires the group to be
// the sum of its parts: the same progress and numbers for each log, the written files joined in
// log order, and totals that add up.
std::string CheckGroup(const SettingsTexts& texts, const SettingsRules& rules, const std::vector<std::string>& logs,
                       std::int64_t* records) {
  std::vector<std::string> names;
  testing::MemoryFileSystem all;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    names.push_back("log " + std::to_string(i + 1));
    all.Logs[names.back()] = logs[i];
  }
  GroupFrontEnd together(logs.size());
  if (GoCommand(texts, names, all, together, rules) != GoOutcome::Done) return "several logs: " + together.failure;
  if (all.MostInputsOpen != static_cast<int>(logs.size())) return "the logs were not all open at once";
  if (records != nullptr) *records += together.total.RecordsWritten;

  std::string expected;
  RunStats sum;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    testing::MemoryFileSystem one;
    // The log keeps its name from the group, so a text that contains the name is the same in both
    // runs.
    one.Logs[names[i]] = logs[i];
    GroupFrontEnd alone(1);
    if (GoCommand(texts, {names[i]}, one, alone, rules) != GoOutcome::Done) return names[i] + ": " + alone.failure;
    expected += one.Written;
    const std::string where = names[i] + " of " + std::to_string(logs.size()) + ": ";
    if (together.progress[i] != alone.progress[0])
      return Mismatch((where + "progress").c_str(), Joined(together.progress[i]), Joined(alone.progress[0]));
    // Alone, a log's numbers are the command's total; in the group they must be that log's own
    // share.
    if (Numbers(together.stats[i]) != Numbers(alone.total))
      return Mismatch((where + "numbers").c_str(), Numbers(together.stats[i]), Numbers(alone.total));
    sum.RecordsWritten += alone.total.RecordsWritten;
    sum.RecordsCut += alone.total.RecordsCut;
    sum.BytesRead += alone.total.BytesRead;
    sum.UndecodedBytes += alone.total.UndecodedBytes;
  }
  if (all.Written != expected) return Mismatch("statements file of several logs", all.Written, expected);
  sum.FirstCutOffset = together.total.FirstCutOffset;  // the first log's with a cut, checked above
  if (Numbers(together.total) != Numbers(sum)) return Mismatch("total", Numbers(together.total), Numbers(sum));
  return {};
}

}  // namespace

// Takes the settings from the first input and only a log from each; planned faults and file
// changes are not used here. When records is given, the count is added to what it holds, once for
// each format.
std::string CheckSeveralLogs(const std::vector<std::string_view>& inputs, std::int64_t* records) {
  if (inputs.empty()) return {};
  SettingsTexts texts = Decode(inputs.front()).texts;
  // A refused position would end the command before any log was read, so the default takes its
  // place.
  if (!ParsePosition(texts.Position)) texts.Position = "29";
  std::vector<std::string> logs;
  for (const std::string_view input : inputs) logs.push_back(Decode(input).log);
  // Both formats, JSON in either encoding, as the extractor hands over names.
  const SettingsRules statements{false, LineEnd::CrLf, {}};
  // The number of inputs picks the encoding: three logs are written as UTF-8, two as Windows-1252.
  const SettingsRules json{false, LineEnd::Lf, inputs.size() % 2 ? TextEncoding::Utf8 : TextEncoding::Windows1252};
  for (const SettingsRules& rules : {statements, json}) {
    const std::string problem = CheckGroup(texts, rules, logs, records);
    if (!problem.empty()) return (rules.JsonEncoding ? "JSON records: " : "statements: ") + problem;
  }
  return {};
}

}  // namespace corvalen::fuzzing
