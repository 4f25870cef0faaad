// The chart update panel: copies update files (.001, .002, ...) from a folder beside their base
// cells in the database, checks each cell's update sequence, and re-opens the database so GDAL
// applies them. A gap in the sequence asks the caller to continue, skip the cell or stop.
#pragma once

#include "platform/chartengine/ChartDatabase.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;

// One update file found in a source folder for a cell of the database.
struct UpdateFileCheck {
    std::string cell;
    int32_t updateNumber = 0;   // from the file name's extension
    std::filesystem::path source;
    int status = 0;             // 0 next in sequence, 1 already applied, 2 gap before it, 3 no such cell,
                                // 4 refused: its name, data set name, edition or number disagree
    std::string reason;         // why it was refused
};

// What the panel's caller answers when an update is out of sequence.
enum class UpdateGapAnswer { Continue, Skip, Stop };

// Checks the update files of a source folder against the database's cells: sequence, and each
// file's own identification against the cell's name and edition (read, nothing copied). Files
// come in cell, then update-number order.
std::vector<UpdateFileCheck> CheckUpdateFiles(const GeoDatabase& database, const std::filesystem::path& source);

class TUpdatesPanelAX : public QWidget {
    Q_OBJECT
public:
    explicit TUpdatesPanelAX(QWidget* parent = nullptr);
    // The database stays shared with the caller while the panel holds it.
    void SetDatabase(std::shared_ptr<GeoDatabase> database);
    // Copies the updates of a folder; `onGap` decides at a gap (default: Skip). Returns the number
    // of files copied; fires S57Updates at the end and DatabaseChanged when any was copied.
    int ApplyUpdatesFrom(const std::filesystem::path& source,
                         std::function<UpdateGapAnswer(const UpdateFileCheck&)> onGap = {});
    QWidget* GetDefaultInterface() { return this; }

signals:
    void DatabaseChanged();
    void Notify(const QString& text);
    void S57Updates(int applied);
    void S57UpdatesProgress(int done, int total);
    // Centre the chart on a cell that was updated (its extent, map units).
    void GoToFrame(int west, int south, int east, int north);

private:
    std::shared_ptr<GeoDatabase> database_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
};
