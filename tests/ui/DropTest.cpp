// Files dropped on the main window, handed over as Qt hands over a drop from
// a file manager: the drag coming in over a point of the window, given to
// the widget there or the nearest one above it that takes drops, then the
// drop there.
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>

#include "Main.h"
#include "WindowTesting.h"

using corvalen::TfrmMain;
using namespace corvalen::testing;

namespace {

const std::string kHead = "Dec 15 09:12:01 4512/3320   ";  // 28 bytes: statements start at column 29
const std::string kUpdate = "UPDATE TESTDTA.F0101 SET ABALPH='X'";

// Drags `data` over `at` in `target` and drops it there, as Qt's window
// does with what the window system hands over; whether the drop was taken.
bool DropData(QWidget* target, const QMimeData& data, QPoint at, Qt::DropActions actions) {
  QWidget* taker = target;
  while (taker != nullptr && !taker->acceptDrops()) {
    at = taker->mapToParent(at);
    taker = taker->parentWidget();
  }
  if (taker == nullptr) return false;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(taker, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(taker, &drop);
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

// Drags `urls` over `target`'s middle and drops them there, as text too,
// as file managers offer them; whether the drop was taken.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QStringList names;
  for (const QUrl& url : urls) names << url.toString();
  data.setText(names.join(QLatin1Char('\n')));
  return DropData(target, data, target->rect().center(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

bool Idle(const TfrmMain& w) {
  return w.btGo->isEnabled() && QApplication::overrideCursor() == nullptr && w.lbPercent->text().isEmpty();
}

}  // namespace

class DropTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { corvalen::FirstActivation = false; }
  void oneFileFillsTheLogFieldAndNothingElse_data();
  void oneFileFillsTheLogFieldAndNothingElse();
  void anythingElseChangesNothing();
  void aDropDuringARunIsDropped();
};

void DropTest::oneFileFillsTheLogFieldAndNothingElse_data() {
  QTest::addColumn<QString>("over");
  QTest::newRow("the log's field") << QStringLiteral("edInputFile");
  QTest::newRow("the statements file's field") << QStringLiteral("edOutputFile");
  QTest::newRow("a label") << QStringLiteral("lbInsert");
  QTest::newRow("Go") << QStringLiteral("btGo");
}

// Wherever it is dropped, one file's name, of any script, fills the log's
// field: no run starts, no box comes, the other fields stay as they were.
void DropTest::oneFileFillsTheLogFieldAndNothingElse() {
  QFETCH(QString, over);
  MemoryFileSystem files;
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  BoxAnswerer user;
  const QString name = QStringLiteral("/logs/\u65E5\u5FD7 \u017Elu\u0165/JDEDEBUG.LOG");
  QWidget* target = w.findChild<QWidget*>(over);
  QVERIFY(target != nullptr);
  QVERIFY(Drop(target, {QUrl::fromLocalFile(name)}));
  QCOMPARE(w.edInputFile->text(), name);
  QCOMPARE(w.edOutputFile->text(), QStringLiteral("C:\\JDEDEBUG_SQL.LOG"));
  QCOMPARE(w.edPosition->text(), QStringLiteral("29"));
  QCOMPARE(files.InputOpens, 0);
  QCOMPARE(files.OutputCreates, 0);
  QVERIFY(user.Boxes.empty());
  QVERIFY(Idle(w));
}

// Two files, which name no one log, and what is no local file are turned
// away; a drag of text into a field is still the field's own.
void DropTest::anythingElseChangesNothing() {
  MemoryFileSystem files;
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QVERIFY(!Drop(w.edInputFile, {QUrl::fromLocalFile("/a.log"), QUrl::fromLocalFile("/b.log")}));
  QVERIFY(!Drop(w.edOutputFile, {QUrl(QStringLiteral("https://example.org/JDEDEBUG.LOG"))}));
  QCOMPARE(w.edInputFile->text(), QStringLiteral("C:\\JDEDEBUG.LOG"));
  QCOMPARE(w.edOutputFile->text(), QStringLiteral("C:\\JDEDEBUG_SQL.LOG"));

  QMimeData text;
  text.setText(QStringLiteral("7"));
  DropData(w.edPosition, text, QPoint(w.edPosition->width() - 2, w.edPosition->height() / 2), Qt::CopyAction);
  QCOMPARE(w.edPosition->text(), QStringLiteral("297"));
  QCOMPARE(files.InputOpens, 0);
}

// A drop that comes while a run lasts (the window system hands drops over
// while the run lets the windows repaint) is input like a key: not taken.
void DropTest::aDropDuringARunIsDropped() {
  MemoryFileSystem files;
  while (files.Log.size() < 100000) files.Log += kHead + kUpdate + "\n";
  files.ReadPiece = 10000;
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  bool taken = true;
  files.BeforeRead = [&](int read) {
    if (read == 2) taken = Drop(w.edInputFile, {QUrl::fromLocalFile("/other.log")});
  };
  BoxAnswerer user;
  w.btGoClick();
  QVERIFY(!taken);
  QCOMPARE(files.InputOpens, 1);
  QCOMPARE(w.edInputFile->text(), QStringLiteral("C:\\JDEDEBUG.LOG"));
  QVERIFY(Idle(w));
  // Once it is over, a drop is taken again.
  files.BeforeRead = nullptr;
  QVERIFY(Drop(w.edInputFile, {QUrl::fromLocalFile("/other.log")}));
  QCOMPARE(w.edInputFile->text(), QStringLiteral("/other.log"));
  QVERIFY(user.Boxes.empty());
}

QTEST_MAIN(DropTest)
#include "DropTest.moc"
