// Run by the build: writes a completion script, or the manual page's source
// with its list of options put in place of the line "@OPTIONS@".
//   corvalen-extract-docs bash|zsh|fish OUTPUT
//   corvalen-extract-docs manual TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "OptionDocs.h"

namespace {

constexpr const char* kMarker = "@OPTIONS@\n";

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "corvalen-extract-docs: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

int Manual(const std::string& templatePath, const std::string& outputPath) {
  std::ifstream in(templatePath, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  const std::size_t at = text.find(kMarker);
  if (!in || at == std::string::npos || text.find(kMarker, at + 1) != std::string::npos) {
    std::cerr << "corvalen-extract-docs: " << templatePath << " is not read, or has not one line " << kMarker;
    return 1;
  }
  text.replace(at, std::string(kMarker).size(), corvalen::ManualOptions());
  return Write(outputPath, text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if (kind == "manual" && argc == 4) return Manual(argv[2], argv[3]);
  if (argc == 3) {
    if (kind == "bash") return Write(argv[2], corvalen::BashCompletion()) ? 0 : 1;
    if (kind == "zsh") return Write(argv[2], corvalen::ZshCompletion()) ? 0 : 1;
    if (kind == "fish") return Write(argv[2], corvalen::FishCompletion()) ? 0 : 1;
  }
  std::cerr << "usage: corvalen-extract-docs bash|zsh|fish OUTPUT\n"
               "       corvalen-extract-docs manual TEMPLATE OUTPUT\n";
  return 2;
}
