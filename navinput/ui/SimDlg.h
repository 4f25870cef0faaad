// "Simulated target": puts a target of kind 3 on the chart, starting at the chart centre and running
// on the course and speed the user gives, its start set back by an age; or changes or deletes the
// simulated target the target dialog shows.
#pragma once

#include <QDialog>

#include <functional>

#include "platform/geodesy/cmgbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;

class TSimDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSimDlg(QWidget* parent = nullptr);
    ~TSimDlg() override;

    void FormShow();
    void udSpeedChangingEx(int direction);
    void OKBtnClick();
    void CancelBtnClick();

    // Where a new target starts: the main chart's centre (tests and a program without a chart view
    // set it); empty: the main view's centre.
    std::function<GeoPoint()> ChartCentre;

    QLabel *txCourse = nullptr, *txSpeed = nullptr, *txAge = nullptr, *txTop = nullptr;
    QLineEdit *edCourse = nullptr, *edSpeed = nullptr, *edHour = nullptr, *edMin = nullptr;
    TUpDown *udCourse = nullptr, *udSpeed = nullptr, *udHour = nullptr, *udMin = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

    float SpeedValue = 0.0f;
    int CourseValue = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int EditedSlot() const;  // the simulated target the target dialog shows, else -1
};

extern TSimDlg* SimDlg;
