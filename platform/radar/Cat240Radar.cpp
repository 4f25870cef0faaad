/*
 * Receives radar video over UDP on a thread of its own and draws the gathered picture on the
 * owner's call. Start opens the socket, starts the thread and waits for a first spoke. Each
 * datagram then passes through the reader, whose spokes OnSpoke adds to the picture; a completed
 * turn queues one event to the owner. Settings arrive through put_Property and PutOwnPosition and
 * take effect when Draw next places the picture. mutex_ guards the picture, the reader and the
 * settings shared by the two threads, and Stop must be called without it because it joins the
 * receiver.
 */
#include "platform/radar/Cat240Radar.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/chartengine/Projection.h"
#include "platform/os/IniFile.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kRangeCount = std::size(kRadarRangesNm);

// Metres of ground along the meridian per radian of latitude.
double MeridianRadius(double latRad)
{
    const double s = std::sin(latRad);
    // The ellipsoid's meridian curvature: about 6335 km at the equator and 6400 km at the poles,
    // so a degree of latitude is slightly longer in the north.
    return kWgs84A * (1 - kWgs84E2) / std::pow(1 - kWgs84E2 * s * s, 1.5);
}
}  // namespace

TRadarComponentFactory RadarComponentFactory;

std::unique_ptr<ICMRadar> CreateCMRadar()
{
    // A factory that is set decides alone: its result is returned even when null, with no fallback
    // to the real component.
    if (RadarComponentFactory) return RadarComponentFactory();
    return std::make_unique<TCat240Radar>();
}

// Reals round to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RadarValueAsInt(const TRadarValue& value)
{
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // Checked before rounding, as a result outside 32 bits could not be represented; NaN and
        // the infinities also end as 0.
        if (!std::isfinite(*d) || *d >= 2147483647.5 || *d <= -2147483648.5) return 0;
        return static_cast<int32_t>(std::lround(*d));
    }
    return 0;
}

// The 0 for other kinds looks like a real zero, so a caller that must tell them apart tests the
// kind first, as put_Property does.
double RadarValueAsDouble(const TRadarValue& value)
{
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    return 0;
}

TCat240Radar::TCat240Radar() = default;

TCat240Radar::~TCat240Radar()
{
    // The thread uses this object's members, so it is joined before they are destroyed. Unadvise
    // then clears the sink for jobs still queued, which keep the hub alive themselves.
    Stop();
    Unadvise();
}

std::string TCat240Radar::LastErrorText() const
{
    const std::lock_guard lock(mutex_);
    return lastError_;
}

TCat240Stats TCat240Radar::Stats() const
{
    const std::lock_guard lock(mutex_);
    return stats_;
}

void TCat240Radar::ReadCalibration()
{
    // The calibration of the scale the current range belongs to ("Range.<i>" names its scale).
    const IniFile ini(RpIniForReading());
    // The smallest listed range that covers range_ wins, given an ascending table; beyond the
    // table the last entry serves. The factor 0.999 lets a range a hair above an entry, by
    // rounding, still match it.
    size_t index = kRangeCount - 1;
    for (size_t i = 0; i < kRangeCount; ++i) {
        if (kRadarRangesNm[i] * kMetresPerNm >= range_ * 0.999) {
            index = i;
            break;
        }
    }
    const std::string entry = ini.ReadString("Radar", "Range." + std::to_string(index), "");
    int scale = 1;
    // The scale is the number after the last comma: an entry ending in ",3" selects section
    // "Scale3". No comma, no number or a value below 1 gives scale 1.
    if (const size_t comma = entry.rfind(','); comma != std::string::npos) scale = std::atoi(entry.c_str() + comma + 1);
    if (scale < 1) scale = 1;
    const std::string section = "Scale" + std::to_string(scale);
    TRadarCalibration c;
    const int azimuth = ini.ReadInteger(section, "AzimuthCorrection", 0);
    // Negative corrections wrap into 16 bits: -100 becomes 65436, which adds the same as -100 in
    // 16-bit arithmetic.
    c.azimuth = static_cast<uint16_t>(static_cast<uint32_t>(azimuth) & 0xFFFF);
    // Negative values are raised to 0 before the cast, which would otherwise turn -1 into
    // 4294967295.
    c.strobeDelay = static_cast<uint32_t>(std::max(0, ini.ReadInteger(section, "ADCStrobDelay", 0)));
    c.distanceMetres = std::max(0, ini.ReadInteger(section, "DistanceCorrection", 0));
    const std::lock_guard lock(mutex_);
    picture_.SetCalibration(c);
}

