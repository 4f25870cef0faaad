#include "userdata/ObjectWalker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numbers>
#include <utility>

#include "chart/ChartMouseModes.h"
#include "core/DateTexts.h"
#include "core/NavHelpers.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/ByteOrder.h"
#include "platform/isam/ctree.h"
#include "platform/os/MessageBox.h"
#include "userdata/ObjectQuery.h"
#include "userdata/ObjectStore.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

uint8_t ObjectHitFlag = 0;
uint8_t ObjectWalkStop = 0;
uint8_t TrackDeletePending = 0;
uint8_t LineDeletePending = 0;
int32_t HitSegmentIndex = -1;
uint8_t HitInsertFlag = 0;
int32_t QueryWaypointIndex = -1;
int32_t WalkedPointCount = -1;
float TrackLengthSum = 0.0f;
uint8_t RouteAppendMode = 0;
int32_t SavedRouteId = 0;
std::string RouteName;
std::string AppendedRouteName;
std::vector<int32_t> HighlightedTracks;
int32_t ListObjectType = 0;
std::vector<TObjectListLine> ObjectListLines;
std::function<void()> ObjectListFilled;

namespace {

constexpr int kBatchPoints = 500;
constexpr size_t kBatchEntrySize = 4 + kObjectPointRecordSize;
constexpr size_t kBatchBufferSize = 21000;
static_assert(kBatchBufferSize / kBatchEntrySize == kBatchPoints);
constexpr int kHitPixels = 7;           // a point hit: nearer than this on both axes
constexpr int kSegmentHitPixels = 6;    // a segment hit: at most this far from the segment
constexpr double kSegmentHitAngle = 0.4;
constexpr int kLabelDx = 10, kLabelDy = -7;
constexpr double kSpliceNm = 1.0;       // a stored route joins the route in memory within this
constexpr double kDuplicateNm = 0.1;    // a joint point this near its neighbour is dropped
constexpr double kGreatCircleStepNm = 300.0;

// The append start and the distance FindNearestWaypoint found, for the splice.
int32_t AppendStart = 0;
double NearestWaypointNm = 0.0;

uint32_t ColourOf(int index)
{
    return index >= 1 && index <= 7 ? ObjectColourTable[index - 1] : ObjectColourTable[5];
}

bool InTimeWindow(uint32_t time, const TTimeWindow& w)
{
    const int64_t t = time;
    return (w.From <= t && t <= w.To) || t >= w.After;
}

bool ColourPasses(uint16_t colour, uint32_t mask)
{
    return colour >= 1 && colour <= 32 && (mask & (uint32_t{1} << (colour - 1))) != 0;
}

bool Inside(const ScreenPoint& p, const PixelRect& r)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

double DistanceNm(GeoPoint a, GeoPoint b)
{
    double d = 0.0;
    InvPosComputation(&a, &b, &d, nullptr, 0);
    return d;
}

// Reads the points of one object in key order, a batch of at most 500 at a time.
class TPointBatches {
public:
    explicit TPointBatches(int32_t id)
    {
        auto key = ObjectSequenceKey(id, 0);
        transformed_ = CtreeStd().TransformKey(kPointKey, key.data(), key.size()) == kIsamOk;
        request_.fill(0);
        byteorder::Put(std::span<uint8_t>(request_), 12, int16_t{4});
        std::copy(key.begin(), key.begin() + 4, request_.begin() + kIsamBatchHeaderSize);
    }
    ~TPointBatches() { CtreeStd().BatchRead(kPointKey, nullptr, 0, nullptr, 0, kIsamBatchCancel); }
    TPointBatches(const TPointBatches&) = delete;
    TPointBatches& operator=(const TPointBatches&) = delete;

    // The next batch; false at the end (complete()) or on a read error.
    bool Next(std::vector<TObjectPointRecord>& points)
    {
        points.clear();
        if (done_ || !transformed_) {
            done_ = true;
            return false;
        }
        const int rc = CtreeStd().BatchRead(kPointKey, request_.data(), request_.size(), buffer_.data(), buffer_.size(),
                                            started_ ? kIsamBatchNext : kIsamBatchStart);
        started_ = true;
        if (rc != kIsamOk) {
            done_ = true;
            complete_ = rc == kIsamNoRecord;
            return false;
        }
        const auto available = byteorder::Get<int32_t>(std::span<const uint8_t>(request_), 4);
        const auto returned = byteorder::Get<int32_t>(std::span<const uint8_t>(request_), 8);
        const int n = std::clamp<int32_t>(returned, 0, kBatchPoints);
        // The batch handed out all there was: no further read is needed to know the end.
        if (returned >= available) done_ = complete_ = true;
        for (int i = 0; i < n; ++i) {
            const auto* entry = buffer_.data() + static_cast<size_t>(i) * kBatchEntrySize;
            points.push_back(DecodeObjectPointRecord(std::span<const uint8_t>(entry + 4, kObjectPointRecordSize)));
        }
        return !points.empty();
    }
    bool complete() const { return complete_; }

private:
    std::array<uint8_t, kIsamBatchHeaderSize + 6> request_{};
    std::array<uint8_t, kBatchBufferSize> buffer_{};
    bool transformed_ = false;
    bool started_ = false;
    bool done_ = false;
    bool complete_ = false;
};

std::string LocalTimeText(uint32_t time)
{
    const std::time_t t = time;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d-%02d %02d:%02d", tm.tm_mday % 100, (tm.tm_mon + 1) % 100,
                  tm.tm_year % 100, tm.tm_hour % 100, tm.tm_min % 100);
    return text;
}

// The name the object list and a click give a route: its name, or "id: <n>" when it has none.
std::string SelectionName(const TObjectIdRecord& r)
{
    const std::string name = ObjectName(r);
    return name.empty() ? "id: " + std::to_string(r.Id) : name;
}

