// What the extractor refuses before anything is created, beyond what the
// window refuses: a log that is compressed, a statements file that holds
// something else (the two names swapped, say) unless forced, and a standard
// stream that was closed when the program started.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "File.h"
#include "RunSettings.h"

namespace corvalen {

class GuardedFiles final : public FileSystemWrapper {
 public:
  // `settings` tell what a statements file of this run begins with; `force`
  // lets any existing file be written over.
  GuardedFiles(FileSystem& target, std::optional<RunSettings> settings, bool force)
      : FileSystemWrapper(target), settings_(std::move(settings)), force_(force) {}

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;

  using FileSystemWrapper::CreateOutput;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, LogFiles logs) override;

 private:
  std::optional<RunSettings> settings_;
  bool force_;
};

// The standard descriptor (0 to 2) that `path` stands for: /dev/stdout,
// /dev/fd/1, /proc/self/fd/1 and the like, also through links of the user's
// own; -1 for any other name, and always on Windows. "-" is not one: what
// it stands for depends on where it is given.
int StandardDescriptorNamed(const std::string& path);

}  // namespace corvalen
