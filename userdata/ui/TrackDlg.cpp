/*
 * Shows the track settings in a tool window and turns its buttons into requests to the rest of the
 * program. Showing copies SetupImage.Params into the controls with filling_ set, so that the
 * change handlers ignore the signals this causes. Dates, colours and marks are written back as
 * they change. The line styles and the lost-target box are read when the window hides, so a button
 * that closes it with hide() stores them too. The main window's button and the object list are
 * reached through replaceable callbacks.
 */
#include "userdata/ui/TrackDlg.h"

#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "chart/ChartMouseModes.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/TargetTable.h"
#include "navinput/ui/SimDlg.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/ui/DbObj.h"
#include "userdata/ui/UserObjectDialogs.h"

// Set by the first dialog constructed and cleared by that dialog's destructor, so it does not
// outlive the window.
TTrackDlg* TrackDlg = nullptr;

namespace {

// The table word holds red in its low byte, then green, then blue: 0x00B0FF gives (255, 176, 0).
// Numbers outside 1..7 return grey, which also keeps the index within 0..6.
QColor ColourOf(int colour)
{
    if (colour < 1 || colour > 7) return QColor(Qt::gray);
    const uint32_t c = ObjectColourTable[colour - 1];
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A colour panel answers a click like a button.
class TPanelClick : public QObject {
public:
    // With the watched panel as parent, as the dialog's constructor passes it, the filter is
    // deleted together with the panel.
    TPanelClick(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts on the release, as a button does. Returning true ends the event here, so the
        // panel's own release handling does not run; other events go on to the base class.
        if (event->type() == QEvent::MouseButtonRelease) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

QRadioButton* Radio(const QString& caption, QWidget* parent, const char* name, QRect g)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(g);
    return b;
}

void TrackButton(bool down)
{
    // Does nothing while the main window or its button is null.
    if (Form1 && Form1->TrackBtn) Form1->TrackBtn->SetDown(down);
}

}  // namespace

TTrackDlg::TTrackDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("TrackDlg");
    setWindowTitle("Track");
    setFont(DialogFont());
    setFixedSize(440, 318);

    auto group = [this](const char* name, const QString& title, QRect g) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        box->setGeometry(g);
        return box;
    };
    // The keel (own) track: style, colour and marks; saved or cleared.
    auto* keel = group("gbKeel", "Keel track", QRect(6, 4, 220, 172));
    // Radio buttons exclude one another among siblings. The four styles therefore share this group
    // box, and the three of the single track sit in another one, so that a choice here leaves that
    // choice alone.
    ckTrackOff = Radio("Off", keel, "ckTrackOff", QRect(8, 18, 60, 18));
    ckTrackThin = Radio("Thin", keel, "ckTrackThin", QRect(8, 38, 60, 18));
    ckTrackDpt = Radio("Depth", keel, "ckTrackDpt", QRect(8, 58, 60, 18));
    ckTrackWide = Radio("Wide", keel, "ckTrackWide", QRect(8, 78, 60, 18));
    pTrackN = new TPanel(keel, "pTrackN", QRect(62, 45, 40, 3));
    pTrackW = new TPanel(keel, "pTrackW", QRect(62, 64, 40, 4));
    pTrackX = new TPanel(keel, "pTrackX", QRect(62, 83, 40, 8));
    const char* panelNames[6] = {"pRed", "pBlue", "pGreen", "pYellow", "pMagenta", "pBlack"};
    for (int i = 0; i < 6; ++i) {
        pColour[i] = new TPanel(keel, panelNames[i], QRect(8 + i * 34, 104, 27, 27));
        // The index is captured by value, since the click comes after the loop has ended. Panel 0
        // reports colour 1.
        pColour[i]->installEventFilter(new TPanelClick(pColour[i], [this, i] { ColourClick(i + 1); }));
    }
    // The marks line up with the styles beside them, under their heading.
    txShow = MakeLabel("Show", keel, "txShow", QRect(108, 19, 108, 16));
    ckShowFlag = CheckBox("Start/end marks", keel, "ckShowFlag", QRect(108, 38, 108, 18));
    ckShowDate = CheckBox("Date", keel, "ckShowDate", QRect(108, 58, 108, 18));
    ckShowName = CheckBox("Text", keel, "ckShowName", QRect(108, 78, 108, 18));
    btnSave = PushButton("Save", keel, "btnSave", QRect(8, 138, 100, 26));
    btnDelete = PushButton("Delete", keel, "btnDelete", QRect(112, 138, 100, 26));

