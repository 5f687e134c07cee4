// What the program entry does besides running the event loop, kept here so
// that the tests can go through the same steps.
#pragma once

#include <QApplication>
#include <QFont>
#include <QString>

#include <memory>

namespace corvalen {

// The program takes no command line. "--help" or "--version" alone are
// answered on standard output, before any window or display is touched:
// returns the exit status then (1 when the text could not be written), else
// -1 and every argument is left alone.
int AnswerCommandLine(int argc, char** argv);

// The application object, made from the program's name alone, so that none
// of the arguments reach Qt (-style, -reverse, -platform and the like).
std::unique_ptr<QApplication> MakeApplication();

// The application title of the executable at `executablePath`, by the
// engine's rule.
QString ApplicationTitle(const QString& executablePath);

// The title of this process.
QString ApplicationTitle();

// The windows' font, "MS Sans Serif" 11 pixels high, with a stand-in of
// like metrics where the system lacks it.
QFont WindowFont();

// The application's icon, for the task bar and the task switcher.
void SetApplicationIcon();

// Creates frmMain, then frmAbout hidden. The caller shows frmMain and runs
// the event loop; DestroyForms ends both.
void CreateForms();
void DestroyForms();

}  // namespace corvalen
