#include "Main.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <optional>

#include "About.h"
#include "Application.h"
#include "ApplicationTitle.h"
#include "FailureText.h"
#include "GoCommand.h"
#include "Placement.h"
#include "Progress.h"
#include "RunSettings.h"

namespace corvalen {

bool FirstActivation = true;
TfrmMain* frmMain = nullptr;

namespace {

// The glyph holds the normal image and the disabled one side by side; its
// bottom-left colour is the background of both and shows the button face.
QIcon GoIcon(const QPalette& palette) {
  QImage glyph = QImage(QStringLiteral(":/corvalen/GoGlyph.bmp")).convertToFormat(QImage::Format_ARGB32);
  if (glyph.isNull()) return {};
  const QRgb background = glyph.pixel(0, glyph.height() - 1);
  const int side = glyph.height();
  QImage normal = glyph.copy(0, 0, side, side);
  QImage disabled = glyph.copy(side, 0, side, side);
  const QRgb light = palette.color(QPalette::Disabled, QPalette::Light).rgba();
  const QRgb shadow = palette.color(QPalette::Disabled, QPalette::Dark).rgba();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (normal.pixel(x, y) == background) normal.setPixel(x, y, qRgba(0, 0, 0, 0));
      const QRgb p = disabled.pixel(x, y);
      if (p == background)
        disabled.setPixel(x, y, qRgba(0, 0, 0, 0));
      else if (p == qRgb(255, 255, 255))
        disabled.setPixel(x, y, light);
      else if (p == qRgb(128, 128, 128))
        disabled.setPixel(x, y, shadow);
    }
  }
  QIcon icon;
  const QPixmap normalPixmap = QPixmap::fromImage(normal);
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) icon.addPixmap(normalPixmap, mode);
  icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
  return icon;
}

std::string Field(const QLineEdit* edit) { return edit->text().toLocal8Bit().toStdString(); }

// Takes every key, click and wheel turn that reaches the application while
// it is installed.
class InputEater final : public QObject {
 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }
};

// Keys and clicks given while a run lasts are not for the window as it is
// after it: typed into a field, or on Go once it is enabled again, they
// would change the settings and start a second run. They are taken and
// thrown away for as long as the run lasts, at every progress point and
// once more at its end. A close asked meanwhile is no input and still counts.
//
// Taking them is the only way to be rid of them: a platform plugin may keep
// input that the run's paints leave aside in a queue of its own (xcb does),
// out of reach of anything but the event loop.
class HeldInput final {
 public:
  HeldInput() { QCoreApplication::instance()->installEventFilter(&eater_); }
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;
  ~HeldInput() {
    // What came in since the last progress point: the dispatcher may be
    // between two waits, so it is woken to look at the window system again.
    if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher()) dispatcher->wakeUp();
    QCoreApplication::processEvents(QEventLoop::AllEvents, kDrainMs);
    QCoreApplication::instance()->removeEventFilter(&eater_);
  }

 private:
  static constexpr int kDrainMs = 100;  // at most; the queue is empty long before
  InputEater eater_;
};

}  // namespace

// The Go command's outcomes as this window shows them.
class TfrmMain::GoOutcomes final : public GoFrontEnd {
 public:
  explicit GoOutcomes(TfrmMain& window) : window_(window) {}

  void Refused(Refusal refusal, const std::string& /*cause*/) override {
    window_.ShowError(RefusalMessage(refusal));
  }

  void Busy(bool busy) override {
    if (busy) {
      goHadFocus_ = window_.btGo->hasFocus();
      window_.running_ = true;
      heldInput_.emplace();
      QApplication::setOverrideCursor(Qt::WaitCursor);
      window_.btGo->setEnabled(false);
      window_.btGo->repaint();
    } else {
      heldInput_.reset();
      QApplication::restoreOverrideCursor();
      window_.lbPercent->setText(QString());
      window_.progress_.Clear();
      window_.btGo->setEnabled(true);
      // Disabling Go moved the focus on; Enter and Space start the next run.
      if (goHadFocus_) window_.btGo->setFocus();
      window_.running_ = false;
    }
  }

  corvalen::ProgressReceiver Progress() override {
    return {[this](const std::string& text) { window_.ShowProgress(text); },
            [this](const std::string& text, std::size_t times) { window_.ShowProgress(text, times); }};
  }

  void Failed(const std::string& text) override { window_.ShowFailure(text); }

 private:
  TfrmMain& window_;
  bool goHadFocus_ = false;
  std::optional<HeldInput> heldInput_;  // while the run lasts
};

TfrmMain::TfrmMain(FileSystem& files, QWidget* parent) : QWidget(parent), files_(files) {
  setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(361, 270);
  PlaceOnScreen();
  setFont(WindowFont());
  for (QLabel* label : {lbInputFile, lbOutput, lbInsert, lbUpdate, lbDelete, lbPosition, lbSeparator})
    label->adjustSize();
  btGo->setIcon(GoIcon(palette()));
  // The texts are taken as typed, however long.
  for (QLineEdit* edit : {edInputFile, edOutputFile, edInsert, edUpdate, edDELETE, edPosition, edSeparator})
    edit->setMaxLength(std::numeric_limits<int>::max());

  connect(btGo, &QPushButton::clicked, this, &TfrmMain::btGoClick);
  btGo->installEventFilter(this);
  // A log dragged from a file manager lands in the log's field, wherever it
  // is dropped; the fields keep the drags of text they take themselves.
  setAcceptDrops(true);
  for (QLineEdit* edit : {edInputFile, edOutputFile, edInsert, edUpdate, edDELETE, edPosition, edSeparator})
    edit->installEventFilter(this);
  btGo->setFocus();
}

