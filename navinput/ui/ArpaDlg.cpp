/*
 * Drives a small tool window for the target numbered SelectedTarget, reading and writing that
 * target's record in TargetTable. The upper part shows identity, kinematics and trail settings;
 * below it three panels (AIS data, messages, own voyage data) share one rectangle, so the last one
 * raised is seen, and the window height decides whether that area is seen at all. Other code
 * reaches the window through TheNavInputHooks, and what is to be transmitted leaves as sentences
 * through QueueOneShotMessage. AlrAlarmId ties an alarm to the "Ack." button: hiding the window or
 * using the AIS or message button resets it to -1.
 */
#include "navinput/ui/ArpaDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <cstring>

#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SettingRanges.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/AisMessages.h"
#include "navinput/AisSend.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/NavInputHooks.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetTexts.h"
#include "platform/os/Clock.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectStore.h"

// Points to the first dialog constructed and is cleared when that one is destroyed.
TArpaDlg* ArpaDlg = nullptr;

namespace {

constexpr int kWidth = 300;
constexpr int kLowerPanelHeight = 206;
// The short window is 484 - 206 = 278 high, and the lower panels start at y = 278. A panel that is
// still shown is therefore out of sight as soon as the window is short.
constexpr int kFullHeight = 484;
const char* const kAlarmHeader = "ALARM -- ALARM -- ALARM -- ALARM";

// Texts from other ships and from the language of the program are shown as they are: plain text.
QString Text(const std::string& bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }
// The program keeps texts as Cp1252 bytes while Qt works in Unicode. Whatever passes between a
// widget and a record or sentence goes through Text or Bytes, so that lengths and characters are
// those of the byte form.
std::string Bytes(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QColor ColourOf(uint32_t windowsColour)
{
    // Windows colours hold red in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(windowsColour & 0xFF), static_cast<int>((windowsColour >> 8) & 0xFF),
                  static_cast<int>((windowsColour >> 16) & 0xFF));
}

QLabel* Caption(const char* text, QWidget* parent, QRect g) { return MakeLabel(text, parent, "", g); }

QRadioButton* Radio(const QString& caption, QWidget* parent, const char* name, QRect g)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setGeometry(g);
    return r;
}

QPushButton* Button(const QString& caption, QWidget* parent, const char* name, QRect g)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(g);
    return b;
}

// Items are added in table order, so an entry's index is also its index in the table. btnSetClick
// relies on this when it looks up the type code.
QComboBox* Combo(QWidget* parent, const char* name, QRect g, const char* const* items, int count)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(g);
    for (int i = 0; i < count; ++i) c->addItem(Text(items[i]));
    return c;
}

// An empty style sheet takes the red away again and leaves the control with its ordinary colours.
void SetRed(QWidget* w, bool red) { w->setStyleSheet(red ? QStringLiteral("color: red") : QString()); }

// Nothing would go out without a transponder to hand it to: the user is told, and what was typed
// stays for when one is heard.
bool TransponderAtHand()
{
    // The message box appears only on failure; callers give up at once on false, before they
    // change or send anything.
    if (AisTransponderReachable()) return true;
    ShowMessageBox("No AIS transponder heard: nothing can be sent.", "Send AIS message",
                   MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
    return false;
}

}  // namespace

TArpaDlg::TArpaDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("ArpaDlg");
    setWindowTitle("Arpa target");
    QFont f = font();
    f.setBold(true);
    f.setPointSize(8);
    setFont(f);
    BuildTop();
    BuildAisPanel();
    BuildMessagePanel();
    BuildOwnPanel();
    FullHeight = kFullHeight;
    ShortHeight = FullHeight - kLowerPanelHeight;
    setFixedSize(kWidth, ShortHeight);

    // A hidden window is not refreshed, because ShowSelectedTarget ends with a full Update when it
    // is shown again. The four hooks capture this object, so they must not outlive it.
    TheNavInputHooks.selectedTargetChanged = [this] {
        if (isVisible()) Update();
    };
    TheNavInputHooks.showSelectedTarget = [this] { ShowSelectedTarget(); };
    TheNavInputHooks.safetyMessage = [this](const std::string& header, const std::string& text, bool open) {
        ShowSafetyMessage(header, text, open);
    };
    TheNavInputHooks.aisAlarm = [this](const std::string& text) { ShowAisAlarm(text); };
    if (!ArpaDlg) ArpaDlg = this;
    RegisterForm(this);
}

TArpaDlg::~TArpaDlg()
{
    // Left set, the hooks would call into a destroyed dialog.
    if (ArpaDlg == this) {
        ArpaDlg = nullptr;
        TheNavInputHooks.selectedTargetChanged = nullptr;
        TheNavInputHooks.showSelectedTarget = nullptr;
        TheNavInputHooks.safetyMessage = nullptr;
        TheNavInputHooks.aisAlarm = nullptr;
    }
}

