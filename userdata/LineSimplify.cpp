/*
 * Thins a polyline by repeated farthest-point splitting and uses that to turn the picked track
 * into a new route. SimplifyObjectToRoute reads the track's points in key order, stretches their
 * longitudes into a plane, has SimplifyPolyline choose the points to keep, then writes the route's
 * object record and points as one store action. The simplifier may move a kept vertex sideways, so
 * its output need not be a subset of the input. The records go out through the shared
 * ObjectRecordBuffer and PointRecordBuffer, and RouteId changes only after the commit.
 */
#include "userdata/LineSimplify.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ProgramClock.h"
#include "core/SetupImage.h"
#include "platform/isam/ctree.h"
#include "userdata/ObjectStore.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

namespace {

struct TSlot {
    int first = 0;
    int last = 0;
};

TPlanePoint Minus(TPlanePoint a, TPlanePoint b) { return {a.x - b.x, a.y - b.y}; }
double Dot(TPlanePoint a, TPlanePoint b) { return a.x * b.x + a.y * b.y; }
double Length(TPlanePoint a) { return std::hypot(a.x, a.y); }

bool BytewiseEqual(TPlanePoint a, TPlanePoint b)
{
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0;
}

// Measures to the segment, not to the endless line, so a point beyond an end counts from that end.
// For a (0,0), b (10,0) and p (13,4), t is 1.3 and the result is 5, the distance to b.
double PointSegmentDistance(TPlanePoint p, TPlanePoint a, TPlanePoint b)
{
    const TPlanePoint ab = Minus(b, a);
    const TPlanePoint ap = Minus(p, a);
    const double len2 = Dot(ab, ab);
    if (len2 == 0.0) return Length(ap);
    const double t = Dot(ab, ap) / len2;
    if (t < 0.0) return Length(ap);
    if (t > 1.0) return Length(Minus(p, b));
    const double along = Dot(ab, ap) / len2;
    return Length({ap.x - along * ab.x, ap.y - along * ab.y});
}

// The perpendicular offset of p from the line a->b.
TPlanePoint ProjectOnLine(TPlanePoint a, TPlanePoint b, TPlanePoint p)
{
    const TPlanePoint ab = Minus(b, a);
    const TPlanePoint ap = Minus(p, a);
    const double len2 = Dot(ab, ab);
    if (len2 == 0.0) return ap;
    const double t = Dot(ab, ap) / len2;
    return {ap.x - t * ab.x, ap.y - t * ab.y};
}

// Gives -1 when p3 and p4 lie on the same side of the line p1-p2, else 1. For the line
// (0,0)-(10,0), points (5,3) and (2,1) give -1, while (5,3) and (2,-1) give 1; a zero offset
// counts as positive.
double SameSideSign(TPlanePoint p1, TPlanePoint p2, TPlanePoint p3, TPlanePoint p4)
{
    const TPlanePoint o3 = ProjectOnLine(p1, p2, p3);
    const TPlanePoint o4 = ProjectOnLine(p1, p2, p4);
    const bool sameX = (o3.x < 0.0) == (o4.x < 0.0);
    const bool sameY = (o3.y < 0.0) == (o4.y < 0.0);
    return sameX && sameY ? -1.0 : 1.0;
}

// Works on its own copy of the points, because split vertices can be moved. keep_ marks the
// indices to output, and slots_ holds the spans, with entry n set aside as scratch for Measure and
// ShiftSplitVertex.
class TSimplifier {
public:
    TSimplifier(const std::vector<TPlanePoint>& points, double tolerance)
        : p_(points), keep_(points.size() + 1, 0), slots_(points.size() + 1), tolerance_(tolerance)
    {
    }

