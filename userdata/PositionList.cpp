/*
 * Reads typed latitude and longitude cells into signed ten-thousandths of a minute, and writes a
 * typed row to the user database as one point of a route or line. Both cell readers share one
 * fixed-column parser and touch no shared state. StorePositionRow works through globals: the route
 * mode picks the kind of object, a DrawPointCount of zero makes it create the object first, and
 * the record buffers carry the data to the database.
 */
#include "userdata/PositionList.h"

#include <string>

#include "core/SetupImage.h"
#include "platform/isam/ctree.h"
#include "userdata/ObjectEditing.h"
#include "userdata/ObjectStore.h"
#include "userdata/UserDatabase.h"
#include "userdata/UserRecords.h"
#include "userdata/WaypointTable.h"

namespace {

// The number in the 1-based columns first..last; blanks stand for digits the user left out. -1 when
// the field holds anything else.
int Field(std::string_view text, size_t first, size_t last)
{
    int value = 0;
    for (size_t pos = first; pos <= last; ++pos) {
        // Columns past the end of the text count as blanks, so a short text reads as if padded,
        // and an all-blank field gives 0.
        const char c = pos <= text.size() ? text[pos - 1] : ' ';
        if (c == ' ') continue;
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

char Letter(std::string_view text)
{
    const char c = text.size() >= 14 ? text[13] : ' ';
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

TPositionCell Parse(std::string_view text, size_t degreesFirst, int maxDegrees, char negative)
{
    TPositionCell cell;
    const int d = Field(text, degreesFirst, 3);
    const int m = Field(text, 6, 7);
    const int t = Field(text, 9, 11);
    if (d < 0 || m < 0 || t < 0) {
        cell.status = TPositionCell::outOfRange;
        return cell;
    }
    if (d == 0 && m == 0 && t == 0) return cell;
    // A thousandth of a minute is ten units: 54 degrees 30.500 minutes gives 32400000 + 300000 +
    // 5000 = 32705000.
    const int64_t value = int64_t{d} * 600000 + int64_t{m} * 10000 + int64_t{t} * 10;
    // The degree test alone would let 90 degrees 00.001 minutes through; its total of 54000010 is
    // above 54000000 and is rejected.
    if (d > maxDegrees || m > 59 || value > int64_t{maxDegrees} * 600000) {
        cell.status = TPositionCell::outOfRange;
        return cell;
    }
    cell.status = TPositionCell::ok;
    // Only the letter of the negative hemisphere changes the sign; a blank leaves the value
    // positive.
    cell.value = static_cast<int32_t>(Letter(text) == negative ? -value : value);
    return cell;
}

}  // namespace

TPositionCell ParseLatitudeCell(std::string_view text) { return Parse(text, 2, 90, 'S'); }

TPositionCell ParseLongitudeCell(std::string_view text) { return Parse(text, 1, 180, 'W'); }

TStoreRowResult StorePositionRow(int row, int32_t lat, int32_t lon, uint32_t now)
{
    TStoreRowResult result;
    const bool route = RouteMode > kRouteModeFollowing;
    const int lastRow = route ? kMaxRoutePoints : 0xFFFF;
    if (row < 1 || row > lastRow) return result;
    if (lat < -90 * 600000 || lat > 90 * 600000 || lon < -180 * 600000 || lon > 180 * 600000) return result;

    if (DrawPointCount == 0) {
        TObjectIdRecord& r = ObjectRecordBuffer;
        r = TObjectIdRecord{};
        r.Type = route ? otRoute : otLine;
        const uint8_t lineColour = SetupImage.Params.LineColour;
        r.Colour = route ? uint16_t{ocBlue}
                         : (lineColour >= ocRed && lineColour <= ocBlack ? lineColour : uint16_t{ocRed});
        r.Id = NewObjectId(route ? irRoute : irLine);
        r.Lat = r.Lat2 = lat;
        r.Lon = r.Lon2 = lon;
        r.Time = now;
        // RouteId or LineId takes the new id only once the record has been added.
        if (r.Id == 0 || AddObjectRecord(r) != kIsamOk) {
            result.status = TStoreRowResult::failed;
            return result;
        }
        (route ? RouteId : LineId) = r.Id;
        // Set before the point is written, so a later failure returns failed with this flag still
        // true.
        result.objectCreated = true;
    }
    const int32_t id = route ? RouteId : LineId;
    if (id == 0) {
        result.status = TStoreRowResult::failed;
        return result;
    }
    // Row r shows the object's r-th stored point, whose number differs from r where the numbers
    // have a gap (a list restored without a point it could not read).
    const int32_t sequence = StoredSequenceOfPoint(id, row);
    // Record and key hold the sequence in 16 bits; a larger number would be cut down and name
    // another point.
    if (sequence > 0xFFFF) {
        result.status = TStoreRowResult::failed;
        return result;
    }
    PointRecordBuffer = TObjectPointRecord{};
    PointRecordBuffer.ObjectId = id;
    PointRecordBuffer.Sequence = static_cast<uint16_t>(sequence);
    PointRecordBuffer.Lat = lat;
    PointRecordBuffer.Lon = lon;
    PointRecordBuffer.Time = now;
    // A rewrite keeps what the point held besides its position (lane, speed, area mark ...).
    auto key = ObjectSequenceKey(id, static_cast<uint16_t>(sequence));
    TObjectPointBytes bytes{};
    IsamLibrary& isam = CtreeStd();
    // The lookup needs the transformed key. If either step fails, the point keeps its cleared
    // Words and the time `now`.
    if (isam.TransformKey(kPointKey, key.data(), key.size()) == kIsamOk &&
        isam.GetEqual(kPointKey, key.data(), key.size(), bytes.data(), bytes.size()) == kIsamOk) {
        const TObjectPointRecord old = DecodeObjectPointRecord(bytes);
        PointRecordBuffer.Words = old.Words;
        PointRecordBuffer.Time = old.Time;
    }
    const uint8_t written = WritePointRecord();
    // Success is read from LastError; the return value only tells a new point (1) from a rewrite,
    // which must not raise the count.
    if (isam.LastError() != kIsamOk) {
        result.status = TStoreRowResult::failed;
        return result;
    }
    if (written == 1) {
        DrawPointCount += 1;
        result.pointAdded = true;
    }
    result.status = TStoreRowResult::stored;
    return result;
}
