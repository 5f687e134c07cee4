// Start-up, the once-only About window, and the application title as the
// window takes it from Qt.
#include <QApplication>
#include <QDebug>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <set>

#include "About.h"
#include "Application.h"
#include "Main.h"

using corvalen::FirstActivation;
using corvalen::frmAbout;
using corvalen::frmMain;
using corvalen::TfrmAbout;

namespace {

// Counts how often a widget is shown.
class ShowCounter final : public QObject {
 public:
  explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
  int Shows = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++Shows;
    return false;
  }
};

// True once every call queued for `target` so far has run: the window's
// activation is handled by a queued call, so whatever an activation started
// is over by then.
bool QueuedCallsRan(QObject* target) {
  bool ran = false;
  QMetaObject::invokeMethod(target, [&ran] { ran = true; }, Qt::QueuedConnection);
  return QTest::qWaitFor([&ran] { return ran; }, 5000);
}

}  // namespace

class AboutWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void layout();
  void logoShownUnscaledWithoutItsLastRow();
  void enterAndEscLeaveItOpen();
  void startUpShowsAboutOnceThenGoHasFocus();
  void doubleActivationShowsAboutOnce();
  void applicationTitle_data();
  void applicationTitle();
};

void AboutWindowTest::layout() {
  TfrmAbout about;
  QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
  QCOMPARE(about.windowTitle(), QStringLiteral("About"));
  QCOMPARE(about.size(), QSize(293, 97));
  QCOMPARE(about.minimumSize(), QSize(293, 97));
  QCOMPARE(about.maximumSize(), QSize(293, 97));
  const Qt::WindowFlags flags = about.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
  QCOMPARE(about.font().family(), QStringLiteral("MS Sans Serif"));
  QCOMPARE(about.font().pixelSize(), 11);
  QVERIFY(about.autoFillBackground());
  QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));

  std::set<QString> named;
  for (QWidget* child : about.findChildren<QWidget*>()) {
    if (!child->objectName().isEmpty() && !child->objectName().startsWith(QStringLiteral("qt_")))
      named.insert(child->objectName());
    QCOMPARE(child->focusPolicy(), Qt::NoFocus);  // nothing takes the focus
    QVERIFY(!child->autoFillBackground());        // all on the window's white
  }
  QVERIFY(named == (std::set<QString>{"Image1", "Label1", "Label2", "Label3", "Label4"}));
  QVERIFY(about.findChildren<QAbstractButton*>().isEmpty());

  QCOMPARE(about.Image1->geometry(), QRect(8, 8, 105, 81));
  const std::pair<QLabel*, int> labels[] = {
      {about.Label1, 16}, {about.Label2, 32}, {about.Label3, 48}, {about.Label4, 64}};
  for (const auto& [label, top] : labels) {
    QCOMPARE(label->pos(), QPoint(144, top));
    QCOMPARE(label->width(), label->sizeHint().width());
    // On the fonts this machine has: none but a stand-in of the metrics the
    // layout was made for keeps the texts whole.
    QVERIFY2(label->geometry().right() < 293,
             qPrintable(label->objectName() + " ends at " + QString::number(label->geometry().right()) +
                        ", past the window, in " + QFontInfo(label->font()).family()));
    QCOMPARE(label->height(), 13);
    QVERIFY(!label->text().isEmpty());
  }
  QCOMPARE(about.Label1->text(), QStringLiteral("Corvalen"));
  QVERIFY(about.Label1->font().bold());
  QVERIFY(QFontInfo(about.Label1->font()).bold());
  QVERIFY(!about.Label2->font().bold());
}

// Also run at a scale of 1.5 (QT_SCALE_FACTOR): the last row, black under
// a blue picture, shows at no scale, not even as a line at the box's edge.
void AboutWindowTest::logoShownUnscaledWithoutItsLastRow() {
  TfrmAbout about;
  const QImage logo(QStringLiteral(":/corvalen/Logo.bmp"));
  QCOMPARE(logo.size(), QSize(105, 82));
  QCOMPARE(logo.depth(), 32);  // read from 24 bits a pixel
  for (int x = 0; x < logo.width(); ++x) QCOMPARE(logo.pixel(x, 81), qRgb(0, 0, 0));
  QVERIFY(!about.Image1->hasScaledContents());
  const QImage shown = about.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal scale = shown.devicePixelRatio();
  QCOMPARE(scale, about.devicePixelRatioF());
  QCOMPARE(shown.size(), (QSizeF(105, 81) * scale).toSize());
  if (scale == 1.0) QCOMPARE(shown, logo.copy(0, 0, 105, 81).convertToFormat(QImage::Format_RGB32));
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb p = shown.pixel(x, y);
      QVERIFY2(qMax(qRed(p), qMax(qGreen(p), qBlue(p))) >= 0x60,
               qPrintable(QStringLiteral("dark pixel at %1,%2 of %3 x %4")
                              .arg(x).arg(y).arg(shown.width()).arg(shown.height())));
    }
}

