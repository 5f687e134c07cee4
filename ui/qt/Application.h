// What the program entry does besides running the event loop, kept here so
// that the tests can go through the same steps.
#pragma once

#include <QFont>
#include <QString>

namespace corvalen {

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
