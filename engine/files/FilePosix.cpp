// The file layer on POSIX. The platform the program was first meant for
// enforces sharing modes; here locks that only copies of this program take
// stand in for them, and the one case that destroys data, a log opened as
// its own output, is caught by identity.
//
// The lock protocol between copies: an open file description lock (OFD,
// per open, not per process) on the single byte at kRunLockByte, which no
// log reaches. A log being read holds it shared, a statements file being
// written holds it exclusive. Nothing else takes a lock on that one byte,
// so a reader refuses only a file whose conflicting lock is exactly that
// byte held exclusive; a lock the log's own writer holds (flock, or an
// fcntl lock over the whole file) never stops the read. The statements file
// also takes flock(LOCK_EX): a file some program holds locked is no output.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "ColdReadAdvice.h"
#include "File.h"
#include "FileMessages.h"

namespace corvalen {
namespace {

constexpr off_t kRunLockByte = off_t{1} << 62;

std::string Describe(const char* action, const std::string& path, int error) {
  return FileFailureText(action, path, std::strerror(error));
}

FileError Refuse(const char* action, const std::string& path, int error) {
  return FileRefusal(action, path, std::strerror(error));
}

// Interruption of reads: the flag, then a byte into a pipe that a read
// waiting for data polls along with its file.
std::atomic<bool> readsInterrupted{false};
std::atomic<int> wakeWriter{-1};
int wakeReader = -1;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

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

FileIdentity IdentityOf(const struct stat& st) {
  const auto ns = [](const struct timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  FileIdentity id;
  id.Device = st.st_dev;
  id.Inode = st.st_ino;
  id.Size = st.st_size;
  id.ModifiedNs = ns(st.st_mtim);
  id.ChangedNs = ns(st.st_ctim);
  id.Mode = st.st_mode;
  id.Owner = st.st_uid;
  id.Group = st.st_gid;
  return id;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size && a.ModifiedNs == b.ModifiedNs &&
         a.ChangedNs == b.ChangedNs && a.Mode == b.Mode && a.Owner == b.Owner && a.Group == b.Group;
}

// The same file, or the same file seen through another mount: an overlay
// (a container's merged view and its upper layer), a FUSE mirror, a local
// folder mounted over NFS give the file another device and sometimes
// another inode number, but its size, times to the nanosecond, mode and
// owner stay the same. A different file matching all of these is refused
// too; for an empty one it does not matter, nothing is lost by truncating.
bool SameFile(const FileIdentity& log, const FileIdentity& output) {
  if (log.Device == output.Device) return log.Inode == output.Inode;
  return log.Size > 0 && log.Size == output.Size && log.ModifiedNs == output.ModifiedNs &&
         log.ChangedNs == output.ChangedNs && log.Mode == output.Mode && log.Owner == output.Owner &&
         log.Group == output.Group;
}

// Compares with the log while the log may be growing: the output's identity
// is taken between two of the log's, until the log's two agree.
template <typename StatOutput>
bool IsTheLog(const InputFile& input, StatOutput statOutput) {
  std::optional<FileIdentity> before = input.Identity();
  for (int attempt = 0; before && attempt < 100; ++attempt) {
    struct stat st;
    if (!statOutput(st)) return false;
    const FileIdentity output = IdentityOf(st);
    const std::optional<FileIdentity> after = input.Identity();
    if (!after) return false;
    if (*after == *before || attempt == 99) return SameFile(*before, output) || SameFile(*after, output);
    before = after;
  }
  return false;
}

template <typename StatOutput>
bool IsALog(LogFiles logs, StatOutput statOutput) {
  for (const InputFile* log : logs)
    if (IsTheLog(*log, statOutput)) return true;
  return false;
}

bool RunLock(int fd, short type, struct flock* conflict = nullptr) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kRunLockByte;
  lock.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  // A system or file without such locks: nothing to hold, nothing held.
  if (errno != EAGAIN && errno != EACCES) return true;
  if (conflict != nullptr) {
    *conflict = lock;
    if (::fcntl(fd, F_OFD_GETLK, conflict) != 0) conflict->l_type = F_UNLCK;
  }
  return false;
}

// Takes the log's part of the lock protocol; refuses the statements file
// of a run in progress. Only a regular file can be cut or written over; a
// named pipe may well be another run's output on its way to this one.
void HoldAsLog(const std::string& path, int fd, const struct stat& st) {
  struct flock conflict {};
  if (S_ISREG(st.st_mode) && !RunLock(fd, F_RDLCK, &conflict) && conflict.l_type == F_WRLCK &&
      conflict.l_start == kRunLockByte && conflict.l_len == 1)
    throw OutputOfAnotherRun(path);
}

// How a read that may find no data yet waits for it.
enum class Waiting {
  None,       // a regular file: data or its end are always there
  Poll,       // made non-blocking: a read that finds nothing polls
  PollFirst,  // a descriptor shared with whoever started us, which must stay
              // blocking for them: polled before every read
};

class PosixInputFile final : public InputFile {
 public:
  // `start`: where the file stood when it was handed over; only what
  // follows is the log.
  PosixInputFile(std::string path, int fd, Waiting waiting, std::int64_t start = 0)
      : path_(std::move(path)), fd_(fd), waiting_(waiting), start_(start) {}