void AboutWindowTest::enterAndEscLeaveItOpen() {
  TfrmAbout about;
  bool openAfterKeys = false;
  QTimer::singleShot(0, &about, [&] {
    QTest::keyClick(&about, Qt::Key_Return);
    QTest::keyClick(&about, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&about, Qt::Key_Escape);
    QTest::keyClick(&about, Qt::Key_Space);
    openAfterKeys = about.isVisible();
    about.close();  // what the close box, the system menu and Alt+F4 do
  });
  about.exec();
  QVERIFY(openAfterKeys);
  QVERIFY(!about.isVisible());
}

void AboutWindowTest::startUpShowsAboutOnceThenGoHasFocus() {
  FirstActivation = true;
  corvalen::CreateForms();
  QVERIFY(frmMain != nullptr);
  QVERIFY(frmAbout != nullptr);
  QCOMPARE(frmAbout->parentWidget(), frmMain);  // stays in front of the main window
  QVERIFY(!frmAbout->isVisible());
  ShowCounter aboutShown(frmAbout);

  struct Seen {
    bool found = false, modal = false, mainVisible = false, centred = false;
  } seen;
  QTimer look;
  look.setInterval(10);
  connect(&look, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != frmAbout || !frmAbout->isVisible()) return;
    seen.found = true;
    seen.modal = frmAbout->windowModality() == Qt::ApplicationModal;
    seen.mainVisible = frmMain->isVisible();
    // Centred by its frame, not by its client area.
    const QPoint offset = frmAbout->frameGeometry().center() - frmAbout->screen()->geometry().center();
    seen.centred = std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    if (!seen.centred) qWarning() << "About at" << frmAbout->frameGeometry() << "on" << frmAbout->screen()->geometry();
    frmAbout->close();
  });
  look.start();

  frmMain->show();
  QTRY_VERIFY(seen.found);
  QVERIFY(seen.modal);
  QVERIFY(seen.mainVisible);
  QVERIFY(seen.centred);
  QVERIFY(!FirstActivation);
  QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frmMain));
  QCOMPARE(QApplication::focusWidget(), frmMain->btGo);

  // Switching away and back does not bring it again.
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);
  frmMain->activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frmMain));
  QVERIFY(QueuedCallsRan(frmMain));
  QCOMPARE(aboutShown.Shows, 1);
  QCOMPARE(QApplication::focusWidget(), frmMain->btGo);

  corvalen::DestroyForms();
  QVERIFY(frmMain == nullptr);
}

void AboutWindowTest::doubleActivationShowsAboutOnce() {
  FirstActivation = true;
  corvalen::CreateForms();
  ShowCounter aboutShown(frmAbout);
  QTimer closer;
  closer.setInterval(10);
  connect(&closer, &QTimer::timeout, [&] {
    if (frmAbout->isVisible()) frmAbout->close();
  });
  closer.start();
  // Some platforms report the first activation twice.
  QCoreApplication::postEvent(frmMain, new QEvent(QEvent::WindowActivate));
  QCoreApplication::postEvent(frmMain, new QEvent(QEvent::WindowActivate));
  frmMain->show();
  QTRY_VERIFY(!FirstActivation);
  QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frmMain));
  QVERIFY(QueuedCallsRan(frmMain));
  QCOMPARE(aboutShown.Shows, 1);
  corvalen::DestroyForms();
}

// The rule's full table is the engine's; here what the window adds to it:
// the name's way into the rule and the title's way back, letters beyond
// ASCII included.
void AboutWindowTest::applicationTitle_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::newRow("cut at the first full stop") << "/opt/My.Tool.exe" << "My";
  QTest::newRow("beyond ASCII") << QString::fromUtf8("/x/ÉTÉ.EXE") << QString::fromUtf8("Été");
}

void AboutWindowTest::applicationTitle() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(corvalen::ApplicationTitle(path), title);
}

QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