void TfrmMain::PlaceOnScreen() {
  const QScreen* shown = screen();
  if (shown == nullptr) {
    move(kPlace);
    return;
  }
  // Until the window is shown its frame is not known: the client area stands in.
  const QRect frame = isVisible() ? frameGeometry() : QRect(kPlace, size());
  const QRect area = shown->availableGeometry();
  const ScreenRect placed = KeepOnScreen({kPlace.x(), kPlace.y(), frame.width(), frame.height()},
                                         {area.x(), area.y(), area.width(), area.height()});
  move(placed.Left, placed.Top);
}

bool TfrmMain::event(QEvent* e) {
  if (e->type() == QEvent::Show && !placedWithFrame_) {
    placedWithFrame_ = true;
    PlaceOnScreen();
  }
  // Queued so that the activation is complete before a modal loop starts.
  if (e->type() == QEvent::WindowActivate)
    QMetaObject::invokeMethod(this, &TfrmMain::FormActivate, Qt::QueuedConnection);
  return QWidget::event(e);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
  if ((e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop) &&
      watched != btGo && TakeFileDrag(static_cast<QDropEvent*>(e)))
    return true;
  // A double click on Go is one click: its second press starts no run.
  if (watched == btGo && e->type() == QEvent::MouseButtonDblClick) return true;
  // Outside a dialog a push button ignores Enter; Go takes it while focused.
  if (watched == btGo && e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (!key->isAutoRepeat()) btGo->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TfrmMain::FormActivate() {
  if (FirstActivation && frmAbout != nullptr) {
    // Cleared before the modal loop: platforms that report the activation
    // twice would otherwise show the About window a second time.
    FirstActivation = false;
    if (const QScreen* shown = screen()) {
      // Its own frame is known only once it is up; this window's, drawn by
      // the same window manager, stands in for it until then.
      frmAbout->CentreOn(*shown, QMargins(geometry().left() - frameGeometry().left(),
                                          geometry().top() - frameGeometry().top(),
                                          frameGeometry().right() - geometry().right(),
                                          frameGeometry().bottom() - geometry().bottom()));
    }
    frmAbout->exec();
    activateWindow();
  }
  FirstActivation = false;
}

void TfrmMain::btGoClick() {
  SettingsTexts texts;
  texts.InputFileName = Field(edInputFile);
  texts.OutputFileName = Field(edOutputFile);
  texts.InsertPrefix = Field(edInsert);
  texts.UpdatePrefix = Field(edUpdate);
  texts.DeletePrefix = Field(edDELETE);
  texts.Position = Field(edPosition);
  texts.Separator = Field(edSeparator);
  GoOutcomes outcomes(*this);
  GoCommand(texts, files_, outcomes);
  if (closeAsked_) {
    closeAsked_ = false;
    close();
  }
}

bool TfrmMain::TakeFileDrag(QDropEvent* e) {
  const QMimeData* dragged = e->mimeData();
  if (dragged == nullptr || !dragged->hasUrls()) return false;
  const QList<QUrl> urls = dragged->urls();
  // Several files name no one log, and a run takes no input.
  if (running_ || urls.size() != 1 || !urls.front().isLocalFile()) {
    e->ignore();
    return true;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  // Only the name is taken: no run starts.
  if (e->type() == QEvent::Drop) edInputFile->setText(QDir::toNativeSeparators(urls.front().toLocalFile()));
  return true;
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* e) {
  if (!TakeFileDrag(e)) e->ignore();
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* e) {
  if (!TakeFileDrag(e)) e->ignore();
}

void TfrmMain::dropEvent(QDropEvent* e) {
  if (!TakeFileDrag(e)) e->ignore();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  // A close asked for while a run lasts waits for its end.
  if (running_) {
    closeAsked_ = true;
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void TfrmMain::ShowProgress(const std::string& text, std::size_t times) {
  // Other windows' paints are let through at each change and now and then.
  switch (progress_.Next(text, times)) {
    case ProgressThrottle::Step::Skip: return;
    case ProgressThrottle::Step::Show:
      lbPercent->setText(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
      lbPercent->repaint();
      break;
    case ProgressThrottle::Step::Refresh: break;
  }
  // Input too: it is taken here, and thrown away (HeldInput).
  QCoreApplication::processEvents();
}

void TfrmMain::ShowError(const char* message) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QString::fromLatin1(message), QMessageBox::Ok,
                  this);
  box.exec();
}

void TfrmMain::ShowFailure(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromLocal8Bit(FailureText(text)),
                  QMessageBox::Ok, this);
  box.exec();
}

}  // namespace corvalen
