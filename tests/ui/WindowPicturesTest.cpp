// Pictures of both windows at 96 pixels per inch, checked for what can be
// told from pixels and geometry: the bevels, and nothing overlapping.
// With CORVALEN_SCREENSHOTS set to a folder, the pictures are saved there
// (the README's pictures come from here).
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "About.h"
#include "Main.h"

using corvalen::TfrmAbout;
using corvalen::TfrmMain;

class WindowPicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { corvalen::FirstActivation = false; }
  void nothingOverlaps();
  void panelsHaveDoubleBevel();
  void pictures();
};

void WindowPicturesTest::nothingOverlaps() {
  TfrmMain main;
  TfrmAbout about;
  for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&about)}) {
    QList<QWidget*> parents = window->findChildren<QWidget*>();
    parents << window;
    for (QWidget* parent : parents) {
      const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      for (QWidget* child : children) {
        QVERIFY2(parent->rect().contains(child->geometry()), qPrintable(child->objectName() + " sticks out"));
        for (QWidget* other : children) {
          if (other == child) continue;
          QVERIFY2(!child->geometry().intersects(other->geometry()),
                   qPrintable(child->objectName() + " overlaps " + other->objectName()));
        }
      }
    }
  }
}

void WindowPicturesTest::panelsHaveDoubleBevel() {
  TfrmMain main;
  const QImage picture = main.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb light = main.palette().color(QPalette::Light).rgb();
  const QRgb dark = main.palette().color(QPalette::Dark).rgb();
  QVERIFY(light != dark);
  for (const QFrame* panel : {main.Panel1, main.Panel2}) {
    const QRect r = panel->geometry();
    const int x = r.left() + r.width() / 2;
    const int y = r.top() + r.height() / 2;
    // Outer bevel lowered: dark above and left, light below and right;
    // inner bevel raised: the other way round.
    QCOMPARE(picture.pixel(x, r.top()), dark);
    QCOMPARE(picture.pixel(x, r.top() + 1), light);
    QCOMPARE(picture.pixel(x, r.bottom() - 1), dark);
    QCOMPARE(picture.pixel(x, r.bottom()), light);
    QCOMPARE(picture.pixel(r.left(), y), dark);
    QCOMPARE(picture.pixel(r.left() + 1, y), light);
    QCOMPARE(picture.pixel(r.right() - 1, y), dark);
    QCOMPARE(picture.pixel(r.right(), y), light);
  }
}

void WindowPicturesTest::pictures() {
  QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
  QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
  TfrmMain main;
  TfrmAbout about;
  const QImage mainPicture = main.grab().toImage();
  const QImage aboutPicture = about.grab().toImage();
  QCOMPARE(mainPicture.size(), QSize(361, 270));
  QCOMPARE(aboutPicture.size(), QSize(293, 97));

  const QString folder = qEnvironmentVariable("CORVALEN_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QVERIFY(QDir().mkpath(folder));
  QVERIFY(mainPicture.save(QDir(folder).filePath("main-window.png")));
  QVERIFY(aboutPicture.save(QDir(folder).filePath("about-window.png")));
}

QTEST_MAIN(WindowPicturesTest)
#include "WindowPicturesTest.moc"