    // Saved tracks: the filter, the single selected track's style and the track tools.
    auto* selection = group("gbSelection", "Selection", QRect(232, 4, 202, 150));
    cklSelTrkColor = ColourCheckList(selection, "cklSelTrkColor", QRect(6, 18, 84, 124));
    MakeLabel("From", selection, "txFrom", QRect(96, 18, 40, 16));
    TimeFrom = DatePicker(selection, "TimeFrom", QRect(96, 34, 100, 22));
    MakeLabel("To", selection, "txTo", QRect(96, 58, 40, 16));
    TimeTo = DatePicker(selection, "TimeTo", QRect(96, 74, 100, 22));
    MakeLabel("After", selection, "txAfter", QRect(96, 98, 40, 16));
    TimeAfter = DatePicker(selection, "TimeAfter", QRect(96, 114, 100, 22));
    auto* single = group("gbSingle", "Single track", QRect(232, 156, 202, 42));
    ckSelThin = Radio("Thin", single, "ckSelThin", QRect(8, 18, 60, 18));
    ckSelDpt = Radio("Depth", single, "ckSelDpt", QRect(70, 18, 64, 18));
    ckSelWide = Radio("Wide", single, "ckSelWide", QRect(136, 18, 60, 18));
    auto* tools = group("gbTrack", "Track", QRect(232, 200, 202, 78));
    btnSelect = PushButton("Select", tools, "btnSelect", QRect(6, 18, 92, 26));
    btnCut = PushButton("Cut", tools, "btnCut", QRect(104, 18, 92, 26));
    SetHint(btnCut, "Cut");
    btnDel = PushButton("Del", tools, "btnDel", QRect(6, 46, 92, 26));
    SetHint(btnDel, "Delete");
    btnDelFunc = PushButton("Delete marked", tools, "btnDelFunc", QRect(104, 46, 92, 26));

    // ARPA and AIS trails.
    auto* arpa = group("gbArpa", "ARPA trails", QRect(6, 178, 220, 100));
    // No handler is connected to this box or to the radio buttons; FormHide reads their state.
    ckLostArpa = CheckBox("Keep lost ARPA targets", arpa, "ckLostArpa", QRect(8, 18, 204, 20));
    btnSaveArpa = PushButton("Save all", arpa, "btnSaveArpa", QRect(8, 42, 100, 26));
    btnSimTarget = PushButton("Simulated", arpa, "btnSimTarget", QRect(112, 42, 100, 26));

    btnShow = PushButton("Show", this, "btnShow", QRect(6, 286, 220, 26));
    btnHide = PushButton("Hide", this, "btnHide", QRect(232, 286, 202, 26));

    connect(TimeFrom, &QDateEdit::dateChanged, this, [this] { TimeFromChange(); });
    connect(TimeTo, &QDateEdit::dateChanged, this, [this] { TimeToChange(); });
    connect(TimeAfter, &QDateEdit::dateChanged, this, [this] { TimeAfterChange(); });
    connect(cklSelTrkColor, &QListWidget::itemChanged, this, [this] { cklSelTrkColorClick(); });
    connect(ckShowName, &QCheckBox::toggled, this, [this] { ckShowNameClick(); });
    connect(ckShowFlag, &QCheckBox::toggled, this, [this] { ckShowFlagClick(); });
    connect(ckShowDate, &QCheckBox::toggled, this, [this] { ckShowDateClick(); });
    connect(btnShow, &QPushButton::clicked, this, [this] { btnShowClick(); });
    connect(btnHide, &QPushButton::clicked, this, [this] { btnHideClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(btnDelete); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnCut, &QPushButton::clicked, this, [this] { btnCutClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnDelFunc, &QPushButton::clicked, this, [this] { btnDelFuncClick(); });
    connect(btnSaveArpa, &QPushButton::clicked, this, [this] { btnSaveArpaClick(); });
    connect(btnSimTarget, &QPushButton::clicked, this, [this] { btnSimTargetClick(); });
    // The default callbacks act on the main window. They are public members, so an owner may put
    // others in their place once the constructor has run.
    SetTrackButton = TrackButton;
    // The walker fills the list with the tracks at the next paint.
    OpenObjectList = [] {
        ListObjectType = otTrack;
        if (DbObj) DbObj->show();
    };
    TrackButtonDown = [] { return Form1 && Form1->TrackBtn && Form1->TrackBtn->Down(); };
    // A second dialog does not take over the global pointer, and ShowTrackDialog goes on showing
    // the first.
    if (!TrackDlg) TrackDlg = this;
    RegisterForm(this);
}

TTrackDlg::~TTrackDlg()
{
    // A dialog that never became the global one must leave the pointer to the other alone.
    if (TrackDlg == this) TrackDlg = nullptr;
}

void TTrackDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Refilling then would throw away style choices that are not stored yet.
    if (!event->spontaneous()) FormShow();
}

void TTrackDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising does not end the editing, so storing waits for a hide made by the program.
    if (!event->spontaneous()) FormHide();
}

