// The chart database panel.
#include "platform/chartengine/ui/DatabasePanel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TDBPanelAx::TDBPanelAx(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    names_ = new QComboBox(this);
    cells_ = new QTreeWidget(this);
    cells_->setHeaderLabels({tr("Cell"), tr("Level"), tr("Scale"), tr("Edition"), tr("Update"), tr("Issued"), tr("Remarks")});
    cells_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(names_);
    layout->addWidget(cells_);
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
    const QSignalBlocker block(names_);
    names_->clear();
    GeoDatabaseList list(folders_);
    for (int32_t i = 0; i < list.Count(); ++i) {
        std::string name;
        list.GetName(i, &name);
        names_->addItem(QString::fromStdString(name));
    }
    if (database_)
        names_->setCurrentText(QString::fromStdString(database_->Name()));
    cells_->clear();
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
        for (const std::string& m : c.messages)
            new QTreeWidgetItem(item, {QString(), QString(), QString(), QString(), QString(), QString(), QString::fromStdString(m)});
    }
}
