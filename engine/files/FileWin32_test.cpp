#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "File.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

// What only Windows has: the rest is asked of every file layer in
// FileSystem_contract_test.cpp.
class FileWin32Test : public testing::TempDirTest {
 protected:
  FileSystem& files_ = DefaultFileSystem();
};

TEST_F(FileWin32Test, SizesPastFourGigabytes) {
  // A sparse file: only its length is asked for, which 32 bits cannot hold.
  const std::int64_t size = (std::int64_t{1} << 32) + 3;
  {
    const HANDLE h = ::CreateFileA(Path("big").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized = ::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
    ::CloseHandle(h);
    if (!sized) GTEST_SKIP() << "no room for a sparse file here";
  }
  auto input = files_.OpenInput(Path("big"));
  EXPECT_EQ(input->Size(), size);
  char buffer[16];
  EXPECT_EQ(input->Read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(input->Position(), 16);
}

}  // namespace
}  // namespace corvalen