  // A file handed over shares its lock with whoever else holds it open (the
  // one who started us may keep it): the lock goes with the run, not later.
  ~PosixInputFile() override {
    if (shared_) RunLock(fd_.get(), F_UNLCK);
  }

  void Shared() { shared_ = true; }

  // A regular file of our own: read at offsets of our own, so that the
  // size can be asked by seeking to the end without seeking back. That is
  // one system call where fstat is a heavier one (90 against 160 ns here,
  // asked at every refill while the progress is shown), and a network file
  // system asks its server on both.
  void OwnOffset() { ownOffset_ = true; }

  std::size_t Read(void* buffer, std::size_t n) override {
    for (;;) {
      if (ReadsInterrupted()) throw ReadInterrupted(Describe("Stopped reading", path_, EINTR));
      if (waiting_ == Waiting::PollFirst) {
        WaitForData();
        if (ReadsInterrupted()) continue;
      }
      const auto started = std::chrono::steady_clock::now();
      const ssize_t got = ownOffset_ ? ::pread(fd_.get(), buffer, n, static_cast<off_t>(position_))
                                     : ::read(fd_.get(), buffer, n);
      if (got >= 0) {
        position_ += got;
        if (waiting_ == Waiting::None) Advise(std::chrono::steady_clock::now() - started);
        return static_cast<std::size_t>(got);
      }
      if (errno == EAGAIN && waiting_ == Waiting::Poll) {
        WaitForData();
        continue;
      }
      if (errno != EINTR) throw FileError(Describe("Cannot read", path_, errno));
    }
  }

  // Only a regular file's pages can be told ready; the offset is the one
  // read uses: the file's own for a descriptor handed over, which may be
  // shared.
  std::optional<std::size_t> ReadReady(void* buffer, std::size_t n) override {
#ifdef RWF_NOWAIT
    if (waiting_ != Waiting::None) return std::nullopt;
    if (ReadsInterrupted()) return 0;  // the Read that follows tells
    struct iovec part = {buffer, n};
    for (;;) {
      const off_t at = ownOffset_ ? static_cast<off_t>(position_) : -1;
      const ssize_t got = ::preadv2(fd_.get(), &part, 1, at, RWF_NOWAIT);
      if (got >= 0) {
        position_ += got;
        // Never waited, but moves the stretches asked for on.
        Advise(std::chrono::steady_clock::duration::zero());
        return static_cast<std::size_t>(got);
      }
      if (errno == EAGAIN) return 0;
      if (errno == EINTR) continue;
      // A file system or kernel without it.
      if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return std::nullopt;
      throw FileError(Describe("Cannot read", path_, errno));
    }
#else
    (void)buffer;
    (void)n;
    return std::nullopt;
#endif
  }

  std::int64_t Position() const override { return position_; }

  bool SizeKnown() const override { return waiting_ == Waiting::None; }

