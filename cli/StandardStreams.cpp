/*
 * Compares each path with one reserved name to choose between the standard streams and the wrapped
 * file system.
 */
#include "StandardStreams.h"

namespace corvalen {

std::unique_ptr<InputFile> StandardStreams::OpenInput(const std::string& path) {
  // Only the exact name matches: "./-" still goes to the file system.
  if (path == kStandardStreamName) return OpenStandardInput();
  return FileSystemWrapper::OpenInput(path);
}

std::unique_ptr<OutputFile> StandardStreams::CreateOutput(const std::string& path, const InputFile& input) {
  if (path == kStandardStreamName) return CreateStandardOutput(input);
  return FileSystemWrapper::CreateOutput(path, input);
}

}  // namespace corvalen
