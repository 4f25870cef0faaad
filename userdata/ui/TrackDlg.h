// "Track": how the own track is drawn (style, colour, flags), saving or clearing it, the filter of
// saved tracks, selecting, cutting or deleting a saved track, saving every ARPA/AIS trail and the
// simulated target.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TPanel;

class TTrackDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTrackDlg(QWidget* parent = nullptr);
    ~TTrackDlg() override;

    void FormShow();
    void FormHide();
    void ShowColours(bool all);
    void ColourClick(int colour);  // the six colour panels, 1..6
    void TimeFromChange();
    void TimeToChange();
    void TimeAfterChange();
    void cklSelTrkColorClick();
    void ckShowNameClick();
    void ckShowFlagClick();
    void ckShowDateClick();
    void btnShowClick();
    void btnHideClick();
    void btnSaveClick();
    void btnDeleteClick(QObject* Sender);
    void btnSelectClick();
    void btnCutClick();
    void btnDelClick();
    void btnDelFuncClick();
    void btnSaveArpaClick();
    void btnSimTargetClick();

    // The main window's track button and object list (empty ones do nothing).
    std::function<void(bool down)> SetTrackButton;
    std::function<bool()> TrackButtonDown;
    std::function<void()> OpenObjectList;

    QListWidget* cklSelTrkColor = nullptr;
    QDateEdit *TimeFrom = nullptr, *TimeTo = nullptr, *TimeAfter = nullptr;
    QRadioButton *ckTrackOff = nullptr, *ckTrackThin = nullptr, *ckTrackDpt = nullptr, *ckTrackWide = nullptr;
    QRadioButton *ckSelThin = nullptr, *ckSelDpt = nullptr, *ckSelWide = nullptr;
    QLabel* txShow = nullptr;  // heads the three marks of the tracks
    QCheckBox *ckShowFlag = nullptr, *ckShowDate = nullptr, *ckShowName = nullptr, *ckLostArpa = nullptr;
    TPanel *pTrackN = nullptr, *pTrackW = nullptr, *pTrackX = nullptr;
    TPanel* pColour[6] = {};  // pRed, pBlue, pGreen, pYellow, pMagenta, pBlack
    QPushButton *btnShow = nullptr, *btnHide = nullptr, *btnSave = nullptr, *btnDelete = nullptr,
                *btnSelect = nullptr, *btnCut = nullptr, *btnDel = nullptr, *btnDelFunc = nullptr,
                *btnSaveArpa = nullptr, *btnSimTarget = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool filling_ = false;
};

extern TTrackDlg* TrackDlg;

// The Track button's dialog: shows it (created on first use).
void ShowTrackDialog();
