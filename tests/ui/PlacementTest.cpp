// The main window on screens of every size: at its place where it fits,
// else moved just enough to be seen whole. The expected place comes from the
// test's command line, with the screen it is run on.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "Main.h"

using corvalen::TfrmMain;

namespace {

QPoint expected(266, 115);

class PlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void keptOnItsScreen() {
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    QVERIFY2(area.contains(w.frameGeometry()), "the window is not whole on its screen");
    QCOMPARE(w.pos(), expected);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() > 2 && args[1] == QStringLiteral("--expect")) {
    const QStringList xy = args[2].split(',');
    expected = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
  }
  PlacementTest test;
  return QTest::qExec(&test, QStringList{args[0]});
}

#include "PlacementTest.moc"
