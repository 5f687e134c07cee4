// The file layer on Windows. Sharing modes are enforced by the system itself:
// the log is shared for reading and writing, the statements file with nobody.
// So a log given as its own output (by any spelling or link) meets a sharing
// violation while the output is being opened, before anything is truncated,
// and so does a statements file that another process still holds.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "DeviceNames.h"
#include "File.h"
#include "FileMessages.h"
#include "WindowsText.h"

namespace corvalen {
namespace {

// UTF-8, as the names beside it in the same message.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
      nullptr);
  std::string message;
  if (length > 0 && text != nullptr) message = Utf8FromWide(std::wstring_view(text, length));
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ') message.pop_back();
  if (message.empty()) message = "system error " + std::to_string(error);
  return message;
}

std::string Describe(const char* action, const std::string& path, DWORD error) {
  return FileFailureText(action, path, SystemMessage(error));
}

FileError Refuse(const char* action, const std::string& path, DWORD error) {
  return FileRefusal(action, path, SystemMessage(error));
}

std::atomic<bool> readsInterrupted{false};

constexpr const char* kLogUnknown = "Windows does not tell whether it is the log being read, so it is not written";

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity id;
  id.Device = info.dwVolumeSerialNumber;
  id.Inode = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  id.Size = static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  return id;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// The file behind a handle, by its volume and index. A handle handed over
// does not always answer GetFileInformationByHandle: Wine's standard handles
// over a shell's redirections fail with ERROR_INVALID_HANDLE, and Windows
// asks for the right to read attributes, which a handle that cmd opened for
// writing alone lacks. The file's id is asked next (no right needed; Wine
// gives the index but volume 0, which Same takes for any volume), and last
// the file is opened again by its final path, asking only for the right to
// read attributes, which no sharing mode denies.
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(handle, &info)) return IdentityOf(info);
  FILE_ID_INFO id;
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    FileIdentity identity;
    identity.Device = id.VolumeSerialNumber;
    std::memcpy(&identity.Inode, id.FileId.Identifier, sizeof identity.Inode);  // the index, as above
    return identity;
  }
  const DWORD n = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0) return std::nullopt;
  std::wstring path(n, L'\0');
  const DWORD got = ::GetFinalPathNameByHandleW(handle, path.data(), n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (got == 0 || got >= n) return std::nullopt;
  path.resize(got);
  Handle again(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (again.get() == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(again.get(), &info)) return std::nullopt;
  return IdentityOf(info);
}

// The same file, by volume and index; a volume of 0 is one not told.
bool Same(const FileIdentity& a, const FileIdentity& b) {
  return a.Inode == b.Inode && (a.Device == b.Device || a.Device == 0 || b.Device == 0);
}

// ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kLargestTransfer = 1u << 30;

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(std::string path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}

  std::size_t Read(void* buffer, std::size_t n) override {
    if (ReadsInterrupted()) throw ReadInterrupted(Describe("Stopped reading", path_, ERROR_OPERATION_ABORTED));
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(n, kLargestTransfer));
    if (!::ReadFile(handle_.get(), buffer, want, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer has finished
      if (ReadsInterrupted()) throw ReadInterrupted(Describe("Stopped reading", path_, error));
      throw FileError(Describe("Cannot read", path_, error));
    }
    position_ += got;
    return got;
  }

  std::int64_t Position() const override { return position_; }

  std::int64_t Size() override {
    // A pipe's size is not known: 0, which shows as all read.
    if (::GetFileType(handle_.get()) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_.get(), &size))
      throw FileError(Describe("Cannot read", path_, ::GetLastError()));
    return size.QuadPart;
  }

  const std::string& Path() const override { return path_; }

  std::optional<FileIdentity> Identity() const override { return IdentityOfHandle(handle_.get()); }

  bool SizeKnown() const override { return ::GetFileType(handle_.get()) == FILE_TYPE_DISK; }

  std::optional<std::string> Peek(std::size_t n) override {
    if (!SizeKnown()) return std::nullopt;
    const LARGE_INTEGER zero{};
    LARGE_INTEGER at;
    if (!::SetFilePointerEx(handle_.get(), zero, &at, FILE_CURRENT)) return std::nullopt;
    std::string bytes(std::min(n, kLargestTransfer), '\0');
    DWORD got = 0;
    const bool read = ::ReadFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    if (!::SetFilePointerEx(handle_.get(), at, nullptr, FILE_BEGIN))
      throw FileError(Describe("Cannot read", path_, ::GetLastError()));
    if (!read) return std::nullopt;
    bytes.resize(got);
    return bytes;
  }

 private:
  std::string path_;
  Handle handle_;
  std::int64_t position_ = 0;
};

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(std::string path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}

  void Write(const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      if (handle_.get() == INVALID_HANDLE_VALUE)
        throw FileError(Describe("Cannot write", path_, ERROR_INVALID_HANDLE));
      DWORD put = 0;
      const DWORD want = static_cast<DWORD>(std::min(n, kLargestTransfer));
      if (!::WriteFile(handle_.get(), p, want, &put, nullptr))
        throw FileError(Describe("Cannot write", path_, ::GetLastError()));
      if (put == 0) throw FileError(Describe("Cannot write", path_, ERROR_DISK_FULL));
      p += put;
      n -= put;
    }
  }

  void Close() override {
    const HANDLE handle = handle_.release();
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle))
      throw FileError(Describe("Cannot write", path_, ::GetLastError()));
  }

  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
  Handle handle_;
};

