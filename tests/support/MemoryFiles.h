// Files in memory for tests, with failures and growth on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "File.h"

namespace corvalen::testing {

class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string data, std::string path = "memory.log")
      : data_(std::move(data)), path_(std::move(path)) {}

  std::size_t Read(void* buffer, std::size_t n) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() override;
  const std::string& Path() const override { return path_; }

  // The read with this 0-based number throws instead of reading.
  int FailingRead = -1;
  // Called before every read with its number: may grow or cut the data.
  std::function<void(int read, std::string& data)> BeforeRead;
  // Every position and size asked for, in order ("P123", "S456").
  std::vector<std::string> Calls;

 private:
  std::string data_;
  std::string path_;
  std::int64_t position_ = 0;
  int reads_ = 0;
};

class MemoryOutputFile final : public OutputFile {
 public:
  void Write(const void* data, std::size_t n) override;
  void Close() override { Closed = true; }
  const std::string& Path() const override { return path_; }

  std::string Data;
  int Writes = 0;
  bool Closed = false;
  // Bytes the medium can take in all; a write past them stores what fits and throws.
  std::size_t Capacity = SIZE_MAX;

 private:
  std::string path_ = "memory.sql";
};

}  // namespace corvalen::testing
