/*
 * Picks by name between the process's standard streams and the wrapped file system, and notes in a
 * flag when standard output loses its reader.
 */
#include "StandardStreamFiles.h"

namespace corvalen {
namespace {

class WatchedOutput final : public OutputFileWrapper {
 public:
  WatchedOutput(std::unique_ptr<OutputFile> target, bool& readerGone)
      : OutputFileWrapper(std::move(target)), readerGone_(readerGone) {}

  void Write(const void* data, std::size_t n) override {
    try {
      OutputFileWrapper::Write(data, n);
    } catch (const corvalen::ReaderGone&) {
      readerGone_ = true;
      // Rethrown, so the caller still sees the write fail; the flag only remembers why.
      throw;
    }
  }

 private:
  // Lives in the StandardStreamFiles that made this output, which must therefore outlive it.
  bool& readerGone_;
};

}  // namespace

std::unique_ptr<InputFile> StandardStreamFiles::OpenInput(const std::string& path) {
  if (path == kStandardStreamName) return OpenStandardInput();
  return FileSystemWrapper::OpenInput(path);
}

std::unique_ptr<OutputFile> StandardStreamFiles::CreateOutput(const std::string& path, LogFiles logs) {
  if (path == kStandardStreamName) return std::make_unique<WatchedOutput>(CreateStandardOutput(logs), readerGone_);
  return FileSystemWrapper::CreateOutput(path, logs);
}

}  // namespace corvalen
