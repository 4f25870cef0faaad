/*
 * Connects the radar manager to the chart window: its lifetime, its drawing, its on/off button and
 * the sensor dialog's adjustments. InstallRadarOverlay fills in the hooks through which the engine
 * creates and deletes the manager and the painters draw it. ToggleRadarOverlay then starts or
 * stops that manager, and SendRadarPosition and RefreshRadarOverlay act only while it runs. The
 * shared state is TheRadarManager, which is null until CreateManager succeeds and again after
 * DeleteManager, so code here tests it before use.
 */
#include "chart/ui/RadarOverlay.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "chart/RadarManager2.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/RadarWindows.h"
#include "navinput/NmeaParser.h"
#include "core/OwnShipPosition.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/ui/RadarTrimLink.h"
#include "platform/geodesy/cmgbase.h"
#include "platform/os/MessageBox.h"

namespace {

// The sensor dialog's view of the manager.
class TManagerTrimLink final : public TRadarTrimLink {
public:
    // TrimLink is a static object that outlives any one manager, so each call looks at the global
    // pointer afresh. Without a manager the getters answer false or 0 and the setters do nothing.
    bool Running() const override { return TheRadarManager != nullptr && TheRadarManager->m_bRunning; }
    int AdjustOrient() const override { return TheRadarManager ? TheRadarManager->m_nAdjustOrient : 0; }
    double AdjustRange() const override { return TheRadarManager ? TheRadarManager->m_dAdjustRange : 0.0; }
    int ScaleMax() const override { return TheRadarManager ? TheRadarManager->m_nRPScaleMax : 0; }
    void SetAdjustments(int orient, double range, double x, double y) override
    {
        if (TheRadarManager) TheRadarManager->SetAdjustments(orient, range, x, y);
    }
    void SetScale(int level) override
    {
        if (TheRadarManager) TheRadarManager->SetScale(level);
    }
    int GetADCStrobDelay(int level) override { return TheRadarManager ? TheRadarManager->GetADCStrobDelay(level) : 0; }
    int GetDistanceCorrection(int level) override { return TheRadarManager ? TheRadarManager->GetDistanceCorrection(level) : 0; }
    int GetAzimuthCorrection(int level) override { return TheRadarManager ? TheRadarManager->GetAzimuthCorrection(level) : 0; }
    void SetADCStrobDelay(int level, int value) override
    {
        if (TheRadarManager) TheRadarManager->SetADCStrobDelay(level, value);
    }
    void SetDistanceCorrection(int level, int value) override
    {
        if (TheRadarManager) TheRadarManager->SetDistanceCorrection(level, value);
    }
    void SetAzimuthCorrection(int level, int value) override
    {
        if (TheRadarManager) TheRadarManager->SetAzimuthCorrection(level, value);
    }
    void Stop() override
    {
        if (TheRadarManager && TheRadarManager->m_bRunning) TheRadarManager->Stop();
    }
    bool Start(QWidget* window) override
    {
        if (!TheRadarManager) return false;
        TheRadarManager->Start(window);
        // Success is read back from the running flag after the call, as ToggleRadarOverlay does
        // too.
        return TheRadarManager->m_bRunning != 0;
    }
};
TManagerTrimLink TrimLink;

void CreateManager(TForm1* form)
{
    auto* manager = new RadarManager2;
    if (manager->Init(MainMapView) != 0) {
        // The text is copied out first because the string belongs to the manager deleted on the
        // next line.
        const std::string text = manager->m_strLastError;
        delete manager;
        ShowMessageBox(text, "Radar Error", MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
        // The overlay stays off for the rest of the run.
        RadarOverlayEnabled = 0;
        if (form->RadarBtn) form->RadarBtn->setEnabled(false);
        return;
    }
    manager->m_pCallback = OnRadarFrame;
    // Published only after Init has returned 0 and the callback is set, so a manager that failed
    // to initialise is never seen through the global pointer.
    TheRadarManager = manager;
}

void DeleteManager(TForm1* form)
{
    if (TheRadarManager == nullptr) return;
    // The overlay goes with its manager; a new one starts again from the button.
    if (Radar) Radar->hide();
    if (form->RadarBtn) form->RadarBtn->SetDown(false);
    delete TheRadarManager;  // stops a running processor first
    // Cleared at once, since the null tests in the hooks and the trim link would otherwise let a
    // dangling pointer through.
    TheRadarManager = nullptr;
}

}  // namespace

void InstallRadarOverlay(TForm1* form)
{
    // Queued delivery runs the job later from the event loop of the application object's thread,
    // not inside the caller. With no application object the job is dropped.
    RadarEventPoster = [](std::function<void()> job) {
        if (qApp != nullptr) QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection);
    };
    // The lambdas hold the bare form pointer, so the form must outlive their use.
    ChartEngineHooks.createRadarManager = [form] { CreateManager(form); };
    ChartEngineHooks.deleteRadarManager = [form] { DeleteManager(form); };
    OverlayHooks.drawRadar = [form](QPainter& canvas) {
        if (TheRadarManager == nullptr || !TheRadarManager->m_bRunning) return;
        // The pixels are written directly, which needs a 32-bit QImage under the painter; on
        // another device or depth nothing is drawn.
        auto* image = dynamic_cast<QImage*>(canvas.device());
        if (image == nullptr || image->depth() != 32) return;
        // Straight into the layer's pixels, origin at the chart view's centre as the view has it.
        TRadarDC dc;
        dc.pixels = reinterpret_cast<uint32_t*>(image->bits());
        dc.width = image->width();
        dc.height = image->height();
        // The stride counts pixels, not bytes: a row of 3200 bytes gives 800.
        dc.stride = static_cast<int>(image->bytesPerLine() / 4);
        // Half the view's size, relative to its own corner: left 100 and right 900 give 400, not
        // 500.
        dc.originX = (form->ChartRect.right - form->ChartRect.left) >> 1;
        dc.originY = (form->ChartRect.bottom - form->ChartRect.top) >> 1;
        TheRadarManager->Draw(dc);
    };
    OverlayHooks.radarStatus = [](int* state, int* frameStatus) {
        // On false both outputs are left untouched, so the caller must not read them.
        if (TheRadarManager == nullptr) return false;
        *state = TheRadarManager->m_nState;
        *frameStatus = TheRadarManager->m_nFrameStatus;
        return true;
    };
    OverlayHooks.acknowledgeRadarFailure = [] {
        if (TheRadarManager) TheRadarManager->m_nState = 1;
    };
    OverlayHooks.showRadarPulse = [](const std::string& text) {
        if (RadarCtrl) RadarCtrl->txPulse->setText(QString::fromStdString(text));
    };
    TheRadarTrimLink = &TrimLink;
    if (Radar == nullptr) new TRadar(form);
    if (RadarCtrl == nullptr) new TRadarCtrl(form);
}