    std::vector<TPlanePoint> Run(std::vector<int>* indices)
    {
        const int n = Count();
        if (indices) indices->clear();
        if (n < 2) {
            if (indices)
                for (int i = 0; i < n; ++i) indices->push_back(i);
            return p_;
        }
        int lowest = 0, highest = 0;
        for (int i = 1; i < n; ++i) {
            if (p_[i].y < p_[lowest].y) lowest = i;
            if (p_[i].y > p_[highest].y) highest = i;
        }
        const bool closed = BytewiseEqual(p_[0], p_[n - 1]);
        if (closed) {
            // A ring along one parallel has no lowest and highest apart: the point farthest from
            // the start takes the highest's place, so the two halves do not cover the same points.
            if (highest == lowest) {
                double best = 0.0;
                for (int i = 0; i < n; ++i) {
                    const double d = Length(Minus(p_[i], p_[lowest]));
                    if (d > best) best = d, highest = i;
                }
            }
            InitSegments(lowest);
            // A ring has no ends to start from, so it is cut at these two points and each part is
            // split by itself. If all points coincide, only one is kept and it comes out twice.
            if (highest != lowest) Split(lowest, highest, lowest, 0);
        } else {
            InitSegments(0);
            // For an open line the second span runs from n - 1 to 0 and has no points strictly
            // between, so the same routine serves rings and lines.
            Split(0, n - 1, 0, 0);
        }
        std::vector<TPlanePoint> out;
        for (int i = 0; i < n; ++i)
            if (keep_[i]) {
                out.push_back(p_[i]);
                if (indices) indices->push_back(i);
            }
        if (closed && !out.empty()) {
            out.push_back(out.front());
            if (indices) indices->push_back(indices->front());
        }
        return out;
    }

private:
    int Count() const { return static_cast<int>(p_.size()); }
    int ScratchSlot() const { return Count(); }

    void InitSegments(int s)
    {
        counter_ = 0;
        slots_[0] = {s, s};
        keep_[s] = 1;
    }

    // The farthest point strictly inside the slot's span (walking round a closed ring) that lies
    // farther than the tolerance from the span, first found on ties; -1 and 0 when none.
    int FarthestPointInSlot(int slot, double* distance) const
    {
        const int n = Count();
        const TSlot s = slots_[slot];
        // Counts the points strictly between the ends, going round the ring: with n = 10, first 7
        // and last 2 give 4, namely 8, 9, 0 and 1. Equal ends give n - 1, all the other points.
        const int steps = ((s.last - s.first - 1) % n + n) % n;
        int best = -1;
        double bestDistance = 0.0;
        int i = s.first;
        for (int step = 0; step < steps; ++step) {
            i = i + 1 == n ? 0 : i + 1;
            const double d = PointSegmentDistance(p_[i], p_[s.first], p_[s.last]);
            if (d > tolerance_ && d > bestDistance) best = i, bestDistance = d;
        }
        if (distance) *distance = best >= 0 ? bestDistance : 0.0;
        return best;
    }

    // Gives 0 when no point lies farther out than the tolerance, otherwise a distance above the
    // tolerance. The comparison in tryAt therefore succeeds only on 0, and with a tolerance of 0
    // no shift is accepted.
    double Measure(int first, int last)
    {
        slots_[ScratchSlot()] = {first, last};
        double d = 0.0;
        FarthestPointInSlot(ScratchSlot(), &d);
        return d;
    }

