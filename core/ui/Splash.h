// The splash form shown while the program starts.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    void SetStatus(const QString& text);
    void btnOKClick();
    // Above every window of the program and taking the keys: "stays on top" needs a window
    // manager, and the start-up shows the main window after the splash.
    void BringToFront();

    QLabel* txVer = nullptr;
    QLabel* txInfo = nullptr;
    QLabel* txRight = nullptr;
    QPlainTextEdit* memo = nullptr;
    QPushButton* btnOK = nullptr;
};

// Null once the splash was closed, and when the program runs with "/NOSPLASH".
extern TfrmSplash* frmSplash;