std::string ListLineOf(const TObjectIdRecord& r)
{
    char text[96];
    const std::string name = ObjectName(r);
    if (name.empty())
        std::snprintf(text, sizeof text, "\xE5 id:%ld  (%.1f)", static_cast<long>(r.Id), r.Value / 10.0);
    else
        std::snprintf(text, sizeof text, "%s  (%.1f) id:%ld", name.c_str(), r.Value / 10.0, static_cast<long>(r.Id));
    return text;
}

// The waypoint in memory that stored point `sequence` of route `id` became; -1 when the route or
// the point is not in memory.
int32_t WaypointOfStoredPoint(int32_t id, uint16_t sequence)
{
    const int32_t count = std::clamp<int32_t>(WaypointCount, 0, kWaypointTableSize);
    for (int32_t i = 0; i < count; ++i) {
        const TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        if (w.ObjectId == id && id != 0 && w.PointSequence == sequence) return i;
    }
    return -1;
}

// A point loaded into the route in memory.
TWaypoint WaypointOf(const TObjectPointRecord& p, GeoPoint pos, ScreenPoint screen, int32_t id)
{
    TWaypoint w;
    w.Pos = pos;
    w.Screen = screen;
    w.Direction = RouteDirection;
    w.TurnRadius = p.Words[pwDepth];
    w.Delay = static_cast<int16_t>(p.Words[pwTemperature]);
    w.Lane = p.Words[pwSpeed];
    w.CheckBits = static_cast<uint8_t>(p.Words[pwDepth2] & 0xFF);
    w.Speed = p.Words[pwLegSpeed];
    w.LegKind = static_cast<uint8_t>(p.Words[pwLegKind] & 0xFF);
    w.ObjectId = id;
    w.PointSequence = static_cast<int16_t>(std::min<uint16_t>(p.Sequence, 32767));
    return w;
}

// One object being read by DrawObject.
class TObjectDraw {
public:
    TObjectDraw(int mode, int32_t id, const TObjectIdRecord& record, const TObjectWalkView& view)
        : mode_(mode), id_(id), record_(record), view_(view), type_(mode == 0 ? record.Type : mode % 100)
    {
    }

    TDrawResult Run();

private:
    void SetPen();
    void ReadPoint(const TObjectPointRecord& p, int index);
    void PointHit(int index, int distance, uint16_t sequence);
    void LoadPoint(const TObjectPointRecord& p, GeoPoint pos, ScreenPoint screen);
    void ReverseBatch();
    void Splice();
    void SegmentHits();
    void DrawBatch();
    void TrackEnd();
    bool Hit() const { return hitDone_; }

    int mode_;
    int32_t id_;
    TObjectIdRecord record_;
    const TObjectWalkView& view_;
    int type_;

    uint32_t colour_ = 0;
    int width_ = 1;
    bool area_ = false;
    bool firstPoint_ = true;
    bool loading_ = false;
    bool appendLoad_ = false;
    bool lengthWanted_ = false;
    bool stopDrawing_ = false;
    bool hitDone_ = false;
    int pointIndex_ = 0;  // points read so far, in key order
    int bestDistance_ = 1024;
    int32_t appendStart_ = 0;
    GeoPoint previousPos_{};
    bool havePrevious_ = false;
    int32_t storedToLoad_ = 0;     // stored points of the route not yet loaded
    uint8_t previousLegKind_ = 0;  // of the last point loaded into the table
    uint8_t lengthLegKind_ = 0;    // of the last point read
    TWaypoint previousWaypoint_{};
    bool previousWasLoaded_ = false;
    double length_ = 0.0;

    // The batch's drawn points: screen point, label value, point index and stored sequence.
    std::vector<ScreenPoint> screen_;
    std::vector<float> values_;
    std::vector<int> indices_;
    std::vector<uint16_t> sequences_;
    bool haveLast_ = false;  // the last drawn point of the previous batch
    ScreenPoint lastOfBatch_{};
    ScreenPoint lastScreen_{};
    GeoPoint lastPos_{};
    int firstDrawnIndex_ = -1;
    ScreenPoint firstScreen_{};
};

void TObjectDraw::SetPen()
{
    colour_ = ColourOf(record_.Colour);
    width_ = 1;
    if (type_ == otTrack) {
        if (id_ == RecordingTrackId && RecordingTrackId != 0) {
            colour_ = ColourOf(SetupImage.Params.TrackColour);
            if (SetupImage.Params.TrackLine > 2) width_ = 2;
        } else if (IsHighlightedTrack(id_) && SetupImage.Params.TrackSelLine > 2) {
            width_ = 2;
        }
    } else if (type_ == otRoute && RouteMode > 1) {
        colour_ = view_.buttonFaceColour;
    } else if (type_ == otLine && id_ == LineId && LineId != 0) {
        colour_ = ColourOf(SetupImage.Params.LineColour);
        width_ = 2;
    }
}

