// What the window tests share: files that tell what happened to them, and a
// user who answers message boxes.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "File.h"

namespace corvalen::testing {

// A file system in memory: one log, one statements file, and failures on
// demand. It remembers what was opened and whether it is still open.
class MemoryFileSystem final : public FileSystem {
 public:
  std::string Log;
  int FailingRead = -1;                                 // this read throws FileError
  std::function<void(int read)> BeforeRead;             // called before every read
  bool FailOpenInput = false;
  bool FailCreateOutput = false;
  bool FailClose = false;                               // the output's Close() throws
  std::size_t Capacity = SIZE_MAX;                      // bytes the output takes

  int InputOpens = 0;
  int OutputCreates = 0;
  std::string InputPath;
  std::string OutputPath;
  bool InputOpen = false;
  bool OutputOpen = false;
  bool OutputClosedByClose = false;
  std::string Written;

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const InputFile& input) override;
};

// The operating system's files, remembering whether the input is still open.
class TrackingFileSystem final : public FileSystem {
 public:
  bool InputOpen = false;
  int InputOpens = 0;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const InputFile& input) override;
};

struct SeenBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  int ButtonCount = 0;
  QWidget* Parent = nullptr;
  bool Modal = false;
};

// Answers every message box that comes up while it lives, as a user would:
// it looks, calls `whileShown`, then clicks OK.
class BoxAnswerer final : public QObject {
 public:
  explicit BoxAnswerer(std::function<void(const SeenBox&)> whileShown = {});
  std::vector<SeenBox> Boxes;

 private:
  void Look();
  QTimer timer_;
  std::function<void(const SeenBox&)> whileShown_;
};

// Reads a whole file; empty when it does not exist.
std::string ReadFile(const QString& path);
void WriteFile(const QString& path, const std::string& bytes);

}  // namespace corvalen::testing
