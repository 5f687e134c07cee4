// The main window: its layout, keys, messages and the Go command, driven as
// a user would drive it.
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <new>
#include <set>

#include "Application.h"
#include "Main.h"
#include "WindowTesting.h"

using corvalen::FirstActivation;
using corvalen::TfrmMain;
using namespace corvalen::testing;

namespace {

const std::string kHead = "Dec 15 09:12:01 4512/3320   ";  // 28 bytes: statements start at column 29

std::string Line(const std::string& text) { return kHead + text + "\n"; }

const std::string kLog = Line("Entering JDB_OpenTable( Table = F0101)") +
                         Line("INSERT INTO TESTDTA.F4211 ( SDKCOO ) VALUES ( '00001' )") +
                         Line("  UPDATE TESTDTA.F4201 SET SHSTS='540'") +
                         Line("update testdta.f4201 set shsts='999'") +
                         Line("DELETE FROM TESTDTA.F42199 WHERE ( SLDOCO = 52001 )") +
                         Line("DELETE FROM PRODDTA.F42199 WHERE ( SLDOCO = 52001 )");
const std::string kStatements =
    "INSERT INTO TESTDTA.F4211 ( SDKCOO ) VALUES ( '00001' );\r\n"
    "UPDATE TESTDTA.F4201 SET SHSTS='540';\r\n"
    "DELETE FROM TESTDTA.F42199 WHERE ( SLDOCO = 52001 );\r\n";

// A log of one update repeated to at least `size` bytes, read a refill at a
// time so that what a test does at a read comes during the run; and the
// size of its statements file.
const std::string kUpdate = "UPDATE TESTDTA.F0101 SET ABALPH='X'";
void FillWithUpdates(MemoryFileSystem& files, std::size_t size) {
  while (files.Log.size() < size) files.Log += Line(kUpdate);
  files.ReadPiece = 10000;
}
std::size_t UpdatesWritten(const MemoryFileSystem& files) {
  return files.Log.size() / Line(kUpdate).size() * (kUpdate + ";\r\n").size();
}

// Idle: Go enabled, default cursor, progress empty.
bool Idle(const TfrmMain& w) {
  return w.btGo->isEnabled() && QApplication::overrideCursor() == nullptr && w.lbPercent->text().isEmpty();
}

void ClickGo(TfrmMain& w) { QTest::mouseClick(w.btGo, Qt::LeftButton); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { FirstActivation = false; }  // the About window has tests of its own

  void layout_data();
  void layout();
  void window();
  void labelsSizeToCaptionsClearOfFields();
  void fieldsButtonAndHints();
  void goGlyph();
  void tabOrderAndFirstFocus();
  void keys();
  void refusals_data();
  void refusals();
  void readOnlyFiles();
  void runWritesStatementsThenRewrites();
  void busyStateInsideRun();
  void goHasTheFocusAfterARun();
  void fieldsTakeTextsOfAnyLength();
  void paintsButNoCloseDuringARun();
  void doubleClickOnGoStartsOneRun();
  void failuresInsideRun_data();
  void failuresInsideRun();
};

void MainWindowTest::layout_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");
  // Labels size themselves to their captions, so only their place is fixed here.
  QTest::newRow("btGo") << "frmMain" << QRect(144, 240, 75, 25);
  QTest::newRow("Panel1") << "frmMain" << QRect(8, 8, 345, 73);
  QTest::newRow("lbInputFile") << "Panel1" << QRect(16, 16, -1, 13);
  QTest::newRow("edInputFile") << "Panel1" << QRect(128, 12, 201, 21);
  QTest::newRow("lbOutput") << "Panel1" << QRect(16, 40, -1, 13);
  QTest::newRow("edOutputFile") << "Panel1" << QRect(128, 36, 201, 21);
  QTest::newRow("Panel2") << "frmMain" << QRect(8, 88, 345, 145);
  QTest::newRow("lbInsert") << "Panel2" << QRect(16, 16, -1, 13);
  QTest::newRow("edInsert") << "Panel2" << QRect(128, 12, 201, 21);
  QTest::newRow("edUpdate") << "Panel2" << QRect(128, 36, 201, 21);
  QTest::newRow("lbUpdate") << "Panel2" << QRect(16, 40, -1, 13);
  QTest::newRow("edDELETE") << "Panel2" << QRect(128, 60, 201, 21);
  QTest::newRow("lbDelete") << "Panel2" << QRect(16, 64, -1, 13);
  QTest::newRow("lbPosition") << "Panel2" << QRect(16, 88, -1, 13);
  QTest::newRow("edPosition") << "Panel2" << QRect(128, 84, 33, 21);
  QTest::newRow("lbSeparator") << "Panel2" << QRect(16, 112, -1, 13);
  QTest::newRow("edSeparator") << "Panel2" << QRect(128, 108, 33, 21);
  QTest::newRow("lbPercent") << "frmMain" << QRect(280, 240, 73, 13);
}

