// "-" as the log reads standard input, and as the statements file writes
// standard output, as command-line tools do. Every other name goes to the
// file system underneath.
#pragma once

#include <memory>
#include <string>

#include "File.h"

namespace corvalen {

inline constexpr const char* kStandardStreamName = "-";

class StandardStreams final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;

  // The log read from standard input is not given as its own output either:
  // a regular file on both sides is refused before anything is truncated.
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const InputFile& input) override;
};

}  // namespace corvalen
