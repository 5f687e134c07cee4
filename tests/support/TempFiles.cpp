/*
 * Reads and writes whole files for tests and gives each test a folder that lasts from SetUp to
 * TearDown. dir_ links the two steps: it is set only once the folder exists, so TearDown takes an
 * empty one to mean there is nothing to remove. Binary mode keeps line ends unchanged on Windows.
 */
#include "TempFiles.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <sstream>

#include "Subprocess.h"

namespace corvalen::testing {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef _WIN32
bool WriteWideFile(const std::wstring& fullPath, const std::string& data) {
  const HANDLE h =
      ::CreateFileW((L"\\\\?\\" + fullPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // The size is cut to 32 bits, so data of 4 GiB or more cannot match `put` and gives false.
  const bool ok = ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
  ::CloseHandle(h);
  return ok;
}

std::string ReadWideFile(const std::wstring& fullPath) {
  const HANDLE h = ::CreateFileW((L"\\\\?\\" + fullPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string data;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
  ::CloseHandle(h);
  return data;
}
#endif

fs::path TempDirTest::Parent() const { return fs::temp_directory_path(); }

void TempDirTest::SetUp() {
  const std::string dir = MakeTempDirectory("corvalen-test-", Parent());
  ASSERT_FALSE(dir.empty());
  dir_ = dir;
}

void TempDirTest::TearDown() {
  if (dir_.empty()) return;
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path(), ignored);
  // The folder's own rights come first, since without them it could not be listed.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // A subfolder is visited before it is entered, so its rights are widened in time.
  for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
#ifdef _WIN32
    ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    // nofollow keeps a link's target, perhaps outside the folder, unchanged.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
#endif
  }
  fs::remove_all(dir_, ignored);
}

}  // namespace corvalen::testing
