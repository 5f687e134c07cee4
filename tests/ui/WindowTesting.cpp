/*
 * A 10 ms timer looks for the active modal message box, records it in Boxes, runs the test's
 * callback, then closes it. Since timers also fire in a box's own event loop, a test blocked in
 * exec() is released.
 */
#include "WindowTesting.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "TempFiles.h"

namespace corvalen::testing {
BoxAnswerer::BoxAnswerer(std::function<void(const SeenBox&)> whileShown) : whileShown_(std::move(whileShown)) {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Look);
  timer_.start();
}

void BoxAnswerer::Look() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  SeenBox seen;
  seen.Title = box->windowTitle();
  seen.Text = box->text();
  seen.Icon = box->icon();
  seen.Buttons = box->standardButtons();
  seen.ButtonCount = static_cast<int>(box->buttons().size());
  seen.Parent = box->parentWidget();
  seen.Modal = box->isModal();
  Boxes.push_back(seen);
  if (whileShown_) whileShown_(seen);
  // A box without an OK button is rejected instead, so that it still closes.
  if (QAbstractButton* ok = box->button(QMessageBox::Ok))
    QTest::mouseClick(ok, Qt::LeftButton);
  else
    box->reject();
}

// Encoding to std::string picks the other overload; passing the QString on would call this one
// forever.
std::string ReadFile(const QString& path) { return ReadFile(QFile::encodeName(path).toStdString()); }

void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace corvalen::testing
