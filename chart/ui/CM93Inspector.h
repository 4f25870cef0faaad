// The chart object inspector window: a small stay-on-top tool window listing the chart objects
// picked under the cursor with their class and attributes; selecting one highlights it on the
// chart, hiding the window removes the highlight.
#pragma once

#include <QWidget>

#include <vector>

#include "platform/chartengine/ChartTypes.h"
#include "platform/geodesy/cmgbase.h"

class TForm1;
class TXObjectInspector;

class TCM93Inspector : public QWidget {
    Q_OBJECT
public:
    explicit TCM93Inspector(QWidget* owner = nullptr);
    ~TCM93Inspector() override;

    // The objects listed (replacing what was shown); an empty list shows none.
    void SetInfo(const std::vector<goGUID>& objects);
    // The selection handler: the object highlighted on the main chart, the chart repainted.
    void XObjectInspector1SelectObject(QObject* Sender, const goGUID& object);
    void FormHide(QObject* Sender);

    TXObjectInspector* XObjectInspector1 = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
};

extern TCM93Inspector* CM93Inspector;

// The chart mouse's object query: picks the chart objects within 3 pixels of a map point and shows
// them in the inspector, placing it at the chart's right edge above the window's bottom when it
// was hidden. The inspector window is made on first need. Returns the number of objects listed.
int ShowChartObjectsAt(TForm1* form, GeoPoint position);

// Pixels around the cursor within which chart objects are picked.
inline constexpr int kObjectPickRadius = 3;
