/*
 * Tells from the spelling of a name alone, without asking the system, which device Windows would
 * open. DeviceBehindName cuts the name down to its bare last part and compares that with the
 * device names, while IsPlainNullDevice compares the name uncut.
 */
#include "DeviceNames.h"

#include <array>

namespace corvalen {
namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 sequences stay as they
// are.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string UpperCopy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

}  // namespace

std::string DeviceBehindName(std::string_view name) {
  if (name.rfind("\\\\.\\", 0) == 0 || name.rfind("\\\\?\\", 0) == 0 || name.rfind("//./", 0) == 0 ||
      name.rfind("//?/", 0) == 0)
    return {};
  // The folder or drive goes first: cut at its first colon, "C:nul.txt" would leave just "C".
  // "C:\logs\Nul .txt" becomes "Nul .txt", then "Nul ", then "Nul".
  std::string_view last = name;
  if (const std::size_t slash = last.find_last_of("\\/"); slash != std::string_view::npos)
    last = last.substr(slash + 1);
  else if (last.size() >= 2 && last[1] == ':')
    last = last.substr(2);  // "C:nul.txt", in the drive's current folder
  // What follows a full stop or a colon does not count, nor blanks before it.
  std::string_view base = last.substr(0, last.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);

  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view device : kPlain)
    if (SameLetters(base, device)) return std::string(device);
  if (base.size() >= 4 && (SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT"))) {
    // Counted in bytes: "com10" leaves "10", which is neither one digit nor a superscript, so it
    // names a file.
    const std::string_view number = base.substr(3);
    // The digits, and the superscripts one to three in UTF-8.
    if ((number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
        number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3")
      return UpperCopy(base.substr(0, 3)) + std::string(number);
  }
  return {};
}

bool IsPlainNullDevice(std::string_view name) { return SameLetters(name, "NUL"); }

}  // namespace corvalen
