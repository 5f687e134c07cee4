// The file layer on POSIX. The platform the program was first meant for
// enforces sharing modes; here advisory locks stand in for them between
// programs that take them (every copy of this one), and the one case that
// destroys data, a log opened as its own output, is caught by identity.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "File.h"

namespace corvalen {
namespace {

std::string Describe(const char* action, const std::string& path, int error) {
  return std::string(action) + " \"" + path + "\": " + std::strerror(error);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(std::string path, int fd, dev_t device, ino_t inode)
      : path_(std::move(path)), fd_(fd), device_(device), inode_(inode) {}

  std::size_t Read(void* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, n);
      if (got >= 0) {
        position_ += got;
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) throw FileError(Describe("Cannot read", path_, errno));
    }
  }

  std::int64_t Position() const override { return position_; }

  std::int64_t Size() override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) throw FileError(Describe("Cannot read", path_, errno));
    return static_cast<std::int64_t>(st.st_size);
  }

  const std::string& Path() const override { return path_; }

  bool SameFile(const struct stat& st) const {
    return st.st_dev == device_ && st.st_ino == inode_;
  }

 private:
  std::string path_;
  Descriptor fd_;
  dev_t device_;
  ino_t inode_;
  std::int64_t position_ = 0;
};

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  void Write(const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      if (fd_.get() < 0) throw FileError(Describe("Cannot write", path_, EBADF));
      const ssize_t put = ::write(fd_.get(), p, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw FileError(Describe("Cannot write", path_, errno));
      }
      if (put == 0) throw FileError(Describe("Cannot write", path_, ENOSPC));
      p += put;
      n -= static_cast<std::size_t>(put);
    }
  }

  void Close() override {
    const int fd = fd_.release();
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
      throw FileError(Describe("Cannot write", path_, errno));
  }

  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
  Descriptor fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw FileError(Describe("Cannot open", path, errno));
    Descriptor guard(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) throw FileError(Describe("Cannot open", path, errno));
    if (S_ISDIR(st.st_mode)) throw FileError(Describe("Cannot open", path, EISDIR));
    // Shared: refused only while another run holds the file as its output.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      throw FileError(Describe("Cannot open", path, EBUSY));
    return std::make_unique<PosixInputFile>(path, guard.release(), st.st_dev, st.st_ino);
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           const InputFile& input) override {
    // Opened without truncation: nothing is cut until the file is known to
    // be neither the log nor held by anyone else.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw FileError(Describe("Cannot create", path, errno));
    auto file = std::make_unique<PosixOutputFile>(path, fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) throw FileError(Describe("Cannot create", path, errno));
    const auto* posixInput = dynamic_cast<const PosixInputFile*>(&input);
    if (posixInput != nullptr && posixInput->SameFile(st))
      throw FileError(Describe("Cannot create", path, EBUSY));
    // A file without any write permission is read-only even to root.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
      throw FileError(Describe("Cannot create", path, EACCES));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      throw FileError(Describe("Cannot create", path, EBUSY));
    // Truncating a file that is already empty is not only useless: ext4
    // takes it for a rewrite in place and flushes the file when it closes.
    if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0)
      throw FileError(Describe("Cannot create", path, errno));
    return file;
  }
};

}  // namespace

FileSystem& DefaultFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace corvalen
