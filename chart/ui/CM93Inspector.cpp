// The chart object inspector window.
#include "chart/ui/CM93Inspector.h"

#include <QFont>
#include <QHideEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "core/RedrawRequests.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "platform/chartengine/ui/ObjectInspector.h"

TCM93Inspector* CM93Inspector = nullptr;

TCM93Inspector::TCM93Inspector(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CM93Inspector"));
    setWindowTitle(QStringLiteral("Chart Object Inspector"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
    resize(1107, 194);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    XObjectInspector1 = new TXObjectInspector(this);
    XObjectInspector1->setObjectName(QStringLiteral("XObjectInspector1"));
    layout->addWidget(XObjectInspector1);
    connect(XObjectInspector1, &TXObjectInspector::SelectObject, this,
            [this](const goGUID& object) { XObjectInspector1SelectObject(XObjectInspector1, object); });
    RegisterForm(this);
    if (CM93Inspector == nullptr) CM93Inspector = this;
}

TCM93Inspector::~TCM93Inspector()
{
    if (CM93Inspector == this) CM93Inspector = nullptr;
}

void TCM93Inspector::SetInfo(const std::vector<goGUID>& objects)
{
    XObjectInspector1->SetInfo(objects);
    // Attributes by their catalogue names, the acronym kept beside for those who know it.
    QTreeWidget* tree = XObjectInspector1->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* object = tree->topLevelItem(i);
        for (int k = 0; k < object->childCount(); ++k) {
            QTreeWidgetItem* attribute = object->child(k);
            const QString name = attribute->toolTip(0);
            if (!name.isEmpty()) attribute->setText(0, name + QStringLiteral(" (") + attribute->text(0) + QLatin1Char(')'));
        }
    }
}

void TCM93Inspector::XObjectInspector1SelectObject(QObject*, const goGUID& object)
{
    if (MainMapView == nullptr) return;
    // The id names its cell; an id of another database than the view's is not shown.
    if (object.database && MainMapView->Manager != nullptr && object.database != MainMapView->Manager->Database) return;
    // Highlighted where it lies: centring would also put the view at the object's chart level
    // behind the scale control's back.
    MainMapView->ShowObject(GuidToText(object.id), false);
    RedrawRequest = 1;
}

void TCM93Inspector::FormHide(QObject*)
{
    if (MainMapView != nullptr) MainMapView->ShowObject({}, false);
    RedrawRequest = 1;
}

void TCM93Inspector::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) FormHide(this);
}

int ShowChartObjectsAt(TForm1* form, GeoPoint position)
{
    if (form == nullptr) return 0;
    if (CM93Inspector == nullptr) new TCM93Inspector(form);
    TCM93Inspector* inspector = CM93Inspector;
    std::vector<goGUID> objects;
    // A failed pick shows an empty list.
    if (MainMapView == nullptr || !MainMapView->PickObjectsAt(position, kObjectPickRadius, &objects)) objects.clear();
    if (inspector->isHidden()) {
        // Shown first: the window's frame counts in its place, and is known once it is shown.
        inspector->show();
        const QRect frame = inspector->frameGeometry();
        int left = form->CM93 != nullptr ? form->CM93->width() : 0;
        const QPoint origin = form->mapToGlobal(QPoint(0, 0));
        // The chart's right edge, kept on the screen when the chart is as wide as the window.
        left = std::max(0, std::min(left, form->width() - frame.width()));
        // At the foot of the window, but above the side panel's alarm and notice line.
        int bottom = form->height();
        if (form->Notice != nullptr && form->Notice->isVisible()) bottom = form->Notice->mapTo(form, QPoint(0, 0)).y();
        inspector->move(origin.x() + left, origin.y() + bottom - frame.height());
    }
    // The highlight belongs to the last list: a new pick takes it away.
    if (MainMapView != nullptr && !MainMapView->SelectedObject.IsNull()) {
        MainMapView->ShowObject({}, false);
        RedrawRequest = 1;
    }
    inspector->SetInfo(objects);
    return static_cast<int>(objects.size());
}
