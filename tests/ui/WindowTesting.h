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
#include "MemoryFiles.h"

namespace corvalen::testing {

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