  std::optional<std::string> Peek(std::size_t n) override {
    if (waiting_ != Waiting::None) return std::nullopt;
    std::string bytes(n, '\0');
    ssize_t got;
    do got = ::pread(fd_.get(), bytes.data(), n, static_cast<off_t>(start_ + position_));
    while (got < 0 && errno == EINTR);
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
  }

  std::int64_t Size() override {
    std::int64_t size = 0;
    if (ownOffset_) {
      const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
      if (end < 0) throw FileError(Describe("Cannot read", path_, errno));
      size = end;
    } else {
      struct stat st;
      if (::fstat(fd_.get(), &st) != 0) throw FileError(Describe("Cannot read", path_, errno));
      size = st.st_size;
    }
    return std::max<std::int64_t>(size - start_, 0);
  }

  const std::string& Path() const override { return path_; }

  std::optional<FileIdentity> Identity() const override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
  }

 private:
  void Advise(std::chrono::steady_clock::duration took) {
    const auto ahead = advice_.AfterRead(start_ + position_, took);
    // Only a hint: its failure does not matter.
    if (ahead) (void)::posix_fadvise(fd_.get(), ahead->From, ahead->Length, POSIX_FADV_WILLNEED);
  }

  // Until the file has data or reads are interrupted: the file is
  // non-blocking, so a signal between the check of the flag and the wait
  // still ends the wait through the wake-up pipe.
  void WaitForData() {
    struct pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wakeReader, POLLIN, 0}};
    if (::poll(fds, wakeReader >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
      throw FileError(Describe("Cannot read", path_, errno));
  }

  std::string path_;
  Descriptor fd_;
  Waiting waiting_;
  std::int64_t start_;
  std::int64_t position_ = 0;
  ColdReadAdvice advice_;
  bool shared_ = false;
  bool ownOffset_ = false;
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
        if (errno == EPIPE) throw ReaderGone(Describe("Cannot write", path_, errno));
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

// Where the symbolic link `path` points, as a path from where we are; `path`
// itself when it is no link.
std::string LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
  target.resize(static_cast<std::size_t>(length));
  const std::size_t folderEnd = path.rfind('/');
  if (target.front() == '/' || folderEnd == std::string::npos) return target;
  return path.substr(0, folderEnd + 1) + target;
}

// A file without any write permission is read-only even to root.
bool ReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw Refuse("Cannot open", path, errno);
    Descriptor guard(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) throw Refuse("Cannot open", path, errno);
    if (S_ISDIR(st.st_mode)) throw Refuse("Cannot open", path, EISDIR);
    HoldAsLog(path, fd, st);
    // Pipes, terminals and devices may keep a read waiting: made
    // non-blocking, the wait is a poll that an interruption ends.
    const bool mayWait = !S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
    // Read once from start to end: the system may read further ahead. Only
    // a hint, so its failure does not matter.
    if (S_ISREG(st.st_mode)) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Files the kernel makes up as they are read (most of /proc) cannot seek
    // to their end: those are read at the file's offset and asked fstat.
    const bool ownOffset = S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_END) >= 0;
    auto file = std::make_unique<PosixInputFile>(path, guard.release(), mayWait ? Waiting::Poll : Waiting::None);
    if (ownOffset) file->OwnOffset();
    return file;
  }

  using FileSystem::CreateOutput;

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, LogFiles logs) override {
    // Refused before anything is opened, when it can be told by name.
    struct stat st;
    const auto statByName = [&](struct stat& s) { return ::stat(path.c_str(), &s) == 0; };
    if (statByName(st)) Check(path, st, logs, statByName);
    // Opened without truncation, and created only when it did not exist:
    // nothing is cut until the file is known to be neither the log, nor
    // read-only, nor held by anyone else. Write-only: a reader of our own
    // would keep a pipe from ever breaking or waiting for its reader.
    int fd = -1;
    bool created = false;
    std::string target = path;  // where a missing file is made
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd >= 0 || errno != ENOENT) break;
      fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      created = fd >= 0;
      if (fd < 0 && errno != EEXIST) break;
      // A symbolic link to a missing file: its target is made, as
      // `cat > link` makes it (and known as made by us, as above).
      if (fd < 0) target = LinkTarget(target);
    }
    if (fd < 0) throw Refuse("Cannot create", path, errno);
    auto file = std::make_unique<PosixOutputFile>(path, fd);
    if (::fstat(fd, &st) != 0) throw Refuse("Cannot create", path, errno);
    if (!created) Check(path, st, logs, [fd](struct stat& s) { return ::fstat(fd, &s) == 0; });
    if (S_ISREG(st.st_mode)) {
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw Refuse("Cannot create", path, EBUSY);
      if (!RunLock(fd, F_WRLCK)) throw Refuse("Cannot create", path, EBUSY);
    }
    // Truncating a file that is already empty is not only useless: ext4
    // takes it for a rewrite in place and flushes the file when it closes.
    if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0)
      throw Refuse("Cannot create", path, errno);
    return file;
  }

 private:
  template <typename StatOutput>
  static void Check(const std::string& path, const struct stat& st, LogFiles logs, StatOutput statOutput) {
    if (IsALog(logs, statOutput)) throw LogAsOutput(path);
    if (ReadOnly(st)) throw Refuse("Cannot create", path, EACCES);
  }
};

}  // namespace

