// What Explorer and the installer read from the two programs: the version
// record, the icon and the manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowsText.h"

namespace corvalen {
namespace {

// Owns a module mapped as data, so that none of its code runs. Check get() before asking for
// resources: with a null handle, FindResourceW would search the test program itself.
class Module {
 public:
  explicit Module(const char* path)
      : handle_(::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  // A copy would free the same handle twice.
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() {
    if (handle_ != nullptr) ::FreeLibrary(handle_);
  }
  HMODULE get() const { return handle_; }

  // The resource's bytes; empty when there is none.
  std::string Resource(LPCWSTR name, LPCWSTR type) const {
    const HRSRC found = ::FindResourceW(handle_, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = ::LoadResource(handle_, found);
    const auto* data = static_cast<const char*>(::LockResource(loaded));
    // Copied out, so the bytes outlive the module. The size comes from the resource's entry, as
    // the data may hold NULs.
    return data == nullptr ? std::string() : std::string(data, ::SizeofResource(handle_, found));
  }

 private:
  HMODULE handle_;
};

struct VersionRecord {
  std::vector<char> data;
  std::string Value(const char* name) const {
    void* value = nullptr;
    UINT length = 0;
    // The block is named by language and code page in hex: 0405, then 04E2, which is 1250.
    const std::wstring key = L"\\StringFileInfo\\040504E2\\" + WideFromUtf8(name);
    if (!::VerQueryValueW(data.data(), key.c_str(), &value, &length) || value == nullptr) return "<none>";
    return Utf8FromWide(static_cast<const wchar_t*>(value));  // the length counts the terminator
  }
  DWORD Translation() const {
    void* value = nullptr;
    UINT length = 0;
    // The value is two 16-bit words, language first. Read as one little-endian DWORD, 0405 and
    // 04E2 become 0x04E20405; 0 means no translation.
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4) return 0;
    return *static_cast<const DWORD*>(value);
  }
};

// Empty data means that the file has no version record or that reading it failed; the tests assert
// that it is not empty before they ask for values.
VersionRecord ReadVersion(const char* path) {
  VersionRecord record;
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return record;
  record.data.resize(size);
  if (!::GetFileVersionInfoA(path, 0, size, record.data.data())) record.data.clear();
  return record;
}

TEST(Resources, TheExtractorCarriesTheWindowsVersionRecordWithItsOwnDescription) {
  const VersionRecord extractor = ReadVersion(CORVALEN_EXTRACT);
  ASSERT_FALSE(extractor.data.empty());
  EXPECT_EQ(extractor.Value("FileDescription"), "Copies the data-changing SQL statements of a debug log to a file");
  EXPECT_EQ(extractor.Value("OriginalFilename"), "corvalen-extract.exe");
  // The literals join at compile time: a version of 1.2.3 would be expected as 1.2.3.0.
  EXPECT_EQ(extractor.Value("FileVersion"), CORVALEN_VERSION ".0");
  EXPECT_EQ(extractor.Value("CompanyName"), "The Corvalen authors");
  EXPECT_EQ(extractor.Translation(), DWORD{0x04E20405});  // Czech, code page 1250
#ifdef CORVALEN_WINDOW
  const VersionRecord window = ReadVersion(CORVALEN_WINDOW);
  ASSERT_FALSE(window.data.empty());
  for (const char* same : {"CompanyName", "FileVersion", "ProductVersion", "LegalCopyright", "InternalName",
                           "ProductName", "Comments"})
    EXPECT_EQ(extractor.Value(same), window.Value(same)) << same;
  EXPECT_EQ(extractor.Translation(), window.Translation());
  // The window's record keeps its empty fields.
  EXPECT_EQ(window.Value("FileDescription"), "");
  EXPECT_EQ(window.Value("OriginalFilename"), "");
#endif
}

TEST(Resources, IconAndManifest) {
  const Module extractor(CORVALEN_EXTRACT);
  ASSERT_NE(extractor.get(), nullptr);
  const std::string icon = extractor.Resource(L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  // A 6-byte header, then 14 bytes for each image. Byte 4 is the low byte of the image count;
  // bytes 6, 7 and 8 are the first image's width, height and colour count.
  ASSERT_GE(icon.size(), 6u + 14u);
  // One image, 32 x 32, 16 colours.
  EXPECT_EQ(icon[4], 1);
  EXPECT_EQ(static_cast<unsigned char>(icon[6]), 32);
  EXPECT_EQ(static_cast<unsigned char>(icon[7]), 32);
  EXPECT_EQ(static_cast<unsigned char>(icon[8]), 16);
  const std::string manifest = extractor.Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
#ifdef CORVALEN_WINDOW
  const Module window(CORVALEN_WINDOW);
  ASSERT_NE(window.get(), nullptr);
  // Compares the icon directory, not the pixels, which are kept in resources of their own.
  EXPECT_EQ(window.Resource(L"MAINICON", MAKEINTRESOURCEW(14)), icon);
  EXPECT_NE(window.Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)).find("<longPathAware"), std::string::npos);
#endif
}

}  // namespace
}  // namespace corvalen
