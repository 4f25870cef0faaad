// The chart object inspector: lists picked chart objects (class, cell, attributes with their
// meanings from the catalogue) and reports the one the user selects.
#pragma once

#include "platform/chartengine/ChartTypes.h"

#include <QMetaType>
#include <QWidget>

#include <vector>

Q_DECLARE_METATYPE(goGUID)

class QTreeWidget;
class QTreeWidgetItem;

class TXObjectInspector : public QWidget {
    Q_OBJECT
public:
    explicit TXObjectInspector(QWidget* parent = nullptr);
    // Lists the objects (replacing what was shown). Objects that cannot be opened are listed by id.
    void SetInfo(const std::vector<goGUID>& objects);
    int ObjectCount() const;
    QTreeWidget* Tree() const { return tree_; }

signals:
    // The user selected an object of the list.
    void SelectObject(const goGUID& object);

private:
    void OnCurrentItemChanged(QTreeWidgetItem* item);
    QTreeWidget* tree_ = nullptr;
    std::vector<goGUID> objects_;
};