std::unique_ptr<InputFile> OpenStandardInput() {
  // A copy of the descriptor, so that closing the log leaves standard input
  // to whoever else shares it.
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) throw Refuse("Cannot open", kStandardStreamName, errno);
  Descriptor guard(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) throw Refuse("Cannot open", kStandardStreamName, errno);
  if (S_ISDIR(st.st_mode)) throw Refuse("Cannot open", kStandardStreamName, EISDIR);
  // A file given as standard input is held as one given by name (the lock
  // is on the open file, which the shell opened for us alone).
  HoldAsLog(kStandardStreamName, fd, st);
  // A regular file may be handed over part read: only the rest is the log.
  const off_t at = S_ISREG(st.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : 0;
  auto file = std::make_unique<PosixInputFile>(kStandardStreamName, guard.release(),
                                               S_ISREG(st.st_mode) ? Waiting::None : Waiting::PollFirst,
                                               at > 0 ? at : 0);
  if (S_ISREG(st.st_mode)) file->Shared();
  return file;
}

std::unique_ptr<OutputFile> CreateStandardOutput(LogFiles logs) {
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) throw Refuse("Cannot create", kStandardStreamName, errno);
  auto file = std::make_unique<PosixOutputFile>(kStandardStreamName, fd);
  // Written where it stands, never truncated (">>" appends), but never the
  // log itself either.
  if (IsALog(logs, [fd](struct stat& s) { return ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode); }))
    throw LogAsOutput(kStandardStreamName);
  return file;
}

FileSystem& DefaultFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

std::optional<std::string> ExistingFileStart(const std::string& path, std::size_t n) {
  // Asked first: opened, a named pipe would let a writer waiting for its
  // reader go on, only to find it gone.
  struct stat byName;
  if (::stat(path.c_str(), &byName) != 0 || !S_ISREG(byName.st_mode)) return std::nullopt;
  // Non-blocking all the same: it may have become a named pipe since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  Descriptor guard(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes(n, '\0');
  std::size_t have = 0;
  while (have < n) {
    const ssize_t got = ::pread(fd, bytes.data() + have, n - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

bool NamesALog(const std::string& path, LogFiles logs) {
  return IsALog(logs, [&](struct stat& s) { return ::stat(path.c_str(), &s) == 0; });
}

void InterruptReads() noexcept {
  const int saved = errno;
  readsInterrupted.store(true);
  const int fd = wakeWriter.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved;
}

bool ReadsInterrupted() noexcept { return readsInterrupted.load(std::memory_order_relaxed); }

void PrepareReadInterruption() {
  if (wakeWriter.load() >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw FileError(std::string("Cannot make a pipe: ") + std::strerror(errno));
  wakeReader = fds[0];
  wakeWriter.store(fds[1]);
}

}  // namespace corvalen
