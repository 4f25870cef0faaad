// The chart database and update dialogs.
#include "chart/ui/ChartDatabaseDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <string>

#include "chart/ChartCellImport.h"
#include "chart/MapManager.h"
#include "core/Language.h"
#include "core/RedrawRequests.h"
#include "core/ui/FormRegistry.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"

// Builds three windows: a dialog that lists the chart cells and copies new ones in, a window that
// applies update files, and a small question box with three answers. The two larger ones take
// their database from ShownDatabase when they are shown, so with a running engine they work on the
// same object as the chart. Adding goes from folder choice through a plan and the copying to a
// rescan and a refilled panel. Applying hands a folder to the updates panel, which reports back by
// signals and asks about gaps through a callback. A constructor fills its window's global only
// when that is empty.
TCm93Database* Cm93Database = nullptr;
TCm93Update* Cm93Update = nullptr;
TUpdateMsgDlg* UpdateMsgDlg = nullptr;

namespace {

// An empty rectangle is enough for a button that goes into a layout, since the layout sets the
// final geometry. The caption is read as Latin-1.
QPushButton* Button(const char* caption, QWidget* parent, const char* name, QRect g)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(name);
    b->setGeometry(g);
    return b;
}

// A cancelled dialog gives an empty path, which the callers take as "do nothing".
std::filesystem::path AskForFolder(QWidget* parent, const QString& caption)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, caption);
    return folder.isEmpty() ? std::filesystem::path() : std::filesystem::path(folder.toStdString());
}

// The database the chart engine shows, or the current one of the chart folder without an engine.
std::shared_ptr<GeoDatabase> ShownDatabase()
{
    // The engine's own object comes first: a rescan done on it is then seen by the chart too,
    // which a second copy opened from the folder would not give.
    if (TheMapManager && TheMapManager->Database) return TheMapManager->Database;
    std::shared_ptr<GeoDatabase> db;
    // A failed open ends in a null pointer, so callers that use the result themselves must test
    // it.
    if (FAILED(GeoDatabase::Open(ChartEngineFolders(), "", &db))) db.reset();
    return db;
}

// Centres on the primary screen's free area, leaving out task bars. On a free area of 1920 x 1080
// at 0,0 a 900 x 320 window has its centre at 449,159 and the screen's is 959,539, so it moves to
// 510,380.
void CentreOnScreen(QWidget* w)
{
    if (const QScreen* screen = QApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}

}  // namespace

// --- the chart database dialog -------------------------------------------------------------------

TCm93Database::TCm93Database(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("ChartDatabase");
    setWindowTitle("C-Map CM93/3 database");
    resize(900, 320);  // wider than designed: the band and coverage columns need the room
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    DBPanelAx1 = new TDBPanelAx(this);
    DBPanelAx1->setObjectName("DBPanelAx1");
    layout->addWidget(DBPanelAx1, 1);
    auto* row = new QHBoxLayout;
    btnAdd = Button("Add cells and updates...", this, "btnAdd", {});
    txResult = new QLabel(this);
    txResult->setObjectName("txResult");
    txResult->setTextFormat(Qt::PlainText);
    row->addWidget(btnAdd);
    row->addWidget(txResult, 1);
    layout->addLayout(row);
    btnOK = Button("OK", this, "btnOK", {});
    layout->addWidget(btnOK);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    // Another database chosen in the panel is shown; the chart keeps the configured one.
    connect(DBPanelAx1, &TDBPanelAx::DatabaseChanged, this, [this](const QString& name) {
        // The panel is switched only after a successful open; on failure it keeps the database it
        // had.
        std::shared_ptr<GeoDatabase> db;
        if (SUCCEEDED(GeoDatabase::Open(ChartEngineFolders(), name.toStdString(), &db)) && db)
            DBPanelAx1->SetDatabase(ChartEngineFolders(), db);
    });
    if (!Cm93Database) Cm93Database = this;
    RegisterForm(this);
}

TCm93Database::~TCm93Database()
{
    // A second instance never took the global, so its end must not clear the pointer to the first.
    if (Cm93Database == this) Cm93Database = nullptr;
}

void TCm93Database::Refresh() { DBPanelAx1->SetDatabase(ChartEngineFolders(), ShownDatabase()); }

void TCm93Database::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps the place the user gave the dialog and the result line of the
    // last import.
    if (event->spontaneous()) return;
    CentreOnScreen(this);
    txResult->clear();
    Refresh();
}

