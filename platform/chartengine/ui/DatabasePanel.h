// The chart database panel: the databases of the charts folder, the current one's cells with
// edition, update, level, scale, coverage and the messages met while reading them.
#pragma once

#include "platform/chartengine/ChartDatabase.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QTreeWidget;

class TDBPanelAx : public QWidget {
    Q_OBJECT
public:
    explicit TDBPanelAx(QWidget* parent = nullptr);
    // Shows the databases under the folders and the cells of `database` (may be null).
    void SetDatabase(const EngineFolders& folders, std::shared_ptr<GeoDatabase> database);
    std::shared_ptr<GeoDatabase> Database() const { return database_; }
    QWidget* GetDefaultInterface() { return this; }
    QTreeWidget* Cells() const { return cells_; }

signals:
    // The user chose another database by name.
    void DatabaseChanged(const QString& name);

private:
    void Fill();
    EngineFolders folders_;
    std::shared_ptr<GeoDatabase> database_;
    QComboBox* names_ = nullptr;
    QTreeWidget* cells_ = nullptr;
};