void TArpaDlg::BuildTop()
{
    txId = MakeLabel(" Id:", this, "txId", QRect(4, 6, 64, 18));
    edArpaId = new QLineEdit(this);
    edArpaId->setObjectName("edArpaId");
    edArpaId->setGeometry(70, 4, 150, 22);
    edArpaId->setMaxLength(31);
    SetHint(edArpaId, "Target info text");
    txArpaId = MakeLabel(QString(), this, "txArpaId", QRect(224, 6, 72, 18));

    Panel1 = new TPanel(this, "Panel1", QRect(4, 30, 292, 110));
    Panel1->SetBevelLowered();
    // Lays out one line with two caption and value pairs and stores the value labels in the
    // members passed by address. A null unit leaves out the unit label, as for BRG and COG.
    auto row = [this](int y, const char* c1, const char* n1, QLabel** v1, const char* u1, const char* c2,
                      const char* n2, QLabel** v2, const char* u2) {
        Caption(c1, Panel1, QRect(4, y, 44, 18));
        *v1 = MakeLabel(QString(), Panel1, n1, QRect(48, y, 74, 18));
        if (u1) Caption(u1, Panel1, QRect(122, y, 26, 18));
        Caption(c2, Panel1, QRect(150, y, 46, 18));
        *v2 = MakeLabel(QString(), Panel1, n2, QRect(196, y, 62, 18));
        if (u2) Caption(u2, Panel1, QRect(258, y, 32, 18));
    };
    row(4, "BRG:", "txArpaBrg", &txArpaBrg, nullptr, "DST:", "txArpaDst", &txArpaDst, "Nm");
    row(24, "COG:", "txArpaHdg", &txArpaHdg, nullptr, "SOG:", "txArpaSog", &txArpaSog, "Kt");
    row(44, "CPA:", "txArpaCpa", &txArpaCpa, "Nm", "TCPA:", "txArpaTcpa", &txArpaTcpa, "min");
    Caption("Pos.:", Panel1, QRect(4, 66, 44, 18));
    txArpaLat = MakeLabel(QString(), Panel1, "txArpaLat", QRect(48, 66, 200, 18));
    txArpaLon = MakeLabel(QString(), Panel1, "txArpaLon", QRect(48, 86, 200, 18));

    ckCpa = new QCheckBox("Cpa", this);
    ckCpa->setObjectName("ckCpa");
    ckCpa->setGeometry(8, 146, 80, 20);
    SetHint(ckCpa, "Display CPA on chart");
    // toggled also fires when the program changes the box, so the unchecking in ShowSelectedTarget
    // asks for a redraw too.
    connect(ckCpa, &QCheckBox::toggled, this, [] { RedrawRequest = 1; });

    gbTrack = new QGroupBox("Track", this);
    gbTrack->setObjectName("gbTrack");
    gbTrack->setGeometry(4, 168, 292, 58);
    rbArpaTrack1 = Radio(QString(), gbTrack, "rbArpaTrack1", QRect(8, 24, 20, 20));
    SetHint(rbArpaTrack1, "No track");
    rbArpaTrack2 = Radio(QString(), gbTrack, "rbArpaTrack2", QRect(40, 24, 20, 20));
    SetHint(rbArpaTrack2, "Thin");
    pArpaTrackN = new TPanel(gbTrack, "pArpaTrackN", QRect(62, 33, 34, 2));
    rbArpaTrack3 = Radio(QString(), gbTrack, "rbArpaTrack3", QRect(104, 24, 20, 20));
    SetHint(rbArpaTrack3, "Wide");
    pArpaTrackW = new TPanel(gbTrack, "pArpaTrackW", QRect(126, 31, 34, 6));
    // The two samples are the trail's lines: a frame would cover the thin one whole.
    for (TPanel* sample : {pArpaTrackN, pArpaTrackW}) sample->setFrameStyle(QFrame::NoFrame);
    static const char* const kColourNames[] = {"pRed", "pBlue", "pGreen", "pYellow", "pMagenta", "pBlack"};
    for (int i = 0; i < 6; ++i) {
        // Two rows of three: i = 4 gives column 1, row 1, hence x = 172 + 36 = 208 and y = 18 + 19
        // = 37.
        pColour[i] = new TPanel(gbTrack, kColourNames[i], QRect(172 + (i % 3) * 36, 18 + (i / 3) * 19, 30, 16));
        pColour[i]->setCursor(Qt::PointingHandCursor);
        // A panel has no click signal in use here; eventFilter catches the press and turns index i
        // into colour number i + 1.
        pColour[i]->installEventFilter(this);
    }
    // clicked comes from the user only, so setting the buttons in ShowSelectedTarget does not
    // write the mode back to the record.
    for (auto [radio, mode] : {std::pair{rbArpaTrack1, 0}, {rbArpaTrack2, 1}, {rbArpaTrack3, 2}})
        connect(radio, &QRadioButton::clicked, this, [this, mode = mode] { rbArpaTrackMouseDown(mode); });

    // These two lie in the same place as the Track group. Update shows either the group or these,
    // depending on whether the target is the own ship view.
    txOwnAis = MakeLabel("Own ship AIS data", this, "txOwnAis", QRect(8, 176, 160, 18));
    btnOwn = new TToolButton("Change", this, "btnOwn");
    btnOwn->setGeometry(176, 172, 80, 26);
    txOwnAis->hide();
    btnOwn->hide();

    Save = Button("Save", this, "Save", QRect(4, 238, 56, 26));
    SetHint(Save, "Save target track");
    Delete = Button("Delete", this, "Delete", QRect(62, 238, 56, 26));
    SetHint(Delete, "Delete target track");
    btnAis = new TToolButton("Ais info", this, "btnAis", true);
    btnAis->setGeometry(120, 238, 60, 26);
    btnMess = new TToolButton("Message", this, "btnMess", true);
    btnMess->setGeometry(182, 238, 64, 26);
    buttonGroup1 = new TButtonGroupAllUp(this);
    buttonGroup1->Add(btnAis);
    buttonGroup1->Add(btnMess);
    btnOK = Button("Close", this, "btnOK", QRect(248, 238, 48, 26));
    SetHint(btnOK, "Hide this panel");

    // textEdited is emitted for the user's edits and not for setText, so showing another target's
    // name does not write to a record.
    connect(edArpaId, &QLineEdit::textEdited, this, [this] { edArpaIdChange(); });
    connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(Delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAis, &QToolButton::clicked, this, [this] { btnAisClick(); });
    connect(btnMess, &QToolButton::clicked, this, [this] { btnMessClick(); });
    connect(btnOwn, &QToolButton::clicked, this, [this] { btnOwnClick(); });
}

