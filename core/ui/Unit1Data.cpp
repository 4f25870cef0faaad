// The main window's side of the user database: the Data tab (the working data folder, the folders
// also shown, copy out, copy in and delete, the Files panel), the track button's database recording,
// the own track recorded at each fix, the stored route read for its start, and the minute's AIS
// watch-zone check.
#include "core/ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QDialog>
#include <QFileDialog>
#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "chart/ChartMouseModes.h"
#include "chart/ui/OverlaySupport.h"
#include "core/Language.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/DlgFileEdit.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/AisWatchZones.h"
#include "userdata/DataTab.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/TrackRecorder.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

namespace {

// Bits count from 0 and folders from 1, and the highest set bit wins: a mask of 0x0A (bits 1 and
// 3) gives folder 4. A mask of 0, or one with none of bits 1 to 5 set, falls through to folder 1,
// so the result is a valid index into ckDb once 1 is subtracted.
int FolderOfMask(uint32_t mask)
{
    for (int i = 5; i >= 1; --i)
        if (mask & (1u << i)) return i + 1;
    return 1;
}

QString FromCp1252(const std::string& s) { return QString::fromStdString(Cp1252ToUtf8(s)); }
std::string ToCp1252(const QString& s) { return Utf8ToCp1252(s.toStdString()); }

// Writes the tile held in memory under its own row and column and clears the flag, so a second
// call in a row does nothing. Call it before anything that changes the open folder or works on the
// stored soundings.
void StoreDirtyDepthTile()
{
    if (!DepthTileDirty) return;
    StoreDepthTile(false, true, DepthTile.Row, DepthTile.Column);
    DepthTileDirty = 0;
}

// The list is kept in the work folder only when that is a plain folder of the program's own.
void SaveFilesList(const std::vector<std::string>& entries)
{
    if (WriteFilesList(entries)) return;
    ShowMessageBox("The list of files could not be saved: " + Utf8ToCp1252(FilesListPath().string()) +
                       " cannot be written, or its folder is a link or no folder.",
                   "Files", MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
}

// The main chart's own transform for the walks and the track recorder of the main window.
std::function<bool(GeoPoint, ScreenPoint*)> ChartTransform(const TForm1* form)
{
    // The form is captured as a bare pointer and the projection is worked out at each call, so the
    // function follows the chart as it moves but must not outlive the form.
    return [form](GeoPoint p, ScreenPoint* s) { return GeoToChart(form, p, s); };
}

}  // namespace

// The first call connects the tab. Each call then opens the stored folder, unless one is open
// already.
void TForm1::OpenSelectedDatabase()
{
    // Before the start-up has read the folders and the settings, a folder button set by the designed
    // defaults must not open (and create) files anywhere.
    if (!dataTabLive_) {
        // Must be set before any folder button is checked below, because ckDbAClick returns at
        // once while it is false.
        dataTabLive_ = true;
        ConnectDataTab();
    }
    if (OpenDataFolder != 0) return;
    // Taken as a copy because ckDbAClick sets DatabaseShow to 0. With DatabaseSelect 4 and
    // DatabaseShow 3, folder 3 is opened and boxes 0 and 1 are ticked again afterwards; each tick
    // runs ckDbxClick, which puts its bit back.
    const uint32_t shown = SetupImage.Params.DatabaseShow;
    const int folder = FolderOfMask(SetupImage.Params.DatabaseSelect);
    if (!ckDb[folder - 1]->isChecked()) ckDb[folder - 1]->setChecked(true);  // runs ckDbAClick
    // A button that was already checked emits no toggled signal, so the handler is called directly
    // if no folder has been opened yet. FatalError prevents this further attempt.
    if (OpenDataFolder == 0 && !FatalError) ckDbAClick(ckDb[folder - 1]);
    // Opening a folder clears the folders also shown; at the start they are the stored ones.
    for (int i = 0; i < 6; ++i)
        if (i != folder - 1 && (shown & (1u << i))) ckDbx[i]->setChecked(true);
}

// Runs once, guarded by dataTabLive_. A second run would connect every lambda again, and each
// click would then be handled twice.
void TForm1::ConnectDataTab()
{
    for (int i = 0; i < 6; ++i) {
        connect(ckDb[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled also comes from the button being switched off; reacting only to the one
            // switched on opens the new folder once.
            if (on) ckDbAClick(ckDb[i]);
        });
        connect(ckDbx[i], &QCheckBox::toggled, this, [this, i](bool) { ckDbxClick(i); });
    }
    connect(rgDataData, &TRadioGroup::clicked, this, [this](int) { rgDataDataClick(rgDataData); });
    // These three share a handler that ignores its sender and reads all three states afresh, so it
    // does not matter which of them fired.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ckDataArea, rbDataAll, rbDataShown})
        connect(b, &QAbstractButton::toggled, this, [this, b](bool) { rbDataAllClick(b); });
    // itemChanged also fires when code sets a check mark or an item's flags, not just on a user's
    // click, which is why UpdateDataControls blocks the list's signals while it writes.
    connect(cklDataCopy, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { cklDataCopyClick(cklDataCopy); });
    connect(btnDataExecute, &QPushButton::clicked, this, [this] { btnDataExecuteClick(btnDataExecute); });
    connect(btnDataInfo, &QPushButton::clicked, this, [this] { btnDataInfoClick(btnDataInfo); });
    connect(btnFiles, &QPushButton::clicked, this, [this] { btnFilesClick(btnFiles); });
    connect(btnFilesOk, &QPushButton::clicked, this, [this] { btnFilesOkClick(btnFilesOk); });
    connect(btnFilesAllDel, &QPushButton::clicked, this, [this] { btnFilesAllDelClick(btnFilesAllDel); });
    connect(btnFilesSelDel, &QPushButton::clicked, this, [this] { btnFilesSelDelClick(btnFilesSelDel); });
    connect(btnTrack, &QToolButton::clicked, this, [this] { btnTrackClick(btnTrack); });
}

bool TForm1::OpenUserDatabase(int folder)
{
    // The leading :: selects the free function; without it this method would call itself without
    // end.
    return ::OpenUserDatabase(folder);
}

// The sender is ignored: the folder is read from the buttons, with folder 1 as the fallback when
// none is checked.
void TForm1::ckDbAClick(QObject*)
{
    if (!dataTabLive_) return;
    int folder = 1;
    for (int i = 5; i >= 0; --i) {
        if (ckDb[i]->isChecked()) {
            folder = i + 1;
            break;
        }
    }
    for (int i = 0; i < 6; ++i) {
        // Unblocked, each box cleared here would run ckDbxClick and start a redraw countdown; the
        // whole mask is cleared in one step below instead. The box of the folder being opened is
        // disabled, since that folder is not one of those also shown.
        QSignalBlocker quiet(ckDbx[i]);
        ckDbx[i]->setChecked(false);
        ckDbx[i]->setEnabled(i != folder - 1);
    }
    SetupImage.Params.DatabaseShow = 0;
    // Has to come before OpenUserDatabase, while the folder the tile was edited in is still the
    // open one.
    StoreDirtyDepthTile();
    // The reverse of FolderOfMask: folder 3 stores 1 << 2 = 4. It is set before the opening, so
    // the choice is kept even when that fails.
    SetupImage.Params.DatabaseSelect = 1u << (folder - 1);
    if (!OpenUserDatabase(folder)) return;
    if (!Show2DBtn->Down() && !Show3DBtn->Down()) RedrawRequest = 1;
    else FullRedrawFlag = 1;
    UpdateDataControls();
}

void TForm1::ckDbxClick(int index)
{
    // The index becomes a shift count and an array index, so values outside 0 to 5 are turned away
    // first.
    if (index < 0 || index > 5) return;
    const uint32_t bit = 1u << index;
    // A reference into the settings, so the assignment below changes the stored mask itself. With
    // 5 stored, ticking box 1 gives 7 and unticking it gives 5 again.
    uint32_t& shown = SetupImage.Params.DatabaseShow;
    shown = ckDbx[index]->isChecked() ? (shown | bit) : (shown & ~bit);
    // The other folders' objects are drawn with the overlays; they come at the next overlay redraw.
    RedrawCountdown = 3;
}

void TForm1::ckDbxAClick(QObject*) { ckDbxClick(0); }
void TForm1::ckDbxBClick(QObject*) { ckDbxClick(1); }
void TForm1::ckDbxCClick(QObject*) { ckDbxClick(2); }
void TForm1::ckDbxDClick(QObject*) { ckDbxClick(3); }
void TForm1::ckDbxEClick(QObject*) { ckDbxClick(4); }
void TForm1::ckDbxFClick(QObject*) { ckDbxClick(5); }

void TForm1::rgDataDataClick(QObject*)
{
    // Choosing a function while the area's corners are still awaited ends that mode and puts the
    // group on copy in, whichever item was clicked. The rest of the method then works with copy
    // in.
    if (DataAreaSelectMode) {
        DataAreaSelectMode = 0;
        QSignalBlocker quiet(rgDataData);
        rgDataData->SetItemIndex(dfCopyIn);
    }
    // An index below 0, as with nothing selected, is stored as 0.
    SetupImage.Params.DataSource = std::max(rgDataData->ItemIndex(), 0);
    {
        // Copy in unticks the area and delete ticks it; any other function leaves it as it was.
        // The signal is blocked so that rbDataAllClick does not run in between.
        QSignalBlocker quiet(ckDataArea);
        if (SetupImage.Params.DataSource == dfCopyIn) ckDataArea->setChecked(false);
        else if (SetupImage.Params.DataSource == dfDelete) ckDataArea->setChecked(true);
    }
    // Set here as well as in UpdateDataControls, which returns early until ChartReady is set and
    // would then leave the old scope in place.
    SetupImage.Params.DataScope = DataSelectionFlagsOf(rbDataAll->isChecked(), rbDataShown->isChecked(), ckDataArea->isChecked());
    UpdateDataControls();
}

void TForm1::rbDataAllClick(QObject*)
{
    SetupImage.Params.DataScope = DataSelectionFlagsOf(rbDataAll->isChecked(), rbDataShown->isChecked(), ckDataArea->isChecked());
    UpdateDataControls();
}

void TForm1::cklDataCopyClick(QObject*) { UpdateDataControls(); }

// Collects the state of the controls into a plain structure, lets ComputeDataControls decide, and
// writes the answer back. The rules for what may be ticked or enabled belong there, not here.
void TForm1::UpdateDataControls()
{
    if (!ChartReady) return;
    TDataControlsInput in;
    in.function = rgDataData->ItemIndex();
    for (int i = 0; i < kDataCopyItemCount; ++i) in.checked[i] = cklDataCopy->Checked(i);
    in.allChecked = rbDataAll->isChecked();
    in.shownChecked = rbDataShown->isChecked();
    in.areaChecked = ckDataArea->isChecked();
    // A route still being appended to does not count as one in memory.
    in.routeInMemory = RouteId != 0 && !RouteAppendMode;
    in.trackBtnDown = TrackBtn->Down();
    in.symbolBtnDown = SymbolBtn->Down();
    in.show2DDown = Show2DBtn->Down();
    in.folderF = OpenDataFolder == 6;
    const TDataControlsState s = ComputeDataControls(in);

    // The blockers last until the method returns. Without them the writes below, setFlags
    // included, would come back in here through the handlers connected in ConnectDataTab.
    QSignalBlocker quietList(cklDataCopy), quietAll(rbDataAll), quietShown(rbDataShown), quietArea(ckDataArea);
    ckDataPass->setEnabled(s.passwordEnabled);
    for (int i = 0; i < kDataCopyItemCount; ++i) {
        QListWidgetItem* item = cklDataCopy->item(i);
        if (!item) continue;
        // Only the enabled bit is changed; the item's other flags must survive.
        item->setFlags(s.itemEnabled[i] ? (item->flags() | Qt::ItemIsEnabled) : (item->flags() & ~Qt::ItemIsEnabled));
        cklDataCopy->SetChecked(i, s.checked[i]);
    }
    rbDataShown->setEnabled(s.shownEnabled);
    btnFiles->setEnabled(s.filesEnabled);
    dtCopyFrom->setVisible(s.copyFromVisible);
    rbDataAll->setChecked(s.allChecked);
    rbDataShown->setChecked(s.shownChecked);
    ckDataArea->setChecked(s.areaChecked);
    // Taken from the computed state, not from the input, because the rules may have changed the
    // ticks.
    SetupImage.Params.DataScope = DataSelectionFlagsOf(s.allChecked, s.shownChecked, s.areaChecked);
}

// Runs the chosen copy or delete in stages: area, password, file, then the transfer. With the area
// ticked it takes two presses: the first only sets DataAreaSelectMode and returns, the second
// finds it set and goes on.
void TForm1::btnDataExecuteClick(QObject*)
{
    const int32_t function = rgDataData->ItemIndex();
    if (ckDataArea->isChecked() && !DataAreaSelectMode) {
        // First the area: the next two clicks on the chart give its corners; then Execute again.
        QCursor::setPos(CM93->mapToGlobal(QPoint(ChartCentrePoint.x + 30, ChartCentrePoint.y + 55)));
        if (ShowMessageBox(NoticeTexts[27], "Area", MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_TOPMOST) == IDOK)
            DataAreaSelectMode = 1;
        return;
    }
    // A delete leaves the mode as it is, so this method does not ask for the corners again at its
    // next press.
    if (function != dfDelete) DataAreaSelectMode = 0;
    const bool depths = cklDataCopy->Checked(dcDepths);
    // Edits still in memory must be stored before the run, which exports or deletes soundings.
    if (depths) StoreDirtyDepthTile();

    TBackupRequest request;
    // The password is not kept once the run is over, whichever way it ends.
    struct PasswordWipe {
        // A reference, so it wipes whatever password the request holds at the end, although that
        // is assigned later. The guard is declared after request and is therefore destroyed before
        // it, while the string still exists; the early returns below are covered too.
        std::string& text;
        ~PasswordWipe() { explicit_bzero(text.data(), text.size()); }
    } wipe{request.archivePassword};
    if (function != dfDelete && ckDataPass->isChecked()) {
        bool ok = false;
        QString typed = QInputDialog::getText(this, "Password", "Enter password!", QLineEdit::Password, QString(), &ok);
        // Cancelling unticks the box, and the run goes on without a password, as request.password
        // is read from the box further down.
        if (!ok) ckDataPass->setChecked(false);
        std::string bytes = ToCp1252(typed);
        request.archivePassword = ArchivePasswordOf(bytes);
        // The typed text and its converted bytes are separate buffers from the one the guard
        // wipes, so they are cleared here.
        explicit_bzero(bytes.data(), bytes.size());
        typed.fill(QChar(0));
    }

    // The backup exports the depth soundings itself, once a file is chosen; a delete removes them
    // only once their archive has been written and checked (below).
    TDepthWalkView depthView;
    depthView.dataSelection = SetupImage.Params.DataScope;
    depthView.depthsChecked = true;
    depthView.reliefDepthFrom = SetupImage.Params.ReliefDepthFrom;
    depthView.reliefDepthTo = SetupImage.Params.ReliefDepthTo;
    depthView.depthFactor = SetupImage.Params.DepthFactor;
    depthView.geoToScreen = ChartTransform(this);
    // Bit value 4 of DataScope limits the run to the selected area; without it the rectangle spans
    // the full range of both coordinates.
    const GeoRect depthArea = (SetupImage.Params.DataScope & 4) != 0
                                  ? DataAreaExtent
                                  : GeoRect{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits};

    if (function == dfCopyIn) {
        const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(DataFolder.string()),
                                                            "Marivo data (*.zip);;Import data (*.lst)");
        if (chosen.isEmpty()) return;
        request.file = fs::path(chosen.toStdString());
        // This adds the file to the panel only. The list is written by btnFilesOkClick at the end,
        // after a successful run.
        if (OpenDataFolder == 6) lbFiles->addItem(FromCp1252(FilesListEntry(request.file)));
    } else if (function == dfCopyOut) {
        QString chosen = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(DataFolder.string()),
                                                      "Marivo data (*.zip)");
        if (chosen.isEmpty()) return;
        // "backup" becomes "backup.zip", while "BACKUP.ZIP" stays as typed.
        if (!chosen.endsWith(".zip", Qt::CaseInsensitive)) chosen += ".zip";
        request.file = fs::path(chosen.toStdString());
    }

    // Copy in has no flag of its own: it is the case where both deleteData and copyOut are false.
    request.deleteData = function == dfDelete;
    request.copyOut = function == dfCopyOut;
    request.password = ckDataPass->isChecked();
    request.displaySelection = (SetupImage.Params.DataScope & 2) != 0;
    request.limitedArea = (SetupImage.Params.DataScope & 4) != 0;
    request.routes = cklDataCopy->Checked(dcRoutes);
    request.tracks = cklDataCopy->Checked(dcTracks);
    request.symbols = cklDataCopy->Checked(dcSymbols);
    request.lines = cklDataCopy->Checked(dcLines);
    request.depths = depths;
    bool succeeded = false;
    // With no runner set, succeeded stays false, so the soundings are not deleted below.
    if (BackupTransferRunner) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        succeeded = BackupTransferRunner(request);
        QApplication::restoreOverrideCursor();
    }
    if (succeeded && depths && function == dfDelete) WalkDepthSoundings(depthArea, dwDelete, depthView);
    if (function != dfCopyOut) RedrawRequest = 1;
    if (succeeded && function == dfCopyIn && OpenDataFolder == 6) btnFilesOkClick(nullptr);
}

