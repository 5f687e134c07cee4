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

namespace corvalen {
namespace {

std::string Describe(const std::exception_ptr& failure) {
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

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character at the start of `text` and its `length` in bytes; a byte
// that does not begin a well-formed sequence is one byte of kNotUtf8.
char32_t DecodeUtf8(std::string_view text, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t extra = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return kNotUtf8;
  }
  if (text.size() <= extra) return kNotUtf8;
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return kNotUtf8;
    c = c << 6 | (byte(i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNotUtf8;
  length = extra + 1;
  return c;
}

void AppendUtf8(std::string& text, char32_t c) {
  const auto put = [&](char32_t b) { text += static_cast<char>(b); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6), put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12), put(0x80 | (c >> 6 & 0x3F)), put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18), put(0x80 | (c >> 12 & 0x3F)), put(0x80 | (c >> 6 & 0x3F)), put(0x80 | (c & 0x3F));
  }
}
#endif

}  // namespace

const char* RefusalMessage(Refusal refusal) {
  switch (refusal) {
    case Refusal::Position: return "Position is not a valid number";
    case Refusal::Input: return "Cannot open input file";
    case Refusal::Output: return "Cannot open output file";
  }
  return "";
}

GoOutcome GoCommand(const SettingsTexts& texts, FileSystem& files, GoFrontEnd& frontEnd) {
  const std::optional<RunSettings> settings = MakeRunSettings(texts);
  if (!settings) {
    frontEnd.Refused(Refusal::Position, {});
    return GoOutcome::Refused;
  }
  frontEnd.Starting(*settings);

  std::unique_ptr<InputFile> input;
  try {
    input = files.OpenInput(settings->InputFileName);
  } catch (...) {
    frontEnd.Refused(Refusal::Input, Describe(std::current_exception()));
    return GoOutcome::Refused;
  }
  TheInputReader.Reset();

  std::unique_ptr<OutputFile> output;
  try {
    output = files.CreateOutput(settings->OutputFileName, *input);
  } catch (...) {
    frontEnd.Refused(Refusal::Output, Describe(std::current_exception()));
    return GoOutcome::Refused;  // the input closes here, once the message is gone
  }

  std::optional<std::string> failure;
  RunStats stats;
  {
    BusyState busy(frontEnd);
    try {
      stats = ExtractionRun(*settings, *input, *output, frontEnd.Progress());
    } catch (...) {
      failure = Describe(std::current_exception());
    }
    input.reset();
    try {
      output->Close();
    } catch (...) {
      if (!failure) failure = Describe(std::current_exception());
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
