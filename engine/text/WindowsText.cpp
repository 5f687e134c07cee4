/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and prepares file names for the wide
 * Windows functions. The short conversions all go through ToWide or FromWide and replace what they
 * cannot convert; AnsiFromUtf8Exactly adds a round trip on top of them to learn whether anything
 * was replaced. SystemPath starts from the same UTF-16 form and lengthens only names that need it.
 */
#include "WindowsText.h"

#include <windows.h>

namespace corvalen {
namespace {

std::wstring ToWide(UINT codePage, std::string_view text) {
  // The system call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call, without a buffer, only counts. The length is passed explicitly, so no
  // terminator is counted or written.
  const int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string FromWide(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int n =
      ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string Utf8FromWide(std::wstring_view text) { return FromWide(CP_UTF8, text); }
std::string AnsiFromWide(std::wstring_view text) { return FromWide(CP_ACP, text); }
std::string AnsiFromUtf8(std::string_view text) { return AnsiFromWide(WideFromUtf8(text)); }
std::wstring WideFromAnsi(std::string_view text) { return ToWide(CP_ACP, text); }

unsigned AnsiCodePage() { return ::GetACP(); }

bool AnsiFromUtf8Exactly(const std::string& text, std::string& ansi, std::string& missing) {
  const std::wstring wide = WideFromUtf8(text);
  // Held when it comes back the same: no default character, no nearest one.
  const auto held = [](std::wstring_view part) {
    // Must come first: a count of zero is read as a failure below.
    if (part.empty()) return true;
    const bool utf8 = ::GetACP() == CP_UTF8;  // takes neither the flag nor the question
    BOOL usedDefault = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, part.data(),
                                        static_cast<int>(part.size()), nullptr, 0, nullptr,
                                        utf8 ? nullptr : &usedDefault);
    if (n <= 0 || usedDefault) return false;
    // Under a UTF-8 code page this comparison decides: a lone surrogate turns into U+FFFD and
    // comes back different.
    return WideFromAnsi(AnsiFromWide(part)) == part;
  };
  if (held(wide)) {
    // The text already lives on in wide, so this may overwrite it when both names refer to one
    // string.
    ansi = AnsiFromWide(wide);
    return true;
  }
  for (std::size_t i = 0; i < wide.size();) {
    // A surrogate pair is tested as one character, since neither half converts alone.
    const std::size_t length = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
    const std::wstring_view character(wide.data() + i, length);
    if (!held(character)) {
      missing = Utf8FromWide(character);
      return false;
    }
    i += length;
  }
  missing = text;  // held one by one, not together: not seen with any code page
  return false;
}

std::wstring SystemPath(const std::string& utf8Name) {
  std::wstring name = WideFromUtf8(utf8Name);
  // Room for what a relative name grows to; names in the device or the
  // literal namespace are the user's own choice and stay as they are.
  if (name.size() < MAX_PATH - 12 || name.rfind(L"\\\\?\\", 0) == 0 || name.rfind(L"\\\\.\\", 0) == 0)
    return name;
  // With no buffer the count includes the terminator; on success the second call's count does not.
  // So got >= n means the path grew in between, and the name is returned as given.
  const DWORD n = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return name;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return name;
  full.resize(got);
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  // The two leading backslashes are dropped: \\server\share\a becomes \\?\UNC\server\share\a.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace corvalen