void TArpaDlg::BuildAisPanel()
{
    pnAis = new TPanel(this, "pnAis", QRect(0, kFullHeight - kLowerPanelHeight, kWidth, kLowerPanelHeight));
    pnAis->SetBevelLowered();
    // Each row gives the address of the label member it fills, so that Update can set the value by
    // name later.
    const struct {
        const char* caption;
        const char* name;
        QLabel** value;
    } rows[] = {{"MMSI:", "pnMmsi", &pnMmsi},          {"CALL:", "pnCall", &pnCall},
                {"IMO:", "pnImo", &pnImo},             {"Type:", "pnType", &pnType},
                {"Hzd.cargo:", "pnCargo", &pnCargo},   {"Ship size:", "pnSize", &pnSize},
                {"Destination:", "pnDest", &pnDest},   {"ETA:", "pnEta", &pnEta},
                {"Status:", "pnStatus", &pnStatus},    {"HDG:", "pnHdg", &pnHdg},
                {"ROT:", "pnRot", &pnRot}};
    // Eleven rows of 16 starting at 4 end at y = 180, where the "Sec./ Ch." line follows; it ends
    // at 196, inside the panel's 206.
    int y = 4;
    for (const auto& r : rows) {
        Caption(r.caption, pnAis, QRect(4, y, 86, 16));
        *r.value = MakeLabel(QString(), pnAis, r.name, QRect(92, y, 204, 16));
        y += 16;
    }
    Caption("Sec./ Ch.", pnAis, QRect(4, y, 86, 16));
    pnUtc = MakeLabel(QString(), pnAis, "pnUtc", QRect(92, y, 40, 16));
    pnChannel = MakeLabel(QString(), pnAis, "pnChannel", QRect(136, y, 40, 16));
    pnAis->hide();
}