    // Moves the new split vertex k sideways when both of its spans then fit the tolerance.
    void ShiftSplitVertex(int k, int slot)
    {
        const TSlot s = slots_[slot];
        const TPlanePoint a = p_[s.first], kp = p_[k], b = p_[s.last];
        double d1 = 0.0, d2 = 0.0;
        slots_[ScratchSlot()] = {s.first, k};
        const int j1 = FarthestPointInSlot(ScratchSlot(), &d1);
        if (j1 < 0) return;
        d1 *= SameSideSign(a, kp, b, p_[j1]);
        slots_[ScratchSlot()] = {k, s.last};
        const int j2 = FarthestPointInSlot(ScratchSlot(), &d2);
        if (j2 < 0) return;
        d2 *= SameSideSign(kp, b, a, p_[j2]);
        if (d1 == 0.0 && d2 == 0.0) return;
        const double l1 = Length(Minus(kp, a)), l2 = Length(Minus(kp, b));
        if (l1 == 0.0 || l2 == 0.0) return;
        // The shift direction blends the unit vectors from the span's two ends to the vertex, each
        // weighted by the signed distance found in the opposite span.
        const TPlanePoint u1{(kp.x - a.x) / l1, (kp.y - a.y) / l1};
        const TPlanePoint u2{(kp.x - b.x) / l2, (kp.y - b.y) / l2};
        TPlanePoint v{d1 * u2.x + d2 * u1.x, d1 * u2.y + d2 * u1.y};
        const double lv = Length(v);
        if (lv == 0.0 || !std::isfinite(lv)) return;
        v = {v.x / lv, v.y / lv};

        // The first try is a full tolerance away. If it misses, ten more halve the step after a
        // miss and lengthen it by half after a fit: for 100, misses at 100 and 50 and a fit at 25
        // lead to 37.5. Each try overwrites p_[k], so the point is put back when the last one does
        // not fit.
        double step = tolerance_;
        auto tryAt = [&](double st) {
            p_[k] = {kp.x + v.x * st, kp.y + v.y * st};
            const double m2 = Measure(k, s.last);
            const double m1 = Measure(s.first, k);
            return tolerance_ > m2 && tolerance_ > m1;
        };
        bool fits = tryAt(step);
        if (!fits) {
            for (int i = 0; i < kShiftIterations; ++i) {
                step = fits ? step * 1.5 : step - step * 0.5;
                fits = tryAt(step);
            }
        }
        if (!fits) p_[k] = kp;
    }

    // The farthest-point split, left span before right span, on a stack of its own so a long
    // track cannot exhaust the program's stack.
    void Split(int a0, int b0, int c0, int d0)
    {
        // Stands for one recursive call: spans a to b and b to c, with d the slot of the first and
        // e the new slot of the second. Phase 0 works on the first span, phase 1 on the second,
        // phase 2 ends the frame.
        struct TFrame {
            int a, b, c, d, e;
            int phase;
        };
        std::vector<TFrame> stack;
        stack.push_back({a0, b0, c0, d0, 0, 0});
        while (!stack.empty()) {
            TFrame& f = stack.back();
            if (f.phase == 0) {
                // Each split keeps a point that was not kept before, so the slots never run out;
                // the check only guards against a ring that comes round to a kept point again.
                if (counter_ + 1 >= ScratchSlot()) {
                    stack.pop_back();
                    continue;
                }
                // Frames for the left span reuse slot d or take new numbers, so slot e is still
                // intact when phase 1 gets to it. When an open line of points 0 to 9 splits at 4,
                // slot 0 shrinks from 0-9 to 0-4 and slot 2 takes 4-9.
                counter_ += 1;
                f.e = counter_;
                keep_[f.b] = 1;
                slots_[f.e] = {f.b, f.c};
                slots_[f.d] = {f.a, f.b};
                f.phase = 1;
                const int k = FarthestPointInSlot(f.d, nullptr);
                if (k >= 0 && !keep_[k]) {
                    ShiftSplitVertex(k, f.d);
                    const TFrame child{f.a, k, f.b, f.d, 0, 0};
                    stack.push_back(child);  // f is not used after this push
                }
            } else if (f.phase == 1) {
                f.phase = 2;
                const int k = FarthestPointInSlot(f.e, nullptr);
                if (k >= 0 && !keep_[k]) {
                    ShiftSplitVertex(k, f.e);
                    const TFrame child{f.b, k, f.c, f.e, 0, 0};
                    stack.push_back(child);
                }
            } else {
                stack.pop_back();
            }
        }
    }

    static constexpr int kShiftIterations = 10;

    std::vector<TPlanePoint> p_;
    std::vector<uint8_t> keep_;
    std::vector<TSlot> slots_;
    double tolerance_ = 0.0;
    int counter_ = 0;
};

// Record units back from the plane: rounded, so a point that was not moved comes back exactly.
int32_t PlaneToRecord(double value)
{
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(std::llround(value), INT32_MIN, INT32_MAX));
}

}  // namespace

std::vector<TPlanePoint> SimplifyPolyline(const std::vector<TPlanePoint>& points, double tolerance,
                                          std::vector<int>* keptIndices)
{
    // Written as a negated comparison so that NaN becomes 0 as well as a negative tolerance.
    if (!(tolerance >= 0.0)) tolerance = 0.0;
    return TSimplifier(points, tolerance).Run(keptIndices);
}

