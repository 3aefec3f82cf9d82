#pragma once
// frmAbout: the program's version and maker. OK only hides it: the box stays loaded, so its version
// text is written once per run, on first load.

#include <QDialog>

class QLabel;
class QPushButton;

namespace dw {

// " 1.0 Build 3" for version 1.0.3: each number as a number-to-text conversion writes it (a blank in
// front of a number that is not negative), the minor number without its blank.
QString aboutVersionText(int major, int minor, int revision);

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Loading the box writes the version text.
    frmAbout();

    void cmdOK_Click();

    QLabel* lblVersion;
    QPushButton* cmdOK;
};

} // namespace dw
