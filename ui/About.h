// The About window, shown once at start-up.
#pragma once

#include <QDialog>

#include "ui_About.h"

namespace corvalen {

class TfrmAbout : public QDialog, public Ui_TfrmAbout {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// The About window of the program, once it exists.
extern TfrmAbout* frmAbout;

}  // namespace corvalen
