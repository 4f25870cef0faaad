// The exit dialog: Exit, Minimize, Cancel, and Shut down (the program and the computer).
#pragma once

#include <QDialog>

class QPushButton;

class TOffDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOffDlg(QWidget* parent = nullptr);

    // Shows the dialog in front, with the pointer on Cancel.
    void Open();

    void FormActivate();
    void CancelBtnClick();
    void MiniBtnClick();
    void ExitBtnClick();
    void OffBtnClick();

    QPushButton* ExitBtn = nullptr;
    QPushButton* MiniBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OffBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

extern TOffDlg* OffDlg;