// `index` is the point's place in key order, `sequence` its stored sequence.
void TObjectDraw::PointHit(int index, int distance, uint16_t sequence)
{
    if (hitDone_ && mode_ <= 400) return;
    if (distance >= bestDistance_) return;
    bestDistance_ = distance;
    if (bestDistance_ >= kHitPixels) return;
    switch (mode_) {
    case 201:
        ObjectHitFlag = 1;
        if (!view_.hoverHitTest) AddHighlightedTrack(id_);
        break;
    case 202:
        ObjectHitFlag = 1;
        RouteId = id_;
        HitSegmentIndex = index;
        if (RouteMode < 2) RouteAppendMode = WaypointCount > 0 ? 1 : 0;
        if (RouteAppendMode) {
            AppendedRouteName = SelectionName(record_);
        } else {
            RouteName = SelectionName(record_);
            AppendedRouteName.clear();
        }
        break;
    case 203:
        ObjectHitFlag = 1;
        HitSegmentIndex = index;
        LineId = id_;
        break;
    case 301:
        TrackDeletePending = 1;
        break;
    case 303:
        LineDeletePending = 1;
        break;
    default:
        if (mode_ > 400) {
            // A pick is a hit like any other: the chart mouse acts on the flag alone.
            ObjectHitFlag = 1;
            PickedObjectRecord = record_;
            QueryWaypointIndex = index;
            if (mode_ == 402) {
                // The note is kept under the stored point's sequence.
                QueryPointNumber = sequence;
                // A route picked at one of the waypoints in memory: that waypoint (its table index)
                // is the one asked about, and the walk goes on.
                if (FindWaypointAt(view_.cursor.x, view_.cursor.y) != 0) {
                    hitDone_ = true;
                    return;
                }
                // Otherwise the waypoint the point became; none when the route is not in memory.
                QueryWaypointIndex = WaypointOfStoredPoint(id_, sequence);
            }
        }
        break;
    }
    hitDone_ = true;
    ObjectWalkStop = 1;
    if (!view_.queryBtnDown) stopDrawing_ = true;
}

void TObjectDraw::LoadPoint(const TObjectPointRecord& p, GeoPoint pos, ScreenPoint screen)
{
    const int32_t storedFromHere = std::exchange(storedToLoad_, std::max(storedToLoad_ - 1, 0));
    if (WaypointCount >= kMaxRoutePoints) return;
    // A great-circle leg of a route loaded to be followed gets points every 300 Nm or less, so the
    // route monitor steers along it. They take only the slots the stored points still to come leave
    // free: fewer of them rather than a route cut short.
    const int32_t room = kMaxRoutePoints - WaypointCount - storedFromHere;
    if (previousWasLoaded_ && previousLegKind_ == 1 && RouteStartRequest && room > 0) {
        const double d = DistanceNm(previousPos_, pos);
        const double n = std::min(std::floor(d / kGreatCircleStepNm), static_cast<double>(room));
        const double step = d / (n + 1);
        TGeoPolygone path;
        getOrtodromia_GeoPoint_GeoPoint(&previousPos_, &pos, step + 0.01, &path);
        for (size_t k = 1; k + 1 < path.points.size() && k <= n && WaypointCount < kMaxRoutePoints; ++k) {
            TWaypoint w;
            w.Pos = path.points[k];
            if (view_.geoToScreen) view_.geoToScreen(w.Pos, &w.Screen);
            w.LegKind = 2;
            w.TurnRadius = previousWaypoint_.TurnRadius;
            w.Lane = previousWaypoint_.Lane;
            w.Speed = previousWaypoint_.Speed;
            w.Direction = RouteDirection;
            w.ObjectId = id_;
            w.PointSequence = 0;  // not stored: edits go by the stored points' sequences
            WaypointTable[static_cast<size_t>(WaypointCount++)] = w;
        }
        if (WaypointCount >= kMaxRoutePoints) return;
    }
    TWaypoint w = WaypointOf(p, pos, screen, id_);
    if (WaypointCount == 0 && !appendLoad_) {
        // The route's defaults travel with its first point.
        if (p.Words[pwDepth] != 0) SetupImage.Params.RouteTurn = static_cast<int16_t>(std::min<uint16_t>(p.Words[pwDepth], 32767));
        if (p.Words[pwDefaultLane] != 0) SetupImage.Params.RouteIndex = static_cast<int16_t>(std::min<uint16_t>(p.Words[pwDefaultLane], 32767));
        if (p.Words[pwDefaultSpeed] != 0) SetupImage.Params.RouteSpeed = static_cast<int16_t>(std::min<uint16_t>(p.Words[pwDefaultSpeed], 32767));
    }
    if (auto note = ReadObjectNote(id_, p.Sequence)) w.Text = *note;
    WaypointTable[static_cast<size_t>(WaypointCount++)] = w;
    previousWaypoint_ = w;
    previousWasLoaded_ = true;
    previousLegKind_ = w.LegKind;
    previousPos_ = pos;
}

void TObjectDraw::ReadPoint(const TObjectPointRecord& p, int index)
{
    const GeoPoint pos = RecordToMapPoint(p.Lat, p.Lon);
    ++WalkedPointCount;
    if (lengthWanted_ && havePrevious_) {
        double d = 0.0;
        if (lengthLegKind_ == 1) {
            d = DistanceNm(lastPos_, pos);
        } else if (lastPos_ == pos) {
            d = 0.0;
        } else {
            double bearing = 0.0;
            BearingDistance(&d, &bearing, lastPos_, pos);
        }
        if (std::isfinite(d)) length_ += d;
    }
    lengthLegKind_ = static_cast<uint8_t>(p.Words[pwLegKind] & 0xFF);

    ScreenPoint s{};
    const bool onScreen = view_.geoToScreen && view_.geoToScreen(pos, &s);
    const bool dropped = !onScreen || (type_ == otTrack && (s.x < -4000 || s.x > 6000 || s.y < -4000 || s.y > 5500));
    if (!dropped) {
        screen_.push_back(s);
        values_.push_back(p.Words[pwDepth2] > 0 ? p.Words[pwDepth] * 0.1f : p.Words[pwDepth] * 0.01f);
        indices_.push_back(index);
        sequences_.push_back(p.Sequence);
    }

    if (mode_ > 200 && onScreen && !hitDone_) {
        const int distance = std::max(std::abs(s.x - view_.cursor.x), std::abs(s.y - view_.cursor.y));
        PointHit(index, distance, p.Sequence);
    }

    if (view_.canvas && !stopDrawing_) {
        if (firstPoint_ && type_ == otTrack && SetupImage.Params.TrackShowFlag && onScreen)
            view_.canvas->Symbol(0, record_.Colour, {s.x, s.y - 6});
        if (type_ == otRoute && id_ != RouteId && onScreen && Inside(s, view_.viewRect)) {
            view_.canvas->Rectangle(s, 6, colour_);
            if (index >= 2 && havePrevious_) {
                const int dx = s.x - lastScreen_.x, dy = s.y - lastScreen_.y;
                if (dx != 0 && dy != 0)
                    view_.canvas->ArrowHead({(s.x + lastScreen_.x) / 2, (s.y + lastScreen_.y) / 2}, std::atan2(dx, -dy), colour_);
            }
        }
    }

    if (loading_) LoadPoint(p, pos, s);

    if (mode_ == 0 && view_.positionListShown && view_.listRow)
        view_.listRow(index + 1, index + 1, FormatLatLon(p.Lat, false), FormatLatLon(p.Lon, true));

    if (firstPoint_) {
        firstScreen_ = s;
        firstDrawnIndex_ = onScreen ? index : -1;
    }
    firstPoint_ = false;
    havePrevious_ = true;
    lastPos_ = pos;
    lastScreen_ = s;
}

