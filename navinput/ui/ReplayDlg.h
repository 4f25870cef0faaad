// The replay dialog: picks the day and time of a recorded day, shows its positions, and plays it at
// a chosen speed, one recorded minute every few housekeeping ticks. It is shown exactly while the
// main window's replay button is down.
#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimeEdit;

class TReplayDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReplayDlg(QWidget* parent = nullptr);
    ~TReplayDlg() override;

    QDateEdit* dtDate = nullptr;
    QTimeEdit* dtTime = nullptr;
    QPushButton* btnStart = nullptr;  // "Show positions"
    QCheckBox* ckDR = nullptr;        // "Use DR"
    QPushButton* btnSpd = nullptr;    // play / pause
    QLineEdit* edSpd = nullptr;
    QSlider* tbSpd = nullptr;

    bool Playing = false;
    int32_t SecondsPerTick = 1;
    int32_t TicksPerMinute = 60;

    void FormShow();
    void FormHide();
    void btnStartClick();
    void tbSpdChange();
    void btnSpdClick();
    void ShowPlayCaption();  // "Start" or "Stop" in the language loaded
    void dtTimeChange();
    void FormKeyDown(int key);
    // Closes the file and leaves the player idle.
    void CloseReplay();
    // The housekeeping tick's replay step (the replay clock).
    void ReplayTick();
    // Advances the time picker between played minutes while playing with dead reckoning.
    void AdvanceTime(int seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallHooks();
    bool hiding_ = false;
};

extern TReplayDlg* ReplayDlg;
// The dialog, created when first asked for.
TReplayDlg* ReplayDlgForm();
