#include "ApplicationTitle.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <locale>
#include <stdexcept>

#include "Utf8.h"
#endif

namespace corvalen {
namespace {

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

}  // namespace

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
