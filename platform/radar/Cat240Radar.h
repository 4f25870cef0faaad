// The radar component on ASTERIX category 240 video over UDP (multicast, unicast or loopback, as
// Rp.ini's "Video" section names it). A receiving thread reads the datagrams, checks every field
// and writes the spokes into the sweep picture; each completed turn of the antenna is one new
// picture, announced to the event sink through the owner's poster. Start waits for the first
// good spoke and fails with "no radar video on <address>:<port>" when none comes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/radar/CMRadar.h"
#include "platform/radar/Cat240.h"
#include "platform/radar/RadarPicture.h"
#include "platform/radar/RpIni.h"

// The component's range table: standard radar ranges in nautical miles, and their names.
inline constexpr double kRadarRangesNm[] = {0.125, 0.25, 0.5, 0.75, 1.5, 3, 6, 12, 24, 48};
inline constexpr const char* kRadarRangeNames[] = {"1/8", "1/4", "1/2", "3/4", "1.5", "3", "6", "12", "24", "48"};
inline constexpr double kMetresPerNm = 1852.0;

class TCat240Radar final : public ICMRadar {
public:
    TCat240Radar();
    ~TCat240Radar() override;

    HRESULT Start(const void* window) override;
    HRESULT Stop() override;
    HRESULT get_Property(int32_t id, TRadarValue* out) override;
    HRESULT put_Property(int32_t id, const TRadarValue& value) override;
    HRESULT GetOwnPosition(double* latitude, double* longitude, double* heading) override;
    HRESULT PutOwnPosition(double latitude, double longitude, double heading) override;
    HRESULT Draw(const TRadarDC& dc) override;
    HRESULT Advise(IRadarEvents* sink, TRadarEventPoster post) override;
    HRESULT Unadvise() override;
    std::string LastErrorText() const override;

    // What the receiver has seen since the last Start (tests, diagnostics).
    TCat240Stats Stats() const;
    uint16_t BoundPort() const { return boundPort_; }

private:
    struct EventHub {
        std::atomic<bool> pending{false};
        IRadarEvents* sink = nullptr;   // owner's thread only
    };
    void Receive();
    void OnSpoke(const TCat240Spoke& spoke);
    void ReadCalibration();
    int FrameStatusOf(double rangeMetres) const;

    mutable std::mutex mutex_;   // the picture, the settings it is drawn with, the stats, errors
    std::condition_variable firstSpoke_;
    TRadarPicture picture_;
    TCat240Reader reader_;
    TCat240Stats stats_;
    bool gotSpoke_ = false;
    std::string lastError_;

    std::thread thread_;
    std::atomic<bool> running_{false};
    int socket_ = -1;
    int wake_ = -1;  // eventfd that ends the receiving thread's wait
    uint16_t boundPort_ = 0;

    std::shared_ptr<EventHub> hub_ = std::make_shared<EventHub>();
    TRadarEventPoster post_;

    const GeoProjection* projection_ = nullptr;
    const GeoDeviceTransform* viewport_ = nullptr;
    double latitude_ = 0, longitude_ = 0, heading_ = 0;
    double range_ = kRadarRangesNm[5] * kMetresPerNm;
    int32_t clutter_ = 0x630000;  // gain 99
    int32_t palette_ = kRadarGreen;
    int32_t adjustOrient_ = 0;
    double adjustRange_ = 0, adjustX_ = 0, adjustY_ = 0;
    std::atomic<int32_t> frameStatus_{0};
};
