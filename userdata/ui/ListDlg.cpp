/*
 * Shows the points of the current route or line as table rows and turns a typed latitude and
 * longitude into a stored point. The delegate's line editors report each typed text to the dialog
 * and send their key presses through its event filter. Enter, or Up, Down or Right while an edit
 * is pending, leads to StoreRow, which parses both cells and hands them to the object store. After
 * a successful store the grid is filled again from the object, so it shows what was stored and not
 * what was typed.
 */
#include "userdata/ui/ListDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "chart/ChartMouseModes.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/PositionList.h"
#include "userdata/WaypointTable.h"
#include "userdata/ui/QueryDlg.h"

TListDlg* ListDlg = nullptr;

namespace {

// The cells as the position list lays them out; the masks keep every field in its columns.
const char* const kQtMasks[3] = {"", " 09\u00B0 09.999' >A", "009\u00B0 09.999' >A"};

// Editing goes through this delegate so that the dialog sees the text while it is being typed. The
// table's own item gets it only when the editor closes, which is too late for StoreRow.
class TPositionDelegate : public QStyledItemDelegate {
public:
    explicit TPositionDelegate(TListDlg* dialog) : QStyledItemDelegate(dialog), dialog_(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        const int column = index.column();
        // The column number indexes the masks directly; only columns 1 and 2 have one.
        if (column == 1 || column == 2) editor->setInputMask(QString::fromUtf8(kQtMasks[column]));
        // While a cell is being edited the keys go to this editor and not to the grid, so each new
        // editor needs the filter.
        editor->installEventFilter(dialog_);
        // The dialog counts rows from 1, the table from 0. Table row 0 is reported as row 1, which
        // leaves 0 free to mean that nothing was typed yet.
        const int row = index.row() + 1;
        // The text as shown, blanks kept: a digit left out must not move the fields after it.
        connect(editor, &QLineEdit::textEdited, dialog_,
                [d = dialog_, editor, column, row] { d->GridSetEditText(column, row, editor->displayText()); });
        return editor;
    }

    // The base class would take the editor's text(), which drops the blank positions of an input
    // mask; displayText() keeps every character in its column.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* e = qobject_cast<QLineEdit*>(editor)) model->setData(index, e->displayText());
        else QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TListDlg* dialog_;
};

// A cell's text as the program's byte string: one byte per character, so the columns of the
// layout are the columns of the text.
std::string CellBytes(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

constexpr int kStartRows = 10;

// Takes a row counted from 0. A cell that never got an item reads as empty text.
QString CellText(QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Grows the table when the row lies past its end, so rows can arrive one by one without a count
// beforehand. The table owns the items made here. Column 0 is made read-only item by item, as
// point numbers are not typed.
void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (row >= grid->rowCount()) grid->setRowCount(row + 1);
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
    if (column == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

}  // namespace

TListDlg::TListDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("ListDlg");
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    setFont(f);
    Grid = new QTableWidget(kStartRows, 3, this);
    Grid->setObjectName("Grid");
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->horizontalHeader()->setFixedHeight(20);
    Grid->setColumnWidth(0, 25);
    Grid->setColumnWidth(1, 96);
    Grid->setColumnWidth(2, 97);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setItemDelegate(new TPositionDelegate(this));
    Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Grid->installEventFilter(this);
    // The columns take 25 + 96 + 97 pixels and 20 more go to the permanent scroll bar, 238 in all.
    // A header of 20, ten rows of 18 and 2 more give a height of 202. The dialog is then fixed at
    // this size.
    Grid->setGeometry(0, 0, 25 + 96 + 97 + 20, 20 + kStartRows * 18 + 2);
    setFixedSize(Grid->size());
    if (!ListDlg) ListDlg = this;
    RegisterForm(this);
}

TListDlg::~TListDlg()
{
    if (ListDlg == this) ListDlg = nullptr;
}

void TListDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance after minimising; a refill
    // then would throw away text being typed.
    if (!event->spontaneous()) FormShow();
}

void TListDlg::FormShow()
{
    Grid->setHorizontalHeaderLabels({LineMode < 2 ? "WP" : "Pt.", "Lat.", "Lon."});
    FillFromObject();
}

QString TListDlg::GridGetEditMask(int column) const
{
    switch (column) {
        case 1: return QString::fromUtf8("! 90\u00B0 90.999' >L");
        case 2: return QString::fromUtf8("!990\u00B0 90.999' >L");
        default: return {};
    }
}

// Only the latest edit is remembered. StoreRow takes this cell from here and its neighbour from
// the grid.
void TListDlg::GridSetEditText(int column, int row, const QString& text)
{
    lastColumn_ = column;
    lastRow_ = row;
    lastText_ = text;
}

void TListDlg::GridKeyPress(int key)
{
    editPending_ = true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        editPending_ = false;
        StoreRow();
    } else {
        textChanged_ = true;
    }
}

// Swallows the key only when an edit is pending, whether or not the row could be stored. With
// nothing typed, the arrows keep their usual effect in the editor.
bool TListDlg::GridKeyDown(int key)
{
    if (key != Qt::Key_Down && key != Qt::Key_Up && key != Qt::Key_Right) return false;
    if (!editPending_) return false;
    editPending_ = false;
    StoreRow();
    return true;
}

