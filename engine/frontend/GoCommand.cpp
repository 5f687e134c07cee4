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
  const std::optional<RunSettings> settings = MakeRunSettings(texts, rules);
  if (!settings) {
    frontEnd.Refused(Refusal::Position, {});
    return GoOutcome::Refused;
  }
  frontEnd.Starting(*settings);

  std::unique_ptr<InputFile> input;
  try {
    input = files.OpenInput(settings->InputFileName);
  } catch (...) {
    frontEnd.Refused(Refusal::Input, RefusalCause(std::current_exception()));
    return GoOutcome::Refused;
  }
  TheInputReader.Reset();

  std::unique_ptr<OutputFile> output;
  std::unique_ptr<char[]> recordBlock;
  std::optional<Reserve> reserve;
  try {
    // Taken before the output is cut: out of memory, the run fails with the
    // file as it was. The wrapper forwards the log's identity, which the
    // output's checks compare with.
    input = std::make_unique<ReadAheadInput>(std::move(input));
    recordBlock.reset(new char[kRecordBlock]);
    reserve.emplace(kRunReserve);
  } catch (...) {
    frontEnd.Refused(Refusal::Output, RefusalCause(std::current_exception()));
    return GoOutcome::Refused;
  }
  try {
    output = files.CreateOutput(settings->OutputFileName, *input);
  } catch (...) {
    frontEnd.Refused(Refusal::Output, RefusalCause(std::current_exception()));
    return GoOutcome::Refused;  // the input closes here, once the message is gone
  }
  reserve.reset();

  std::optional<std::string> failure;
  RunStats stats;
  {
    BusyState busy(frontEnd);
    try {
      frontEnd.Reading(*input);
      stats = ExtractionRun(*settings, *input, *output, frontEnd.Progress(), std::move(recordBlock));
    } catch (...) {
      failure = ExceptionText(std::current_exception());
    }
    input.reset();
    try {
      output->Close();
    } catch (...) {
      if (!failure) failure = ExceptionText(std::current_exception());
    }
    output.reset();
  }
  if (!failure) {
    frontEnd.Finished(stats);
    return GoOutcome::Done;
  }
  frontEnd.Failed(*failure);
  return GoOutcome::Failed;
}

}  // namespace corvalen
