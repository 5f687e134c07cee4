#include "WindowTesting.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "MemoryFiles.h"

namespace corvalen::testing {
namespace {

class TrackedInput final : public InputFile {
 public:
  TrackedInput(std::unique_ptr<InputFile> inner, bool& open) : inner_(std::move(inner)), open_(open) {
    open_ = true;
  }
  ~TrackedInput() override { open_ = false; }
  std::size_t Read(void* buffer, std::size_t n) override { return inner_->Read(buffer, n); }
  std::int64_t Position() const override { return inner_->Position(); }
  std::int64_t Size() override { return inner_->Size(); }
  const std::string& Path() const override { return inner_->Path(); }
  const InputFile& Inner() const { return *inner_; }

 private:
  std::unique_ptr<InputFile> inner_;
  bool& open_;
};

class MemoryOutput final : public OutputFile {
 public:
  explicit MemoryOutput(MemoryFileSystem& files) : files_(files) { files_.OutputOpen = true; }
  ~MemoryOutput() override { files_.OutputOpen = false; }
  void Write(const void* data, std::size_t n) override {
    const std::size_t room = files_.Capacity - std::min(files_.Capacity, files_.Written.size());
    files_.Written.append(static_cast<const char*>(data), std::min(n, room));
    if (n > room) throw FileError("Cannot write \"memory.sql\": No space left on device");
  }
  void Close() override {
    files_.OutputClosedByClose = true;
    if (files_.FailClose) throw FileError("Cannot write \"memory.sql\": Input/output error");
  }
  const std::string& Path() const override { return files_.OutputPath; }

 private:
  MemoryFileSystem& files_;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::OpenInput(const std::string& path) {
  ++InputOpens;
  InputPath = path;
  if (FailOpenInput) throw FileError("Cannot open \"" + path + "\": No such file or directory");
  auto file = std::make_unique<MemoryInputFile>(Log, path);
  file->FailingRead = FailingRead;
  if (BeforeRead) file->BeforeRead = [this](int read, std::string&) { BeforeRead(read); };
  return std::make_unique<TrackedInput>(std::move(file), InputOpen);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateOutput(const std::string& path, const InputFile&) {
  ++OutputCreates;
  OutputPath = path;
  if (FailCreateOutput) throw FileError("Cannot create \"" + path + "\": Permission denied");
  Written.clear();
  return std::make_unique<MemoryOutput>(*this);
}

std::unique_ptr<InputFile> TrackingFileSystem::OpenInput(const std::string& path) {
  ++InputOpens;
  return std::make_unique<TrackedInput>(DefaultFileSystem().OpenInput(path), InputOpen);
}

std::unique_ptr<OutputFile> TrackingFileSystem::CreateOutput(const std::string& path, const InputFile& input) {
  // The real file layer compares with the file it opened, not the wrapper.
  const auto* tracked = dynamic_cast<const TrackedInput*>(&input);
  return DefaultFileSystem().CreateOutput(path, tracked != nullptr ? tracked->Inner() : input);
}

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
  if (QAbstractButton* ok = box->button(QMessageBox::Ok))
    QTest::mouseClick(ok, Qt::LeftButton);
  else
    box->reject();
}

std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace corvalen::testing
