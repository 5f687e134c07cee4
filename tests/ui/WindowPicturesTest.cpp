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

// At 96 pixels per inch, or at the CORVALEN_PICTURES_DPI that a scale of
// QT_SCALE_FACTOR gives (the pictures then named *-120dpi.png, say).
void WindowPicturesTest::pictures() {
  const int dpi = qEnvironmentVariableIsSet("CORVALEN_PICTURES_DPI") ? qEnvironmentVariableIntValue("CORVALEN_PICTURES_DPI")
                                                                    : 96;
  QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
  QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio() * 96, qreal(dpi));
  TfrmMain main;
  TfrmAbout about;
  const QImage mainPicture = main.grab().toImage();
  const QImage aboutPicture = about.grab().toImage();
  QCOMPARE(mainPicture.size(), (QSizeF(361, 270) * dpi / 96).toSize());
  QCOMPARE(aboutPicture.size(), (QSizeF(293, 97) * dpi / 96).toSize());

  const QString folder = qEnvironmentVariable("CORVALEN_SCREENSHOTS");
  if (folder.isEmpty()) return;
  const QString suffix = dpi == 96 ? QString() : QStringLiteral("-%1dpi").arg(dpi);
  QVERIFY(QDir().mkpath(folder));
  QVERIFY(mainPicture.save(QDir(folder).filePath("main-window" + suffix + ".png")));
  QVERIFY(aboutPicture.save(QDir(folder).filePath("about-window" + suffix + ".png")));
}

QTEST_MAIN(WindowPicturesTest)
#include "WindowPicturesTest.moc"
