#include "GuardedFiles.h"

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#endif

#include "CompressedLog.h"
#include "FileMessages.h"
#include "GzipInput.h"
#include "ProcessStart.h"
#include "QuotedName.h"
#include "StatementsFile.h"
#include "StreamStart.h"

namespace corvalen {
namespace {

#ifdef _WIN32
constexpr const char* kBadDescriptor = "The handle is invalid";
#else
const char* const kBadDescriptor = std::strerror(EBADF);

// The descriptor a name of the system's own stands for, or -1.
int DescriptorOfSystemName(const std::string& name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  const std::string folders[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                 "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const std::string& folder : folders)
    if (name.size() == folder.size() + 1 && name.compare(0, folder.size(), folder) == 0 && name.back() >= '0' &&
        name.back() <= '2')
      return name.back() - '0';
  return -1;
}
#endif

// The separator and the record end as the user would recognise them.
std::string RecordEndText(const RunSettings& settings) {
  const char* end = settings.RecordEnd == "\n" ? "LF" : "CR LF";
  if (settings.Separator.empty()) return end;
  return QuotedName(settings.Separator) + " and " + end;
}

}  // namespace

int StandardDescriptorNamed(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return -1;
#else
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path name = fs::absolute(path, error).lexically_normal();
  // A link may lead to another: as many as the system itself follows.
  for (int hop = 0; hop < 40 && !error; ++hop) {
    const fs::path folder = fs::weakly_canonical(name.parent_path(), error);
    if (error) return -1;
    name = folder / name.filename();
    const int fd = DescriptorOfSystemName(name.string());
    if (fd >= 0) return fd;
    char target[4096];
    const ssize_t length = ::readlink(name.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return -1;
    name = (folder / fs::path(std::string(target, static_cast<std::size_t>(length)))).lexically_normal();
  }
  return -1;
#endif
}

std::unique_ptr<InputFile> GuardedFiles::OpenInput(const std::string& path) {
  const int fd = path == kStandardStreamName ? 0 : StandardDescriptorNamed(path);
  if (fd >= 0 && ClosedAtStart(fd)) throw FileRefusal("Cannot open", path, kBadDescriptor);
  std::unique_ptr<InputFile> input = FileSystemWrapper::OpenInput(path);
  std::optional<std::string> start = input->Peek(kCompressedMagicLength);
  if (!start) {
    // A pipe's first bytes cannot be looked at without taking them: the
    // statements file waits for them (or the stream's end) to be created.
    start = ReadStreamStart(*input);
    input = std::make_unique<ReplayedStartInput>(std::move(input), *start);
  }
  if (const CompressedFormat* format = CompressedFormatOf(*start)) {
    // Rotated logs are gzip files: read as the text they hold.
    if (format->ReadHere) return std::make_unique<GzipInput>(std::move(input));
    // Appended piece by piece: GCC 12 at -O3 takes "text" + a temporary
    // for overlapping copies (-Wrestrict).
    std::string cause = "it is compressed with ";
    cause += format->Name;
    cause += ", not a text log; read it with: ";
    cause += format->Reader;
    if (path != kStandardStreamName) {
      cause += ' ';
      cause += QuotedName(path);
    }
    cause += " | corvalen-extract - ";
    cause += settings_ ? QuotedName(settings_->OutputFileName) : "OUTPUT";
    throw FileRefusal("Cannot open", path, cause);
  }
  return input;
}

std::unique_ptr<OutputFile> GuardedFiles::CreateOutput(const std::string& path, LogFiles logs) {
  const int fd = path == kStandardStreamName ? 1 : StandardDescriptorNamed(path);
  if (fd >= 0 && ClosedAtStart(fd)) throw FileRefusal("Cannot create", path, kBadDescriptor);
  // The log itself is refused underneath, in plainer words than these.
  if (!force_ && settings_ && path != kStandardStreamName && !NamesALog(path, logs)) {
    const std::optional<std::string> start = ExistingFileStart(path, StatementsFileStartLength(*settings_));
    if (start && !start->empty() && !LooksLikeStatementsFile(*start, *settings_))
      throw FileRefusal("Cannot create", path,
                        (settings_->Json ? std::string("it holds something other than JSON records of this program")
                                         : "it holds something other than statements (its first line does not end with " +
                                               RecordEndText(*settings_) + ")") +
                            ", so it is left as it is; --force writes over it");
  }
  return FileSystemWrapper::CreateOutput(path, logs);
}

}  // namespace corvalen
