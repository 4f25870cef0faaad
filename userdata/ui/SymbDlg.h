// "User Objects": which symbols and lines/areas are drawn (colours, dates, kinds), the symbol and
// line tools, selecting an important line and printing its position list.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;

class TSymbDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSymbDlg(QWidget* parent = nullptr);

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

    // The main window's tool switches (empty ones do nothing).
    std::function<void()> OpenSymbolBar, OpenLineBar, HideObjectBars, OpenObjectList;
    std::function<bool()> LineSelected;

    QListWidget* cklSelObjColor = nullptr;
    QDateEdit *TimeFrom = nullptr, *TimeTo = nullptr, *TimeAfter = nullptr;
    QCheckBox *ckSymbols = nullptr, *ckLines = nullptr, *ckShowDate = nullptr;
    QPushButton *btnEditSymb = nullptr, *btnEditLine = nullptr, *btnShow = nullptr, *btnHide = nullptr,
                *btnSelect = nullptr, *btnPrint = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool filling_ = false;
};

extern TSymbDlg* SymbDlg;

// The Symbol button of the tool bar: shows the dialog (created on first use).
void ShowSymbolDialog();