void TObjectDraw::ReverseBatch()
{
    if (RouteDirection != 0 || WaypointCount - appendStart_ < 1) return;
    std::reverse(WaypointTable.begin() + appendStart_, WaypointTable.begin() + WaypointCount);
    // The values of a leg lie on the point the leg leaves: reversed, that is the point before.
    for (int32_t i = std::max<int32_t>(appendStart_, 1); i < WaypointCount; ++i) {
        TWaypoint& to = WaypointTable[static_cast<size_t>(i - 1)];
        TWaypoint& from = WaypointTable[static_cast<size_t>(i)];
        if (from.Speed != 0) std::exchange(to.Speed, std::exchange(from.Speed, 0));
        if (from.Lane != 0) std::exchange(to.Lane, std::exchange(from.Lane, 0));
        if (from.LegKind != 0) std::exchange(to.LegKind, std::exchange(from.LegKind, 0));
        if (from.CheckBits != 0) std::exchange(to.CheckBits, std::exchange(from.CheckBits, 0));
    }
}

void TObjectDraw::Splice()
{
    const int32_t oldCount = appendStart_;
    const int32_t appended = WaypointCount - oldCount;
    if (appended <= 0 || oldCount <= 0) return;
    std::vector<TWaypoint> old(WaypointTable.begin(), WaypointTable.begin() + oldCount);
    std::vector<TWaypoint> added(WaypointTable.begin() + oldCount, WaypointTable.begin() + WaypointCount);

    auto nearestOld = [&](GeoPoint p, double* distance) {
        int32_t best = -1;
        double bestNm = 9.0;
        for (int32_t i = 0; i < oldCount; ++i) {
            const double d = DistanceNm(p, old[static_cast<size_t>(i)].Pos);
            if (d < bestNm) {
                bestNm = d;
                best = i;
            }
        }
        *distance = bestNm;
        return best >= 0 && bestNm <= kSpliceNm ? best : -1;
    };
    double da = 0.0, db = 0.0;
    int32_t a = nearestOld(added.front().Pos, &da);
    int32_t b = nearestOld(added.back().Pos, &db);
    if (RouteDirection == 0) std::swap(a, b);
    if (a >= oldCount - 1) a = -1;

    std::vector<TWaypoint> route;
    if (a >= 0) {
        int32_t joint = a;
        if (DistanceNm(added.front().Pos, old[static_cast<size_t>(a)].Pos) <= kDuplicateNm) joint = a - 1;
        route.assign(old.begin(), old.begin() + (joint + 1));
        const size_t jointIndex = route.empty() ? 0 : route.size() - 1;
        std::vector<TWaypoint> middle = added;
        if (b >= 0 && b > a && !middle.empty() &&
            DistanceNm(middle.back().Pos, old[static_cast<size_t>(b)].Pos) <= kDuplicateNm)
            middle.pop_back();
        route.insert(route.end(), middle.begin(), middle.end());
        if (b >= 0 && b > a) {
            const size_t room = route.size() < kMaxRoutePoints ? kMaxRoutePoints - route.size() : 0;
            const size_t tail = std::min<size_t>(room, old.size() - static_cast<size_t>(b));
            route.insert(route.end(), old.begin() + b, old.begin() + b + static_cast<long>(tail));
        }
        if (!route.empty()) route[jointIndex].Lane = 0;
    } else {
        // Neither end joins: the stored route goes on from its point nearest the old route's end.
        size_t c = 0;
        double best = 1e300;
        for (size_t i = 0; i < added.size(); ++i) {
            const double d = DistanceNm(added[i].Pos, old.back().Pos);
            if (d < best) {
                best = d;
                c = i;
            }
        }
        const bool dropC = best <= kDuplicateNm || RouteDirection == 0;
        route = old;
        route.insert(route.end(), added.begin() + static_cast<long>(c + (dropC ? 1 : 0)), added.end());
        if (!route.empty() && route.size() > old.size()) route[old.size() - 1].Lane = 0;
    }
    if (route.size() > kMaxRoutePoints) route.resize(kMaxRoutePoints);
    for (size_t i = 0; i < route.size(); ++i) WaypointTable[i] = route[i];
    for (size_t i = route.size(); i < static_cast<size_t>(std::max<int32_t>(WaypointCount, 0)) && i < kMaxRoutePoints; ++i)
        WaypointTable[i] = TWaypoint{};
    WaypointCount = static_cast<int32_t>(route.size());
}