void TArpaDlg::BuildMessagePanel()
{
    pnMess = new TPanel(this, "pnMess", QRect(0, kFullHeight - kLowerPanelHeight, kWidth, kLowerPanelHeight));
    pnMess->SetBevelLowered();
    cmbMess = new QComboBox(pnMess);
    cmbMess->setObjectName("cmbMess");
    cmbMess->setGeometry(4, 4, 292, 24);
    cmbMess->setMaxVisibleItems(12);
    memoTxt = new QPlainTextEdit(pnMess);
    memoTxt->setObjectName("memoTxt");
    memoTxt->setGeometry(4, 32, 292, 84);
    // The filter sees each key before the memo does and can refuse or replace it.
    memoTxt->installEventFilter(this);
    btnNew = Button("New", pnMess, "btnNew", QRect(4, 120, 60, 26));
    btnSend = Button("Send", pnMess, "btnSend", QRect(68, 120, 60, 26));
    btnConfirm = Button("Ack.", pnMess, "btnConfirm", QRect(132, 120, 60, 26));
    gbChannel = new QGroupBox("Channel", pnMess);
    gbChannel->setObjectName("gbChannel");
    gbChannel->setGeometry(4, 148, 136, 54);
    // Radio buttons exclude each other within one parent. The two group boxes thus keep the choice
    // of channel apart from the choice of type.
    rbA = Radio("A", gbChannel, "rbA", QRect(6, 24, 36, 20));
    rbB = Radio("B", gbChannel, "rbB", QRect(44, 24, 36, 20));
    rbAB = Radio("A+B", gbChannel, "rbAB", QRect(82, 24, 52, 20));
    gbType = new QGroupBox("Type", pnMess);
    gbType->setObjectName("gbType");
    gbType->setGeometry(144, 148, 152, 54);
    rbNormal = Radio("Normal", gbType, "rbNormal", QRect(6, 24, 72, 20));
    rbSafety = Radio("Safety", gbType, "rbSafety", QRect(80, 24, 70, 20));
    rbSafety->setChecked(true);
    pnMess->hide();

    // activated is emitted only when the user picks an entry. Code that changes the list itself
    // has to call cmbMessChange or set the memo.
    connect(cmbMess, &QComboBox::activated, this, [this] { cmbMessChange(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnConfirm, &QPushButton::clicked, this, [this] { btnConfirmClick(); });
    // Whatever reaches the memo (typed, pasted, dropped) is cut to what a message can carry.
    connect(memoTxt, &QPlainTextEdit::textChanged, this, [this] {
        // A read-only memo holds stored or received text, which is shown uncut.
        if (memoTxt->isReadOnly()) return;
        const std::string typed = Bytes(memoTxt->toPlainText());
        const std::string sendable = AisSendableText(typed);
        if (sendable == typed) return;
        // Without the block, setPlainText would emit textChanged and enter this handler again. It
        // also puts the cursor at the start, hence the move to the end, where typing goes on.
        const QSignalBlocker block(memoTxt);
        memoTxt->setPlainText(Text(sendable));
        memoTxt->moveCursor(QTextCursor::End);
    });
}

void TArpaDlg::BuildOwnPanel()
{
    pnOwn = new TPanel(this, "pnOwn", QRect(0, kFullHeight - kLowerPanelHeight, kWidth, kLowerPanelHeight));
    pnOwn->SetBevelLowered();
    auto edit = [this](const char* name, int y, const QString& mask) {
        auto* e = new QLineEdit(pnOwn);
        e->setObjectName(name);
        e->setGeometry(92, y, 204, 22);
        // With a mask, text() drops the blank positions while displayText() keeps them as
        // underscores. btnSetClick reads the ETA and the draught through displayText so that the
        // digits stay in their places.
        if (!mask.isEmpty()) e->setInputMask(mask);
        return e;
    };
    Caption("Persons:", pnOwn, QRect(4, 6, 86, 18));
    edPersons = edit("edPersons", 4, QStringLiteral("9999;_"));
    Caption("Type:", pnOwn, QRect(4, 30, 86, 18));
    cmbType = Combo(pnOwn, "cmbType", QRect(92, 28, 204, 22), kShipTypeItems, kShipTypeItemCount);
    Caption("Hzd.cargo:", pnOwn, QRect(4, 54, 86, 18));
    cmbCargo = Combo(pnOwn, "cmbCargo", QRect(92, 52, 204, 22), kCargoItems, kCargoItemCount);
    Caption("Status:", pnOwn, QRect(4, 78, 86, 18));
    cmbStatus = Combo(pnOwn, "cmbStatus", QRect(92, 76, 204, 22), kNavStatusItems, kNavStatusItemCount);
    Caption("Destination:", pnOwn, QRect(4, 102, 86, 18));
    edDest = edit("edDest", 100, QString());
    edDest->setMaxLength(static_cast<int>(kAisDestinationLimit));
    Caption("ETA:", pnOwn, QRect(4, 126, 86, 18));
    edEta = edit("edEta", 124, QStringLiteral("00/00  00:00;_"));
    Caption("Draught:", pnOwn, QRect(4, 150, 86, 18));
    edDraught = edit("edDraught", 148, QStringLiteral("99.9;_"));
    btnSet = Button("Set", pnOwn, "btnSet", QRect(150, 176, 70, 26));
    SetHint(btnSet, "Change AIS voyage related data");
    btnCancel = Button("Cancel", pnOwn, "btnCancel", QRect(226, 176, 70, 26));
    pnOwn->hide();

    // textChanged fires for setText as well; OwnFieldChange ignores it while btnOwnClick is
    // filling the fields.
    for (QLineEdit* e : {edPersons, edEta, edDraught})
        connect(e, &QLineEdit::textChanged, this, [this, e] { OwnFieldChange(e); });
    connect(edDest, &QLineEdit::textChanged, this, [this] {
        // Upper case and nothing that could end or split the sentence.
        const std::string clean = AisSendableDestination(Bytes(edDest->text()));
        if (Text(clean) != edDest->text()) {
            // Blocked so that the corrected text does not run this handler a second time; the
            // change is reported once, below.
            const QSignalBlocker block(edDest);
            edDest->setText(Text(clean));
        }
        OwnFieldChange(edDest);
    });
    // The type has a handler of its own because a new type also resets the cargo.
    connect(cmbType, &QComboBox::activated, this, [this] { cmbTypeChange(); });
    connect(cmbStatus, &QComboBox::activated, this, [this] { OwnFieldChange(cmbStatus); });
    connect(cmbCargo, &QComboBox::activated, this, [this] { OwnFieldChange(cmbCargo); });
    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

int TArpaDlg::Selected() const
{
    // The own transponder's slot is the last valid number. Anything outside 0 to that slot becomes
    // -1, so callers need to test only for a negative result before they index TargetTable.
    return SelectedTarget >= 0 && SelectedTarget <= kOwnTransponderSlot ? SelectedTarget : -1;
}

// The size is fixed, so the user cannot pull the window open over the lower panels; each change of
// state has to set the height here.
void TArpaDlg::SetFullHeight(bool full) { setFixedSize(kWidth, full ? FullHeight : ShortHeight); }

void TArpaDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on minimising and restoring, and
    // do not count as opening. shown_ pairs each FormShow with one FormHide.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TArpaDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Only a hide requested by the program runs FormHide, which may give up a lost target;
    // minimising must not do that.
    if (!event->spontaneous() && shown_) {
        shown_ = false;
        FormHide();
    }
}

// Serves two kinds of watched widgets: the six colour samples and the message memo while it can be
// edited. Returning true keeps the event from the widget.
bool TArpaDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 6; ++i)
            if (watched == pColour[i]) {
                ColourClick(i + 1);
                return true;
            }
    }
    if (watched == memoTxt && event->type() == QEvent::KeyPress && !memoTxt->isReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        TAisKey kind = TAisKey::Other;
        char c = 0;
        // The order matters: Backspace, Delete and the Ctrl shortcuts can carry a one-character
        // control code as their text, and would pass for typed characters if the text were tested
        // first.
        if (key->key() == Qt::Key_Backspace) kind = TAisKey::Backspace;
        else if (key->key() == Qt::Key_Delete) kind = TAisKey::Delete;
        else if (key->matches(QKeySequence::Copy)) kind = TAisKey::Copy;
        else if (key->matches(QKeySequence::Paste)) kind = TAisKey::Paste;
        else if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Home ||
                 key->key() == Qt::Key_End || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            return false;  // moving the cursor changes nothing
        else if (key->text().size() == 1 && key->text().at(0).unicode() < 0x80) {
            // Characters are judged and inserted in upper case: typing "a" puts "A" in the memo.
            kind = TAisKey::Character;
            c = static_cast<char>(key->text().toUpper().at(0).unicode());
        }
        // btnMessClick leaves Send disabled; the first key in a new message that is not a cursor
        // key enables it.
        btnSend->setEnabled(true);
        const size_t length = static_cast<size_t>(memoTxt->toPlainText().size());
        // The length is the one before this key. A refused key ends here and the memo never sees
        // it.
        if (!AisKeyAccepted(kind, c, length)) return true;
        if (kind == TAisKey::Character) {
            // Inserted here in place of the memo's own handling, which would add the character as
            // typed. The insertion still emits textChanged, so the limit on the whole text is
            // applied as well.
            memoTxt->insertPlainText(QString(QChar(c)));
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// Puts the window at the upper left of the main window, below the tool bar if that is shown and to
// the right of the side bars if one of the three is shown. SymbBar's width stands for all three.
void TArpaDlg::FormShow()
{
    if (Form1) {
        const QPoint origin = Form1->mapToGlobal(QPoint(0, 0));
        const int top = Form1->ToolBar1 && !Form1->ToolBar1->isHidden() ? Form1->ToolBar1->height() : 0;
        const bool barShown = (Form1->SymbBar && !Form1->SymbBar->isHidden()) ||
                              (Form1->LineBar && !Form1->LineBar->isHidden()) ||
                              (Form1->RouteBar && !Form1->RouteBar->isHidden());
        const int left = barShown && Form1->SymbBar ? Form1->SymbBar->width() : 0;
        move(origin + QPoint(left, top));
    }
    UpdateColours(true);
    // Each opening starts without the message panel. Code that wants it open has to press the
    // button after the window has been shown.
    btnMess->SetDown(false);
}

// Paints the two trail samples in the target's colour and, with all set, the six choices as well.
// Without a selected target the samples keep their last colour.
void TArpaDlg::UpdateColours(bool all)
{
    const int s = Selected();
    if (s >= 0) {
        // Colour 3 reads entry 2 of the table; colour 0 is replaced by 6 and reads entry 5.
        const int colour = TargetTable[s].Colour;
        // Colour numbers run from 1; the table from 0. Anything but 1..5 shows black (6).
        const QColor c = ColourOf(ObjectColourTable[(colour >= 1 && colour <= 5 ? colour : 6) - 1]);
        pArpaTrackN->SetColour(c);
        pArpaTrackW->SetColour(c);
    }
    if (all)
        for (int i = 0; i < 6; ++i) pColour[i]->SetColour(ColourOf(ObjectColourTable[i]));  // colours 1..6
}

// Loads the selected target's editable settings into the controls, opens the window if it is
// hidden, chooses its height and then lets Update fill in the texts. The hooks for messages and
// alarms also come through here first.
void TArpaDlg::ShowSelectedTarget()
{
    const int s = Selected();
    if (s < 0) return;
    TTargetRecord& t = TargetTable[s];
    btnMess->SetDown(false);
    {
        const QSignalBlocker block(edArpaId);
        // strnlen stops at the end of the array, so a name that fills it without a terminating
        // zero is read correctly.
        edArpaId->setText(Text(std::string(t.Name, strnlen(t.Name, sizeof t.Name))));
        edArpaId->setCursorPosition(0);  // the start of a long name shows
    }
    rbArpaTrack1->setChecked(t.TrackMode == 0);
    rbArpaTrack2->setChecked(t.TrackMode == 1);
    rbArpaTrack3->setChecked(t.TrackMode == 2);
    if (t.Kind == tkSimulated) ckCpa->setChecked(false);
    UpdateColours(false);
    // show() runs FormShow at once, which moves the window and releases the message button; the
    // button states are therefore read after it.
    if (isHidden()) show();
    // Kinds above tkSimulated have AIS data and may keep the lower area open. For the others the
    // window is short, as they have nothing to show there.
    if (t.Kind > tkSimulated) {
        const bool full = btnAis->Down() || btnMess->Down();
        if (btnAis->Down()) pnAis->raise();
        SetFullHeight(full);
    } else {
        SetFullHeight(false);
    }
    if (t.Kind == tkSimulated)
        if (QWidget* sim = FindForm("SimDlg")) sim->show();
    Update();
}

// Refreshes the texts and the choice of visible controls from the record. It leaves the name
// field, trail buttons and window height alone, so it can run while the user is typing a name.
void TArpaDlg::Update()
{
    const int s = Selected();
    if (s < 0) return;
    TTargetRecord& t = TargetTable[s];
    // This has to come before the texts are built, since they are made from the record. AIS gives
    // positions in 1/10000 minute, so 600000 units are one degree: 32700000 is 54.5 degrees. Speed
    // and course come in tenths, so 123 becomes 12.3.
    if (s == kOwnTransponderSlot) {
        // The own transponder's last report: the slot's position and kinematics from it.
        const TAisDynamic& d = t.AisDynamic;
        t.Pos = {deg2nrm(d.Lon / 600000.0), deg2nrm(d.Lat / 600000.0)};
        t.Speed = static_cast<float>(d.Sog * 0.1);
        t.Course = static_cast<float>(d.Cog * 0.1);
        t.TargetId = static_cast<int32_t>(d.Mmsi);
    }
    const bool ownShip = t.Kind == tkOwnShipView;
    gbTrack->setVisible(!ownShip);
    ckCpa->setVisible(!ownShip);
    txOwnAis->setVisible(ownShip);
    btnOwn->setVisible(ownShip);
    // Slots from kTargetSlotCount up cannot be saved or have their track deleted from here.
    Save->setEnabled(s < kTargetSlotCount);
    Delete->setEnabled(s < kTargetSlotCount);

    const TIdentityTexts id = IdentityTexts(t);
    txArpaId->setText(Text(id.id));
    txId->setText(Text(id.idLabel));
    const TKinematicsTexts k = KinematicsTexts(t);
    txArpaBrg->setText(Text(k.bearing));
    txArpaDst->setText(Text(k.range));
    txArpaHdg->setText(Text(k.course));
    txArpaSog->setText(Text(k.speed));
    // For a simulated target the two CPA labels are left as they are.
    if (t.Kind != tkSimulated) {
        txArpaCpa->setText(Text(k.cpa));
        txArpaTcpa->setText(Text(k.tcpa));
    }
    txArpaLat->setText(Text(k.lat));
    txArpaLon->setText(Text(k.lon));

    const bool ais = t.Kind > tkSimulated;
    btnAis->setVisible(ais);
    btnMess->setVisible(ais);
    // The AIS texts are built only while their button is down, so btnAisClick has to call Update
    // when it opens the panel.
    if (btnAis->Down()) {
        const TAisTexts a = AisTexts(t);
        pnHdg->setText(Text(a.heading));
        pnRot->setText(Text(a.rot));
        pnCall->setText(Text(a.call));
        pnImo->setText(Text(a.imo));
        pnMmsi->setText(Text(a.mmsi));
        pnUtc->setText(Text(a.utc));
        pnChannel->setText(Text(a.channel));
        pnType->setText(Text(a.type));
        pnCargo->setText(Text(a.cargo));
        pnStatus->setText(Text(a.status));
        pnDest->setText(Text(a.destination));
        pnEta->setText(Text(a.eta));
        pnSize->setText(Text(a.size));
        // The three indices are kept because btnOwnClick preselects the type, cargo and status
        // lists from them.
        TypeIndex = a.typeIndex;
        CargoIndex = a.cargoIndex;
        StatusIndex = a.statusIndex;
    }
}

void TArpaDlg::rbArpaTrackMouseDown(int mode)
{
    const int s = Selected();
    if (s < 0) return;
    // Choosing the mode already in force changes nothing and asks for no redraw.
    if (TargetTable[s].TrackMode != mode) {
        TargetTable[s].TrackMode = static_cast<uint8_t>(mode);
        RedrawRequest = 1;
    }
}

void TArpaDlg::ColourClick(int colour)
{
    const int s = Selected();
    // The range is checked before the number is narrowed to the record's byte.
    if (s < 0 || colour < 1 || colour > 6) return;
    TargetTable[s].Colour = static_cast<uint8_t>(colour);
    UpdateColours(false);
    RedrawRequest = 1;
}

void TArpaDlg::edArpaIdChange()
{
    const int s = Selected();
    if (s < 0) return;
    char* name = TargetTable[s].Name;
    const std::string text = Bytes(edArpaId->text()).substr(0, 31);
    // Clearing the whole field first removes the tail of a longer old name: "AB" over "OCEAN" must
    // not leave "ABEAN".
    std::memset(name, 0, kTargetNameSize);
    std::memcpy(name, text.data(), text.size());
}

void TArpaDlg::SaveClick()
{
    const int s = Selected();
    // Saving has to come before hide(): hiding runs FormHide, which resets the TargetId of a lost
    // target.
    if (s >= 0 && s < kTargetSlotCount) SaveTargetTrack(s, static_cast<uint32_t>(NowSeconds));
    hide();
}

void TArpaDlg::DeleteClick()
{
    const int s = Selected();
    if (s < 0) return;
    // Only the trail is emptied, by setting its point count to zero; the target stays in the table
    // and selected.
    TargetTable[s].TrailCount = 0;
    RedrawRequest = 1;
}

void TArpaDlg::btnOKClick()
{
    // The simulator window was opened along with a simulated target in ShowSelectedTarget and
    // closes with it here.
    if (QWidget* sim = FindForm("SimDlg"); sim && sim->isVisible()) sim->hide();
    hide();
}

void TArpaDlg::FormHide()
{
    const int s = Selected();
    // Only a lost target in an ordinary slot is given up, by setting its id to -1; a target still
    // being received stays.
    if (s >= 0 && s < kTargetSlotCount && TargetTable[s].Status == tsLost) {
        // A lost target kept for the user goes once the user has seen it.
        TargetTable[s].TargetId = -1;
        RedrawRequest = 1;
        if (Form1) Form1->CM93Paint(nullptr);
    }
    // An alarm that was not acknowledged is dropped here, so btnConfirmClick must read the number
    // before it hides the window.
    AlrAlarmId = -1;
}

// Runs after the AIS button has been pressed or released. If it is up, the message panel takes the
// area when its button is down; with both up the window shrinks.
void TArpaDlg::btnAisClick()
{
    if (btnAis->isVisible() && btnAis->Down()) {
        SetFullHeight(true);
        pnAis->show();
        pnAis->raise();
        Update();
    } else if (btnMess->isVisible() && btnMess->Down()) {
        SetFullHeight(true);
        pnMess->show();
        pnMess->raise();
    } else {
        SetFullHeight(false);
    }
    AlrAlarmId = -1;
}

void TArpaDlg::SetMemoEditable(bool editable)
{
    memoTxt->setReadOnly(!editable);
    QPalette p = memoTxt->palette();
    // The colours come from the dialog's palette, not the memo's: this method changes the memo's
    // own base colour, so the normal one could not be found there again.
    p.setColor(QPalette::Base, editable ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    memoTxt->setPalette(p);
}

// Opens or closes the message panel and puts it back into reading mode: list refilled, memo
// locked, Send and Ack. disabled. ShowSafetyMessage calls it as well, so it must not depend on a
// real click.
void TArpaDlg::btnMessClick()
{
    const int s = Selected();
    if (btnMess->isVisible() && btnMess->Down()) {
        SetFullHeight(true);
        pnMess->show();
        pnMess->raise();
    } else {
        SetFullHeight(false);
    }
    if (s >= 0) {
        // Suggests the channel noted in the target's last dynamic data. Any other value leaves the
        // choice as it was.
        const char channel = TargetTable[s].AisDynamic.Channel;
        if (channel == 'A') rbA->setChecked(true);
        if (channel == 'B') rbB->setChecked(true);
    }
    rbSafety->setChecked(true);
    cmbMess->setEnabled(true);
    btnNew->setEnabled(true);
    btnSend->setEnabled(false);
    btnConfirm->setEnabled(false);
    AlrAlarmId = -1;
    SetMemoEditable(false);

    // btnNewClick turns the list into a text field; this undoes it before the messages are listed.
    if (cmbMess->isEditable()) cmbMess->setEditable(false);
    cmbMess->clear();
    if (s >= 0) {
        // The own transponder's slot asks for all messages; any other target passes its MMSI to
        // get its own.
        const bool all = s == kOwnTransponderSlot;
        // The time goes along as hidden item data and is the key by which cmbMessChange reads the
        // text back.
        for (const TAisMessage& m : ListAisMessages(NowSeconds, all, TargetTable[s].AisDynamic.Mmsi))
            cmbMess->addItem(Text(m.Header), m.Time);
    }
    if (cmbMess->count() > 0) cmbMess->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the first text is loaded by hand. With an empty
    // list this call clears the memo.
    cmbMessChange();
}

void TArpaDlg::cmbMessChange()
{
    TAisMessage m;
    const QVariant time = cmbMess->currentData();
    // An empty list, an entry added without a time and a failed read all end with an empty memo,
    // so no text of another message stays in view.
    if (cmbMess->count() == 0 || !time.isValid() || !ReadAisMessage(time.toInt(), m)) {
        memoTxt->clear();
        return;
    }
    memoTxt->setPlainText(Text(m.Text));
}

void TArpaDlg::btnConfirmClick()
{
    // A number of 0 or more is a pending alarm; -1 means there is none and nothing is queued. This
    // must come first, because the number is reset below and again when the window hides.
    if (AlrAlarmId >= 0) QueueOneShotMessage(BuildAckSentence(AlrAlarmId));
    AlrAlarmId = -1;
    SetFullHeight(false);
    btnMess->SetDown(false);
    hide();
}

// The selected target's MMSI as the AIS panel shows it; taken from the target itself, since that panel
// is filled only while it is open and may still show the target looked at before.
QString TArpaDlg::SelectedMmsiText() const
{
    const int s = Selected();
    return s >= 0 ? QString::number(TargetTable[s].TargetId) : QString();
}

// Turns the panel from reading to writing. The list becomes a field that names the receiver, or
// the broadcast when the own transponder is selected.
void TArpaDlg::btnNewClick()
{
    SetMemoEditable(true);
    memoTxt->clear();
    memoTxt->setFocus();
    const bool broadcast = Selected() == kOwnTransponderSlot;
    cmbMess->setEditable(true);
    cmbMess->setEditText(broadcast ? QStringLiteral("Broadcast message") : QStringLiteral("Message to ") + SelectedMmsiText());
    // The line edit exists only once the combo box is editable. Read-only, it serves as a heading
    // that the user cannot alter.
    cmbMess->lineEdit()->setReadOnly(true);
}

void TArpaDlg::btnSendClick()
{
    const int s = Selected();
    if (s < 0) return;
    // The text is cleaned again at the moment of sending, so what is stored and what is
    // transmitted are the same string.
    const std::string text = AisSendableText(Bytes(memoTxt->toPlainText()));
    // An empty text is dropped silently; the test comes before the transponder check, so no
    // message box appears for it.
    if (text.empty() || !TransponderAtHand()) return;
    const bool broadcast = s == kOwnTransponderSlot;
    const std::tm local = CurrentClock().LocalTimeOf(NowSeconds);
    std::string header = AisMessageTimeText(local);
    // The header is the time, two spaces, the receiver's MMSI, two spaces and "Tx Safe", or "Tx"
    // for the normal type.
    header += broadcast ? "  Broadcast   " : "  " + Bytes(SelectedMmsiText()) + "  ";
    header += rbSafety->isChecked() ? "Tx Safe" : "Tx";
    StoreAisMessage(NowSeconds, header, text);  // a copy for the message list; a failure changes nothing

    TAisMessageRequest r;
    r.broadcast = broadcast;
    r.binary = rbNormal->isChecked();
    r.safety = rbSafety->isChecked();
    // 1 is channel A, 2 is B and 3 is both; 0 means that no channel has been chosen, as when none
    // was known for the target.
    r.channel = rbA->isChecked() ? 1 : rbB->isChecked() ? 2 : rbAB->isChecked() ? 3 : 0;
    r.destination = TargetTable[s].AisDynamic.Mmsi;
    r.ownMmsi = TargetTable[kOwnTransponderSlot].AisDynamic.Mmsi;
    r.text = text;
    r.sequenceId = TakeAisSequenceId();
    std::string all;
    // A message can need several sentences. They are joined and queued as one entry, in the order
    // built; if none could be built, nothing is queued.
    for (const std::string& sentence : BuildAisMessageSentences(r)) all += sentence;
    if (!all.empty()) QueueOneShotMessage(all);
    SetFullHeight(false);
    btnMess->SetDown(false);
    if (cmbMess->isEditable()) cmbMess->setEditable(false);
}

void TArpaDlg::ResetOwnColours()
{
    for (QWidget* w : std::initializer_list<QWidget*>{edPersons, cmbType, cmbCargo, cmbStatus, edDest, edEta, edDraught})
        SetRed(w, false);
}

// Opens the own voyage data and fills it from the setup, the indices last read by Update and the
// transponder's record.
void TArpaDlg::btnOwnClick()
{
    // While this is set, OwnFieldChange ignores the signals caused by the filling. Otherwise every
    // field would turn red and Set would be enabled before the user had touched anything.
    filling_ = true;
    pnOwn->show();
    pnOwn->raise();
    SetFullHeight(true);
    edPersons->setText(QString::number(SetupImage.Params.PersonsOnBoard));
    // The clamp turns an index of -1 into the first entry and keeps one that is too large inside
    // the list.
    cmbType->setCurrentIndex(std::clamp(TypeIndex, 0, kShipTypeItemCount - 1));
    cmbStatus->setCurrentIndex(std::clamp(StatusIndex, 0, kNavStatusItemCount - 1));
    const int s = Selected();
    if (s >= 0) {
        const TAisStatic& st = TargetTable[s].AisStatic;
        edDest->setText(Text(std::string(st.Destination, strnlen(st.Destination, sizeof st.Destination))));
    }
    // The last entry of the cargo list is not preselected; it falls back to entry 0, as does an
    // index outside the list.
    cmbCargo->setCurrentIndex(CargoIndex >= 0 && CargoIndex < kCargoItemCount - 1 ? CargoIndex : 0);
    // A draught the transponder does not know (255) shows as an empty field, not as 25.5 m.
    const uint8_t draught = TargetTable[kOwnTransponderSlot].AisStatic.Draught;
    // The format pads to the four places of the mask: 74 is shown as "07.4". Without the leading
    // zero the digits would land in the wrong positions.
    edDraught->setText(draught == 255 ? QString() : QString::asprintf("%04.1f", draught * 0.1));
    ResetOwnColours();
    const int type = cmbType->currentIndex();
    // Only these types can carry a cargo category. cmbTypeChange uses the same test and the two
    // have to agree.
    cmbCargo->setEnabled(type == 0 || type == 9 || type > 17);
    btnSet->setEnabled(false);
    filling_ = false;
}

// Marks a field the user has changed, in red, and allows Set. The mark stays until btnOwnClick
// fills the fields again.
void TArpaDlg::OwnFieldChange(QWidget* control)
{
    if (filling_) return;
    btnSet->setEnabled(true);
    SetRed(control, true);
}

void TArpaDlg::cmbTypeChange()
{
    OwnFieldChange(cmbType);
    // A category picked for the earlier type would otherwise be added to the code of the new one.
    // The reset emits no activated signal, so the cargo is not marked as changed.
    cmbCargo->setCurrentIndex(0);
    const int type = cmbType->currentIndex();
    cmbCargo->setEnabled(type == 0 || type == 9 || type > 17);
}

// Goes back to the AIS panel by raising it over the own data, which is left shown beneath. What
// was typed is not cleared here; the next btnOwnClick refills most of it.
void TArpaDlg::btnCancelClick()
{
    btnAis->SetDown(true);
    pnAis->show();
    pnAis->raise();
    SetFullHeight(true);
}

void TArpaDlg::btnSetClick()
{
    if (!TransponderAtHand()) return;
    // Closing first is possible because the fields keep their contents, from which the values
    // below are read.
    btnCancelClick();
    if (CargoIndex == 6) CargoIndex = 0;
    const TSettingRange persons = SettingRange::PersonsOnBoard;
    // An empty field converts to 0, and the clamp then brings it into the permitted range. The
    // result is kept in the setup, and the same number is sent.
    SetupImage.Params.PersonsOnBoard = std::clamp(edPersons->text().trimmed().toInt(), persons.Min, persons.Max);
    TAisVoyageData d;
    ReadAisEtaText(Bytes(edEta->displayText()), d);
    const int type = cmbType->currentIndex();
    // A disabled cargo list counts as 0. Otherwise the category is added to the type's code: were
    // the code 70, category 2 would give 72. Categories above 5 add nothing.
    const int cargo = cmbCargo->isEnabled() ? cmbCargo->currentIndex() : 0;
    // "---" and any type without a code are sent as "not available" (0).
    d.typeCode = type >= 0 && type < kAisTypeCodeCount ? kAisTypeCodes[type] + (cargo >= 0 && cargo <= 5 ? cargo : 0) : 0;
    // "07.4" gives 7.4. An emptied field shows "__._", which leaves only the point; that is no
    // number and gives 0.
    d.draught = edDraught->displayText().replace('_', ' ').trimmed().toDouble();
    d.persons = SetupImage.Params.PersonsOnBoard;
    d.destination = Bytes(edDest->text());
    // With no status selected the index is -1, which is sent as 0.
    d.navStatus = std::max(cmbStatus->currentIndex(), 0);
    QueueOneShotMessage(BuildVsdSentence(d));
}

void TArpaDlg::ShowSafetyMessage(const std::string& header, const std::string& text, bool open)
{
    // The main window's AIS button is pressed for a safety message whether or not this window is
    // opened.
    if (Form1 && Form1->AisBtn) Form1->AisBtn->SetDown(true);
    if (open) {
        // The order is needed: showing the window releases the message button, so it is pressed
        // afterwards. btnMessClick then lists the stored messages; header and text are not used on
        // this path.
        ShowSelectedTarget();
        btnMess->SetDown(true);
        btnMessClick();
        rbSafety->setChecked(true);
        return;
    }
    // Not opened: the panel holds the message for when the user looks.
    cmbMess->clear();
    // Added without a time, so there is nothing to read back for this entry; the memo is given the
    // text directly.
    cmbMess->addItem(Text(header));
    memoTxt->setPlainText(Text(text));
}

// Shows an alarm in the message panel with only acknowledging left to do. btnMessClick is
// deliberately not called: it would reset AlrAlarmId, and the "Ack." button would then have no
// alarm to answer.
void TArpaDlg::ShowAisAlarm(const std::string& text)
{
    ShowSelectedTarget();
    btnMess->SetDown(true);
    btnNew->setEnabled(false);
    btnSend->setEnabled(false);
    btnConfirm->setEnabled(true);
    cmbMess->setEnabled(false);
    pnMess->show();
    pnMess->raise();
    SetFullHeight(true);
    // A message being written when the alarm arrives has turned the list into a text field, so it
    // is made a list again first.
    if (cmbMess->isEditable()) cmbMess->setEditable(false);
    cmbMess->clear();
    cmbMess->addItem(kAlarmHeader);
    // Locking the memo has to come before the text is set: while it is editable, the textChanged
    // handler would cut the alarm down to what a message may carry.
    SetMemoEditable(false);
    memoTxt->setPlainText(Text(text));
}