class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw Refuse("Cannot open", path, ::GetLastError());
    Handle guard(handle);
    // Folders do not open without backup semantics; this keeps it so
    // whatever a file system's driver does.
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      throw Refuse("Cannot open", path, ERROR_ACCESS_DENIED);
    return std::make_unique<Win32InputFile>(path, guard.release());
  }

  using FileSystem::CreateOutput;

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, LogFiles logs) override {
    // Opened, such a name would take the statements to a device and
    // throw them away or send them to a port. NUL alone is asked for.
    if (!IsPlainNullDevice(path)) {
      const std::string device = DeviceBehindName(path);
      if (!device.empty())
        throw FileRefusal("Cannot create", path, "Windows takes this name for the device " + device + ", not for a file");
    }
    const std::wstring name = SystemPath(path);
    // The sharing modes would refuse the log too; asked first, so that the
    // user is told it is the log rather than a sharing violation. They do
    // not guard a log handed over as standard input (Wine's over a shell's
    // redirection carries none): a file that may be that log is refused.
    if (IsALog(path, logs)) throw LogAsOutput(path);
    for (const InputFile* log : logs)
      if (log->SizeKnown() && !log->Identity() && ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw FileRefusal("Cannot create", path, kLogUnknown);
    // Windows refuses to overwrite a read-only file, but Wine run by root
    // does not.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      throw Refuse("Cannot create", path, ERROR_ACCESS_DENIED);
    // Shared with nobody: the open fails with a sharing violation, before
    // truncating, while any handle to the file is open (the log included).
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw Refuse("Cannot create", path, ::GetLastError());
    return std::make_unique<Win32OutputFile>(path, handle);
  }

 public:
  static bool IsALog(const std::string& path, LogFiles logs) {
    // No access asked: opens whoever holds the file, touches nothing.
    Handle existing(::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (existing.get() == INVALID_HANDLE_VALUE) return false;
    const std::optional<FileIdentity> output = IdentityOfHandle(existing.get());
    if (!output) return false;
    for (const InputFile* input : logs) {
      const std::optional<FileIdentity> log = input->Identity();
      if (log && Same(*output, *log)) return true;
    }
    return false;
  }
};

// A copy of a standard handle, so that closing the file leaves the handle
// to whoever else shares it.
HANDLE CopyOfStandardHandle(DWORD which) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, ::GetStdHandle(which), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  return copy;
}

}  // namespace

std::unique_ptr<InputFile> OpenStandardInput() {
  const HANDLE handle = CopyOfStandardHandle(STD_INPUT_HANDLE);
  if (handle == INVALID_HANDLE_VALUE) throw Refuse("Cannot open", kStandardStreamName, ::GetLastError());
  return std::make_unique<Win32InputFile>(kStandardStreamName, handle);
}

std::unique_ptr<OutputFile> CreateStandardOutput(LogFiles logs) {
  const HANDLE handle = CopyOfStandardHandle(STD_OUTPUT_HANDLE);
  if (handle == INVALID_HANDLE_VALUE) throw Refuse("Cannot create", kStandardStreamName, ::GetLastError());
  auto file = std::make_unique<Win32OutputFile>(kStandardStreamName, handle);
  // The sharing modes do not apply to a handle handed over: the identity
  // tells whether it is the log, and a file that cannot be told from it is
  // refused (appended to itself, the log would grow until the disk is full).
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    const std::optional<FileIdentity> output = IdentityOfHandle(handle);
    if (!output) throw FileRefusal("Cannot create", kStandardStreamName, kLogUnknown);
    for (const InputFile* input : logs) {
      const std::optional<FileIdentity> log = input->Identity();
      if (!log && input->SizeKnown()) throw FileRefusal("Cannot create", kStandardStreamName, kLogUnknown);
      if (log && Same(*output, *log)) throw LogAsOutput(kStandardStreamName);
    }
  }
  return file;
}

FileSystem& DefaultFileSystem() {
  static Win32FileSystem fileSystem;
  return fileSystem;
}

std::optional<std::string> ExistingFileStart(const std::string& path, std::size_t n) {
  // A name Windows takes for a device is no file, and opening it may reach
  // a port or take a named pipe's connection: only what says it is a file
  // is opened.
  if (IsPlainNullDevice(path) || !DeviceBehindName(path).empty()) return std::nullopt;
  const std::wstring name = SystemPath(path);
  if (name.rfind(L"\\\\.\\", 0) == 0 || name.rfind(L"//./", 0) == 0) return std::nullopt;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  Handle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE || ::GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  std::string bytes(n, '\0');
  std::size_t have = 0;
  while (have < n) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(n - have, kLargestTransfer));
    if (!::ReadFile(file.get(), bytes.data() + have, want, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
  return bytes;
}

bool NamesALog(const std::string& path, LogFiles logs) { return Win32FileSystem::IsALog(path, logs); }

// Nothing here interrupts a read that waits; a read after the flag throws.
void InterruptReads() noexcept { readsInterrupted.store(true); }

bool ReadsInterrupted() noexcept { return readsInterrupted.load(std::memory_order_relaxed); }

void PrepareReadInterruption() {}

}  // namespace corvalen