void TObjectDraw::SegmentHits()
{
    const bool route402 = mode_ == 402 && (id_ == RouteId || RouteAppendMode);
    const bool tested = mode_ == 201 || mode_ == 202 || mode_ == 203 || mode_ == 301 || mode_ == 303 || mode_ == 401 ||
                        mode_ == 403 || route402;
    if (!tested || (view_.queryBtnDown && hitDone_)) return;
    const double cx = view_.cursor.x, cy = view_.cursor.y;
    for (size_t i = 0; i + 1 < screen_.size() && !hitDone_; ++i) {
        const double x = screen_[i].x, y = screen_[i].y;
        const double sx = screen_[i + 1].x - x, sy = screen_[i + 1].y - y;
        const double toCursor = std::atan2(cy - y, cx - x);
        const double segment = std::atan2(sy, sx);
        const double distance = std::hypot(cx - x, cy - y);
        const double length = std::hypot(sx, sy);
        const double turn = std::remainder(toCursor - segment, 2 * std::numbers::pi);
        if (std::abs(std::trunc(std::sin(turn) * distance)) > kSegmentHitPixels || distance >= length ||
            std::abs(turn) >= kSegmentHitAngle)
            continue;
        size_t start = i;
        // A query asks about the waypoint the leg leaves in sailing order: on a route taken back
        // that is the later stored point.
        if (mode_ == 402) {
            const int32_t w = WaypointOfStoredPoint(id_, sequences_[i]);
            if (w >= 0 && WaypointTable[static_cast<size_t>(w)].Direction == 0) start = i + 1;
        }
        bestDistance_ = 1024;
        PointHit(indices_[start], 0, sequences_[start]);
        if (mode_ == 202 || mode_ == 203) HitInsertFlag = 1;
    }
}

void TObjectDraw::DrawBatch()
{
    TObjectCanvas* canvas = view_.canvas;
    if (!canvas || screen_.empty()) return;
    if (type_ == otLine && id_ == LineId && LineId != 0 && LineMode == 3) {
        DrawPointCount = pointIndex_ - 1;
        return;
    }
    if (type_ == otRoute && id_ == RouteId && RouteMode > 0 && ObjectEditAction != 2) return;

    std::vector<ScreenPoint> points;
    points.reserve(screen_.size() + 1);
    if (haveLast_ && Inside(lastOfBatch_, view_.viewRect) && Inside(screen_.front(), view_.viewRect))
        points.push_back(lastOfBatch_);
    points.insert(points.end(), screen_.begin(), screen_.end());

    const bool lineInMemory = type_ == otLine && id_ == LineId && LineId != 0;
    if (!lineInMemory || EditPointIndex == -1) {
        uint32_t colour = colour_;
        int width = width_;
        const bool zone = record_.Colour == ocWatchZone;
        if (zone) {
            colour = ColourOf(1);
            width = 4;
        }
        if (area_) {
            canvas->HatchedPolygon(points, colour, lineInMemory || zone ? width : 1);
        } else {
            canvas->Polyline(points, colour, width);
        }
    }
    if (type_ == otTrack) {
        const bool recording = id_ == RecordingTrackId && RecordingTrackId != 0;
        TObjectCanvas* labels = nullptr;
        if (recording && SetupImage.Params.TrackLine == 2) labels = view_.screenCanvas ? view_.screenCanvas : canvas;
        else if (!recording && IsHighlightedTrack(id_) && SetupImage.Params.TrackSelLine == 2) labels = canvas;
        if (labels)
            for (size_t i = 0; i < screen_.size(); ++i) labels->DepthLabel(values_[i], screen_[i]);
    }
    if (view_.queryBtnDown)
        for (const ScreenPoint& p : screen_) canvas->Rectangle(p, 4, colour_);
}

void TObjectDraw::TrackEnd()
{
    TObjectCanvas* canvas = view_.canvas;
    if (!canvas || stopDrawing_) return;
    if (mode_ == 1 && pointIndex_ >= 2 && !(id_ == RecordingTrackId && RecordingTrackId != 0) &&
        Inside(lastScreen_, view_.viewRect)) {
        canvas->Circle(lastScreen_, 6, colour_);
        ObjectRecordBuffer = record_;
        PaintObjectLabel(view_, lastScreen_.x + kLabelDx, lastScreen_.y + kLabelDy, -1);
        if (SetupImage.Params.TrackShowFlag) canvas->Symbol(0, record_.Colour, {lastScreen_.x, lastScreen_.y - 6});
    }
    if (mode_ == 3 && firstDrawnIndex_ == 0) {
        ObjectRecordBuffer = record_;
        PaintObjectLabel(view_, firstScreen_.x + kLabelDx, firstScreen_.y + kLabelDy, -1);
    }
}

