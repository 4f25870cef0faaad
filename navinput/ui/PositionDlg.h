// The position entry dialog: a position typed in degrees, minutes and thousandths of a minute
// centres the chart there, or, while a route, line, area or symbol is being drawn or edited, puts
// a point there as a click on the chart would, and finishes the object.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;

// 0 idle, 1 position edited, 2 point entry, 3 point added.
enum TEntryState : int32_t { esIdle = 0, esEdited = 1, esPointEntry = 2, esPointAdded = 3 };

// The chart centre when the dialog was shown, then the last position confirmed with OK.
extern GeoPoint EnteredPosition;

// Where the point entry's click goes: while empty, the chart mouse's left click with no shift keys
// and no sender at that point of the chart paint box; tests put a recorder here.
extern std::function<void(ScreenPoint at)> PositionEntryChartClick;

class TPositionDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPositionDlg(QWidget* parent = nullptr);
    ~TPositionDlg() override;

    void FormShow(QObject* Sender);
    void edLatDegChange(QObject* Sender);  // all eight fields
    void udLatDegChangingEx(QObject* Sender, int NewValue, int Direction);
    void udLatMinChangingEx(QObject* Sender, int NewValue, int Direction);
    void udLatDesChangingEx(QObject* Sender, int NewValue, int Direction);
    void udLonDegChangingEx(QObject* Sender, int NewValue, int Direction);
    void udLonMinChangingEx(QObject* Sender, int NewValue, int Direction);
    void udLonDesChangingEx(QObject* Sender, int NewValue, int Direction);
    void OKBtnClick(QObject* Sender);
    void NewFocus(int step);
    // Left and right arrows move between the fields, Escape and Insert close the dialog through the
    // main window's position button, Enter presses OK. True when the key was taken.
    bool FormKeyDown(int key);

    int32_t EntryState = esIdle;

    QLineEdit *edLatDeg = nullptr, *edLatMin = nullptr, *edLatDes = nullptr;
    QLineEdit *edLonDeg = nullptr, *edLonMin = nullptr, *edLonDes = nullptr;
    TUpDown *udLatDeg = nullptr, *udLatMin = nullptr, *udLatDes = nullptr;
    TUpDown *udLonDeg = nullptr, *udLonMin = nullptr, *udLonDes = nullptr;
    QComboBox *edNS = nullptr, *edEW = nullptr;
    QPushButton* OKBtn = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetState(int32_t state);
    void ShowField(QLineEdit* field, int value, bool three);
    // A minutes or thousandths step past its end wraps and carries into the next field up.
    void WrapStep(QLineEdit* field, TUpDown* own, TUpDown* next, int value, int last, bool three);
    std::array<QWidget*, 8> Fields() const;
    bool filling_ = false;
};

extern TPositionDlg* PositionDlg;
