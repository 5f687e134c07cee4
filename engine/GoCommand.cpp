#include "GoCommand.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <locale>
#include <stdexcept>
#endif

#include "ExtractionRun.h"
#include "InputReader.h"
#include "Utf8.h"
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

#ifndef _WIN32
// Case rules for every letter, whatever the process's own locale is.
const std::locale& Utf8Locale() {
  static const std::locale locale = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

#endif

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

std::string ExceptionText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown failure";
  }
}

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

std::string FailureText(std::string_view text) {
  std::string shown(text);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

std::string ApplicationTitle(std::string_view executablePath) {
#ifdef _WIN32
  const std::size_t folderEnd = executablePath.find_last_of("\\/:");
#else
  const std::size_t folderEnd = executablePath.find_last_of('/');
#endif
  std::string_view name = executablePath.substr(folderEnd == std::string_view::npos ? 0 : folderEnd + 1);
  name = name.substr(0, name.find('.'));
  if (name.empty()) return {};
#ifdef _WIN32
  // The ANSI code page's own letters, as the platform lowers them.
  std::string title(name);
  if (title.size() > 1) ::CharLowerBuffA(title.data() + 1, static_cast<DWORD>(title.size() - 1));
  return title;
#else
  // File names here are UTF-8: letters beyond ASCII change case too, and
  // bytes that are not UTF-8 are kept as they are.
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(Utf8Locale());
  std::string title;
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t length = 0;
    const char32_t c = DecodeUtf8(name.substr(i), length);
    if (i == 0 || c == kNotUtf8)
      title.append(name.substr(i, length));
    else
      AppendUtf8(title, static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(c))));
    i += length;
  }
  return title;
#endif
}

}  // namespace corvalen