void MainWindowTest::layout() {
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  TfrmMain w;
  auto* component = w.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(component != nullptr);
  QCOMPARE(component->parentWidget()->objectName(), parent);
  QCOMPARE(component->pos(), geometry.topLeft());
  QCOMPARE(component->height(), geometry.height());
  if (geometry.width() >= 0) QCOMPARE(component->width(), geometry.width());
}

void MainWindowTest::window() {
  TfrmMain w;
  QCOMPARE(w.objectName(), QStringLiteral("frmMain"));
  QCOMPARE(w.windowTitle(), QStringLiteral("Corvalen"));
  QCOMPARE(w.size(), QSize(361, 270));
  QCOMPARE(w.minimumSize(), QSize(361, 270));
  QCOMPARE(w.maximumSize(), QSize(361, 270));
  QCOMPARE(w.pos(), QPoint(266, 115));
  const Qt::WindowFlags flags = w.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QCOMPARE(w.font().family(), QStringLiteral("MS Sans Serif"));
  QCOMPARE(w.font().pixelSize(), 11);
  QCOMPARE(QFontInfo(w.lbInputFile->font()).pixelSize(), 11);

  // The eighteen components and nothing else under a name.
  const std::set<QString> expected = {
      "btGo",     "Panel1",   "lbInputFile", "edInputFile", "lbOutput",   "edOutputFile",
      "Panel2",   "lbInsert", "edInsert",    "edUpdate",    "lbUpdate",   "edDELETE",
      "lbDelete", "lbPosition", "edPosition", "lbSeparator", "edSeparator", "lbPercent"};
  std::set<QString> named;
  for (QWidget* child : w.findChildren<QWidget*>())
    if (!child->objectName().isEmpty() && !child->objectName().startsWith(QStringLiteral("qt_")))
      named.insert(child->objectName());
  QVERIFY(named == expected);

  for (QFrame* panel : {w.Panel1, w.Panel2}) {
    QCOMPARE(panel->frameShape(), QFrame::Box);  // with Sunken: a lowered bevel around a raised one
    QCOMPARE(panel->frameShadow(), QFrame::Sunken);
    QCOMPARE(panel->lineWidth(), 1);
    QCOMPARE(panel->midLineWidth(), 0);
    QCOMPARE(panel->focusPolicy(), Qt::NoFocus);
  }
}

void MainWindowTest::labelsSizeToCaptionsClearOfFields() {
  TfrmMain w;
  const std::pair<QLabel*, const char*> labels[] = {
      {w.lbInputFile, "JDE Debug file name:"}, {w.lbOutput, "Output file name:"},
      {w.lbInsert, "INSERT starts with:"},     {w.lbUpdate, "UPDATE starts with:"},
      {w.lbDelete, "DELETE starts with:"},     {w.lbPosition, "Position of text:"},
      {w.lbSeparator, "Separator of SQLs:"}};
  for (const auto& [label, caption] : labels) {
    QCOMPARE(label->text(), QString::fromLatin1(caption));
    QCOMPARE(label->width(), label->sizeHint().width());
    // No caption may run under its field, which starts at 128 in both panels,
    // on the fonts this machine has.
    QVERIFY2(label->geometry().right() < 128 - 2,
             qPrintable(label->objectName() + " ends at " + QString::number(label->geometry().right()) + " in " +
                        QFontInfo(label->font()).family()));
  }
  // The progress keeps its size whatever it shows.
  w.ShowProgress("100%");
  QCOMPARE(w.lbPercent->size(), QSize(73, 13));
  QCOMPARE(w.lbPercent->text(), QStringLiteral("100%"));
  QVERIFY(w.lbPercent->alignment().testFlag(Qt::AlignRight));
}

