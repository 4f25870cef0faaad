// "S. A. R.": builds a search pattern from the own position or the chart centre and stores it as a
// route that starts at once, or as a line.
#pragma once

#include <QDialog>

#include <functional>

#include "platform/geodesy/cmgbase.h"
#include "userdata/SarPattern.h"

class QLineEdit;
class QPushButton;
class TRadioGroup;
class TUpDown;

class TSarDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSarDlg(QWidget* parent = nullptr);
    ~TSarDlg() override;

    // 0 route, 1 line. The stored object's id, 0 when nothing was stored.
    int32_t MakePattern(int asLine);
    void btnRouteClick();
    void btnLineClick();
    void btnCancelClick();
    void FormHide();
    void udCourseChangingEx();
    void udDistanseChangingEx();
    void udIterationsChangingEx();
    void udWidthChangingEx();

    // The pattern as the controls stand.
    TSarPatternSettings Settings() const;

    // Where the pattern starts; empty ones: the own-ship position and the main view's centre.
    std::function<GeoPoint()> OwnPosition;
    std::function<GeoPoint()> ChartCentre;
    // The route and line tools' finish (the route bar's OK, the line bar's OK); may be empty.
    std::function<void()> FinishRouteTool;
    std::function<void()> FinishLineTool;

    TRadioGroup *rgType = nullptr, *rgStart = nullptr;
    QLineEdit *edCourse = nullptr, *edDistance = nullptr, *edIterations = nullptr, *edWidth = nullptr;
    TUpDown *udCourse = nullptr, *udDistanse = nullptr, *udIterations = nullptr, *udWidth = nullptr;
    QPushButton *btnRoute = nullptr, *btnLine = nullptr, *btnCancel = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
};

extern TSarDlg* SarDlg;

// The route bar's SAR button: shows the dialog (created on first use).
void ShowSarDialog();
