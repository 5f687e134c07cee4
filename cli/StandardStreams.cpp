#include "StandardStreams.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <cstdint>

namespace corvalen {
namespace {

#ifdef _WIN32

std::string Describe(const char* action, DWORD error) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) message.assign(text, length);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ') message.pop_back();
  if (message.empty()) message = "system error " + std::to_string(error);
  return std::string(action) + " \"" + kStandardStreamName + "\": " + message;
}

class StandardInput final : public InputFile {
 public:
  std::size_t Read(void* buffer, std::size_t n) override {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, want, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer has finished
      throw FileError(Describe("Cannot read", error));
    }
    position_ += got;
    return got;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() override {
    LARGE_INTEGER size;
    const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) return 0;
    return size.QuadPart;
  }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_ = kStandardStreamName;
  std::int64_t position_ = 0;
};

class StandardOutput final : public OutputFile {
 public:
  void Write(const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      DWORD put = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
      if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), p, want, &put, nullptr))
        throw FileError(Describe("Cannot write", ::GetLastError()));
      if (put == 0) throw FileError(Describe("Cannot write", ERROR_DISK_FULL));
      p += put;
      n -= put;
    }
  }
  void Close() override {}
  const std::string& Path() const override { return path_; }

 private:
  std::string path_ = kStandardStreamName;
};

#else

std::string Describe(const char* action, int error) {
  return std::string(action) + " \"" + kStandardStreamName + "\": " + std::strerror(error);
}

class StandardInput final : public InputFile {
 public:
  StandardInput() {
    // A regular file may be handed over part read: only the rest is the log.
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    start_ = at > 0 ? at : 0;
  }

  std::size_t Read(void* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buffer, n);
      if (got >= 0) {
        position_ += got;
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) throw FileError(Describe("Cannot read", errno));
    }
  }
  std::int64_t Position() const override { return position_; }
  // A pipe's size is not known: 0, which shows as all read.
  std::int64_t Size() override {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0) throw FileError(Describe("Cannot read", errno));
    return S_ISREG(st.st_mode) ? std::max<std::int64_t>(st.st_size - start_, 0) : 0;
  }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_ = kStandardStreamName;
  std::int64_t start_ = 0;
  std::int64_t position_ = 0;
};

class StandardOutput final : public OutputFile {
 public:
  void Write(const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      if (closed_) throw FileError(Describe("Cannot write", EBADF));
      const ssize_t put = ::write(STDOUT_FILENO, p, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw FileError(Describe("Cannot write", errno));
      }
      if (put == 0) throw FileError(Describe("Cannot write", ENOSPC));
      p += put;
      n -= static_cast<std::size_t>(put);
    }
  }
  // Some file systems tell a failed write only at closing; nothing else is
  // written to standard output after the statements.
  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR) throw FileError(Describe("Cannot write", errno));
  }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_ = kStandardStreamName;
  bool closed_ = false;
};

bool Identity(int fd, struct stat& st) { return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode); }

bool Identity(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

// Whether the output (a path, or the descriptor `fd` when the path is "-")
// is the regular file the input reads.
bool SameRegularFile(const std::string& outputPath, int fd, const InputFile& input) {
  struct stat out, in;
  const bool outKnown = outputPath == kStandardStreamName ? Identity(fd, out) : Identity(outputPath, out);
  if (!outKnown) return false;
  const bool inKnown = dynamic_cast<const StandardInput*>(&input) != nullptr ? Identity(STDIN_FILENO, in)
                                                                             : Identity(input.Path(), in);
  return inKnown && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

#endif

}  // namespace

std::unique_ptr<InputFile> StandardStreams::OpenInput(const std::string& path) {
  if (path == kStandardStreamName) return std::make_unique<StandardInput>();
  return FileSystemWrapper::OpenInput(path);
}

std::unique_ptr<OutputFile> StandardStreams::CreateOutput(const std::string& path, const InputFile& input) {
  const bool fromStandardInput = dynamic_cast<const StandardInput*>(&input) != nullptr;
  if (path != kStandardStreamName && !fromStandardInput) return FileSystemWrapper::CreateOutput(path, input);
#ifndef _WIN32
  // The file layer underneath compares only its own files. Not tried on
  // Windows, where nothing here tells which file a standard handle is.
  if (SameRegularFile(path, STDOUT_FILENO, input)) {
    throw FileError(std::string("Cannot create \"") + path + "\": " + std::strerror(EBUSY));
  }
#endif
  if (path == kStandardStreamName) return std::make_unique<StandardOutput>();
  return FileSystemWrapper::CreateOutput(path, input);
}

}  // namespace corvalen
