// The chart database panel.
#include "platform/chartengine/ui/DatabasePanel.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QVBoxLayout>

TDBPanelAx::TDBPanelAx(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    names_ = new QComboBox(this);
    cells_ = new QTreeWidget(this);
    layout->addWidget(names_);
    layout->addWidget(cells_);
}

void TDBPanelAx::SetDatabase(const EngineFolders& folders, std::shared_ptr<GeoDatabase> database)
{
    folders_ = folders;
    database_ = std::move(database);
    Fill();
}

void TDBPanelAx::Fill() {}
