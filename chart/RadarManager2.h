// The chart program's single owner of the radar overlay component: creates and releases it, binds
// it to the main chart view, starts and stops its processor, forwards the own position, range,
// clutter, palette and alignment trims, reads its range table, answers its new-picture event and
// keeps the per-scale calibration of RPFiles/Rp.ini. Like the other managers it keeps a state and
// a last-error text and throws nothing. GUI thread only: the component's events arrive through
// RadarEventPoster, which the windows set to a queued call on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/radar/CMRadar.h"

class MapView;

class RadarManager2 {
public:
    using Callback = int32_t (*)(int32_t event, int32_t status, const char* text);

    // The component's event sink: dispatch id 1 (a new picture) goes to the owner.
    class RadarSink : public IRadarEvents {
    public:
        HRESULT Invoke(int32_t dispatchId) override;
        RadarManager2* m_pOwner = nullptr;
        ICMRadar* m_pRadar = nullptr;
    };

    RadarManager2();
    virtual ~RadarManager2();
    RadarManager2(const RadarManager2&) = delete;
    RadarManager2& operator=(const RadarManager2&) = delete;

    int32_t Init(MapView* view);
    void UnInit();
    void Start(const void* window);
    void Stop();
    int32_t CMRadar_OnNewFrame();
    void SetClutter(int32_t sea, int32_t rain, int32_t gain);
    void SetRange(double metres);
    void SetPos(double latitude, double longitude, double heading);
    int32_t GetRanges();
    int32_t Draw(const TRadarDC& dc);
    int32_t SetMapView(MapView* view);
    void ReadState();
    void SetPalette(int32_t palette);
    void SetAdjustments(int32_t orient, double range, double dx, double dy);
    void ReadAdjustments();
    int32_t SetAzimuthCorrection(int32_t level, int32_t value);
    int32_t SetADCStrobDelay(int32_t level, int32_t value);
    int32_t SetDistanceCorrection(int32_t level, int32_t value);
    int32_t GetAzimuthCorrection(int32_t level);
    int32_t GetADCStrobDelay(int32_t level);
    int32_t GetDistanceCorrection(int32_t level);
    void SetScale(int32_t level);
    void ReadScales();

    Callback m_pCallback = nullptr;
    int32_t m_nState = 0;
    std::string m_strLastError = "No error (yet).";
    int32_t m_bRunning = 0;
    std::vector<double> m_Ranges;
    std::vector<std::string> m_RangeNames;
    std::vector<int32_t> m_ScaleOfRange;
    int32_t m_nRPScaleMax = 0;
    double m_dLat = 0, m_dLon = 0, m_dHeading = 0;
    double m_dRange = 0;
    int32_t m_nSea = 0, m_nRain = 0, m_nGain = 0;
    int32_t m_nFrameStatus = 0;
    int32_t m_nDrawMaxRange = 1;
    int32_t m_nPalette = 0;
    int32_t m_nAdjustOrient = 0;
    double m_dAdjustRange = 0, m_dAdjustX = 0, m_dAdjustY = 0;
    ICMRadar* m_pICMRadar = nullptr;
    MapView* m_pMapView = nullptr;
    RadarSink* m_pSink = nullptr;

private:
    // State at least 1 and a component to talk to; otherwise the "not initialized" failure.
    bool Ready(const char* method);
    void Fail(int32_t state, std::string text);
    int32_t WriteCalibration(const char* method, const char* key, int32_t level, int32_t value);
    int32_t ReadCalibration(const char* method, const char* key, int32_t level);
};

// The manager of the main view, or null (no overlay, or its Init failed).
extern RadarManager2* TheRadarManager;
// How the component's events reach the GUI thread; set by the windows before a manager is made.
extern TRadarEventPoster RadarEventPoster;

// Stops the overlay when a manager exists and its processor runs (the exit paths).
void StopRadarOverlay();