void TTrackDlg::FormShow()
{
    const TSetupParams& p = SetupImage.Params;
    filling_ = true;
    SetColourChecks(cklSelTrkColor, p.TrackColourMask);
    // A setting that is no usable date is shown as 1 January 1980. The setting itself stays as it
    // was, because the handler returns while filling_ is set.
    TimeFrom->setDate(QDateOfDateTime(p.TrackTimeFrom));
    TimeTo->setDate(QDateOfDateTime(p.TrackTimeTo));
    TimeAfter->setDate(QDateOfDateTime(p.TrackTimeAfter));
    ckShowFlag->setChecked(p.TrackShowFlag);
    ckShowDate->setChecked(p.TrackShowDate);
    ckShowName->setChecked(p.TrackShowName);
    ckLostArpa->setChecked(p.KeepLostArpa);
    QRadioButton* style[] = {ckTrackOff, ckTrackThin, ckTrackDpt, ckTrackWide};
    // The stored number is the index of the style: 2 checks Depth. The clamp keeps a damaged
    // setting inside the array, so 9 checks Wide.
    style[std::clamp<int>(p.TrackLine, 0, 3)]->setChecked(true);
    QRadioButton* selected[] = {ckSelThin, ckSelDpt, ckSelWide};
    // This setting has no Off and counts from 1, hence the shift: 3 becomes index 2, Wide, and 0
    // is first raised to 1, Thin.
    selected[std::clamp<int>(p.TrackSelLine, 1, 3) - 1]->setChecked(true);
    filling_ = false;
    ShowColours(true);
    QCursor::setPos(x() + 266, mapToGlobal(btnShow->geometry().topLeft()).y() + 40);
}

void TTrackDlg::FormHide()
{
    TSetupParams& p = SetupImage.Params;
    // The reverse of the style array in FormShow. When none of the first three is checked the
    // answer is 3.
    p.TrackLine = ckTrackOff->isChecked() ? 0 : ckTrackThin->isChecked() ? 1 : ckTrackDpt->isChecked() ? 2 : 3;
    p.TrackSelLine = ckSelThin->isChecked() ? 1 : ckSelDpt->isChecked() ? 2 : 3;
    p.KeepLostArpa = ckLostArpa->isChecked();
    if (Form1) {
        // The styles have just been stored, so the overlay is painted after them and not before.
        Form1->RepaintChart(TChartRepaint::Overlay);
        Form1->UpdateDataControls();
    }
}

void TTrackDlg::ShowColours(bool all)
{
    const QColor track = ColourOf(SetupImage.Params.TrackColour);
    for (TPanel* panel : {pTrackN, pTrackW, pTrackX}) panel->SetColour(track);
    // ColourOf reads ObjectColourTable anew, so the six choice panels follow a table that changed
    // since the window was last shown. After a mere colour click they can stay as they are.
    if (all)
        for (int i = 0; i < 6; ++i) pColour[i]->SetColour(ColourOf(i + 1));
    // While RecordingTrackId is set, the caption of the main window's track button takes the track
    // colour too.
    if (RecordingTrackId != 0 && Form1 && Form1->btnTrack) {
        // Changed on a copy of the button's own palette, so its other colours stay.
        QPalette palette = Form1->btnTrack->palette();
        palette.setColor(QPalette::ButtonText, track);
        Form1->btnTrack->setPalette(palette);
    }
}

void TTrackDlg::ColourClick(int colour)
{
    // ColourOf also knows colour 7, but no panel offers it, so it is refused here.
    if (colour < 1 || colour > 6) return;
    SetupImage.Params.TrackColour = static_cast<uint8_t>(colour);
    RedrawRequest = 1;
    ShowColours(false);
}

void TTrackDlg::TimeFromChange()
{
    if (filling_) return;
    StoreDate(TimeFrom, SetupImage.Params.TrackTimeFrom, TrackTimeWindow.From);
    // A date is often stepped through several values, so the redraw is put off, and a further
    // change starts the 3 seconds again. The mark boxes ask for theirs at once.
    SetRedrawCountdown(3);
}