// One factor serves a whole track, so dividing by it later gives the longitudes back. A latitude
// of 36300000 is 60.5 degrees, cut to 60, which gives 1 / cos 60 = 2; the limit of 89 keeps the
// cosine clear of zero.
double PlaneLongitudeFactor(int32_t anchorLat)
{
    int degrees = static_cast<int>(anchorLat / 600000);  // truncated toward zero
    degrees = std::clamp(degrees, -89, 89);
    return 1.0 / std::cos(degrees * M_PI / 180.0);
}

bool SimplifyObjectToRoute()
{
    const TObjectIdRecord track = PickedObjectRecord;
    const int n = track.PointCount;
    if (n < 2) return false;
    const double f = PlaneLongitudeFactor(track.Lat);

    std::vector<TPlanePoint> points;
    points.reserve(n);
    // Sequence 0 sorts before a first point numbered 1, so the search lands on the track's first
    // point. If the track has none, it lands on another object's and the id test ends the loop.
    auto key = ObjectSequenceKey(track.Id, 0);
    TObjectPointBytes bytes{};
    IsamLibrary& isam = CtreeStd();
    if (isam.TransformKey(kPointKey, key.data(), key.size()) != kIsamOk) return false;
    for (int rc = isam.GetGreaterOrEqual(kPointKey, key.data(), key.size(), bytes.data(), bytes.size());
         rc == kIsamOk && static_cast<int>(points.size()) < n;
         rc = isam.GetNext(kPointKey, bytes.data(), bytes.size())) {
        const TObjectPointRecord p = DecodeObjectPointRecord(bytes);
        if (p.ObjectId != track.Id) break;
        points.push_back({p.Lon * f, static_cast<double>(p.Lat)});
    }
    if (points.size() < 2) return false;

    const double tolerance = std::max<int16_t>(SetupImage.Params.TrackDeviation, 0) * 100.0;
    const std::vector<TPlanePoint> kept = SimplifyPolyline(points, tolerance);
    // A route needs two points apart; a track that never moved gives none.
    if (kept.size() < 2 || std::all_of(kept.begin(), kept.end(), [&](TPlanePoint p) { return p == kept.front(); }))
        return false;

    TStoreAction action;  // the route with all its points, or nothing
    const int32_t id = NewObjectId(irRoute);
    if (id == 0) return false;
    const uint32_t now = static_cast<uint32_t>(NowSeconds);
    // Points beyond the route limit are left off the end, and PointCount takes the same number as
    // the loop that writes them.
    const int stored = static_cast<int>(std::min<size_t>(kept.size(), kMaxRoutePoints));
    ObjectRecordBuffer = TObjectIdRecord{};
    ObjectRecordBuffer.Type = otRoute;
    ObjectRecordBuffer.Id = id;
    ObjectRecordBuffer.Lon = PlaneToRecord(kept.front().x / f);
    ObjectRecordBuffer.Lat = PlaneToRecord(kept.front().y);
    ObjectRecordBuffer.Lat2 = ObjectRecordBuffer.Lat;
    ObjectRecordBuffer.Lon2 = ObjectRecordBuffer.Lon;
    ObjectRecordBuffer.Time = now;
    ObjectRecordBuffer.Colour = ocBlue;
    ObjectRecordBuffer.PointCount = static_cast<uint16_t>(stored);
    if (AddObjectRecord(ObjectRecordBuffer) != kIsamOk) return false;

    for (int i = 0; i < stored; ++i) {
        PointRecordBuffer = TObjectPointRecord{};
        PointRecordBuffer.ObjectId = id;
        PointRecordBuffer.Sequence = static_cast<uint16_t>(i + 1);
        PointRecordBuffer.Lon = PlaneToRecord(kept[i].x / f);
        PointRecordBuffer.Lat = PlaneToRecord(kept[i].y);
        PointRecordBuffer.Time = now;
        WritePointRecord();
    }
    if (!action.Commit()) return false;
    RouteId = id;
    return true;
}
