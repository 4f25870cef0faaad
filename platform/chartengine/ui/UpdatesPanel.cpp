// The chart update panel.
#include "platform/chartengine/ui/UpdatesPanel.h"

#include "platform/chartengine/CellFiles.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char may hold.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

}  // namespace

std::vector<UpdateFileCheck> CheckUpdateFiles(const GeoDatabase& database, const std::filesystem::path& source)
{
    std::map<std::string, int32_t> last;  // cell -> last update applied or about to be
    std::map<std::string, int32_t> edition;
    for (const CellSummary& c : database.Cells()) {
        // ApplyUpdatesFrom keys its maps by the same upper-case names, so one f.cell finds its
        // entry in all of them.
        last[Upper(c.name)] = c.update;
        edition[Upper(c.name)] = c.edition;
    }
    std::vector<UpdateFileCheck> files;
    std::error_code ec;
    // With an error code a folder that cannot be opened yields no entries instead of an exception,
    // and the result is an empty list.
    for (const auto& e : std::filesystem::directory_iterator(source, ec)) {
        const int32_t n = UpdateNumberOfFile(e.path());
        if (!e.is_regular_file(ec) || n == 0)
            continue;
        files.push_back({CellNameOfFile(e.path()), n, e.path(), 0, {}});
    }
    // The pass below carries each cell's last update number from file to file, so lower numbers
    // must come first. The panel also relies on a cell's files standing together.
    std::sort(files.begin(), files.end(), [](const UpdateFileCheck& a, const UpdateFileCheck& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.updateNumber < b.updateNumber;
    });
    // For a cell at update 1 with acceptable files 1, 2, 4 and 5, file 1 is already applied and
    // file 2 is next, moving the last number to 2. File 4 is then a gap, and so is 5, because a
    // gap does not move the number.
    for (UpdateFileCheck& f : files) {
        auto it = last.find(f.cell);
        if (it == last.end())
            f.status = 3;
        else if (f.updateNumber <= it->second)
            f.status = 1;
        else if (!CheckUpdateIdentity(f.source, f.cell, edition[f.cell], &f.reason))
            f.status = 4;  // a later update of this cell then finds the gap it leaves
        else if (f.updateNumber == it->second + 1)
            f.status = 0, it->second = f.updateNumber;
        else
            f.status = 2;
    }
    return files;
}

TUpdatesPanelAX::TUpdatesPanelAX(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
}

void TUpdatesPanelAX::SetDatabase(std::shared_ptr<GeoDatabase> database)
{
    database_ = std::move(database);
}

// Works in three stages: judge the whole folder, copy the accepted files one by one, then rescan
// once and tell the listeners. Files copied before a Stop still go through the last stage.
int TUpdatesPanelAX::ApplyUpdatesFrom(const std::filesystem::path& source,
                                      std::function<UpdateGapAnswer(const UpdateFileCheck&)> onGap)
{
    if (!database_) {
        emit Notify(tr("No chart database"));
        return 0;
    }
    // Taken before the rescan, so the frame sent at the end is the extent the cell had before its
    // updates.
    std::map<std::string, std::filesystem::path> bases;
    std::map<std::string, GeoRect> extents;
    for (const CellSummary& c : database_->Cells()) {
        bases[Upper(c.name)] = c.path;
        extents[Upper(c.name)] = c.extent;
    }
    const std::vector<UpdateFileCheck> files = CheckUpdateFiles(*database_, source);
    progress_->setRange(0, static_cast<int>(files.size()));
    int copied = 0, done = 0;
    std::string skipping;
    std::vector<std::string> updatedCells;
    for (const UpdateFileCheck& f : files) {
        // The signal carries the number of files finished before this one, while the bar already
        // counts it. The signal after the loop brings listeners to the full total, also after a
        // Stop.
        emit S57UpdatesProgress(done++, static_cast<int>(files.size()));
        progress_->setValue(done);
        if (f.status == 4) {
            emit Notify(tr("%1 refused: %2").arg(QString::fromStdString(f.source.filename().string()),
                                                  QString::fromStdString(f.reason)));
            continue;
        }
        // One name is enough to remember a skipped cell, because the files come sorted and a
        // cell's files are adjacent.
        if (f.status == 1 || f.status == 3 || f.cell == skipping)
            continue;
        if (f.status == 2) {
            // Continue falls through to the copy. Statuses were settled before the loop, so the
            // cell's later files still count as gaps and each asks again.
            const UpdateGapAnswer answer = onGap ? onGap(f) : UpdateGapAnswer::Skip;
            if (answer == UpdateGapAnswer::Stop)
                break;
            if (answer == UpdateGapAnswer::Skip) {
                skipping = f.cell;  // the later updates of this cell need this one
                emit Notify(tr("Update %1 of %2 skipped: an earlier update is missing")
                                .arg(f.updateNumber).arg(QString::fromStdString(f.cell)));
                continue;
            }
        }
        const std::filesystem::path base = bases[f.cell];
        // The copy takes the base's folder and stem and only the extension of the source: base
        // ZZ5DEMO1.000 and source zz5demo1.001 give ZZ5DEMO1.001 beside the base.
        const std::filesystem::path target = base.parent_path() / (base.stem().string() + f.source.extension().string());
        std::string error;
        if (!CopyFileWhole(f.source, target, &error)) {
            emit Notify(tr("Cannot copy %1: %2").arg(QString::fromStdString(f.source.string()), QString::fromStdString(error)));
            skipping = f.cell;  // its later updates would follow a missing one
            continue;
        }
        ++copied;
        // Comparing with the last entry is enough to list a cell once, again because its files are
        // adjacent.
        if (updatedCells.empty() || updatedCells.back() != f.cell)
            updatedCells.push_back(f.cell);
        emit Notify(tr("Update %1 of %2 copied").arg(f.updateNumber).arg(QString::fromStdString(f.cell)));
    }
    emit S57UpdatesProgress(static_cast<int>(files.size()), static_cast<int>(files.size()));
    if (copied > 0) {
        // GDAL applies the updates when the cells are read again.
        database_->Rescan();
        status_->setText(tr("%1 updates applied").arg(copied));
        emit DatabaseChanged();
        // A copy always adds its cell to the list, so with copied above zero there is a last
        // entry. With several cells updated, the chart goes to the last one.
        const GeoRect e = extents[updatedCells.back()];
        emit GoToFrame(e.west, e.south, e.east, e.north);
    } else {
        status_->setText(tr("No updates applied"));
    }
    // Also sent with 0 when nothing was copied. Without a database the method returns earlier and
    // only Notify is sent.
    emit S57Updates(copied);
    return copied;
}
