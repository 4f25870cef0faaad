// The cursor query window: what the user object (or current-track point) under the chart cursor
// is, its name, note and file reference, and the AIS watch-zone and anchor-guard marks. Edits are
// stored when the window hides.
//
// Callers: fill PickedObjectRecord (and QueryWaypointIndex, QueryPointNumber for tracks and
// routes) and call ShowQueryDialog(); or ShowTrackPointQuery(ring index) for the current track.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"
#include "userdata/UserRecords.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProcess;
class QPushButton;

class TQueryDlg : public QDialog {
    Q_OBJECT
public:
    explicit TQueryDlg(QWidget* parent = nullptr);
    ~TQueryDlg() override;

    void FormShow();
    void FormActivate();
    void FormHide();
    void FormResize();
    void OKBtnClick();
    void QueryBtnClick();
    void FileBtnClick();
    void WpBtnClick();
    void ckAnchorClick();
    // Stores the pending edits (also called by the chart mouse before it changes the object).
    void SaveObjectEdits();

    // The current-track entry shown, -1 for object mode.
    int32_t TrackPointIndex = -1;

    // The chart's hooks; empty ones do nothing.
    std::function<GeoPoint()> CursorGeo;                // the main window's click position
    std::function<void(GeoPoint)> SetCursorGeo;
    std::function<void(GeoPoint)> QueryChartAt;         // "Query chart": the chart objects there
    std::function<void()> RepaintStatic;                // mark the static overlay dirty and repaint
    std::function<bool(const QString&)> OpenFile;       // "Info file" (default: the desktop's opener)
    std::function<QString()> ChooseFile;                // the file dialog (tests answer it)

    QLineEdit* Text = nullptr;
    QPlainTextEdit* ObjData = nullptr;
    QPlainTextEdit* ObjInfo = nullptr;
    QPushButton *OKBtn = nullptr, *QueryBtn = nullptr, *FileBtn = nullptr, *WpBtn = nullptr;
    QCheckBox *ckAnchor = nullptr, *ckAisLog = nullptr;

    float ZoneSize() const { return zoneSize_; }
    bool KeyboardRunning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void StartKeyboard();
    void StopKeyboard();

    TObjectIdRecord shown_;         // the object as shown
    ScreenPoint savedScreen_;
    GeoPoint savedGeo_;
    bool newNote_ = false;
    bool nameModified_ = false;
    bool noteModified_ = false;
    bool filling_ = false;
    float zoneSize_ = 0.0f;
    QProcess* keyboard_ = nullptr;
};

extern TQueryDlg* QueryDlg;

// The kind of stored object (its type, 1..7) the chart's query last picked; 0 none, and 0 again once
// the query ends because a tool took the chart.
extern int32_t QuerySelectKind;

// Shows the query window for PickedObjectRecord (created on first use with the main window as
// parent).
void ShowQueryDialog();
// Shows the query window for entry `ringIndex` of the current-track ring.
void ShowTrackPointQuery(int ringIndex);