void MainWindowTest::fieldsButtonAndHints() {
  TfrmMain w;
  QCOMPARE(w.edInputFile->text(), QStringLiteral("C:\\JDEDEBUG.LOG"));
  QCOMPARE(w.edOutputFile->text(), QStringLiteral("C:\\JDEDEBUG_SQL.LOG"));
  QCOMPARE(w.edInsert->text(), QStringLiteral("INSERT INTO TESTDTA.F"));
  QCOMPARE(w.edUpdate->text(), QStringLiteral("UPDATE TESTDTA.F"));
  QCOMPARE(w.edDELETE->text(), QStringLiteral("DELETE FROM TESTDTA.F"));
  QCOMPARE(w.edPosition->text(), QStringLiteral("29"));
  QCOMPARE(w.edSeparator->text(), QStringLiteral(";"));
  QVERIFY(w.lbPercent->text().isEmpty());

  QCOMPARE(w.edPosition->property("hint").toString(),
           QStringLiteral("Position in lines where the SQL commands start (1-based)"));
  QCOMPARE(w.edSeparator->property("hint").toString(),
           QStringLiteral("This text will be added after each SQL command on output"));
  // Stored, never shown: nothing carries a tool tip.
  QVERIFY(w.toolTip().isEmpty());
  for (QWidget* child : w.findChildren<QWidget*>()) QVERIFY(child->toolTip().isEmpty());

  QCOMPARE(w.btGo->text(), QStringLiteral("Go"));
  QCOMPARE(w.btGo->cursor().shape(), Qt::PointingHandCursor);
  QVERIFY(!w.btGo->isDefault());
  QVERIFY(!w.btGo->autoDefault());
  QVERIFY(w.btGo->shortcut().isEmpty());
}

void MainWindowTest::goGlyph() {
  TfrmMain w;
  QCOMPARE(w.btGo->iconSize(), QSize(18, 18));
  const QIcon icon = w.btGo->icon();
  const QImage normal = icon.pixmap(QSize(18, 18), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage disabled =
      icon.pixmap(QSize(18, 18), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(normal.size(), QSize(18, 18));
  QCOMPARE(disabled.size(), QSize(18, 18));
  // The background lets the button face through in both images.
  QCOMPARE(qAlpha(normal.pixel(0, 17)), 0);
  QCOMPARE(qAlpha(disabled.pixel(0, 17)), 0);
  // A green mark for normal use; for disabled, only the palette's light and
  // dark colours.
  int green = 0;
  std::set<QRgb> disabledColours;
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 18; ++x) {
      const QRgb p = normal.pixel(x, y);
      if (qAlpha(p) == 255 && qGreen(p) >= 128 && qRed(p) == 0 && qBlue(p) == 0) ++green;
      if (qAlpha(disabled.pixel(x, y)) != 0) disabledColours.insert(disabled.pixel(x, y));
    }
  }
  QVERIFY(green > 20);
  const std::set<QRgb> expected = {w.palette().color(QPalette::Disabled, QPalette::Light).rgba(),
                                   w.palette().color(QPalette::Disabled, QPalette::Dark).rgba()};
  QVERIFY(disabledColours == expected);
}

void MainWindowTest::tabOrderAndFirstFocus() {
  TfrmMain w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QCOMPARE(QApplication::focusWidget(), w.btGo);
  const QWidget* cycle[] = {w.edInputFile, w.edOutputFile, w.edInsert, w.edUpdate,
                            w.edDELETE,    w.edPosition,   w.edSeparator, w.btGo};
  for (const QWidget* next : cycle) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), w.edSeparator);
}