TDrawResult TObjectDraw::Run()
{
    TDrawResult result;
    loading_ = type_ == otRoute && id_ == RouteId && RouteLoadRequest && mode_ < 200;
    // The route in memory is drawn from the table; its stored points are read only to mark or list them.
    if (id_ == RouteId && RouteId != 0 && mode_ < 200 && RouteMode > 0 && !loading_) {
        PaintRouteFromTable(view_);
        if (!view_.queryBtnDown && !view_.positionListShown) return result;
    }
    if (mode_ == 1 && !view_.trackBtnDown && RecordingTrackId == 0) return result;
    if (mode_ == 3 && !view_.symbolBtnDown) return result;

    SetPen();
    appendStart_ = WaypointCount;
    AppendStart = appendStart_;
    appendLoad_ = loading_ && RouteAppendMode && WaypointCount > 0;
    if (loading_ && !appendLoad_) {
        for (int32_t i = 0; i < std::clamp<int32_t>(WaypointCount, 0, kWaypointTableSize); ++i)
            WaypointTable[static_cast<size_t>(i)] = TWaypoint{};
        WaypointCount = 0;
        appendStart_ = AppendStart = 0;
    }
    WalkedPointCount = 0;
    lengthWanted_ = mode_ < 200 && type_ < 4 && (record_.PointCount == 0 || record_.Value == 0);

    TPointBatches batches(id_);
    std::vector<TObjectPointRecord> points;
    while (batches.Next(points)) {
        screen_.clear();
        values_.clear();
        indices_.clear();
        sequences_.clear();
        if (pointIndex_ == 0) area_ = points.front().Words[pwDefaultSpeed] == kAreaMark;
        // A route is read in one batch (below), so this is the whole of it.
        if (pointIndex_ == 0 && loading_) storedToLoad_ = static_cast<int32_t>(points.size());
        for (const TObjectPointRecord& p : points) {
            ReadPoint(p, pointIndex_);
            ++pointIndex_;
            if (stopDrawing_ && !loading_) break;
        }
        if (loading_) ReverseBatch();
        SegmentHits();
        if (!stopDrawing_) DrawBatch();
        if (mode_ == 0 && view_.positionListShown && view_.listDone) view_.listDone(pointIndex_ + 2, pointIndex_);
        if (!screen_.empty()) {
            lastOfBatch_ = screen_.back();
            haveLast_ = true;
        }
        if ((stopDrawing_ && !loading_) || type_ == otRoute) break;
    }
    result.complete = batches.complete();
    if (loading_ && appendLoad_) Splice();
    TrackEnd();

    if (loading_) {
        RouteLoadRequest = 0;
        ComputeRouteLegs();
    }
    result.points = pointIndex_;
    result.length = static_cast<float>(length_);
    TrackLengthSum = static_cast<float>(length_);
    if (TrackDeletePending || LineDeletePending) {
        const int type = mode_ > 300 ? mode_ - 300 : type_;
        if ((type == otTrack && TrackDeletePending) || (type == otLine && LineDeletePending)) {
            DeleteObject(static_cast<uint16_t>(type), id_);
            RedrawRequest = 1;
        }
    }
    return result;
}

struct TRepair {
    int32_t id;
    uint16_t type;
    bool remove;
    uint16_t count;
    int16_t value;
    bool writeValue;
};

}  // namespace

void AddHighlightedTrack(int32_t id)
{
    if (id == 0 || IsHighlightedTrack(id) || HighlightedTracks.size() >= kMaxHighlightedTracks) return;
    HighlightedTracks.push_back(id);
}

bool IsHighlightedTrack(int32_t id)
{
    return std::find(HighlightedTracks.begin(), HighlightedTracks.end(), id) != HighlightedTracks.end();
}

void ClearHighlightedTracks() { HighlightedTracks.clear(); }

TDrawResult DrawObject(int mode, int32_t id, const TObjectWalkView& view)
{
    TObjectIdRecord record = ObjectRecordBuffer;
    if (record.Id != id || id == 0) {
        // A direct call: the object is read by its id; one not stored (a route or line still being
        // drawn) is drawn with the colour of its kind.
        auto key = ObjectIdKey(id);
        TObjectIdBytes bytes{};
        if (id != 0 && CtreeStd().TransformKey(kIdKey, key.data(), key.size()) == kIsamOk &&
            CtreeStd().GetEqual(kIdKey, key.data(), key.size(), bytes.data(), bytes.size()) == kIsamOk) {
            record = DecodeObjectIdRecord(bytes);
        } else {
            record = TObjectIdRecord{};
            record.Id = id;
            record.Type = static_cast<uint16_t>(mode % 100);
            record.Colour = record.Type == otRoute ? uint16_t{ocBlue} : uint16_t{SetupImage.Params.LineColour};
        }
    }
    return TObjectDraw(mode, id, record, view).Run();
}

