// The chart object inspector.
#include "platform/chartengine/ui/ObjectInspector.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TXObjectInspector::TXObjectInspector(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    layout->addWidget(tree_);
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnCurrentItemChanged(item); });
}

void TXObjectInspector::SetInfo(const std::vector<goGUID>& objects)
{
    objects_ = objects;
}

int TXObjectInspector::ObjectCount() const
{
    return static_cast<int>(objects_.size());
}

void TXObjectInspector::OnCurrentItemChanged(QTreeWidgetItem* item) {}
