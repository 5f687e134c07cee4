// The About window, shown once at start-up.
#pragma once

#include <QDialog>

#include "ui_About.h"

class QScreen;

namespace corvalen {

class TfrmAbout : public QDialog, public Ui_TfrmAbout {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  // Places the window's frame, of the given margins, in the screen's middle.
  void CentreOn(const QScreen& screen, const QMargins& frame);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  const QScreen* centredOn_ = nullptr;
};

// The About window of the program, once it exists.
extern TfrmAbout* frmAbout;

}  // namespace corvalen