// Works on the database in the panel, which need not be the chart's once the user has chosen
// another one there. The plan compares the cells already present with the folder's files, and only
// the second step carries it out. Files can be copied and others refused in the same run, so the
// count and the problems are reported side by side.
std::vector<std::string> TCm93Database::AddFromFolder(const std::filesystem::path& folder)
{
    const std::shared_ptr<GeoDatabase> db = DBPanelAx1->Database();
    if (!db) {
        txResult->setText(tr("No chart database to add to"));
        // Returned as a problem line as well, so that btnAddClick raises its message box instead
        // of ending quietly.
        return {"no chart database"};
    }
    const std::vector<TCellImportItem> plan = PlanCellImport(db->Cells(), db->Folder(), folder);
    const TCellImportResult result = CarryOutCellImport(plan);
    if (result.copied > 0) {
        // GDAL reads the new cells and applies the updates when the cells are read again.
        db->Rescan();
        changed_ = true;
        // The chart beneath shows them at the next tick, whether the dialog ends with OK or not.
        FullRedrawFlag = 1;
    }
    // The panel is refilled after the rescan, so it lists the new cells.
    DBPanelAx1->SetDatabase(ChartEngineFolders(), db);
    // With 5 files copied and 2 problem lines this reads "5 files added, 2 refused".
    txResult->setText(result.problems.empty()
                          ? tr("%1 files added").arg(result.copied)
                          : tr("%1 files added, %2 refused").arg(result.copied).arg(result.problems.size()));
    return result.problems;
}

void TCm93Database::btnAddClick()
{
    // When AskFolder is set it replaces the system's folder dialog.
    const std::filesystem::path folder = AskFolder ? AskFolder() : AskForFolder(this, tr("Cells and updates from"));
    if (folder.empty()) return;
    const std::vector<std::string> problems = AddFromFolder(folder);
    if (problems.empty()) return;
    std::string text = "Not added:\n";
    // At most 20 lines, to keep the box on the screen: 25 problems give 20 lines and then "...".
    // The lines are UTF-8 and are converted to code page 1252 for the box.
    for (size_t i = 0; i < problems.size() && i < 20; ++i) text += Utf8ToCp1252(problems[i]) + "\n";
    if (problems.size() > 20) text += "...\n";
    ShowMessageBox(text, "C-Map CM93/3 database", MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
}

void TCm93Database::btnOKClick()
{
    // The engine is made again so the chart shows what the folder now holds.
    if (OnChartsChanged) OnChartsChanged();
    changed_ = false;
    close();
}

// --- the update message dialog -------------------------------------------------------------------

TUpdateMsgDlg::TUpdateMsgDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("UpdateMsgDlg");
    setWindowTitle("Update Message");
    auto* layout = new QVBoxLayout(this);
    txInfo = new QLabel(this);
    txInfo->setObjectName("txInfo");
    txInfo->setTextFormat(Qt::PlainText);
    txInfo->setWordWrap(true);
    txInfo->setMinimumWidth(320);
    layout->addWidget(txInfo);
    auto* row = new QHBoxLayout;
    Button1 = Button("Continue", this, "Button1", {});
    Button2 = Button("Skip", this, "Button2", {});
    Button3 = Button("Stop", this, "Button3", {});
    Button1->setDefault(true);
    for (QPushButton* b : {Button1, Button2, Button3}) row->addWidget(b);
    layout->addLayout(row);
    // The codes start at 1 because QDialog itself ends with 0 when it is closed or escaped; Ask
    // tells a button from the close box by that.
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(3); });
    if (!UpdateMsgDlg) UpdateMsgDlg = this;
}

// The form's global goes with it, so nothing reaches a deleted form through it.
TUpdateMsgDlg::~TUpdateMsgDlg()
{
    if (UpdateMsgDlg == this) UpdateMsgDlg = nullptr;
}

// Blocks in exec until the user answers, and gives back 1, 2 or 3 and nothing else.
int TUpdateMsgDlg::Ask(const QString& text)
{
    txInfo->setText(text);
    // The size must follow the new text before centring, which works from the window's current
    // size.
    adjustSize();
    CentreOnScreen(this);
    const int result = exec();
    return result == 1 || result == 3 ? result : 2;  // the close box (0) counts as Skip
}

// --- the chart update dialog ---------------------------------------------------------------------

TCm93Update::TCm93Update(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("ChartUpdate");
    setWindowTitle("C-Map CM93/3 update");
    // The height given here lasts: FormShow changes place and width but passes the current height
    // back in.
    resize(581, 265);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    UpdatesPanelAX1 = new TUpdatesPanelAX(Panel1);
    UpdatesPanelAX1->setObjectName("UpdatesPanelAX1");
    lbNotes = new QListWidget(Panel1);
    lbNotes->setObjectName("lbNotes");
    inner->addWidget(UpdatesPanelAX1);
    inner->addWidget(lbNotes, 1);
    layout->addWidget(Panel1, 1);
    auto* side = new QVBoxLayout;
    btnFolder = Button("Updates...", this, "btnFolder", {});
    btnOK = Button("OK", this, "btnOK", {});
    side->addWidget(btnFolder);
    side->addStretch(1);
    side->addWidget(btnOK);
    layout->addLayout(side);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnFolder, &QPushButton::clicked, this, [this] { btnFolderClick(); });
    connect(UpdatesPanelAX1, &TUpdatesPanelAX::DatabaseChanged, this, [this] { UpdatesPanelAX1DatabaseChanged(); });
    connect(UpdatesPanelAX1, &TUpdatesPanelAX::Notify, this, [this](const QString& t) { UpdatesPanelAX1Notify(t); });
    connect(UpdatesPanelAX1, &TUpdatesPanelAX::S57Updates, this, [this](int r) { UpdatesPanelAX1S57Updates(r); });
    connect(UpdatesPanelAX1, &TUpdatesPanelAX::GoToFrame, this,
            [this](int w, int s, int e, int n) { UpdatesPanelAX1GoToFrame(w, s, e, n); });
    if (!Cm93Update) Cm93Update = this;
    RegisterForm(this);
}

