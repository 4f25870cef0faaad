// The chart database panel.
#include "platform/chartengine/ui/DatabasePanel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "platform/chartengine/CellLibrary.h"

namespace {

// The navigational purpose of a cell (DSID INTU).
QString UsageBand(int32_t intendedUsage)
{
    // Purposes count from 1 and the array from 0, so 5 reads "5 Harbour". The range test above the
    // lookup's index keeps it inside the six names; any other number is shown bare.
    static const char* const bands[] = {"Overview", "General", "Coastal", "Approach", "Harbour", "Berthing"};
    if (intendedUsage < 1 || intendedUsage > 6)
        return QString::number(intendedUsage);
    return QStringLiteral("%1 %2").arg(intendedUsage).arg(QString::fromLatin1(bands[intendedUsage - 1]));
}

QString Degrees(int32_t units, bool latitude)
{
    // The sign of the value only picks the hemisphere letter; degrees and minutes are taken from
    // the absolute value, so -12.5 in latitude reads 12°30'S.
    const double d = nrm2deg(units);
    const double a = std::fabs(d);
    int whole = static_cast<int>(a);
    int minutes = static_cast<int>(std::lround((a - whole) * 60));
    // Rounding can reach a full degree: 54.995 leaves 0.995 * 60 = 59.7, which rounds to 60 and
    // would read 54°60' without this carry to 55°00'.
    if (minutes == 60)
        ++whole, minutes = 0;
    const char hemisphere = latitude ? (d < 0 ? 'S' : 'N') : (d < 0 ? 'W' : 'E');
    return QString::asprintf(latitude ? "%02d\u00b0%02d'%c" : "%03d\u00b0%02d'%c", whole, minutes, hemisphere);
}

// The cell's coverage as its corners, south-west to north-east.
QString CoverageText(const GeoRect& r)
{
    // An extent of four zeros counts as no coverage and leaves the column blank; one with only
    // some zero edges is still written out.
    if (r.west == 0 && r.east == 0 && r.south == 0 && r.north == 0)
        return QString();
    return Degrees(r.south, true) + " " + Degrees(r.west, false) + " - " + Degrees(r.north, true) + " " +
           Degrees(r.east, false);
}

}  // namespace

TDBPanelAx::TDBPanelAx(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    names_ = new QComboBox(this);
    cells_ = new QTreeWidget(this);
    cells_->setHeaderLabels({tr("Cell"), tr("Level"), tr("Scale"), tr("Edition"), tr("Update"), tr("Issued"), tr("Remarks"),
                             tr("Band"), tr("Coverage")});
    cells_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The band beside the scale and the coverage before the remarks; the columns keep their numbers.
    cells_->header()->moveSection(7, 2);
    // moveSection takes visual positions, so this call depends on the one before it: moving the
    // band has pushed the remarks from 6 to 7, with the coverage still at 8.
    cells_->header()->moveSection(8, 7);
    layout->addWidget(names_);
    layout->addWidget(cells_);
    // The activated signal comes from the user's choice, not from setCurrentText. The panel only
    // announces the name; its own list changes when SetDatabase is called.
    connect(names_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            emit DatabaseChanged(names_->itemText(index));
    });
}

void TDBPanelAx::SetDatabase(const EngineFolders& folders, std::shared_ptr<GeoDatabase> database)
{
    folders_ = folders;
    database_ = std::move(database);
    Fill();
}

void TDBPanelAx::Fill()
{
    // Emptying and refilling the box changes its current entry, so its signals are held back until
    // Fill returns.
    const QSignalBlocker block(names_);
    names_->clear();
    GeoDatabaseList list(folders_);
    for (int32_t i = 0; i < list.Count(); ++i) {
        std::string name;
        list.GetName(i, &name);
        names_->addItem(QString::fromStdString(name));
    }
    // The entry must exist before it can be selected, so this follows the loop. A name that is not
    // in the list leaves the selection as it was.
    if (database_)
        names_->setCurrentText(QString::fromStdString(database_->Name()));
    cells_->clear();
    // Without a database the names are still offered, and the cell list stays empty.
    if (!database_)
        return;
    for (const CellSummary& c : database_->Cells()) {
        auto* item = new QTreeWidgetItem(cells_);
        item->setText(0, QString::fromStdString(c.name));
        item->setText(1, QString::number(c.level));
        item->setText(2, QStringLiteral("1:%1").arg(c.compilationScale));
        item->setText(3, QString::number(c.edition));
        item->setText(4, QString::number(c.update));
        item->setText(5, QString::fromStdString(c.issueDate));
        QString remarks = QString::fromStdString(c.comment);
        if (c.updatesIncomplete)
            remarks = tr("updates incomplete") + (remarks.isEmpty() ? QString() : "; " + remarks);
        item->setText(6, remarks);
        item->setText(7, UsageBand(c.intendedUsage));
        item->setText(8, CoverageText(c.extent));
        // Messages become child rows of their cell. The six empty strings put the text in column
        // 6, under the remarks.
        for (const std::string& m : c.messages)
            new QTreeWidgetItem(item, {QString(), QString(), QString(), QString(), QString(), QString(), QString::fromStdString(m)});
    }
    // What the scan passed over, named under the database folder, so a missing cell has its reason.
    for (const CellScanProblem& p : database_->Library().SkippedEntries()) {
        // lexically_relative gives an empty path when no relative form exists; the full path is
        // then shown instead.
        const std::filesystem::path shown = p.path.lexically_relative(database_->Folder());
        auto* item = new QTreeWidgetItem(cells_);
        item->setText(0, QString::fromStdString((shown.empty() ? p.path : shown).string()));
        item->setText(6, tr("cannot be read: %1").arg(QString::fromStdString(p.reason)));
        item->setToolTip(6, item->text(6));
    }
}
