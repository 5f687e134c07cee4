/*
 * Carries out the steps around the event loop: answering the command line, making the application
 * object, dressing it and creating or deleting the two windows. AnswerCommandLine uses stdio alone
 * and so can come before MakeApplication. The QApplication must exist before CreateForms, as Qt
 * allows no widget without one.
 */
#include "Application.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>
#include <string>

#include "About.h"
#include "ApplicationTitle.h"
#include "GoCommand.h"
#include "Main.h"

#ifndef CORVALEN_VERSION
#define CORVALEN_VERSION "unknown"
#endif

namespace corvalen {

int AnswerCommandLine(int argc, char** argv) {
  // argc counts the program's name, so 2 means exactly one argument; "--help" followed by anything
  // else gives -1 as well.
  if (argc != 2) return -1;
  std::string text;
  if (std::strcmp(argv[1], "--help") == 0) {
    text =
        "Usage: corvalen\n"
        "\n"
        "Opens the window that copies the INSERT, UPDATE and DELETE statements of a\n"
        "debug log to a statements file. It takes no arguments: --help and --version\n"
        "alone print and exit, anything else is ignored. corvalen-extract(1) does\n"
        "the same from the command line.\n";
  } else if (std::strcmp(argv[1], "--version") == 0) {
    text = std::string("corvalen ") + CORVALEN_VERSION + "\n";
  } else {
    return -1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // stdout is buffered, so a full disk or closed pipe may show only at the flush; both results
  // decide the status.
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

std::unique_ptr<QApplication> MakeApplication() {
  // QApplication keeps both for its lifetime.
  static char name[] = "corvalen";
  static char* arguments[] = {name, nullptr};
  static int count = 1;
  return std::make_unique<QApplication>(count, arguments);
}

QString ApplicationTitle(const QString& executablePath) {
  // The std::string argument selects the engine's overload, so this does not call itself. The path
  // passes through the local 8-bit encoding both ways.
  return QString::fromLocal8Bit(corvalen::ApplicationTitle(executablePath.toLocal8Bit().toStdString()));
}

QString ApplicationTitle() { return ApplicationTitle(QCoreApplication::applicationFilePath()); }

QFont WindowFont() {
  static const bool substitutesInstalled = [] {
    // Metric-compatible stand-ins first, so that the captions keep the widths
    // the layout was made for and stay clear of their fields.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"), QStringLiteral("Arial")});
    return true;
  }();
  (void)substitutesInstalled;
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  return font;
}

void SetApplicationIcon() { QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvalen/Corvalen.png"))); }

void CreateForms() {
  frmMain = new TfrmMain();
  // Owned by the main window, so that it stays in front of it.
  frmAbout = new TfrmAbout(frmMain);
}

void DestroyForms() {
  // Both pointers are cleared afterwards, so a second call deletes null and does nothing.
  delete frmMain;  // takes frmAbout with it
  frmMain = nullptr;
  frmAbout = nullptr;
}

}  // namespace corvalen
