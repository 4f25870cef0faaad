// The main window.
#pragma once

#include <QMainWindow>

#include "platform/geodesy/cmgbase.h"

class QTimer;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    // The timers' handlers; callable directly (tests, the replay).
    void Timer1Timer();
    void Timer2Timer();

    void LoadSetup();
    // Ends the program the way the exit dialog's Exit does: timers off, settings saved, relief
    // programs asked to close, then the application quits.
    void ExitProgram();

    QTimer* Timer1 = nullptr;  // 100 ms main tick, enabled by LoadSetup
    QTimer* Timer2 = nullptr;  // 1 s housekeeping tick

    GeoPoint CourseVectorEnd{};
    GeoPoint Marker3D{};
    GeoPoint CursorMapPoint{};
    GeoPoint EditMapPoint{};
    GeoPoint EditMapPoint2{};

    int ToolBarButtonCount = 20;
    int ToolBarWidth = 0;
    uint8_t WeatherPickToggle = 0;
    uint8_t WeatherLayerDirty = 0;
    uint8_t LayerChangePending = 0;
    int SettingsApplyCountdown = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RunFirstTick();
    void LoadSetupPushControls();
    bool exiting_ = false;
};

extern TForm1* Form1;