void MainWindowTest::keys() {
  MemoryFileSystem files;
  files.Log = kLog;
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  BoxAnswerer user;

  // Enter in a field starts nothing; Esc closes nothing.
  for (QLineEdit* field : {w.edInputFile, w.edOutputFile, w.edInsert, w.edUpdate, w.edDELETE, w.edPosition,
                           w.edSeparator}) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(field, Qt::Key_Escape);
  }
  QTest::keyClick(w.btGo, Qt::Key_Escape);
  QCOMPARE(files.InputOpens, 0);
  QVERIFY(w.isVisible());

  // Go starts on Enter, keypad Enter, Space and a click.
  w.btGo->setFocus();
  QTest::keyClick(w.btGo, Qt::Key_Return);
  QCOMPARE(files.InputOpens, 1);
  QTest::keyClick(w.btGo, Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(files.InputOpens, 2);
  QTest::keyClick(w.btGo, Qt::Key_Space);
  QCOMPARE(files.InputOpens, 3);
  ClickGo(w);
  QCOMPARE(files.InputOpens, 4);
  QCOMPARE(files.Written, kStatements);
  QVERIFY(user.Boxes.empty());
  QVERIFY(Idle(w));
}

enum class Input { Log, Missing };
enum class Output { Existing, Absent, InMissingFolder, SameAsInput };
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Output)

void MainWindowTest::refusals_data() {
  QTest::addColumn<QString>("position");
  QTest::addColumn<Input>("input");
  QTest::addColumn<Output>("output");
  QTest::addColumn<QString>("message");
  QTest::newRow("bad position before a missing input")
      << "abc" << Input::Missing << Output::Existing << "Position is not a valid number";
  QTest::newRow("bad position, good files") << " 2 9" << Input::Log << Output::Absent << "Position is not a valid number";
  QTest::newRow("missing input keeps the output") << "29" << Input::Missing << Output::Existing << "Cannot open input file";
  QTest::newRow("missing input creates no output") << "29" << Input::Missing << Output::Absent << "Cannot open input file";
  QTest::newRow("output in a missing folder") << "29" << Input::Log << Output::InMissingFolder << "Cannot open output file";
  QTest::newRow("output is the input") << "29" << Input::Log << Output::SameAsInput << "Cannot open output file";
}

void MainWindowTest::refusals() {
  QFETCH(QString, position);
  QFETCH(Input, input);
  QFETCH(Output, output);
  QFETCH(QString, message);
  QTemporaryDir dir;
  const QString inputPath = dir.filePath("JDEDEBUG.LOG");
  if (input == Input::Log) WriteFile(inputPath, kLog);
  QString outputPath = dir.filePath("JDEDEBUG_SQL.LOG");
  if (output == Output::Existing) WriteFile(outputPath, "old statements\r\n");
  if (output == Output::InMissingFolder) outputPath = dir.filePath("no such folder/JDEDEBUG_SQL.LOG");
  if (output == Output::SameAsInput) outputPath = inputPath;

  TrackingFileSystem files;
  TfrmMain w(files);
  w.show();
  w.edPosition->setText(position);
  w.edInputFile->setText(inputPath);
  w.edOutputFile->setText(outputPath);

  bool inputOpenWhileShown = false;
  BoxAnswerer user([&](const SeenBox&) { inputOpenWhileShown = files.InputOpen; });
  ClickGo(w);

  QCOMPARE(user.Boxes.size(), std::size_t{1});
  const SeenBox& box = user.Boxes.front();
  QCOMPARE(box.Text, message);
  QCOMPARE(box.Title, QStringLiteral("Error"));
  QCOMPARE(box.Icon, QMessageBox::Warning);
  QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(box.ButtonCount, 1);
  QCOMPARE(box.Parent, &w);
  QVERIFY(box.Modal);

  // The input is open while the output's message is shown, closed after it.
  QCOMPARE(inputOpenWhileShown, message == "Cannot open output file");
  QVERIFY(!files.InputOpen);
  QCOMPARE(files.InputOpens, message == "Position is not a valid number" ? 0 : 1);

  switch (output) {
    case Output::Existing: QCOMPARE(ReadFile(outputPath), std::string("old statements\r\n")); break;
    case Output::Absent:
    case Output::InMissingFolder: QVERIFY(!QFile::exists(outputPath)); break;
    case Output::SameAsInput: QCOMPARE(ReadFile(inputPath), kLog); break;
  }
  QVERIFY(Idle(w));
}

