// The chart object inspector.
#include "platform/chartengine/ui/ObjectInspector.h"

#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/S57Catalogue.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// "3,1" of an enumerated list reads "3 red, 1 white".
QString ValueText(const S57Catalogue& catalogue, int32_t code, const std::string& value)
{
    // A code the catalogue does not know, or an attribute of another type, keeps its raw text, so
    // commas in free text are not taken for separators.
    const AttributeEntry* a = catalogue.Attribute(code);
    if (!a || (a->type != AttributeType::Enumerated && a->type != AttributeType::List))
        return QString::fromStdString(value);
    QStringList parts;
    for (const QString& item : QString::fromStdString(value).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = item.trimmed().toInt(&ok);
        // An item that is not a number, or whose number has no meaning in the catalogue, stays in
        // the result as plain text, so nothing of the value is lost except empty items.
        const std::string meaning = ok ? catalogue.ValueMeaning(code, v) : std::string();
        parts << (meaning.empty() ? item.trimmed() : item.trimmed() + " " + QString::fromStdString(meaning));
    }
    return parts.join(", ");
}

}  // namespace

TXObjectInspector::TXObjectInspector(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({tr("Object"), tr("Value")});
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tree_);
    // Mouse and keyboard both move the current item, so either way of selecting reaches the
    // handler.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnCurrentItemChanged(item); });
}

// Each object gets exactly one top-level row, in the order of objects_. OnCurrentItemChanged turns
// a row number back into an object by that match, so a row must never be left out or sorted
// elsewhere.
void TXObjectInspector::SetInfo(const std::vector<goGUID>& objects)
{
    objects_ = objects;
    // Clearing and filling the tree can change its current item; blocked until the method returns,
    // that does not emit SelectObject.
    const QSignalBlocker block(tree_);
    tree_->clear();
    const S57Catalogue& catalogue = S57Catalogue::Instance();
    for (const goGUID& g : objects_) {
        auto* top = new QTreeWidgetItem(tree_);
        ChartObject o;
        // The null test comes first because GetObject is called through the handle. A failed
        // object still keeps its row, which holds the later row numbers in step with objects_.
        if (!g.database || FAILED(g.database->GetObject(g.id, &o))) {
            top->setText(0, QString::fromStdString(GuidToText(g.id)));
            top->setText(1, tr("not found"));
            continue;
        }
        const ObjectClassEntry* c = catalogue.Class(o.ClassCode());
        top->setText(0, QString::fromStdString(o.ClassAcronym()));
        top->setText(1, QString::fromStdString((c ? c->name : std::string("unknown class")) + " (" + CellStemOf(o.Id()) + ")"));
        for (const auto& [code, value] : o.Attributes()) {
            auto* child = new QTreeWidgetItem(top);
            const AttributeEntry* a = catalogue.Attribute(code);
            // An attribute missing from the catalogue is listed by its number and gets no tooltip.
            child->setText(0, a ? QString::fromStdString(a->acronym) : QString::number(code));
            child->setToolTip(0, a ? QString::fromStdString(a->name) : QString());
            child->setText(1, ValueText(catalogue, code, value));
        }
    }
}

int TXObjectInspector::ObjectCount() const
{
    return static_cast<int>(objects_.size());
}

void TXObjectInspector::OnCurrentItemChanged(QTreeWidgetItem* item)
{
    // Qt passes null when there is no current item any more.
    if (!item)
        return;
    // Climbs from an attribute row to its object's row, so selecting any attribute reports the
    // object that owns it.
    while (item->parent())
        item = item->parent();
    const int index = tree_->indexOfTopLevelItem(item);
    if (index >= 0 && static_cast<size_t>(index) < objects_.size())
        emit SelectObject(objects_[index]);
}