void TTrackDlg::TimeToChange()
{
    if (filling_) return;
    StoreDate(TimeTo, SetupImage.Params.TrackTimeTo, TrackTimeWindow.To);
    SetRedrawCountdown(3);
}

void TTrackDlg::TimeAfterChange()
{
    if (filling_) return;
    StoreDate(TimeAfter, SetupImage.Params.TrackTimeAfter, TrackTimeWindow.After);
    SetRedrawCountdown(3);
}

void TTrackDlg::cklSelTrkColorClick()
{
    if (filling_) return;
    // The mask is rebuilt from the whole list, so it does not matter which item raised the signal.
    // Red and green checked give 1 + 4 = 5.
    SetupImage.Params.TrackColourMask = ColourChecks(cklSelTrkColor);
    SetRedrawCountdown(3);
}

void TTrackDlg::ckShowNameClick()
{
    if (filling_) return;
    SetupImage.Params.TrackShowName = ckShowName->isChecked();
    RedrawRequest = 1;
}

void TTrackDlg::ckShowFlagClick()
{
    if (filling_) return;
    SetupImage.Params.TrackShowFlag = ckShowFlag->isChecked();
    RedrawRequest = 1;
}

void TTrackDlg::ckShowDateClick()
{
    if (filling_) return;
    SetupImage.Params.TrackShowDate = ckShowDate->isChecked();
    RedrawRequest = 1;
}

void TTrackDlg::btnShowClick()
{
    // Calling an empty std::function throws, hence this test here and in the handlers below.
    if (SetTrackButton) SetTrackButton(true);
    hide();
}

void TTrackDlg::btnHideClick()
{
    ClearHighlightedTracks();
    if (SetTrackButton) SetTrackButton(false);
    hide();
}

void TTrackDlg::btnSaveClick()
{
    // Unlike btnDeleteClick this leaves the ring untouched, so its points are still there when the
    // break is acted upon.
    TrackSegmentBreak = 1;
    if (SetTrackButton) SetTrackButton(true);
    hide();
}

// With a sender the track button is toggled; a null sender clears the track and leaves the button
// as it is. A missing TrackButtonDown counts as up, so the button then goes down.
void TTrackDlg::btnDeleteClick(QObject* Sender)
{
    if (Sender && SetTrackButton) SetTrackButton(!(TrackButtonDown && TrackButtonDown()));
    // The ring is emptied at once, so the break stores nothing and a new ring begins.
    TrackSegmentBreak = 1;
    SetupImage.Params.CurrentTrackNext = 0;
    SetupImage.Params.CurrentTrackDistance = 0.0f;
    // Both forms of the position are cleared in each entry, latitude and longitude as well as the
    // map point, so neither still shows an old place. Other fields keep their values.
    for (TCurrentTrackPoint& p : SetupImage.CurrentTrackRing) {
        p.Latitude = 0.0;
        p.Longitude = 0.0;
        p.Position = GeoPoint{};
    }
    RedrawRequest = 1;
    hide();
}

void TTrackDlg::btnSelectClick()
{
    SelectObjectKind = 1;
    // The default callback sets the object type to tracks before it shows the list window.
    if (OpenObjectList) OpenObjectList();
    if (SetTrackButton) SetTrackButton(true);
    hide();
}

void TTrackDlg::btnCutClick()
{
    TrackCutMode = 1;
    if (SetTrackButton) SetTrackButton(true);
    hide();
}

void TTrackDlg::btnDelClick()
{
    ObjectEditAction = 1;
    if (SetTrackButton) SetTrackButton(true);
    hide();
}

// Sets the flag and leaves the window open, so the styles are not stored by this click.
void TTrackDlg::btnDelFuncClick() { TrackDeletePending = 1; }

void TTrackDlg::btnSaveArpaClick()
{
    // One clock reading is passed for the whole batch, narrowed to 32 bits.
    SaveAllTargetTracks(static_cast<uint32_t>(NowSeconds));
    hide();
}

void TTrackDlg::btnSimTargetClick()
{
    // Hiding first stores the settings through FormHide before the other window comes up. The
    // track button is not touched.
    hide();
    if (SimDlg) SimDlg->show();
}

void ShowTrackDialog()
{
    // The result of new is not assigned because the constructor sets TrackDlg itself. Form1, when
    // there is one, owns the dialog and deletes it.
    if (!TrackDlg) new TTrackDlg(Form1);
    TrackDlg->show();
    // For a window that is already open show() sends no new show event, so its controls are not
    // refilled; raise() just brings it to the front.
    TrackDlg->raise();
}