void MainWindowTest::readOnlyFiles() {
  QTemporaryDir dir;
  const QString inputPath = dir.filePath("in.log");
  const QString outputPath = dir.filePath("out.sql");
  WriteFile(inputPath, kLog);
  QVERIFY(QFile::setPermissions(inputPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

  TfrmMain w;
  w.show();
  w.edInputFile->setText(inputPath);
  w.edOutputFile->setText(outputPath);
  BoxAnswerer user;
  ClickGo(w);
  QVERIFY(user.Boxes.empty());  // a read-only log opens as any other
  QCOMPARE(ReadFile(outputPath), kStatements);

  WriteFile(outputPath, "kept\r\n");
  QVERIFY(QFile::setPermissions(outputPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  ClickGo(w);
  QCOMPARE(user.Boxes.size(), std::size_t{1});
  QCOMPARE(user.Boxes.front().Text, QStringLiteral("Cannot open output file"));
  QCOMPARE(ReadFile(outputPath), std::string("kept\r\n"));
}

void MainWindowTest::runWritesStatementsThenRewrites() {
  QTemporaryDir dir;
  const QString inputPath = dir.filePath("JDEDEBUG.LOG");
  const QString outputPath = dir.filePath("JDEDEBUG_SQL.LOG");
  WriteFile(inputPath, kLog);
  WriteFile(outputPath, std::string(5000, 'x'));  // longer than the result: must be cut

  TfrmMain w;
  w.show();
  // Blanks and control bytes around the paths are not part of them.
  w.edInputFile->setText("  \t" + inputPath + " ");
  w.edOutputFile->setText(" " + outputPath + "\t");
  w.edSeparator->setText(" ;");
  BoxAnswerer user;
  ClickGo(w);
  QVERIFY(user.Boxes.empty());
  QVERIFY(Idle(w));
  std::string expected = kStatements;
  for (std::size_t at = 0; (at = expected.find(";\r\n", at)) != std::string::npos; at += 4) expected.insert(at, " ");
  QCOMPARE(ReadFile(outputPath), expected);

  // Same settings, a shorter log: the statements file is written anew.
  WriteFile(inputPath, Line("UPDATE TESTDTA.F0101 SET ABALPH='X'"));
  ClickGo(w);
  QVERIFY(user.Boxes.empty());
  QVERIFY(Idle(w));
  QCOMPARE(ReadFile(outputPath), std::string("UPDATE TESTDTA.F0101 SET ABALPH='X' ;\r\n"));

  // The fields go to the run each in its own place.
  w.edInsert->setText("DELETE FROM PRODDTA.F");
  w.edUpdate->setText("update testdta.f");
  w.edDELETE->setText("INSERT INTO TESTDTA.F");
  w.edPosition->setText("$1D");  // 29
  w.edSeparator->setText("--");
  WriteFile(inputPath, kLog);
  ClickGo(w);
  QVERIFY(user.Boxes.empty());
  QCOMPARE(ReadFile(outputPath), std::string("INSERT INTO TESTDTA.F4211 ( SDKCOO ) VALUES ( '00001' )--\r\n"
                                             "update testdta.f4201 set shsts='999'--\r\n"
                                             "DELETE FROM PRODDTA.F42199 WHERE ( SLDOCO = 52001 )--\r\n"));
}

// Counts the paints of one widget and notes what it looked like then.
class PaintWatcher final : public QObject {
 public:
  explicit PaintWatcher(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }
  std::vector<QString> LabelTexts;
  std::vector<bool> EnabledStates;

 protected:
  bool eventFilter(QObject* object, QEvent* e) override {
    if (object == watched_ && e->type() == QEvent::Paint) {
      if (auto* label = qobject_cast<QLabel*>(watched_)) LabelTexts.push_back(label->text());
      EnabledStates.push_back(watched_->isEnabled());
    }
    return false;
  }

 private:
  QWidget* watched_;
};

void MainWindowTest::goHasTheFocusAfterARun() {
  MemoryFileSystem files;
  files.Log = kLog;
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  BoxAnswerer user;
  w.btGo->setFocus();
  QTest::keyClick(w.btGo, Qt::Key_Return);
  QCOMPARE(files.InputOpens, 1);
  QCOMPARE(QApplication::focusWidget(), w.btGo);
  // So the next run starts from the keyboard as well.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QCOMPARE(files.InputOpens, 2);
  QCOMPARE(QApplication::focusWidget(), w.btGo);
  QVERIFY(user.Boxes.empty());
}

void MainWindowTest::fieldsTakeTextsOfAnyLength() {
  TfrmMain w;
  const QString typed(70000, QLatin1Char('x'));
  for (QLineEdit* field : {w.edInputFile, w.edOutputFile, w.edInsert, w.edUpdate, w.edDELETE, w.edPosition,
                           w.edSeparator}) {
    field->setText(typed);
    QCOMPARE(field->text().size(), typed.size());
  }
}

// While a run lasts, the window is painted and timers and posted events are
// handled, but a close waits for the end of the run.
void MainWindowTest::paintsButNoCloseDuringARun() {
  MemoryFileSystem files;
  FillWithUpdates(files, 100000);
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QCoreApplication::processEvents();
  PaintWatcher panelPaints(w.Panel2);
  bool timerRan = false;
  bool visibleDuringRun = true;
  std::size_t paintsDuringRun = 0;
  files.BeforeRead = [&](int read) {
    if (read == 1) {
      w.close();
      w.Panel2->update();  // as when a window dragged over it goes away
      QTimer::singleShot(0, &w, [&] { timerRan = true; });
    }
    if (read >= 1) visibleDuringRun = visibleDuringRun && w.isVisible();
    if (read == 5) paintsDuringRun = panelPaints.EnabledStates.size();
  };
  BoxAnswerer user;
  ClickGo(w);
  QVERIFY(user.Boxes.empty());
  QVERIFY(visibleDuringRun);
  QVERIFY(timerRan);
  QVERIFY(paintsDuringRun > 0);
  QCOMPARE(files.Written.size(), UpdatesWritten(files));
  QVERIFY(!w.isVisible());  // closed once the run was over
}

// Two clicks close together on Go start one run, even when the first run is
// over before the second click comes.
void MainWindowTest::doubleClickOnGoStartsOneRun() {
  MemoryFileSystem files;
  files.Log = kLog;
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  BoxAnswerer user;
  // Given to the window, as the window system gives it: Qt makes the double
  // click of the second press.
  const QPoint go = w.btGo->mapTo(&w, w.btGo->rect().center());
  QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, go);
  QCOMPARE(files.InputOpens, 1);
  QCOMPARE(files.Written, kStatements);
  QVERIFY(user.Boxes.empty());
  // A click once the double-click time is over is a click of its own.
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, go);
  QCOMPARE(files.InputOpens, 2);
}

void MainWindowTest::busyStateInsideRun() {
  // Ten buffers of 10000 bytes: progress 0% to 100% by tens.
  MemoryFileSystem files;
  while (files.Log.size() < 99900) files.Log += Line("UPDATE TESTDTA.F0101 SET ABALPH='X'");
  files.Log += std::string(100000 - files.Log.size() - 1, '.') + "\n";
  // Each read gives one refill, as a pipe may: the read-ahead then goes to
  // the file at every refill, where the test looks.
  files.ReadPiece = 10000;
  TfrmMain w(files);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QCoreApplication::processEvents();  // nothing pending before the run

  // What the user would see at each read, that is, in the middle of the run.
  PaintWatcher percentPaints(w.lbPercent);
  PaintWatcher goPaints(w.btGo);
  struct Seen {
    bool waitCursor, goEnabled, goPaintedDisabled, inputOpen, outputOpen;
    QString percent, percentPainted;
  };
  std::vector<Seen> seen;
  files.BeforeRead = [&](int) {
    const QCursor* cursor = QApplication::overrideCursor();
    seen.push_back({cursor != nullptr && cursor->shape() == Qt::WaitCursor, w.btGo->isEnabled(),
                    !goPaints.EnabledStates.empty() && !goPaints.EnabledStates.back(), files.InputOpen,
                    files.OutputOpen, w.lbPercent->text(),
                    percentPaints.LabelTexts.empty() ? QString() : percentPaints.LabelTexts.back()});
  };
  BoxAnswerer user;
  ClickGo(w);
  QVERIFY(user.Boxes.empty());

  QCOMPARE(seen.size(), std::size_t{11});  // the last read finds the end
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    QVERIFY(s.waitCursor);
    QVERIFY(!s.goEnabled);
    QVERIFY(s.goPaintedDisabled);  // repainted at once, not at the next turn of the event loop
    QVERIFY(s.inputOpen && s.outputOpen);
    QCOMPARE(s.percent, QString::number(std::min<std::size_t>(i, 10) * 10) + "%");
    QCOMPARE(s.percentPainted, s.percent);
  }

  // Each percentage was painted once: a repeated text is not painted again.
  std::vector<QString> shownDuringRun;
  for (const QString& text : percentPaints.LabelTexts)
    if (!text.isEmpty()) shownDuringRun.push_back(text);
  std::vector<QString> expected;
  for (int percent = 0; percent <= 100; percent += 10) expected.push_back(QString::number(percent) + "%");
  QCOMPARE(shownDuringRun, expected);

  QVERIFY(Idle(w));
  QVERIFY(!files.InputOpen);
  QVERIFY(!files.OutputOpen);
  QVERIFY(files.OutputClosedByClose);
}

enum class Failure { Read, Write, Close, Memory };
Q_DECLARE_METATYPE(Failure)

void MainWindowTest::failuresInsideRun_data() {
  QTest::addColumn<Failure>("failure");
  QTest::addColumn<QString>("text");
  QTest::newRow("read") << Failure::Read << "Cannot read \"C:\\JDEDEBUG.LOG\": Input/output error.";
  QTest::newRow("write") << Failure::Write << "Cannot write \"memory.sql\": No space left on device.";
  QTest::newRow("close") << Failure::Close << "Cannot write \"memory.sql\": Input/output error.";
  QTest::newRow("memory") << Failure::Memory << "Out of memory.";
}

void MainWindowTest::failuresInsideRun() {
  QFETCH(Failure, failure);
  QFETCH(QString, text);
  MemoryFileSystem files;
  FillWithUpdates(files, 30000);  // so that the third read fails in the middle
  switch (failure) {
    case Failure::Read: files.FailingRead = 2; break;
    case Failure::Write: files.Capacity = 100; break;
    case Failure::Close: files.FailClose = true; break;
    case Failure::Memory:
      files.BeforeRead = [](int read) {
        if (read == 1) throw std::bad_alloc();
      };
      break;
  }
  TfrmMain w(files);
  w.show();

  // By the time the failure is told, the command has ended: nothing open,
  // nothing busy.
  bool idleWhileShown = false;
  bool filesOpenWhileShown = true;
  BoxAnswerer user([&](const SeenBox&) {
    idleWhileShown = Idle(w);
    filesOpenWhileShown = files.InputOpen || files.OutputOpen;
  });
  ClickGo(w);

  QCOMPARE(user.Boxes.size(), std::size_t{1});
  const SeenBox& box = user.Boxes.front();
  QCOMPARE(box.Text, text);
  QCOMPARE(box.Title, corvalen::ApplicationTitle());
  QCOMPARE(box.Title, QStringLiteral("main_window_tests"));
  QCOMPARE(box.Icon, QMessageBox::Critical);
  QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(box.Parent, &w);
  QVERIFY(idleWhileShown);
  QVERIFY(!filesOpenWhileShown);
  QVERIFY(files.OutputClosedByClose);  // the output was closed even though the run failed
  // What was found before the failure is in the file.
  if (failure == Failure::Read || failure == Failure::Memory || failure == Failure::Close)
    QVERIFY(!files.Written.empty());
  QVERIFY(Idle(w));

  // The window is ready for the next run.
  files.FailingRead = -1;
  files.Capacity = SIZE_MAX;
  files.FailClose = false;
  files.BeforeRead = nullptr;
  ClickGo(w);
  QCOMPARE(user.Boxes.size(), std::size_t{1});
  QCOMPARE(files.Written.size(), UpdatesWritten(files));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