bool TListDlg::StoreRow()
{
    if (!textChanged_) return false;
    // Cleared before any check, so a refused row is not tried again, and its message not repeated,
    // until another key is typed.
    textChanged_ = false;
    LastRefusal.clear();
    const int r = lastRow_;
    if (r < 1) return false;
    // The cell being edited holds what was typed; the other one what the grid shows.
    const QString latText = lastColumn_ == 1 ? lastText_ : CellText(Grid, r - 1, 1);
    const QString lonText = lastColumn_ == 2 ? lastText_ : CellText(Grid, r - 1, 2);
    const TPositionCell lat = ParseLatitudeCell(CellBytes(latText));
    const TPositionCell lon = ParseLongitudeCell(CellBytes(lonText));
    // Latitude is tested first, so when both values are out of range only the latitude message
    // appears.
    if (lat.status == TPositionCell::outOfRange) LastRefusal = "Latitude: 0 .. 90\u00B0, minutes 0 .. 59";
    else if (lon.status == TPositionCell::outOfRange) LastRefusal = "Longitude: 0 .. 180\u00B0, minutes 0 .. 59";
    if (!LastRefusal.isEmpty()) {
        ShowMessageBox(Utf8ToCp1252(LastRefusal.toStdString()), "Position list", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Out-of-range values were reported above; any other status short of ok ends here silently,
    // without a message box in the middle of typing.
    if (lat.status != TPositionCell::ok || lon.status != TPositionCell::ok) return false;
    // The anchor is set before the store answers, so it moves to the typed point even if the row
    // is then refused.
    if (SetAnchor) SetAnchor(lat.value, lon.value);
    const TStoreRowResult result = StorePositionRow(r, lat.value, lon.value, static_cast<uint32_t>(NowSeconds));
    if (result.status == TStoreRowResult::refused) {
        LastRefusal = QString("Row %1 cannot take a point").arg(r);
        ShowMessageBox(Utf8ToCp1252(LastRefusal.toStdString()), "Position list", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (result.status != TStoreRowResult::stored) return false;
    // A row that created its object opens the query dialog on it. The picked record must be set
    // first, because the dialog loads its contents from there.
    if (result.objectCreated && KeyboardInUse) {
        PickedObjectRecord = ObjectRecordBuffer;
        ShowQueryDialog();
    }
    if (RouteMode > kRouteModeFollowing) {
        // The route in memory is read again from the store at the next walk.
        WaypointCount = 0;
        RouteLoadRequest = 1;
    }
    if (AfterStore) AfterStore();
    RedrawRequest = 1;
    FillFromObject();
    return true;
}

void TListDlg::FillFromObject()
{
    if (ListObject) {
        ListObject(this);
        return;
    }
    int32_t id = 0;
    if (LineMode > 1 && LineId != 0) id = LineId;
    // A route wins over a line: when both tests hold, this one overwrites the id set above.
    if (RouteMode > 1 && RouteId != 0) id = RouteId;
    if (id == 0) {
        // No object yet: nothing of one listed before stays to be taken into a typed row.
        Grid->clearContents();
        Grid->setRowCount(kStartRows);
        return;
    }
    TObjectWalkView view;
    // The object walker is used here for its list alone. A projection that always fails gives it
    // no screen positions, and the rows come back through listRow and listDone.
    view.geoToScreen = [](GeoPoint, ScreenPoint*) { return false; };
    view.positionListShown = true;
    view.listRow = [this](int row, int number, const std::string& lat, const std::string& lon) {
        SetCell(Grid, row - 1, 0, QString::number(number));
        SetCell(Grid, row - 1, 1, QString::fromStdString(Cp1252ToUtf8(lat)));
        SetCell(Grid, row - 1, 2, QString::fromStdString(Cp1252ToUtf8(lon)));
    };
    view.listDone = [this](int rows, int current) {
        // One empty row under the points for the next one to be typed.
        Grid->setRowCount(std::max(rows - 1, 1));
        // With rows = 5 the grid is cut to 4 rows and the fourth is blanked here, which also
        // removes text left by a longer list. The minimum of 1 keeps a row to type in when there
        // are no points.
        for (int c = 0; c < 3; ++c) SetCell(Grid, Grid->rowCount() - 1, c, {});
        Grid->setCurrentCell(std::clamp(current, 0, Grid->rowCount() - 1), 1);
    };
    ObjectRecordBuffer = TObjectIdRecord{};
    DrawObject(0, id, view);
}

bool TListDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (qobject_cast<QLineEdit*>(watched)) {
            // The arrows must be tried before GridKeyPress, which would mark the row as edited.
            // Keys without text, such as Shift, mark nothing.
            if (GridKeyDown(key->key())) return true;
            if (!key->text().isEmpty() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                GridKeyPress(key->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowPositionList(bool show)
{
    // The pointer from new need not be kept: the constructor enters the dialog in ListDlg, and
    // Form1 owns it as parent.
    if (!ListDlg) new TListDlg(Form1);
    if (show) {
        ListDlg->show();
        ListDlg->raise();
    } else {
        ListDlg->hide();
    }
}

void RefreshPositionList()
{
    // A hidden list can be skipped, since showing it runs FormShow anyway.
    if (ListDlg && ListDlg->isVisible()) ListDlg->FormShow();
}