void TForm1::btnDataInfoClick(QObject*)
{
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(DataFolder.string()),
                                                        "Data info files (*.txt)");
    if (chosen.isEmpty()) return;
    DlgFileEditForm()->ShowFile(fs::path(chosen.toStdString()), 735, 250);
}

void TForm1::btnFilesClick(QObject*)
{
    pnFiles->raise();
    pnFiles->show();
}

// Rewrites the whole list from the panel, in the panel's order. Entries taken out by
// btnFilesSelDelClick reach the stored list only through this method.
void TForm1::btnFilesOkClick(QObject*)
{
    pnFiles->hide();
    std::vector<std::string> entries;
    for (int i = 0; i < lbFiles->count(); ++i) entries.push_back(ToCp1252(lbFiles->item(i)->text()));
    SaveFilesList(entries);
}

void TForm1::btnFilesAllDelClick(QObject*)
{
    // Leaves no dirty tile behind that a later call would write after the deletion.
    StoreDirtyDepthTile();
    DeleteAllObjectFiles();
    lbFiles->clear();
    SaveFilesList({});
    RedrawRequest = 1;
}

void TForm1::btnFilesSelDelClick(QObject*)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // selectedItems returns a list of its own, so deleting an item, which also removes it from the
    // widget, does not disturb the loop.
    for (QListWidgetItem* item : lbFiles->selectedItems()) {
        const auto file = ResolveFilesListEntry(ToCp1252(item->text()));
        // An entry that cannot be resolved to a file loses its line in the panel, but no objects
        // are deleted for it.
        if (file && BackupTransferRunner) {
            TBackupRequest request;
            request.file = *file;
            request.tracks = request.routes = request.symbols = request.lines = true;
            request.deleteSelected = true;
            BackupTransferRunner(request);
        }
        delete item;
    }
    QApplication::restoreOverrideCursor();
    RedrawRequest = 1;
}

