// "-" as the log reads standard input, and as the statements file writes
// standard output, as command-line tools do. Every other name goes to the
// file system underneath.
#pragma once

#include <memory>
#include <string>

#include "File.h"

namespace corvalen {

class StandardStreamFiles final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;

  using FileSystemWrapper::CreateOutput;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, LogFiles logs) override;

  // Whether a write to standard output failed because its reader had gone.
  bool ReaderGone() const { return readerGone_; }

 private:
  bool readerGone_ = false;
};

}  // namespace corvalen
