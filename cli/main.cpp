#include "ExtractCommand.h"
#include "ProcessStart.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include "WindowsText.h"

// The arguments as UTF-16, handed on as UTF-8: file names the ANSI code page
// cannot hold come through whole.
int wmain(int argc, wchar_t** argv) {
  if (!corvalen::PrepareProcess()) return 1;
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(corvalen::Utf8FromWide(argv[i]));
  std::vector<char*> utf8;
  for (std::string& text : texts) utf8.push_back(text.data());
  utf8.push_back(nullptr);
  return corvalen::ExtractMain(argc, utf8.data());
}
#else
int main(int argc, char** argv) {
  if (!corvalen::PrepareProcess()) return 1;
  return corvalen::ExtractMain(argc, argv);
}
#endif
