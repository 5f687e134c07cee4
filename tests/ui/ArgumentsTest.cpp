// The window started with arguments that Qt itself would obey, had they
// reached it: none of them may change anything.
#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

#include "Application.h"
#include "Main.h"

namespace {

// Check counts a mismatch and goes on, so one run reports them all; main turns the count into the
// exit status.
int failures = 0;

void Check(bool ok, const char* what, const QString& seen) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "FAIL: %s (seen: %s)\n", what, seen.toLocal8Bit().constData());
}

}  // namespace

int main(int, char** argv) {
  std::vector<std::string> words = {argv[0], "-reverse", "-style", "windows", "-qwindowtitle", "Other",
                                    "-qwindowgeometry", "100x100+0+0", "-platform", "minimal",
                                    "--no-such-option", "-", "some file"};
  // These point into the strings of `words`, which must therefore stay unchanged while the
  // pointers are in use.
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  // The null ends the array as it does in a real argv; `count` leaves it out, so there are 13
  // words but 14 pointers.
  arguments.push_back(nullptr);
  const int count = static_cast<int>(words.size());

  // -1 means that nothing on the command line was answered and start-up goes on.
  Check(corvalen::AnswerCommandLine(count, arguments.data()) == -1, "arguments answered", {});
  const auto application = corvalen::MakeApplication();
  Check(QApplication::arguments() == QStringList{QStringLiteral("corvalen")}, "arguments seen by Qt",
        QApplication::arguments().join(' '));
  // The environment's platform, not -platform's.
  Check(QGuiApplication::platformName() == QStringLiteral("offscreen"), "platform", QGuiApplication::platformName());
  // -reverse would have made this right to left.
  Check(QApplication::layoutDirection() == Qt::LeftToRight, "layout direction", {});
  // Case is ignored because Qt's style names are matched without it.
  Check(QApplication::style()->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0, "style",
        QApplication::style()->name());

  corvalen::CreateForms();
  corvalen::frmMain->show();
  Check(QTest::qWaitForWindowExposed(corvalen::frmMain), "main window shown", {});
  Check(corvalen::frmMain->windowTitle() != QStringLiteral("Other"), "title", corvalen::frmMain->windowTitle());
  // -qwindowgeometry asked for 100x100 at 0,0, so the window still at 266,115 shows that it was
  // not obeyed.
  Check(corvalen::frmMain->pos() == QPoint(266, 115), "place",
        QStringLiteral("%1,%2").arg(corvalen::frmMain->pos().x()).arg(corvalen::frmMain->pos().y()));
  Check(corvalen::frmMain->layoutDirection() == Qt::LeftToRight, "the window's layout direction", {});
  corvalen::DestroyForms();
  std::printf("%s\n", failures == 0 ? "arguments had no effect" : "arguments reached Qt");
  return failures == 0 ? 0 : 1;
}