void RemoveRadarOverlay()
{
    // Stopping comes first, while the hooks and window pointers are still in place.
    StopRadarOverlay();
    // Cleared only if it still points to this link, so one installed by other code stays.
    if (TheRadarTrimLink == &TrimLink) TheRadarTrimLink = nullptr;
    OverlayHooks.drawRadar = nullptr;
    OverlayHooks.radarStatus = nullptr;
    OverlayHooks.acknowledgeRadarFailure = nullptr;
    OverlayHooks.showRadarPulse = nullptr;
    RadarEventPoster = nullptr;
    Radar = nullptr;
    RadarCtrl = nullptr;
}

void ToggleRadarOverlay(TForm1* form)
{
    // When the radar can't be used, the button is released again so that it doesn't look switched
    // on.
    if (!RadarOverlayEnabled || TheRadarManager == nullptr || form->RadarBtn == nullptr) {
        if (form->RadarBtn) form->RadarBtn->SetDown(false);
        return;
    }
    QWidget* weather = FindForm(QStringLiteral("WeatherDlg"));
    // The button's state is taken as the wanted one: down starts the radar, up stops it.
    if (form->RadarBtn->Down()) {
        // Wiped before the start so that no picture from an earlier run remains in the bitmap.
        if (!form->RadarBitmap.isNull()) form->RadarBitmap.fill(Qt::white);
        if (Radar) Radar->CMOlay->update();
        TheRadarManager->Start(form);
        if (!TheRadarManager->m_bRunning) {
            // No video (or no socket): say so, and leave the overlay off.
            const std::string text = TheRadarManager->m_strLastError;
            form->RadarBtn->SetDown(false);
            ShowMessageBox(text, "Radar Error", MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
            return;
        }
        // Must follow a successful Start, because SendRadarPosition returns without sending while
        // the manager isn't running.
        SendRadarPosition();
        if (RadarCtrl) RadarCtrl->show();
        // Puts the weather dialog just right of the control window: a width of 200 moves it to x =
        // 200 at the same height. Switching off moves it back to x = 0.
        if (weather && RadarCtrl) weather->move(RadarCtrl->width(), weather->y());
        if (Radar) Radar->show();
        PaintRadarLayer(form);
    } else {
        if (Radar) Radar->hide();
        if (RadarCtrl) RadarCtrl->hide();
        if (TheRadarManager->m_bRunning) TheRadarManager->Stop();
        if (weather) weather->move(0, weather->y());
    }
}

void SendRadarPosition()
{
    if (TheRadarManager == nullptr || !TheRadarManager->m_bRunning) return;
    // The y coordinate is passed before x, both converted by nrm2deg.
    TheRadarManager->SetPos(nrm2deg(RadarAntennaPos.y), nrm2deg(RadarAntennaPos.x), OwnHeading);
}

void RefreshRadarOverlay(TForm1* form)
{
    if (!RadarOverlayEnabled || TheRadarManager == nullptr || !TheRadarManager->m_bRunning) return;
    // The range is applied before the repaint, so the layer is drawn after the change.
    if (RadarCtrl) RadarCtrl->ApplyRange();
    PaintRadarLayer(form);
}
