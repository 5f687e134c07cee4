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
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
#ifdef _WIN32
    ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
#endif
  }
  fs::remove_all(dir_, ignored);
}

}  // namespace corvalen::testing
