// "User Objects": which symbols and lines/areas are drawn (colours, dates, kinds), the symbol and
// line tools, selecting an important line and printing its position list; once the echo sounder
// has reported, also how often the main tick stores a sounding mark.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class TSymbDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSymbDlg(QWidget* parent = nullptr);
    ~TSymbDlg() override;

    void FormShow();
    void FormHide();
    void ckSymbolsClick();
    void ckLinesClick();
    void ckShowDateClick();
    void TimeFromChange();
    void TimeToChange();
    void TimeAfterChange();
    void cklSelObjColorClick();
    void btnEditSymbClick();
    void btnEditLineClick();
    void btnShowClick();
    void btnHideClick();
    void btnSelectClick();
    void btnPrintClick();
    // The up-down's value is the sounding distance in tenths of a nautical mile (0 off): kept and
    // saved at once.
    void udSoundingChangingEx();
    // The sounding control below the selection, the buttons moved down to make room (once).
    void ShowSoundingPanel();

    // The main window's tool switches (empty ones do nothing).
    std::function<void()> OpenSymbolBar, OpenLineBar, HideObjectBars, OpenObjectList;
    std::function<bool()> LineSelected;

    QListWidget* cklSelObjColor = nullptr;
    QDateEdit *TimeFrom = nullptr, *TimeTo = nullptr, *TimeAfter = nullptr;
    QCheckBox *ckSymbols = nullptr, *ckLines = nullptr, *ckShowDate = nullptr;
    QPushButton *btnEditSymb = nullptr, *btnEditLine = nullptr, *btnShow = nullptr, *btnHide = nullptr,
                *btnSelect = nullptr, *btnPrint = nullptr;
    QFrame* SoundingPanel = nullptr;
    QLabel* txSounding = nullptr;
    QSpinBox* udSounding = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool filling_ = false;
};

extern TSymbDlg* SymbDlg;

// The Symbol button of the tool bar: shows the dialog (created on first use).
void ShowSymbolDialog();
// The first depth from the echo sounder: the dialog offers its sounding control from now on (also
// when it is created later).
void ShowSoundingControl();