// Blocks the caller until the first spoke arrives or the source's wait time runs out. A call while
// running changes nothing and succeeds.
HRESULT TCat240Radar::Start(const void* window)
{
    if (window == nullptr) return E_INVALIDARG;
    if (running_) return S_OK;
    const TRadarVideoSource source = ReadRadarVideoSource();
    ReadCalibration();
    // Takes mutex_ itself, so it must be called without it. The descriptors go back to -1 so that
    // a later Stop does not close them again. Callers build the text first, so errno is read
    // before close can change it.
    auto fail = [&](const std::string& text) {
        if (socket_ >= 0) ::close(socket_);
        if (wake_ >= 0) ::close(wake_);
        socket_ = wake_ = -1;
        const std::lock_guard lock(mutex_);
        lastError_ = text;
        return E_FAIL;
    };

    in_addr group{};
    // Accepts a dotted IPv4 address only; a host name is not resolved and fails here.
    if (inet_pton(AF_INET, source.address.c_str(), &group) != 1) return fail("bad radar video address " + source.Text());
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Gives Stop a descriptor to write to, so that it can end the receiver's poll at once.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (socket_ < 0 || wake_ < 0) return fail(std::string("no socket for radar video: ") + std::strerror(errno));
    const int one = 1;
    // Both options must precede bind to let another socket share the port.
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(socket_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    // Asks for 4 MiB, to hold datagrams that arrive while Draw keeps the receiver waiting for
    // mutex_. The kernel may grant less, and reception goes on with that.
    const int buffer = 4 << 20;
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    const bool multicast = IN_MULTICAST(ntohl(group.s_addr));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(source.port);
    // A unicast address must belong to this machine, or bind fails; a multicast group is joined
    // separately below.
    local.sin_addr = multicast ? in_addr{htonl(INADDR_ANY)} : group;
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return fail("cannot receive radar video on " + source.Text() + ": " + std::strerror(errno));
    if (multicast) {
        ip_mreq join{};
        join.imr_multiaddr = group;
        join.imr_interface.s_addr = htonl(INADDR_ANY);
        if (setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
            // No multicast route (a machine without a network): try the loopback interface.
            join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
            if (setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0)
                return fail("cannot join radar video group " + source.Text() + ": " + std::strerror(errno));
        }
    }
    // With port 0 the system picks a free port, so the real number is read back from the socket.
    sockaddr_in bound{};
    socklen_t boundLength = sizeof bound;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    boundPort_ = ntohs(bound.sin_port);

    {
        // Everything of an earlier run is cleared before the thread starts. A leftover gotSpoke_
        // would end the wait below at once, and an old message index could make a restarted
        // sender's records look stale.
        const std::lock_guard lock(mutex_);
        gotSpoke_ = false;
        stats_ = {};
        reader_ = TCat240Reader{};
        picture_.Clear();
    }
    // Set before the thread starts, since Receive leaves its loop when it finds this false.
    running_ = true;
    thread_ = std::thread([this] { Receive(); });

    std::unique_lock lock(mutex_);
    // The wait releases mutex_, which the receiver needs to deliver a spoke. The predicate covers
    // a spoke that came before the wait began as well as spurious wakeups.
    firstSpoke_.wait_for(lock, std::chrono::milliseconds(source.waitMs), [this] { return gotSpoke_; });
    const bool video = gotSpoke_;
    // Released before Stop, which joins a thread that may itself be waiting for mutex_, and before
    // fail, which locks it again.
    lock.unlock();
    if (!video) {
        Stop();
        return fail("no radar video on " + source.Text());
    }
    return S_OK;
}

// Clears the flag, wakes the poll and joins before closing the descriptors, so the receiver never
// polls a closed one. It must not run on the receiving thread; a repeated call finds nothing left
// to do.
HRESULT TCat240Radar::Stop()
{
    if (thread_.joinable()) {
        running_ = false;
        const uint64_t one = 1;
        if (wake_ >= 0) (void)::write(wake_, &one, sizeof one);
        thread_.join();
    }
    running_ = false;
    if (socket_ >= 0) ::close(socket_);
    if (wake_ >= 0) ::close(wake_);
    socket_ = wake_ = -1;
    return S_OK;
}

void TCat240Radar::Receive()
{
    // Larger than any UDP payload over IPv4 (65507 octets), so no datagram is cut short.
    std::vector<uint8_t> datagram(65536);
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    while (running_) {
        // The 500 ms timeout only makes the loop look at running_ again; a signal interrupting the
        // poll is not an error.
        if (::poll(fds, 2, 500) < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        if ((fds[0].revents & POLLIN) == 0) continue;
        // Empties the socket before polling again; MSG_DONTWAIT makes recv return -1 once nothing
        // is queued.
        for (;;) {
            const ssize_t n = ::recv(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT);
            if (n < 0) break;
            // Locked per datagram, so Draw and the property calls can get in between two of them.
            // OnSpoke runs inside Read under this same lock.
            const std::lock_guard lock(mutex_);
            reader_.Read(std::span<const uint8_t>(datagram.data(), static_cast<size_t>(n)),
                         [this](const TCat240Spoke& spoke) { OnSpoke(spoke); });
            stats_ = reader_.Stats();
        }
    }
}

int TCat240Radar::FrameStatusOf(double rangeMetres) const
{
    // The pulse the radar uses at its range: short, two medium ones, long.
    const double nm = rangeMetres / kMetresPerNm;
    // The upper bounds are inclusive: 1.5 nm gives 4, 3 nm gives 5, 12 nm gives 6 and 24 nm gives
    // 7.
    if (nm <= 1.5) return 4;
    if (nm <= 6) return 5;
    if (nm <= 12) return 6;
    return 7;
}

void TCat240Radar::OnSpoke(const TCat240Spoke& spoke)
{
    // Runs on the receiving thread with mutex_ held.
    const bool newTurn = picture_.AddSpoke(spoke);
    // The first spoke releases Start, without waiting for a whole turn.
    if (!gotSpoke_) {
        gotSpoke_ = true;
        firstSpoke_.notify_all();
    }
    if (!newTurn) return;
    frameStatus_ = FrameStatusOf(picture_.RangeMetres());
    // One event at a time: a busy owner sees the latest picture once, not a queue of them.
    if (!post_ || hub_->pending.exchange(true)) return;
    // The job holds the hub and not this object, so it may still run after the component is gone.
    std::shared_ptr<EventHub> hub = hub_;
    // Called with mutex_ held, so the poster must queue the job: run on the spot, a sink calling
    // Draw or get_Property would deadlock. pending is cleared before Invoke, so a turn completed
    // during the handler queues a further event.
    post_([hub] {
        hub->pending = false;
        if (hub->sink) hub->sink->Invoke(kRadarNewFrameEvent);
    });
}

// Replaces any earlier sink. The sink is not owned and must live until Unadvise.
HRESULT TCat240Radar::Advise(IRadarEvents* sink, TRadarEventPoster post)
{
    if (sink == nullptr || !post) return E_POINTER;
    const std::lock_guard lock(mutex_);
    hub_->sink = sink;
    post_ = std::move(post);
    return S_OK;
}

HRESULT TCat240Radar::Unadvise()
{
    const std::lock_guard lock(mutex_);
    // A job already queued finds the null sink and does nothing. Jobs read the sink without
    // mutex_, so this belongs on the thread that runs them.
    hub_->sink = nullptr;
    post_ = nullptr;
    return S_OK;
}

// Ranges go out in metres, although the table is in nautical miles. The projection and viewport
// can be put but not read, and an unknown id leaves *out untouched.
HRESULT TCat240Radar::get_Property(int32_t id, TRadarValue* out)
{
    if (out == nullptr) return E_POINTER;
    const std::lock_guard lock(mutex_);
    switch (id) {
    case RP_RANGES: {
        std::vector<double> metres;
        for (double nm : kRadarRangesNm) metres.push_back(nm * kMetresPerNm);
        *out = std::move(metres);
        return S_OK;
    }
    case RP_RANGENAMES: *out = std::vector<std::string>(std::begin(kRadarRangeNames), std::end(kRadarRangeNames)); return S_OK;
    case RP_RANGE: *out = range_; return S_OK;
    case RP_CLUTTER: *out = clutter_; return S_OK;
    case RP_RUNNING: *out = static_cast<int32_t>(running_ ? 1 : 0); return S_OK;
    case RP_ADJUSTORIENT: *out = adjustOrient_; return S_OK;
    case RP_ADJUSTRANGE: *out = adjustRange_; return S_OK;
    case RP_ADJUSTPOS_X: *out = adjustX_; return S_OK;
    case RP_ADJUSTPOS_Y: *out = adjustY_; return S_OK;
    case RP_PALETTE: *out = palette_; return S_OK;
    case RP_DRAWMAXRANGE: *out = static_cast<int32_t>(1); return S_OK;
    case RP_FRAMESTATUS: *out = frameStatus_.load(); return S_OK;
    default: return E_INVALIDARG;
    }
}

// Each value is checked before it is stored, so a refused call leaves the old setting in force.
HRESULT TCat240Radar::put_Property(int32_t id, const TRadarValue& value)
{
    const std::lock_guard lock(mutex_);
    const bool number = std::holds_alternative<int32_t>(value) || std::holds_alternative<double>(value);
    const double real = RadarValueAsDouble(value);
    switch (id) {
    case RP_GEOPROJECTION:
        if (const auto* p = std::get_if<const GeoProjection*>(&value); p && *p) {
            projection_ = *p;
            return S_OK;
        }
        return E_INVALIDARG;
    case RP_MAPVIEWPORT:
        if (const auto* p = std::get_if<const GeoDeviceTransform*>(&value); p && *p) {
            viewport_ = *p;
            return S_OK;
        }
        return E_INVALIDARG;
    case RP_RANGE:
        // Written as !(real > 0) so that NaN is refused too.
        if (!number || !(real > 0) || !std::isfinite(real)) return E_INVALIDARG;
        range_ = real;
        return S_OK;
    case RP_CLUTTER: {
        if (!number) return E_INVALIDARG;
        const int32_t word = RadarValueAsInt(value);
        // One octet each from the low end, 0 to 99, with the top octet zero: sea 10, rain 20 and
        // gain 30 make 0x1E140A.
        const int sea = word & 0xFF, rain = word >> 8 & 0xFF, gain = word >> 16 & 0xFF;
        if (sea > 99 || rain > 99 || gain > 99 || (word & 0xFF000000) != 0) return E_INVALIDARG;
        clutter_ = word;
        picture_.SetClutter({sea, rain, gain});
        return S_OK;
    }
    case RP_PALETTE: {
        const int32_t p = RadarValueAsInt(value);
        if (!number || p < 0 || p > 1) return E_INVALIDARG;
        palette_ = p;
        return S_OK;
    }
    case RP_ADJUSTORIENT: {
        // Whole degrees: a real is rounded first, so 12.6 is kept as 13.
        const int32_t o = RadarValueAsInt(value);
        if (!number || o < -180 || o > 180) return E_INVALIDARG;
        adjustOrient_ = o;
        return S_OK;
    }
    case RP_ADJUSTRANGE:
    case RP_ADJUSTPOS_X:
    case RP_ADJUSTPOS_Y:
        // NaN fails both comparisons and is refused. Draw reads the range trim as per cent, so 2.5
        // stretches by 1.025, and the position trims as metres.
        if (!number || !(real >= -9.999 && real <= 9.999)) return E_INVALIDARG;
        (id == RP_ADJUSTRANGE ? adjustRange_ : id == RP_ADJUSTPOS_X ? adjustX_ : adjustY_) = real;
        return S_OK;
    default: return E_INVALIDARG;
    }
}

HRESULT TCat240Radar::GetOwnPosition(double* latitude, double* longitude, double* heading)
{
    if (latitude == nullptr || longitude == nullptr || heading == nullptr) return E_POINTER;
    const std::lock_guard lock(mutex_);
    *latitude = latitude_;
    *longitude = longitude_;
    *heading = heading_;
    return S_OK;
}

HRESULT TCat240Radar::PutOwnPosition(double latitude, double longitude, double heading)
{
    // Longitudes may run from -180 to 180 or from 0 to 360; the heading need only be finite.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(heading) || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 360)
        return E_INVALIDARG;
    const std::lock_guard lock(mutex_);
    latitude_ = latitude;
    longitude_ = longitude;
    heading_ = heading;
    return S_OK;
}

HRESULT TCat240Radar::Draw(const TRadarDC& dc)
{
    const std::lock_guard lock(mutex_);
    if (projection_ == nullptr || viewport_ == nullptr) return E_POINTER;
    // Nothing to show is not a failure: the chart is left as it is.
    if (!running_ || picture_.RangeMetres() <= 0) return S_OK;

    // The antenna on the chart, and the chart's pixels per ground metre there (along the meridian,
    // which the Mercator chart shows at the same scale as across it).
    const double latRad = latitude_ * kPi / 180.0;
    const GeoPoint antenna{deg2nrm(longitude_), deg2nrm(latitude_)};
    constexpr double kStepDeg = 0.01;
    // The scale is measured between the antenna and a point 0.01 degree north. The cap at 89
    // degrees makes the step zero or negative from there on, and the check on metres then skips
    // drawing.
    const GeoPoint north{antenna.x, deg2nrm(std::min(latitude_ + kStepDeg, 89.0))};
    const ProjPointF a = viewport_->ProjectionToDeviceF(projection_->MapToProjectionF(antenna));
    const ProjPointF n = viewport_->ProjectionToDeviceF(projection_->MapToProjectionF(north));
    // At 45 degrees north the step is about 1111 m; if the two points lie 100 pixels apart, the
    // scale is 0.09 pixels per metre.
    const double metres = (nrm2deg(north.y) - nrm2deg(antenna.y)) * kPi / 180.0 * MeridianRadius(latRad);
    if (!(metres > 0)) return S_OK;
    TRadarPlacement pl;
    pl.pixelsPerMetre = std::hypot(n.x - a.x, n.y - a.y) / metres;
    // Position trims in metres east and north, turned with the chart.
    const double rot = viewport_->Rotation() * kPi / 180.0;
    const double ex = adjustX_ * pl.pixelsPerMetre, ny = adjustY_ * pl.pixelsPerMetre;
    pl.antennaX = a.x + ex * std::cos(rot) - ny * std::sin(rot);
    pl.antennaY = a.y + ex * std::sin(rot) + ny * std::cos(rot);
    // Bearings from the bow: + heading + orientation trim = true; - chart rotation = on the screen.
    pl.bearingShift = heading_ + adjustOrient_ - viewport_->Rotation();
    pl.rangeMetres = range_;
    // The range trim in per cent of the range.
    pl.rangeFactor = 1.0 + adjustRange_ / 100.0;
    picture_.Draw(dc, pl, palette_);
    return S_OK;
}