// One button starts and stops: a nonzero RecordingTrackId means a recording is running. A start
// needs TargetsEnabled, a stop does not.
void TForm1::btnTrackClick(QObject*)
{
    if (RecordingTrackId != 0) {
        StopTrackRecording(OwnShipPos, static_cast<uint32_t>(NowSeconds));
        RecordingTrackId = 0;
    } else if (TargetsEnabled) {
        StartTrackRecording(OwnShipPos, static_cast<uint32_t>(NowSeconds));
        // Seeds the recorder with the present position, so that PlaceLastTrackPoint has a point of
        // this track to project at the first fix.
        TrackRecorder.LastPoint = OwnShipPos;
        TrackRecorder.LastScreenPoint = OwnShipScreen;
        if (RecordingTrackId != 0) RedrawRequest = 1;
    }
    // The button shows the recording; the open database cannot change under it.
    ShowTrackRecording();
}

void TForm1::RecordTrackFix()
{
    const TTrackFix fix{OwnShipPos, static_cast<uint32_t>(NowSeconds), NavRecord.Sog, NavRecord.Cog,
                        NavRecord.WaterTemp, NavRecord.Depth};
    ScreenPoint own{};
    // A position the chart cannot project ends the step here, before the recorder is touched.
    if (!ChartTransform(this)(OwnShipPos, &own)) return;
    // The chart may have moved or been zoomed since the last fix. The last point is projected
    // again first, so that the recorder gets both screen points in the same view.
    PlaceLastTrackPoint();
    TrackRecorderStep(fix, own);
}

void TForm1::PlaceLastTrackPoint()
{
    ScreenPoint last{};
    // If the projection fails, the earlier screen point is kept.
    if (GeoToChart(this, TrackRecorder.LastPoint, &last)) TrackRecorder.LastScreenPoint = last;
}

void TForm1::LoadRequestedRoute()
{
    // With no route, or with the temporary one, the request stays set, and a later call can still
    // serve it once RouteId names a stored route.
    if (!RouteLoadRequest || RouteId == 0 || RouteId == kTemporaryRouteId) return;
    TObjectWalkView view;
    view.viewRect = ChartRect;
    view.geoToScreen = ChartTransform(this);
    view.zoomLevel = ZoomLevel;
    DrawObject(2, RouteId, view);
    // A route that is not stored (anymore) leaves nothing to wait for.
    RouteLoadRequest = 0;
}

void TForm1::CheckWatchZonesStep()
{
    if (ckAisLog->isChecked()) CheckAisWatchZones();
}
