#include "GoCommand.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "ExtractionRun.h"
#include "InputReader.h"
#include "FailureText.h"
#include "ReadAhead.h"
#include "RecordWriter.h"

namespace corvalen {
namespace {

// Busy(false) follows Busy(true) whatever leaves the run.
class BusyState {
 public:
  explicit BusyState(GoFrontEnd& frontEnd) : frontEnd_(frontEnd) { frontEnd_.Busy(true); }
  BusyState(const BusyState&) = delete;
  BusyState& operator=(const BusyState&) = delete;
  ~BusyState() { frontEnd_.Busy(false); }

 private:
  GoFrontEnd& frontEnd_;
};

// Why a file was refused, in the words after its name.
std::string RefusalCause(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const FileError& e) {
    return e.Cause();
  } catch (...) {
    return ExceptionText(failure);
  }
}

// Room for what the run takes in small pieces once the statements file is
// cut (the line carried across blocks, the progress texts, the front end's):
// held while the files are opened and given back just before the run.
constexpr std::size_t kRunReserve = 256 * 1024;

// Memory taken now and given back at the end of its scope. Called as a
// function, so that the compiler cannot leave out the pair.
class Reserve {
 public:
  explicit Reserve(std::size_t size) : memory_(::operator new(size)) {}
  Reserve(const Reserve&) = delete;
  Reserve& operator=(const Reserve&) = delete;
  ~Reserve() { ::operator delete(memory_); }

 private:
  void* memory_;
};

// Several logs' stats as one run's: the counts added up, and the first of
// what a run notes once.
void Add(RunStats& total, const RunStats& log) {
  if (total.FirstCutOffset < 0 && log.FirstCutOffset >= 0) total.FirstCutOffset = log.FirstCutOffset;
  if (total.Shrunk.To < 0) total.Shrunk = log.Shrunk;
  total.RecordsWritten += log.RecordsWritten;
  total.RecordsCut += log.RecordsCut;
  total.BytesRead += log.BytesRead;
  total.UndecodedBytes += log.UndecodedBytes;
}

}  // namespace

const char* RefusalMessage(Refusal refusal) {
  switch (refusal) {
    case Refusal::Position: return "Position is not a valid number";
    case Refusal::Input: return "Cannot open input file";
    case Refusal::Output: return "Cannot open output file";
  }
  return "";
}

GoOutcome GoCommand(const SettingsTexts& texts, FileSystem& files, GoFrontEnd& frontEnd, const SettingsRules& rules) {
  return GoCommand(texts, {texts.InputFileName}, files, frontEnd, rules);
}

GoOutcome GoCommand(const SettingsTexts& texts, const std::vector<std::string>& logs, FileSystem& files,
                    GoFrontEnd& frontEnd, const SettingsRules& rules) {
  const std::optional<RunSettings> settings = MakeRunSettings(texts, rules);
  if (!settings) {
    frontEnd.Refused(Refusal::Position, {});
    return GoOutcome::Refused;
  }
  // Each log's settings are those a run over it alone would have.
  std::vector<RunSettings> each;
  each.reserve(logs.size());
  for (const std::string& log : logs) {
    SettingsTexts alone = texts;
    alone.InputFileName = log;
    each.push_back(*MakeRunSettings(alone, rules));
  }
  frontEnd.Starting(each.empty() ? *settings : each.front());

  std::vector<std::unique_ptr<InputFile>> inputs;
  std::vector<const InputFile*> open;
  for (std::size_t i = 0; i < each.size(); ++i) {
    frontEnd.AtLog(i);
    try {
      inputs.push_back(files.OpenInput(each[i].InputFileName));
      open.push_back(inputs.back().get());
    } catch (...) {
      frontEnd.Refused(Refusal::Input, RefusalCause(std::current_exception()));
      return GoOutcome::Refused;
    }
  }
  frontEnd.Opened(open);

  std::unique_ptr<OutputFile> output;
  std::vector<unsigned char> readAheadBlock;
  std::unique_ptr<char[]> recordBlock;
  std::optional<Reserve> reserve;
  try {
    // Taken before the output is cut: out of memory, the run fails with the
    // file as it was. One read-ahead block serves every log in turn.
    readAheadBlock.resize(kReadAheadBlock);
    recordBlock.reset(new char[kRecordBlock]);
    reserve.emplace(kRunReserve);
  } catch (...) {
    frontEnd.Refused(Refusal::Output, RefusalCause(std::current_exception()));
    return GoOutcome::Refused;
  }
  try {
    output = files.CreateOutput(settings->OutputFileName, open);
  } catch (...) {
    frontEnd.Refused(Refusal::Output, RefusalCause(std::current_exception()));
    return GoOutcome::Refused;  // the logs close here, once the message is gone
  }
  reserve.reset();
  open.clear();

  std::optional<std::string> failure;
  RunStats total;
  {
    BusyState busy(frontEnd);
    try {
      RecordWriter writer(*output, std::move(recordBlock));
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        frontEnd.AtLog(i);
        TheInputReader.Reset();
        auto input = std::make_unique<ReadAheadInput>(std::move(inputs[i]), std::move(readAheadBlock));
        frontEnd.Reading(*input);
        const RunStats stats = ExtractionRun(each[i], *input, writer, frontEnd.Progress());
        frontEnd.LogFinished(stats);
        Add(total, stats);
        readAheadBlock = input->TakeBlock();
      }
    } catch (...) {
      failure = ExceptionText(std::current_exception());
    }
    inputs.clear();
    try {
      output->Close();
    } catch (...) {
      if (!failure) failure = ExceptionText(std::current_exception());
    }
    output.reset();
  }
  if (!failure) {
    frontEnd.Finished(total);
    return GoOutcome::Done;
  }
  frontEnd.Failed(*failure);
  return GoOutcome::Failed;
}

}  // namespace corvalen
