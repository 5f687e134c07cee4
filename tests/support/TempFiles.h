// Whole files read and written byte for byte, and a fresh folder for each
// test that works with real files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace corvalen::testing {

void WriteFile(const std::string& path, const std::string& data);
// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);

#ifdef _WIN32
// The same for a full name of any script and length, reached through
// "\\?\" so that the test's own access does not depend on what it tests.
bool WriteWideFile(const std::wstring& fullPath, const std::string& data);
// "<missing>" when the file does not open, to tell it from an empty one.
std::string ReadWideFile(const std::wstring& fullPath);
#endif

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Leaves the folder, should the test have gone into it, and removes it
  // with everything in it, read-only or not.
  void TearDown() override;
  // Where the folder is made: the system's temporary folder unless a test
  // needs another file system.
  virtual std::filesystem::path Parent() const;

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const std::string& data) { WriteFile(path, data); }
  static std::string ReadAll(const std::string& path) { return ReadFile(path); }

  std::filesystem::path dir_;
};

}  // namespace corvalen::testing
