/*
 * Shows one picked object with its name, description and note for editing, or a point of the
 * current track for reading only. FormShow copies PickedObjectRecord into shown_ and fills the
 * boxes, with filling_ set so that handlers do not take this for typing. Typed changes only raise
 * flags; SaveObjectEdits writes them when the dialog hides or before it turns to another object.
 * Whoever opens the dialog must therefore set the picked record first and let pending edits be
 * saved before TrackPointIndex changes. The dialog also sets the anchor guard, opens or attaches
 * info files and runs the screen keyboard.
 */
#include "userdata/ui/QueryDlg.h"

#include <QCheckBox>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QShowEvent>
#include <QTextOption>
#include <QUrl>

#include <algorithm>

#include "chart/ClickState.h"
#include "chart/OverlayGeometry.h"
#include "core/AlarmState.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectQuery.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"

TQueryDlg* QueryDlg = nullptr;
int32_t QuerySelectKind = 0;

namespace {

QString Show(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// A memo shows line ends as '\n'; the store keeps them as CR LF.
QString MemoText(const std::string& cp1252)
{
    QString text = Show(cp1252);
    text.replace("\r\n", "\n");
    return text;
}
std::string StoredText(const QString& memo)
{
    // The inverse of MemoText. A memo's plain text has bare '\n' only, so no CR is doubled: "a\nb"
    // is stored as "a\r\nb".
    QString text = memo;
    text.replace("\n", "\r\n");
    return Utf8ToCp1252(text.toStdString());
}

QPushButton* Button(const QString& caption, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The chart's part of a repaint after a mark changed: the static overlay drawn anew.
void RepaintChartStatic()
{
    if (Form1) Form1->RepaintChart(TChartRepaint::Overlay);
}

constexpr int kNoteLimit = static_cast<int>(kObjectInfoTextLimit);

}  // namespace

TQueryDlg::TQueryDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("QueryDlg");
    setFont([] {
        QFont f("DejaVu Sans");
        f.setPixelSize(11);
        return f;
    }());

    Text = new QLineEdit(this);
    Text->setObjectName("Text");
    Text->setMaxLength(static_cast<int>(kObjectNameSize) - 1);
    SetHint(Text, "Displayed text");
    ObjData = new QPlainTextEdit(this);
    ObjData->setObjectName("ObjData");
    ObjData->setReadOnly(true);
    // A line longer than the box (a symbol's position with its depth) goes on in the next line, at
    // a blank, rather than out of sight.
    ObjData->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ObjData->setWordWrapMode(QTextOption::WordWrap);
    ObjInfo = new QPlainTextEdit(this);
    ObjInfo->setObjectName("ObjInfo");
    SetHint(ObjInfo, "Additional text");
    OKBtn = Button("OK", this, "OKBtn");
    QueryBtn = Button("Query chart", this, "QueryBtn");
    FileBtn = Button("Info file", this, "FileBtn");
    WpBtn = Button("Info wp 1", this, "WpBtn");
    ckAnchor = new QCheckBox("Anchor guard", this);
    ckAnchor->setObjectName("ckAnchor");
    ckAisLog = new QCheckBox("Ais activity log", this);
    ckAisLog->setObjectName("ckAisLog");
    resize(440, 210);

    // textEdited reports typing only and not setText, so this handler needs no test of filling_.
    // The note's textChanged below fires for both and does need it.
    connect(Text, &QLineEdit::textEdited, this, [this] { nameModified_ = true; });
    connect(ObjInfo, &QPlainTextEdit::textChanged, this, [this] {
        if (filling_) return;
        // The note keeps at most its limit of characters.
        if (ObjInfo->toPlainText().size() > kNoteLimit) {
            QString cut = ObjInfo->toPlainText().left(kNoteLimit);
            // setPlainText fires textChanged again; the flag stops this handler from calling
            // itself. The cursor is then moved to the end because replacing the text puts it at
            // the start.
            filling_ = true;
            ObjInfo->setPlainText(cut);
            ObjInfo->moveCursor(QTextCursor::End);
            filling_ = false;
        }
        noteModified_ = true;
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(QueryBtn, &QPushButton::clicked, this, [this] { QueryBtnClick(); });
    connect(FileBtn, &QPushButton::clicked, this, [this] { FileBtnClick(); });
    connect(WpBtn, &QPushButton::clicked, this, [this] { WpBtnClick(); });
    // toggled also fires when FormShow sets the box, which is why ckAnchorClick tests filling_
    // first.
    connect(ckAnchor, &QCheckBox::toggled, this, [this] { ckAnchorClick(); });

    // The handlers test these hooks before calling them, so an emptied hook only leaves out its
    // step.
    RepaintStatic = RepaintChartStatic;
    // The click position is the main window's pointer point; "Query chart" lists the chart's
    // objects there in the inspector.
    CursorGeo = [] { return Form1 ? Form1->CursorMapPoint : GeoPoint{}; };
    SetCursorGeo = [](GeoPoint p) {
        if (Form1) Form1->CursorMapPoint = p;
    };
    QueryChartAt = [](GeoPoint p) {
        if (ChartInputHooks.showChartObjects) ChartInputHooks.showChartObjects(p);
    };
    InstallAnchorGuard();
    if (!QueryDlg) QueryDlg = this;
    RegisterForm(this);
}

TQueryDlg::~TQueryDlg()
{
    // Done while keyboard_ still exists: the process is a child object and goes with the dialog.
    StopKeyboard();
    if (QueryDlg == this) QueryDlg = nullptr;
}

void TQueryDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TQueryDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A hide that comes from the window system, such as minimising, neither saves nor moves the
    // pointer.
    if (!event->spontaneous()) FormHide();
}

void TQueryDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

bool TQueryDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

void TQueryDlg::FormShow()
{
    // Both positions must be taken before setPos below moves the pointer. FormHide returns the
    // pointer to the first, and "Query chart" asks about the second.
    savedScreen_ = CursorScreenPoint;
    savedGeo_ = CursorGeo ? CursorGeo() : GeoPoint{};
    QCursor::setPos(x() + 90, mapToGlobal(QPoint(0, OKBtn->y())).y() + 75);
    filling_ = true;
    if (TrackPointIndex >= 0) {
        Text->clear();
        ObjInfo->clear();
        Text->setEnabled(false);
        ObjInfo->setEnabled(false);
        setWindowTitle("Current TRACK");
        ObjData->setPlainText(MemoText(DescribeTrackPoint(TrackPointIndex, StoredTrackPointCount())));
        ckAnchor->hide();
        ckAisLog->hide();
        WpBtn->hide();
        // The empty record keeps a later save from writing to the object shown before.
        shown_ = TObjectIdRecord{};
        nameModified_ = noteModified_ = false;
        filling_ = false;
        FormResize();
        return;
    }
    // Showing a zone ticks its box; that alone must not move the anchor guard.
    const int32_t keptGuard = AnchorGuardId;
    // A copy, so that a later pick on the chart does not change which object the typed edits
    // belong to.
    shown_ = PickedObjectRecord;
    Text->setEnabled(true);
    ObjInfo->setEnabled(true);
    Text->setText(Show(ObjectName(shown_)));
    setWindowTitle(Show(QueryCaption(shown_)));
    const TObjectDescription description = DescribeObject(shown_);
    // Kept for ckAnchorClick, which makes it the guard radius if this zone is ticked.
    zoneSize_ = description.zoneSizeNm;
    ObjData->setPlainText(MemoText(description.text));
    ckAnchor->setVisible(shown_.Type == otZone);
    ckAisLog->setVisible(shown_.Type == otLine);
    // Ticked only for the zone that is the current guard. Id 0 stands for no guard and must not
    // match.
    ckAnchor->setChecked(shown_.Type == otZone && shown_.Id == keptGuard && keptGuard != 0);
    // The log switch has no field of its own here: a line in the colour ocWatchZone counts as
    // ticked.
    ckAisLog->setChecked(shown_.Type == otLine && shown_.Colour == ocWatchZone);
    const std::optional<std::string> note = ReadObjectNote(shown_.Id, NoteSequenceOf(shown_));
    ObjInfo->setPlainText(note ? MemoText(*note) : QString());
    // A missing note differs from an empty one; the flag tells the store that there is none yet to
    // replace.
    newNote_ = !note.has_value();
    AnchorGuardId = keptGuard;
    // Cleared only after all boxes are filled, so that from here on the flags stand for the user's
    // changes alone.
    nameModified_ = noteModified_ = false;
    filling_ = false;
    FormResize();
    Text->setFocus();
    if (SetupImage.Params.ScreenKeyboard) StartKeyboard();
}

void TQueryDlg::FormActivate()
{
    if (RouteMode != kRouteModeDrawing) QCursor::setPos(x() + 80, y() + 180);
}

void TQueryDlg::FormHide()
{
    // Saving comes first, while the boxes and shown_ still belong to the same object.
    SaveObjectEdits();
    if (RouteMode != kRouteModeDrawing && Form1 && Form1->CM93)
        QCursor::setPos(Form1->CM93->mapToGlobal(QPoint(savedScreen_.x, savedScreen_.y)));
    if (QWidget* position = FindForm("PositionDlg"); position && position->isVisible()) position->setFocus();
    StopKeyboard();
}

void TQueryDlg::FormResize()
{
    const bool route = TrackPointIndex < 0 && shown_.Type == otRoute;
    WpBtn->setVisible(route);
    const int w = width(), h = height();
    // At a width of 440 three buttons get (440 - 15) / 3 = 141 pixels each; with the fourth, shown
    // for routes only, each gets 106.
    const int buttonWidth = (w - 15) / (route ? 4 : 3);
    const int buttonTop = h - 29;
    int left = 3;
    for (QPushButton* b : {OKBtn, QueryBtn, FileBtn, WpBtn}) {
        // WpBtn is last in the list, so leaving the loop skips nothing else.
        if (b == WpBtn && !route) break;
        b->setGeometry(left, buttonTop, buttonWidth, 26);
        left += buttonWidth + 3;
    }
    const int boxTop = 30;
    // The right part is kept for a check box: at 440 it starts at 290, and it never starts left of
    // 200.
    const int checkLeft = std::max(200, w - 150);
    Text->setGeometry(3, 4, checkLeft - 8, 22);
    ckAnchor->setGeometry(checkLeft, 4, w - checkLeft - 3, 22);
    // Both check boxes have the same place; this works because a zone shows only the first and a
    // line only the second.
    ckAisLog->setGeometry(checkLeft, 4, w - checkLeft - 3, 22);
    // At a height of 210 the buttons start at 181 and the boxes are 181 - 4 - 30 = 147 high. The
    // minimum of 20 keeps the size positive in a very low window.
    ObjData->setGeometry(3, boxTop, 197, std::max(20, buttonTop - 4 - boxTop));
    ObjInfo->setGeometry(203, boxTop, std::max(20, w - 205), std::max(20, buttonTop - 4 - boxTop));
}

void TQueryDlg::SaveObjectEdits()
{
    if (TrackPointIndex >= 0) {
        // Reset before hide(), because hiding runs FormHide and so this method once more. The
        // second pass then takes the object branch and ends at the empty record.
        TrackPointIndex = -1;
        Text->setEnabled(true);
        ObjInfo->setEnabled(true);
        if (isVisible()) hide();
        return;
    }
    if (shown_.Id == 0) return;
    TObjectEdits edits;
    edits.nameModified = nameModified_;
    edits.name = Utf8ToCp1252(Text->text().toStdString());
    // Taken from the type and not from the box's visibility, since during FormHide the box is
    // already hidden along with the dialog.
    edits.aisLogShown = shown_.Type == otLine;
    edits.aisLogChecked = ckAisLog->isChecked();
    edits.noteModified = noteModified_;
    edits.note = StoredText(ObjInfo->toPlainText());
    edits.noteIsNew = newNote_;
    const TSaveResult result = SaveObjectEditsToStore(shown_, edits);
    // What is stored now is what the dialog shows: a second save stores nothing again.
    if (result.objectRewritten) shown_ = PickedObjectRecord;
    // A note saved as empty counts as absent, so the next text is stored as a new one. This must
    // run before the flags are cleared below.
    if (noteModified_) newNote_ = edits.note.empty();
    if (result.colourChanged && RepaintStatic) RepaintStatic();
    if (nameModified_) RedrawRequest = 1;
    nameModified_ = noteModified_ = false;
}

// Hiding is what saves: it leads through hideEvent and FormHide to SaveObjectEdits.
void TQueryDlg::OKBtnClick() { hide(); }

void TQueryDlg::QueryBtnClick()
{
    // Hiding first saves the edits and brings the pointer back to the chart. Since that may change
    // the map point, the saved one is set again before the query.
    hide();
    if (SetCursorGeo) SetCursorGeo(savedGeo_);
    if (QueryChartAt) QueryChartAt(savedGeo_);
}

// A note that starts with a file name in angle brackets opens that file; any other note, even an
// empty one, leads to choosing a file to attach.
void TQueryDlg::FileBtnClick()
{
    const std::string note = StoredText(ObjInfo->toPlainText());
    if (!note.empty() && note[0] == '<') {
        // For "<>" the closing bracket is at 1, for "<a>" at 2, the shortest name accepted. A
        // bracket that is never closed ends here too.
        const size_t close = note.find('>');
        // "<>" names no file: nothing to open.
        if (close == std::string::npos || close < 2) return;
        const auto file = InfoFileOfNote(note, InfoFileFolders());
        if (!file) {
            ShowMessageBox("Only a document, picture or web file of the Info or data folders is opened:\r\n" +
                               note.substr(1, close - 1),
                           "Info file", MB_OK | MB_ICONWARNING);
            return;
        }
        const QString path = QString::fromStdString(file->string());
        if (OpenFile) OpenFile(path);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    QString chosen;
    if (ChooseFile) {
        chosen = ChooseFile();
    } else {
        chosen = QFileDialog::getOpenFileName(
            this, "Info file", QString::fromStdString((ProgramFolder / "Info").string()),
            "All supported file types (*.doc *.txt *.jpg *.bmp *.pdf *.htm* *.mht *.xls);;"
            "Text files (*.doc *.txt);;Picture files (*.jpg *.bmp);;Acrobat files (*.pdf);;"
            "Web files (*.html *.mht);;Exel files (*.xls)");
    }
    if (chosen.isEmpty()) return;
    const std::string path = Utf8ToCp1252(chosen.toStdString());
    // The chosen path is wrapped like a note and put through the same check as on opening, so a
    // file that opening would refuse is not attached.
    if (!InfoFileOfNote("<" + path + ">", InfoFileFolders())) {
        ShowMessageBox("Only a document, picture or web file of the Info or data folders can be attached:\r\n" + path,
                       "Info file", MB_OK | MB_ICONWARNING);
        return;
    }
    // filling_ is clear here, so the textChanged handler applies the length limit to the new text
    // as well.
    ObjInfo->setPlainText(MemoText(NoteWithFile(note, path)));
    noteModified_ = true;
}

void TQueryDlg::WpBtnClick()
{
    // What was typed belongs to the point shown until now: stored before the dialog shows point 1.
    if (TrackPointIndex < 0) SaveObjectEdits();
    QueryPointNumber = 1;
    // Called directly because a dialog that is already visible gets no show event.
    FormShow();
}

void TQueryDlg::ckAnchorClick()
{
    if (filling_) return;  // showing a zone ticks the box; the guard stays as it is
    // Id, radius and centre are set together from the zone shown. Unticking clears only the id, as
    // 0 alone means no guard.
    if (ckAnchor->isChecked()) {
        AnchorGuardId = shown_.Id;
        AnchorGuardRadius = zoneSize_;
        AnchorGuardCentre = RecordToMapPoint(shown_.Lat, shown_.Lon);
    } else {
        AnchorGuardId = 0;
        // Without a guard there is nothing to alarm about; the next fix may be long in coming.
        ClearAlarm(TAlarmSource::AnchorWatch);
    }
    if (RepaintStatic) RepaintStatic();
}

// A process that is still starting counts as running, so a second call during the start does not
// launch another.
bool TQueryDlg::KeyboardRunning() const { return keyboard_ && keyboard_->state() != QProcess::NotRunning; }

void TQueryDlg::StartKeyboard()
{
    if (KeyboardRunning()) return;
    const std::vector<std::string> command = ScreenKeyboardCommand();
    if (command.empty()) return;
    if (!keyboard_) keyboard_ = new QProcess(this);
    QStringList arguments;
    // The first entry is the program: of three entries, 1 and 2 become its arguments.
    for (size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
    // No shell: the program and its arguments as they stand. A failed start is not reported.
    keyboard_->start(QString::fromStdString(command[0]), arguments);
}

// Asks the keyboard to end, and kills it if it has not done so within half a second. Both waits
// block the program, for about a second at worst.
void TQueryDlg::StopKeyboard()
{
    if (!KeyboardRunning()) return;
    keyboard_->terminate();
    if (!keyboard_->waitForFinished(500)) {
        keyboard_->kill();
        keyboard_->waitForFinished(500);
    }
}

namespace {

// A dialog already showing another object stores its edits before it shows the next one.
void SavePendingEdits()
{
    // A hidden dialog has saved already in FormHide. A track point is left out because it has no
    // edits, and SaveObjectEdits would close the dialog.
    if (QueryDlg->isVisible() && QueryDlg->TrackPointIndex < 0) QueryDlg->SaveObjectEdits();
}

}  // namespace

void ShowQueryDialog()
{
    if (!QueryDlg) new TQueryDlg(Form1);
    SavePendingEdits();
    // Set only after the pending edits are saved, because SaveObjectEdits uses this index to tell
    // an object from a track point.
    QueryDlg->TrackPointIndex = -1;
    // A visible dialog is refilled directly; otherwise show() reaches FormShow through the show
    // event.
    if (QueryDlg->isVisible()) QueryDlg->FormShow();
    else QueryDlg->show();
    QueryDlg->raise();
}

void ShowTrackPointQuery(int ringIndex)
{
    // An index outside the ring is ignored before the dialog is created or anything is saved.
    if (ringIndex < 0 || ringIndex >= kCurrentTrackRingSize) return;
    if (!QueryDlg) new TQueryDlg(Form1);
    SavePendingEdits();
    QueryDlg->TrackPointIndex = ringIndex;
    if (QueryDlg->isVisible()) QueryDlg->FormShow();
    else QueryDlg->show();
    QueryDlg->raise();
}