TWalkResult ForEachObject(int code, const TObjectWalkView& view)
{
    TWalkResult result;
    int type = code;
    if (type > 400) type -= 400;
    else if (type > 300) type -= 300;
    else if (type > 200) type -= 200;
    else if (type > 100) type -= 100;
    const int part = code - type;  // 0, 100, 200, 300, 400
    const bool paint = part == 100;
    if (type == otTrack && !view.trackBtnDown) return result;
    if ((type == otLine || type == otSymbol || type == otZone || type == otField) && !view.symbolBtnDown) return result;
    if (type < otTrack || type > otField || type == 4) return result;
    const TSetupParams& s = SetupImage.Params;
    if (type == otLine && !s.ShowLines) return result;
    // What a walk found is for the chart mouse right after it; a new walk starts without it, so a
    // pick made before never cuts a paint short.
    ObjectWalkStop = 0;
    TrackDeletePending = 0;
    LineDeletePending = 0;

    IsamLibrary& isam = CtreeStd();
    auto key = ObjectTypeIdKey(static_cast<uint16_t>(type), code == 402 && !RouteAppendMode ? RouteId : 0);
    TObjectIdBytes bytes{};
    int rc = isam.TransformKey(kIdTypeKey, key.data(), key.size());
    if (rc == kIsamOk) rc = isam.GetGreaterOrEqual(kIdTypeKey, key.data(), key.size(), bytes.data(), bytes.size());
    std::vector<TRepair> repairs;
    std::vector<std::pair<uint16_t, int32_t>> colourless;
    if (ListObjectType == type) ObjectListLines.clear();

    for (; rc == kIsamOk; rc = isam.GetNext(kIdTypeKey, bytes.data(), bytes.size())) {
        const TObjectIdRecord r = DecodeObjectIdRecord(bytes);
        if (r.Type != type) break;
        ObjectRecordBuffer = r;
        if (view.zoomLevel < 17 && (type == otTrack || type == otSymbol) &&
            (r.Lon < view.searchExtent.west || r.Lon > view.searchExtent.east || r.Lat < view.searchExtent.south ||
             r.Lat > view.searchExtent.north))
            continue;
        if (r.Colour == ocBroken) {
            colourless.push_back({r.Type, r.Id});
            continue;
        }
        WalkedPointCount = -1;
        TrackLengthSum = 0.0f;
        TDrawResult drawn;
        bool counted = false;
        bool stop = false;

        if (type == otTrack) {
            const bool filtered = code == 101 || part >= 300;
            const bool passes = !filtered ||
                                (ColourPasses(r.Colour, s.TrackColourMask) && InTimeWindow(r.Time, TrackTimeWindow)) ||
                                IsHighlightedTrack(r.Id);
            if (passes) {
                drawn = DrawObject(paint ? 1 : code, r.Id, view);
                counted = true;
                ++result.drawn;
                stop = TrackDeletePending != 0;
            }
        } else if (type == otRoute) {
            if (part == 400) {
                if (r.Id != RouteId || RouteMode == 1) {
                    drawn = DrawObject(code, r.Id, view);
                    counted = true;
                    ++result.drawn;
                    stop = !RouteAppendMode;
                }
            } else {
                drawn = DrawObject(code, r.Id, view);
                counted = true;
                ++result.drawn;
            }
        } else if (type == otLine) {
            const bool filtered = code == 103 || part >= 300;
            const bool passes = !filtered ||
                                (ColourPasses(r.Colour, s.ObjectColourMask) &&
                                 (InTimeWindow(r.Time, ObjectTimeWindow) || r.Id == LineId)) ||
                                r.Colour == ocWatchZone;
            if (!filtered) {
                // Plain drawing and the selection click (203) take every line, also the one in
                // memory while it is being edited.
                drawn = DrawObject(code, r.Id, view);
                counted = true;
                ++result.drawn;
            } else if (passes) {
                if (paint && r.Id != LineId) {
                    drawn = DrawObject(3, r.Id, view);
                    counted = true;
                    ++result.drawn;
                } else if (LineMode < 2) {
                    drawn = DrawObject(code, r.Id, view);
                    counted = true;
                    ++result.drawn;
                    stop = LineDeletePending != 0;
                }
            }
        } else if ((paint || part >= 300) && ColourPasses(r.Colour, s.ObjectColourMask) &&
                   InTimeWindow(r.Time, ObjectTimeWindow)) {
            // Symbols, zones and fields.
            const GeoPoint anchor = RecordToMapPoint(r.Lat, r.Lon);
            ScreenPoint p{};
            if (view.geoToScreen && view.geoToScreen(anchor, &p) && (Inside(p, view.viewRect) || type != otSymbol)) {
                if (part >= 300) {
                    if (std::abs(p.x - view.cursor.x) < kHitPixels && std::abs(p.y - view.cursor.y) < kHitPixels) {
                        if (part == 300) {
                            auto note = ObjectSequenceKey(r.Id, 0);
                            uint8_t fixed[kObjectInfoFixedSize];
                            if (isam.TransformKey(kInfoKey, note.data(), note.size()) == kIsamOk &&
                                isam.GetEqual(kInfoKey, note.data(), note.size(), fixed, sizeof fixed) == kIsamOk)
                                isam.DeleteVRecord(kInfoDataFile);
                            if (ReadObjectRecord(r.Type, r.Id)) isam.DeleteRecord(kIdDataFile);
                            RedrawRequest = 1;
                            result.repaint = true;
                        } else {
                            PickedObjectRecord = r;
                            ObjectHitFlag = 1;
                        }
                        ObjectWalkStop = 1;
                    }
                } else if (view.canvas) {
                    ++result.drawn;
                    const std::string name = ObjectName(r);
                    if (type == otSymbol) {
                        if (s.ShowSymbols && ((name.empty() || (name[0] != '/' && name[0] != '@')) || ObjectEditAction == 5))
                            view.canvas->Symbol(r.PointCount, r.Colour, p);
                    } else {
                        const int style = type == otZone && r.Id == view.anchorGuardId && r.Id != 0 ? 9 : type;
                        view.canvas->ObjectSegment(anchor, r.Colour, style, RecordToMapPoint(r.Lat2, r.Lon2));
                    }
                    PaintObjectLabel(view, p.x + kLabelDx, p.y + kLabelDy, -1);
                }
            }
        }
        if (ObjectWalkStop) stop = true;

        // Broken counts and lengths are put right after the walk, from complete reads only.
        TObjectIdRecord listed = r;
        if (counted && part < 200 && type < 4 && drawn.complete && r.Id != RecordingTrackId && DrawPointCount == 0 &&
            (drawn.points != r.PointCount || r.PointCount == 0 || r.Value == 0)) {
            TRepair repair{r.Id, r.Type, drawn.points < 2, SaturateU16(drawn.points), r.Value, false};
            if (drawn.length > 0) {
                repair.value = SaturateI16(std::trunc(drawn.length * 10.0));
                repair.writeValue = true;
            }
            if (repair.remove || repair.count != r.PointCount || repair.writeValue) repairs.push_back(repair);
            // The list shows the length being stored, not the 0 of an object never measured.
            listed.Value = repair.value;
        }
        if (ListObjectType == type) {
            const std::string name = ObjectName(r);
            TObjectListLine line{ListLineOf(listed), r.Id, name.empty() ? "id:" + std::to_string(r.Id) : name};
            ObjectListLines.push_back(line);
        }
        if (stop) break;
    }

    for (const TRepair& repair : repairs) {
        if (repair.remove) {
            DeleteObject(repair.type, repair.id);
        } else if (auto record = ReadObjectRecord(repair.type, repair.id)) {
            record->PointCount = repair.count;
            if (repair.writeValue) record->Value = repair.value;
            RewriteObjectRecord(*record);
        }
        ++result.repaired;
        result.repaint = true;
    }
    for (const auto& [t, id] : colourless) DeleteObject(t, id);
    result.invisibleRemoved = static_cast<int>(colourless.size());
    if (ListObjectType == type && type <= otLine) {
        std::stable_sort(ObjectListLines.begin(), ObjectListLines.end(),
                         [](const TObjectListLine& a, const TObjectListLine& b) { return a.text < b.text; });
        ListObjectType = type + 100;
        if (ObjectListFilled) ObjectListFilled();
    }
    if (result.invisibleRemoved > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%d invicible objects removed", result.invisibleRemoved);
        ShowMessageBox(text, "Database", MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
    }
    return result;
}

void PaintRouteFromTable(const TObjectWalkView& view)
{
    if (!view.canvas) return;
    const int32_t count = std::clamp<int32_t>(WaypointCount, 0, kWaypointTableSize);
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (EditPointIndex > 0 && (i == EditPointIndex - 2 || i == EditPointIndex - 1)) continue;
        view.canvas->RouteLeg(i, i == CurrentWaypoint - 1);
    }
    for (int32_t i = 0; i < count; ++i) {
        TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        if (view.geoToScreen) view.geoToScreen(w.Pos, &w.Screen);
        if (i == EditPointIndex - 1 || !Inside(w.Screen, view.viewRect)) continue;
        int32_t number = OwnPositionInserted ? i : i + 1;
        if (i == NextStopWaypoint) number += 1000;
        PaintObjectLabel(view, w.Screen.x - 6, w.Screen.y - 6, number);
    }
}