TCm93Update::~TCm93Update()
{
    if (Cm93Update == this) Cm93Update = nullptr;
}

void TCm93Update::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// Lays the window along the foot of the main window, as wide as the chart but at least 200. With a
// main height of 900 and its own height of 265 the top is at 635; the lower limit of 0 keeps the
// top edge on the screen when the main window is the shorter one. Without the hooks it uses its
// own width and twice its own height.
void TCm93Update::FormShow()
{
    const int width = ChartWidth ? ChartWidth() : this->width();
    const int mainHeight = MainHeight ? MainHeight() : height() * 2;
    setGeometry(0, std::max(0, mainHeight - height()), std::max(width, 200), height());
    FrameShown = 0;
    // Cleared before the panel gets its database, so a remark sent during that call would stay in
    // the list.
    lbNotes->clear();
    UpdatesPanelAX1->SetDatabase(ShownDatabase());
}

void TCm93Update::btnOKClick()
{
    FrameShown = 0;
    close();
}

void TCm93Update::btnFolderClick()
{
    const std::filesystem::path folder = AskFolder ? AskFolder() : AskForFolder(this, tr("Updates from"));
    if (folder.empty()) return;
    // The panel calls back with the file at which an earlier update is missing, and the returned
    // answer decides how it goes on.
    UpdatesPanelAX1->ApplyUpdatesFrom(folder,
                                      [this](const UpdateFileCheck& f) { return UpdatesPanelAX1S57UpdatesProgress(f); });
}

// Does nothing without an engine. Otherwise it notes the shown database's folder, then asks the
// engine for the database of that name and gives the panel the engine's object. If that request
// fails, the panel keeps what it has, though DatabasePath is already set.
void TCm93Update::UpdatesPanelAX1DatabaseChanged()
{
    if (!TheMapManager) return;
    const std::shared_ptr<GeoDatabase> db = ShownDatabase();
    if (!db) return;
    DatabasePath = db->Folder().string();
    std::shared_ptr<GeoDatabase> opened;
    if (SUCCEEDED(TheMapManager->GetDatabase(db->Name(), &opened, nullptr)) && opened)
        UpdatesPanelAX1->SetDatabase(opened);
}

void TCm93Update::UpdatesPanelAX1Notify(const QString& text)
{
    // Kept in the dialog's list: one box per file would bury the user in boxes.
    lbNotes->addItem(text.isEmpty() ? QStringLiteral("No Remark") : text);
    lbNotes->scrollToBottom();
}

// The system's text for a failed update's result code. A code without a text is named by its
// number, so the box never comes up empty.
static std::string UpdateFailureText(int result)
{
    struct Known {
        HRESULT code;
        const char* text;
    };
    static constexpr Known kTexts[] = {
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_FAIL, "Unspecified error"},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    };
    for (const Known& k : kTexts)
        if (k.code == result) return k.text;
    char text[32];
    // The cast shows the bit pattern of a negative code: -2147024891 becomes "Error 0x80070005".
    std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(result));
    return text;
}

void TCm93Update::UpdatesPanelAX1S57Updates(int result)
{
    // Must stand before the test for negative results, or -1 would raise a box with "Error
    // 0xFFFFFFFF".
    if (result == -1) return;
    if (result < 0) {
        ShowMessageBox(UpdateFailureText(result), "CMap Update", 0x42030);
        return;
    }
    ShowLngMessage("C-Map", 7, kLngWarning);
}

// Takes the answer from the AskGap hook if set, else from the existing message dialog, else from a
// temporary one. The temporary dialog holds the UpdateMsgDlg global while it lives and clears it
// when it goes, so the next gap makes a new one.
UpdateGapAnswer TCm93Update::UpdatesPanelAX1S57UpdatesProgress(const UpdateFileCheck& file)
{
    const QString text = tr("Update %1 of %2: an earlier update is missing.")
                             .arg(file.updateNumber)
                             .arg(QString::fromStdString(file.cell));
    int answer = 2;
    if (AskGap) answer = AskGap(text);
    else if (UpdateMsgDlg) answer = UpdateMsgDlg->Ask(text);
    else {
        TUpdateMsgDlg dialog(this);
        answer = dialog.Ask(text);
    }
    // Anything but 1 or 3 counts as Skip, which also covers an unexpected number from AskGap.
    return answer == 1 ? UpdateGapAnswer::Continue : answer == 3 ? UpdateGapAnswer::Stop : UpdateGapAnswer::Skip;
}

void TCm93Update::UpdatesPanelAX1GoToFrame(int west, int south, int east, int north)
{
    if (ShowFrame) ShowFrame(west, south, east, north);
    // Stays 1 until the window is shown anew or closed with OK, which both set it back to 0.
    FrameShown = 1;
}