int32_t FindNearestWaypoint(GeoPoint p)
{
    if (RouteId == 0) return -1;
    int32_t best = -1;
    double bestNm = 9.0;
    const int32_t end = std::clamp<int32_t>(AppendStart > 0 ? AppendStart : WaypointCount, 0, kWaypointTableSize);
    for (int32_t i = 0; i < end; ++i) {
        const double d = DistanceNm(p, WaypointTable[static_cast<size_t>(i)].Pos);
        if (d < bestNm) {
            bestNm = d;
            best = i;
        }
    }
    NearestWaypointNm = bestNm;
    return best >= 0 && bestNm <= kSpliceNm ? best : -1;
}

int FindWaypointAt(int32_t x, int32_t y)
{
    const int32_t count = std::clamp<int32_t>(WaypointCount, 0, kWaypointTableSize);
    for (int32_t i = 0; i < count; ++i) {
        const ScreenPoint& s = WaypointTable[static_cast<size_t>(i)].Screen;
        if (std::abs(x - s.x) < 6 && std::abs(y - s.y) < 6) {
            QueryWaypointIndex = i;
            return 1;
        }
    }
    return 0;
}

void PaintObjectLabel(const TObjectWalkView& view, int32_t x, int32_t y, int32_t number)
{
    if (!view.canvas) return;
    const TObjectIdRecord& r = ObjectRecordBuffer;
    const TSetupParams& s = SetupImage.Params;
    std::string text;
    if (number < 0) {
        if (view.zoomLevel > 13) return;
        if (r.Type != otTrack || s.TrackShowName) text = ObjectName(r);
        if (r.Type == otSymbol && s.ShowSymbols && ObjectEditAction != 5 && !text.empty()) {
            if (text[0] == '/') {
                text[0] = '+';
            } else if (text[0] == '@') {
                const double d = r.Value * 0.1 * s.DepthFactor;
                char depth[32];
                std::snprintf(depth, sizeof depth, d >= 100 ? " %.0f" : " %.1f", d);
                text = depth;
                text[0] = '+';
            }
        }
        if (text.empty() && ((r.Type == otTrack && s.TrackShowDate) || (r.Type == otSymbol && s.SymbolShowDate)))
            text = LocalTimeText(r.Time);
        if (HasObjectNote(r.Id, 0)) text = text.empty() ? std::string("\xA4") : text + " (+)";
    } else {
        text = std::to_string(number > 1000 ? number - 1000 : number);
    }
    if (text.empty()) return;
    if (text[0] == '+') {
        view.canvas->PlainText({x - 13, y}, text, ColourOf(r.Colour));
        return;
    }
    if (static_cast<uint8_t>(text[0]) == 0xA4) text[0] = '+';
    view.canvas->TextBox({x, y}, text, number >= 1000 ? ColourOf(1) : 0xFFFFFF);
}

bool WritePointListing(const std::string& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // A text file of the program: Windows-1252 with CR LF line ends, as the route report.
    out << ReportTimeText(LocalTime) << "\r\n\r\nWP    Lat.          Lon.\r\n";
    if (LineId == 0) return static_cast<bool>(out);
    TPointBatches batches(LineId);
    std::vector<TObjectPointRecord> points;
    int number = 0;
    while (batches.Next(points)) {
        for (const TObjectPointRecord& p : points) {
            // The position texts without their 5th and 12th characters (the blanks in them).
            auto trimmed = [](std::string t) {
                if (t.size() > 11) t.erase(11, 1);
                if (t.size() > 4) t.erase(4, 1);
                return t;
            };
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%03d: ", ++number);
            out << prefix << trimmed(FormatLatLon(p.Lat, false)) << "  " << trimmed(FormatLatLon(p.Lon, true)) << "\r\n";
        }
    }
    return static_cast<bool>(out);
}
