/*
 * Feeds armoured AIS payloads, either literal sentences or ones packed by small report builders,
 * through fragment joining and decoding, and checks what reaches the target table, the own
 * transponder slot, the navigation record and the safety message file. Decode answers 2 when
 * another station's position updated a target, 1 when the own transponder's report moved the own
 * ship, and 0 otherwise, which includes static data and safety messages that were accepted. Static
 * data lands only in a slot that already exists, so those tests send a position report first. The
 * decoder works on global state, so loops over cases call SetUp again before each case.
 */
#include "navinput/AisDecode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/NavHelpers.h"
#include "navinput/tests/AisTestFixture.h"
#include "navinput/tests/AisTestPayload.h"
#include "platform/isam/ctree.h"

namespace {

using AisDecodeTest = TargetFixture;

// Positions are kept raw in 1/600000 degree: -73407500 is 122.3458 degrees west and 28549700 is
// 47.5828 degrees north. Course is in tenths, so 510 becomes 51.0 in the target.
TEST_F(AisDecodeTest, PublishedPositionReportDecodes) {
    EXPECT_EQ(Decode("177KQJ5000G?tO`K>RA1wUbN0TKH", kAisModeVdm, 'B'), 2);
    const TTargetRecord* t = Slot(477553000);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Kind, tkAis);
    EXPECT_EQ(t->Status, tsTracked);
    const TAisDynamic& d = t->AisDynamic;
    EXPECT_EQ(d.Mmsi, 477553000u);
    EXPECT_EQ(d.NavStatus, 5);
    EXPECT_EQ(d.Rot, 0);
    EXPECT_EQ(d.Sog, 0);
    EXPECT_EQ(d.PosAccuracy, 0);
    EXPECT_EQ(d.Lon, -73407500);
    EXPECT_EQ(d.Lat, 28549700);
    EXPECT_EQ(d.Cog, 510);
    EXPECT_EQ(d.Heading, 181);
    EXPECT_EQ(d.TimeStamp, 15);
    // The channel is not part of the payload; it comes from the argument given to Decode.
    EXPECT_EQ(d.Channel, 'B');
    // Compared exactly, not within a tolerance, so a change in how the decoder scales or converts
    // the raw value shows up here even when it is only a rounding difference.
    EXPECT_EQ(d.MapLon, deg2nrm(-73407500 / 600000.0));
    EXPECT_EQ(d.MapLat, deg2nrm(28549700 / 600000.0));
    EXPECT_EQ(t->Pos, (GeoPoint{d.MapLon, d.MapLat}));
    EXPECT_FLOAT_EQ(t->Course, 51.0f);
}

// Checks that raw fields survive to the ends of their ranges, and that the target's speed and
// course are derived from them only when the course is known.
TEST_F(AisDecodeTest, PositionReportFieldsAtTheirExtremes) {
    struct Case {
        const char* what;
        PositionReport report;
        TAisDynamic expected;
        // Knots and degrees as the target holds them, a tenth of the raw values: 1022 becomes
        // 102.2 and 3599 becomes 359.9. With course 3600 both are 0, even where the raw speed is a
        // valid 100.
        float speed, course;
    };
    auto report = [](int type, uint32_t mmsi, uint32_t status, int rot, uint32_t sog, uint32_t acc, int64_t lon,
                     int64_t lat, uint32_t cog, uint32_t heading, uint32_t second) {
        PositionReport r;
        r.type = type, r.mmsi = mmsi, r.navStatus = status, r.rot = rot, r.sog = sog, r.accuracy = acc;
        r.lon = lon, r.lat = lat, r.cog = cog, r.heading = heading, r.second = second;
        return r;
    };
    // Channel, MapLon and MapLat are left at their defaults here, and the loop below does not
    // compare them.
    auto dynamic = [](uint32_t mmsi, uint8_t status, int8_t rot, uint16_t sog, uint8_t acc, int32_t lon, int32_t lat,
                      uint16_t cog, uint16_t heading, uint8_t second) {
        TAisDynamic d;
        d.Mmsi = mmsi, d.NavStatus = status, d.Rot = rot, d.Sog = sog, d.PosAccuracy = acc, d.Lon = lon, d.Lat = lat;
        d.Cog = cog, d.Heading = heading, d.TimeStamp = second;
        return d;
    };
    // Values beyond a field's range are stored as its "not available" value: course 4095 becomes
    // 3600 and heading 400 becomes 511. A longitude with all bits set must come out as -1, which
    // needs sign extension from the width of the field. MMSI 1073741823 is the largest that fits
    // in 30 bits.
    const Case cases[] = {
        {"lowest", report(1, 1, 0, -127, 0, 0, -108000000, -54000000, 0, 0, 0),
         dynamic(1, 0, -127, 0, 0, -108000000, -54000000, 0, 0, 0), 0.0f, 0.0f},
        {"highest", report(3, 1073741823, 15, 127, 1022, 1, 108000000, 54000000, 3599, 359, 63),
         dynamic(1073741823, 15, 127, 1022, 1, 108000000, 54000000, 3599, 359, 63), 102.2f, 359.9f},
        {"not available", report(2, 244000001, 15, -128, 1023, 0, 600000, 600000, 3600, 511, 60),
         dynamic(244000001, 15, -128, 1023, 0, 600000, 600000, 3600, 511, 60), 0.0f, 0.0f},
        {"course unknown", report(1, 244000002, 0, 0, 100, 0, 600000, 600000, 3600, 90, 1),
         dynamic(244000002, 0, 0, 100, 0, 600000, 600000, 3600, 90, 1), 0.0f, 0.0f},
        {"beyond the field ranges", report(1, 244000003, 0, 0, 100, 0, 600000, 600000, 4095, 400, 1),
         dynamic(244000003, 0, 0, 100, 0, 600000, 600000, 3600, 511, 1), 0.0f, 0.0f},
        {"all bits of the longitude", report(1, 244000004, 0, 0, 100, 0, -1, -1, 900, 90, 1),
         dynamic(244000004, 0, 0, 100, 0, -1, -1, 900, 90, 1), 10.0f, 90.0f},
    };
    for (const auto& c : cases) {
        // Starts the case from the fixture's fresh state, so a slot left by the case before cannot
        // satisfy the checks.
        SetUp();
        ASSERT_EQ(Decode(c.report.Payload(), kAisModeVdm, 'A'), 2) << c.what;
        const TTargetRecord* t = Slot(static_cast<int32_t>(c.expected.Mmsi));
        ASSERT_NE(t, nullptr) << c.what;
        const TAisDynamic& d = t->AisDynamic;
        EXPECT_EQ(d.Mmsi, c.expected.Mmsi) << c.what;
        EXPECT_EQ(d.NavStatus, c.expected.NavStatus) << c.what;
        EXPECT_EQ(d.Rot, c.expected.Rot) << c.what;
        EXPECT_EQ(d.Sog, c.expected.Sog) << c.what;
        EXPECT_EQ(d.PosAccuracy, c.expected.PosAccuracy) << c.what;
        EXPECT_EQ(d.Lon, c.expected.Lon) << c.what;
        EXPECT_EQ(d.Lat, c.expected.Lat) << c.what;
        EXPECT_EQ(d.Cog, c.expected.Cog) << c.what;
        EXPECT_EQ(d.Heading, c.expected.Heading) << c.what;
        EXPECT_EQ(d.TimeStamp, c.expected.TimeStamp) << c.what;
        // Tenths have no exact float form, hence the tolerance.
        EXPECT_NEAR(t->Speed, c.speed, 1e-4) << c.what;
        EXPECT_NEAR(t->Course, c.course, 1e-4) << c.what;
    }
}

// The limits are exact: 108000000 (180 degrees) and 54000000 (90 degrees) are accepted in the test
// above, and one unit more is refused here. 181 and 91 degrees are the values a station sends when
// it has no position; one of the two is enough to refuse the report.
TEST_F(AisDecodeTest, PositionsNotAvailableOrOffTheEarthMakeNoTarget) {
    struct Case {
        const char* what;
        int64_t lon, lat;
    } cases[] = {
        {"longitude not available", 181 * 600000, 600000},
        {"latitude not available", 600000, 91 * 600000},
        {"both not available", 181 * 600000, 91 * 600000},
        {"longitude beyond 180", 108000001, 600000},
        {"longitude beyond -180", -108000001, 600000},
        {"latitude beyond 90", 600000, 54000001},
        {"largest positive field", (1 << 27) - 1, (1 << 26) - 1},
        {"most negative field", -(1 << 27), -(1 << 26)},
    };
    for (const auto& c : cases) {
        SetUp();
        PositionReport r;
        r.lon = c.lon;
        r.lat = c.lat;
        EXPECT_EQ(Decode(r.Payload()), 0) << c.what;
        EXPECT_EQ(SlotsInUse(), 0) << c.what;
        // The same positions are sent as a class B report, so both kinds of position report must
        // apply the same limits.
        ClassBPosition b;
        b.lon = c.lon;
        b.lat = c.lat;
        EXPECT_EQ(Decode(b.Payload()), 0) << c.what;
        EXPECT_EQ(SlotsInUse(), 0) << c.what;
    }
}

// A report from beyond the AisRange setting, in nautical miles from the own ship, must not make a
// target.
TEST_F(AisDecodeTest, AisRangeLimitsReportsOfOtherStations) {
    // Places a station on longitude 2 degrees, the given miles north of latitude 50. A minute of
    // latitude is about one mile, so 4.97 miles gives 50 + 4.97 / 60 = 50.0828 degrees, and -4800
    // gives 30 degrees south.
    auto at = [](double nm) {
        PositionReport r;
        r.lon = 2 * 600000;
        r.lat = static_cast<int64_t>((50.0 + nm / 60.0) * 600000);
        return r;
    };
    // Measures with the real distance function from the own ship's position.
    auto distanceOf = [](const PositionReport& r) {
        double d = 0, b = 0;
        BearingDistance(&d, &b, OwnShipPos, GeoPoint{deg2nrm(r.lon / 600000.0), deg2nrm(r.lat / 600000.0)});
        return d;
    };
    PositionReport inside = at(4.97), outside = at(5.03), far = at(-4800);
    inside.mmsi = 244000001, outside.mmsi = 244000002, far.mmsi = 244000003;
    // One mile per minute is only an approximation, so make sure the two stations really lie on
    // either side of the limit before relying on them.
    ASSERT_LT(distanceOf(inside), 5.0);
    ASSERT_GT(distanceOf(outside), 5.0);

    SetupImage.Params.AisRange = 5;
    EXPECT_EQ(Decode(inside.Payload()), 2);
    EXPECT_EQ(Decode(outside.Payload()), 0);
    EXPECT_EQ(Slot(244000002), nullptr);
    SetupImage.Params.AisRange = 9999;
    EXPECT_EQ(Decode(far.Payload()), 2);
    // The report refused above is accepted once the range is wider, so a refusal leaves nothing
    // behind that blocks the station later.
    EXPECT_EQ(Decode(outside.Payload()), 2);
}

// MMSI 0 names no station, and the own MMSI among other ships' messages would make the own ship a
// target of itself.
TEST_F(AisDecodeTest, NoStationAndTheOwnStationAreRefusedByEveryMessage) {
    for (uint32_t mmsi : {0u, static_cast<uint32_t>(kOwnMmsi)}) {
        PositionReport a;
        a.mmsi = mmsi;
        ClassBPosition b;
        b.mmsi = mmsi;
        StaticVoyage s;
        s.mmsi = mmsi;
        // One payload for each kind of message. The addressed one goes to the own ship, so that
        // its sender is the only reason to refuse it.
        const std::string payloads[] = {a.Payload(), b.Payload(), s.Payload(), ClassBStaticA(mmsi, "X"),
                                        ClassBStaticB(mmsi, 1, 37, "V", "C", 1, 1, 1, 1),
                                        AddressedSafety(mmsi, kOwnMmsi, "HELLO"), BroadcastSafety(mmsi, "HELLO")};
        int hookCalls = 0;
        TheNavInputHooks.safetyMessage = [&](const std::string&, const std::string&, bool) { ++hookCalls; };
        for (const auto& payload : payloads) {
            // The refusal has to come before anything is written to the shared decode buffer;
            // otherwise data from a refused message could be merged into a slot by a later one.
            const TAisDecodeBuffer before = AisDecodeBuffer;
            EXPECT_EQ(Decode(payload), 0) << mmsi << " " << payload;
            EXPECT_EQ(std::memcmp(&before.Static, &AisDecodeBuffer.Static, sizeof before.Static), 0) << payload;
            EXPECT_EQ(AisDecodeBuffer.Dynamic.Mmsi, before.Dynamic.Mmsi) << payload;
        }
        EXPECT_EQ(SlotsInUse(), 0);
        EXPECT_EQ(hookCalls, 0);
    }
}

// A position report from the own transponder steers the navigation record, the own heading and
// dead reckoning, and is kept in the slot reserved for the own ship.
TEST_F(AisDecodeTest, OwnTransponderReports) {
    PositionReport own;
    own.mmsi = kOwnMmsi;
    // 4.5 and 52.25 degrees are whole numbers of raw units (2700000 and 31350000), so nothing is
    // lost on the way there and back.
    own.lon = static_cast<int64_t>(4.5 * 600000);
    own.lat = static_cast<int64_t>(52.25 * 600000);
    int drCourse = -1;
    TheNavInputHooks.setDeadReckoningCourse = [&](int course) { drCourse = course; };

    EXPECT_EQ(Decode(own.Payload(), kAisModeVdo), 1);
    EXPECT_DOUBLE_EQ(NavRecord.Longitude, 4.5);
    EXPECT_DOUBLE_EQ(NavRecord.Latitude, 52.25);
    EXPECT_FLOAT_EQ(NavRecord.Cog, 45.6f);
    EXPECT_FLOAT_EQ(NavRecord.Sog, 12.3f);
    EXPECT_FLOAT_EQ(NavRecord.Heading, 47.0f);
    EXPECT_EQ(NavRecord.HeadingValid, 20);
    EXPECT_FLOAT_EQ(OwnHeading, 47.0f);
    EXPECT_EQ(drCourse, 47);
    const TTargetRecord& slot = TargetTable[kOwnTransponderSlot];
    EXPECT_EQ(slot.AisDynamic.Mmsi, kOwnMmsi);
    EXPECT_EQ(slot.AisDynamic.Lon, own.lon);
    EXPECT_EQ(slot.AisDynamic.MapLat, deg2nrm(52.25));
    EXPECT_EQ(SlotsInUse(), 0);  // never a target of its own
}

// Covers the two cases in which the report must not set the ship's position: it carries none, or
// another source supplies it. What happens to the own slot differs between them.
TEST_F(AisDecodeTest, OwnTransponderDoesNotMoveTheShipWithoutAPositionOrBesideAGps) {
    PositionReport own;
    own.mmsi = kOwnMmsi;
    ASSERT_EQ(Decode(own.Payload(), kAisModeVdo), 1);
    // A copy, not a reference, because the slot is compared with it after further reports.
    const TAisDynamic first = TargetTable[kOwnTransponderSlot].AisDynamic;
    // Emptied so that a value written by the next reports stands out from the ones the first
    // report left.
    NavRecord = TNavRecord{};

    PositionReport lost = own;
    lost.lon = 181 * 600000;
    lost.lat = 91 * 600000;
    lost.heading = 90;
    EXPECT_EQ(Decode(lost.Payload(), kAisModeVdo), 0);
    EXPECT_EQ(NavRecord.Longitude, 0.0);
    EXPECT_EQ(NavRecord.Latitude, 0.0);
    EXPECT_EQ(NavRecord.Sog, 0.0f);
    EXPECT_FLOAT_EQ(NavRecord.Heading, 90.0f);  // the heading still counts
    // The slot keeps the last good position; 181 and 91 degrees must not get into it.
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].AisDynamic.Lon, first.Lon);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].AisDynamic.MapLon, first.MapLon);

    PositionSourcePort = 3;  // a GPS gives the position
    PositionReport moved = own;
    moved.lon += 600000;
    EXPECT_EQ(Decode(moved.Payload(), kAisModeVdo), 0);
    EXPECT_EQ(NavRecord.Longitude, 0.0);
    // Beside a GPS the slot still follows the transponder; only the navigation record is left to
    // the other source.
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].AisDynamic.Lon, moved.lon);
}

// The transponder's heading counts only from 0 to 359, and only while HdtSeen is 0. 360 and 511
// are refused, and with HdtSeen at 1 even a valid 90 is.
TEST_F(AisDecodeTest, OwnTransponderHeadingRules) {
    struct Case {
        uint8_t hdtSeen;
        uint32_t heading;
        bool taken;
    } cases[] = {{0, 0, true}, {0, 359, true}, {0, 360, false}, {0, 511, false}, {1, 90, false}};
    for (const auto& c : cases) {
        // Needed between cases: HeadingValid would otherwise still be 20 from heading 359 when 360
        // is tried, where 0 is expected.
        SetUp();
        HdtSeen = c.hdtSeen;
        // 123 is the heading of no case, so equality below can only mean that the reported heading
        // was taken.
        NavRecord.Heading = 123.0f;
        PositionReport own;
        own.mmsi = kOwnMmsi;
        own.heading = c.heading;
        Decode(own.Payload(), kAisModeVdo);
        EXPECT_EQ(NavRecord.Heading == static_cast<float>(c.heading), c.taken) << c.heading;
        EXPECT_EQ(NavRecord.HeadingValid, c.taken ? 20 : 0) << c.heading;
    }
}

// In own-transponder mode the sender must be the own ship and the message of a kind handled there.
// Class B positions, class B static parts and safety messages are dropped even though the first
// two carry the own MMSI.
TEST_F(AisDecodeTest, OwnTransponderIgnoresOtherStationsAndOtherTypes) {
    PositionReport other;
    EXPECT_EQ(Decode(other.Payload(), kAisModeVdo), 0);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].AisDynamic.Mmsi, 0u);
    EXPECT_EQ(NavRecord.Longitude, 0.0);

    ClassBPosition b;
    b.mmsi = kOwnMmsi;
    for (const std::string& payload : {b.Payload(), ClassBStaticA(kOwnMmsi, "ME"), BroadcastSafety(244000001, "X")}) {
        EXPECT_EQ(Decode(payload, kAisModeVdo), 0);
    }
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].AisDynamic.Mmsi, 0u);
    EXPECT_EQ(SlotsInUse(), 0);
}

// Runs the path of a real two-sentence message: the fragments are joined into AisPayload, and
// DecodeAisMessage then reads it from there.
TEST_F(AisDecodeTest, PublishedVoyageReportInTwoSentences) {
    // Static data makes no slot, so the vessel has to be known by its position first.
    PositionReport p;
    p.mmsi = 351759000;
    ASSERT_EQ(Decode(p.Payload()), 2);

    // False means that more fragments are awaited; only the last one yields true and a payload to
    // decode.
    ASSERT_FALSE(JoinAisFragment(0, kAisModeVdm, 2, 1, 1, 'A', "55?MbV02;H;s<HtKR20EHE:0@T4@Dn2222222216L961O5Gf0NSQEp6ClRp8"));
    ASSERT_TRUE(JoinAisFragment(0, kAisModeVdm, 2, 2, 1, 'A', "88888888880"));
    EXPECT_EQ(DecodeAisMessage(kAisModeVdm, 'A', 0), 0);

    const TTargetRecord* t = Slot(351759000);
    ASSERT_NE(t, nullptr);
    const TAisStatic& s = t->AisStatic;
    EXPECT_EQ(s.Mmsi, 351759000u);
    EXPECT_EQ(s.Imo, 9134270u);
    EXPECT_STREQ(s.CallSign, "3FOF8");
    EXPECT_STREQ(s.Name, "EVER DIADEM");
    EXPECT_STREQ(t->Name, "EVER DIADEM");
    EXPECT_EQ(s.ShipType, 70);
    // Distances from the antenna in metres: 225 + 70 gives a ship 295 m long, and 1 + 31 one 32 m
    // wide.
    EXPECT_EQ(s.ToBow, 225);
    EXPECT_EQ(s.ToStern, 70);
    EXPECT_EQ(s.ToPort, 1);
    EXPECT_EQ(s.ToStarboard, 31);
    EXPECT_EQ(s.Epfd, 1);
    EXPECT_EQ(s.EtaMonth, 5);
    EXPECT_EQ(s.EtaDay, 15);
    EXPECT_EQ(s.EtaHour, 14);
    EXPECT_EQ(s.EtaMinute, 0);
    // Draught is in tenths of a metre, so this is 12.2 m.
    EXPECT_EQ(s.Draught, 122);
    EXPECT_STREQ(s.Destination, "NEW YORK");
    EXPECT_EQ(s.Dte, 0);
}

// Fills each field to its last bit, so a field read one bit off or cut to a narrower type shows
// up. The decoder stores what was sent without judging it: month 15, hour 31 and minute 63 come
// through unchanged.
TEST_F(AisDecodeTest, VoyageReportFieldsAtTheirExtremes) {
    PositionReport p;
    ASSERT_EQ(Decode(p.Payload()), 2);
    StaticVoyage v;
    v.imo = (1u << 30) - 1;
    v.callSign = "ABCDEFG";
    v.name = "ABCDEFGHIJKLMNOPQRST";
    // Twenty characters, as many as the field holds, taken from the punctuation and digits in the
    // upper half of the six-bit alphabet.
    v.destination = "!\"#$%&'()*+,-./01234";
    v.shipType = 255, v.bow = 511, v.stern = 511, v.port = 63, v.starboard = 63, v.epfd = 15;
    v.month = 15, v.day = 31, v.hour = 31, v.minute = 63, v.draught = 255, v.dte = 1;
    EXPECT_EQ(Decode(v.Payload()), 0);
    const TAisStatic& s = Slot(static_cast<int32_t>(p.mmsi))->AisStatic;
    EXPECT_EQ(s.Imo, (1u << 30) - 1);
    EXPECT_STREQ(s.CallSign, "ABCDEFG");
    EXPECT_STREQ(s.Name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(s.Destination, "!\"#$%&'()*+,-./01234");
    EXPECT_EQ(s.ShipType, 255);
    EXPECT_EQ(s.ToBow, 511);
    EXPECT_EQ(s.ToStern, 511);
    EXPECT_EQ(s.ToPort, 63);
    EXPECT_EQ(s.ToStarboard, 63);
    EXPECT_EQ(s.Epfd, 15);
    EXPECT_EQ(s.EtaMonth, 15);
    EXPECT_EQ(s.EtaDay, 31);
    EXPECT_EQ(s.EtaHour, 31);
    EXPECT_EQ(s.EtaMinute, 63);
    EXPECT_EQ(s.Draught, 255);
    EXPECT_EQ(s.Dte, 1);

    v.callSign = "";  // all '@': no call sign
    v.name = "A B  ";  // trailing blanks go, inner ones stay
    // The second report goes to the same slot, which s still refers to. Its empty call sign has to
    // replace ABCDEFG, not leave it standing.
    EXPECT_EQ(Decode(v.Payload()), 0);
    EXPECT_STREQ(s.CallSign, "");
    EXPECT_STREQ(s.Name, "A B");
}

// Static data needs both a known vessel and nearly the whole message. The message has 424 bits, so
// 71 characters of six bits carry it, 70 characters give 420 bits and are still accepted, and 69
// give 414 and are not.
TEST_F(AisDecodeTest, VoyageReportNeedsItsLengthAndAVesselWithASlot) {
    StaticVoyage v;
    EXPECT_EQ(Decode(v.Payload()), 0);
    EXPECT_EQ(SlotsInUse(), 0);  // no slot is made for static data

    PositionReport p;
    ASSERT_EQ(Decode(p.Payload()), 2);
    const std::string full = v.Payload();
    ASSERT_EQ(full.size(), 71u);
    Decode(full.substr(0, 69));  // cut inside the destination
    // The name lies well before the cut, so its absence shows that the message was refused as a
    // whole and not stored in part.
    EXPECT_STREQ(Slot(static_cast<int32_t>(p.mmsi))->AisStatic.Name, "");
    Decode(full.substr(0, 70));  // the four last bits missing, as many stations send it
    EXPECT_STREQ(Slot(static_cast<int32_t>(p.mmsi))->AisStatic.Name, "NORTHERN STAR");
    EXPECT_STREQ(Slot(static_cast<int32_t>(p.mmsi))->AisStatic.Destination, "ROTTERDAM");
}

// Voyage data is the other kind of message taken from the own transponder. It fills the reserved
// slot without a position report before it, and another ship's MMSI in this mode changes nothing.
TEST_F(AisDecodeTest, OwnVoyageDataGoesToTheOwnSlot) {
    int refreshed = 0;
    TheNavInputHooks.selectedTargetChanged = [&] { ++refreshed; };
    // The own slot is the selected one, so its new data must announce itself once through the hook
    // for the display to refresh.
    SelectedTarget = kOwnTransponderSlot;
    StaticVoyage v;
    v.mmsi = kOwnMmsi;
    v.name = "MY SHIP";
    EXPECT_EQ(Decode(v.Payload(), kAisModeVdo), 0);
    EXPECT_STREQ(TargetTable[kOwnTransponderSlot].AisStatic.Name, "MY SHIP");
    EXPECT_STREQ(TargetTable[kOwnTransponderSlot].Name, "MY SHIP");
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].AisStatic.Imo, v.imo);
    EXPECT_EQ(refreshed, 1);
    v.mmsi = 244000001;
    v.name = "NOT ME";
    EXPECT_EQ(Decode(v.Payload(), kAisModeVdo), 0);
    EXPECT_STREQ(TargetTable[kOwnTransponderSlot].Name, "MY SHIP");
}

TEST_F(AisDecodeTest, ClassBPositionReport) {
    ClassBPosition b;
    b.mmsi = 235000009, b.sog = 1022, b.accuracy = 1, b.cog = 3599, b.heading = 359, b.second = 59;
    b.lon = -108000000, b.lat = 54000000;
    EXPECT_EQ(Decode(b.Payload(), kAisModeVdm, 'B'), 2);
    const TTargetRecord* t = Slot(235000009);
    ASSERT_NE(t, nullptr);
    const TAisDynamic& d = t->AisDynamic;
    // A class B report carries neither navigational status nor rate of turn. The decoder fills in
    // 9 and -128 so that values of an earlier message cannot linger in those fields.
    EXPECT_EQ(d.NavStatus, 9);
    EXPECT_EQ(d.Rot, -128);
    EXPECT_EQ(d.Sog, 1022);
    EXPECT_EQ(d.PosAccuracy, 1);
    EXPECT_EQ(d.Lon, -108000000);
    EXPECT_EQ(d.Lat, 54000000);
    EXPECT_EQ(d.Cog, 3599);
    EXPECT_EQ(d.Heading, 359);
    EXPECT_EQ(d.TimeStamp, 59);
    EXPECT_EQ(d.Channel, 'B');
    // The whole report is 168 bits in 28 characters; with one missing it is dropped, although the
    // vessel already has a slot.
    EXPECT_EQ(Decode(b.Payload().substr(0, 27)), 0);  // cut short
}

// Class B static data arrives in two parts, the name in one and the rest in the other. Each must
// add its own fields to the slot and leave those of the other part alone.
TEST_F(AisDecodeTest, ClassBStaticPartsMergeIntoTheSlot) {
    ClassBPosition b;
    ASSERT_EQ(Decode(b.Payload()), 2);
    TTargetRecord* t = Slot(static_cast<int32_t>(b.mmsi));
    ASSERT_NE(t, nullptr);

    EXPECT_EQ(Decode(ClassBStaticA(b.mmsi, "SEA BREEZE")), 0);
    EXPECT_STREQ(t->AisStatic.Name, "SEA BREEZE");
    EXPECT_STREQ(t->Name, "SEA BREEZE");
    EXPECT_STREQ(t->AisStatic.CallSign, "");
    // These messages carry no IMO number. The decode buffer's Imo field tells instead which part
    // it holds: 1 after a part A, 2 after a part B.
    EXPECT_EQ(AisDecodeBuffer.Static.Imo, 1u);
    EXPECT_EQ(AisDecodeBuffer.Static.Draught, 255);

    // Part numbers 2 and 3 are read like 1, the regular part B. Bow and call sign differ in each
    // round, so an ignored message would leave the old values and fail.
    for (uint32_t part : {1u, 2u, 3u}) {
        const uint32_t bow = 10 + part;
        EXPECT_EQ(Decode(ClassBStaticB(b.mmsi, part, 37, "SRT", "MABC" + std::to_string(part), bow, 511, 63, 62)), 0);
        EXPECT_STREQ(t->AisStatic.Name, "SEA BREEZE") << part;  // part A's name stays
        EXPECT_EQ(t->AisStatic.ShipType, 37);
        EXPECT_STREQ(t->AisStatic.CallSign, ("MABC" + std::to_string(part)).c_str());
        EXPECT_STREQ(t->AisStatic.Destination, "SRT AiS class B");
        EXPECT_EQ(t->AisStatic.ToBow, bow);
        EXPECT_EQ(t->AisStatic.ToStern, 511);
        EXPECT_EQ(t->AisStatic.ToPort, 63);
        EXPECT_EQ(t->AisStatic.ToStarboard, 62);
        EXPECT_EQ(t->AisStatic.Draught, 255);
        EXPECT_EQ(t->AisStatic.Mmsi, b.mmsi);
        EXPECT_EQ(AisDecodeBuffer.Static.Imo, 2u);
    }
    // The vendor text takes the place of a destination. At its full seven characters the result is
    // 7 + 12 = 19 long, which still fits the 20 characters of the destination.
    EXPECT_EQ(Decode(ClassBStaticB(b.mmsi, 1, 37, "SRT1234", "MABC", 1, 1, 1, 1)), 0);
    EXPECT_STREQ(t->AisStatic.Destination, "SRT1234 AiS class B");
}

// Adds what safety messages need to the target fixture: a real file for them in a temporary
// folder, and a hook that records what would be shown to the user.
class SafetyMessageTest : public TargetFixture {
protected:
    void SetUp() override {
        TargetFixture::SetUp();
        char pattern[] = "/tmp/ais-info-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
        IsamFileSetDef def;
        def.fileName = folder_ / "info";
        def.dataFileNumber = 6;
        def.recordLength = 8;
        def.dataMode = kIsamModeVariableLength | kIsamModePermanent;
        // The six-byte key is made of the four-byte id at offset 2 and the two-byte number at
        // offset 6. The text is not part of the key.
        def.indexes = {{7, 6, false, {{2, 4, IsamSegmentType::SignedInteger}, {6, 2, IsamSegmentType::SignedInteger}}}};
        ASSERT_EQ(CtreeStd().CreateFileSet(def), kIsamOk);
        TheNavInputHooks.safetyMessage = [this](const std::string& header, const std::string& text, bool open) {
            shown.push_back({header, text, open});
        };
    }
    void TearDown() override {
        // The file must be closed before its folder goes.
        CtreeStd().CloseISAM();
        std::filesystem::remove_all(folder_);
    }

    // Every stored message: object id and text.
    std::vector<std::pair<int32_t, std::string>> Stored() {
        // Walks index 7, so the messages come out in order of their id, the time in seconds, with
        // the newest last. The walk reads just the eight fixed bytes of each record; GetVLength
        // then gives the current record's full size, and ReadVData reads it again with its text.
        std::vector<std::pair<int32_t, std::string>> out;
        std::array<uint8_t, 8> fixed{};
        for (int r = CtreeStd().GetFirst(7, fixed.data(), fixed.size()); r == kIsamOk;
             r = CtreeStd().GetNext(7, fixed.data(), fixed.size())) {
            std::vector<uint8_t> record(CtreeStd().GetVLength(6));
            CtreeStd().ReadVData(6, record.data(), record.size());
            int32_t id = 0;
            // Copied bytewise because offset 2 is not aligned for a 32-bit integer.
            std::memcpy(&id, record.data() + 2, 4);
            out.emplace_back(id, std::string(record.begin() + 8, record.end()));
        }
        return out;
    }

    // One call of the safety message hook, with its arguments in the order the hook gets them.
    struct Shown {
        std::string header, text;
        bool open;
    };
    std::vector<Shown> shown;
    std::filesystem::path folder_;
};

// Follows an addressed message to its ends: the hook, the stored record and the selected target,
// which becomes the own ship.
TEST_F(SafetyMessageTest, AddressedToTheOwnShipIsStoredAndShown) {
    SetupImage.Params.AisMessages = 1;
    EXPECT_EQ(Decode(AddressedSafety(244123456, kOwnMmsi, "KEEP CLEAR OF FAIRWAY")), 0);
    const std::string header = "14.11.23  22:13  244123456  Ad.Safe";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].header, header);
    // Date, time and their gaps take 8 + 2 + 5 + 2 = 17 characters, so the MMSI starts at index 17
    // and its nine digits end before 26.
    EXPECT_EQ(shown[0].header.substr(17, 9), "244123456");  // the column the message list reads
    EXPECT_EQ(shown[0].text, "KEEP CLEAR OF FAIRWAY");
    EXPECT_TRUE(shown[0].open);
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    // The id is the clock's value in seconds, the same moment as the 14.11.23 22:13 of the header.
    EXPECT_EQ(stored[0].first, 1700000000);
    EXPECT_EQ(stored[0].second, header + "\nKEEP CLEAR OF FAIRWAY");
    EXPECT_EQ(SelectedTarget, kOwnTransponderSlot);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].Kind, tkOwnShipView);
}

// The receiver is checked before anything else happens: no hook call, no record, and the selection
// stays as it was.
TEST_F(SafetyMessageTest, AddressedToAnotherShipIsIgnored) {
    EXPECT_EQ(Decode(AddressedSafety(244123456, 244999999, "NOT FOR YOU")), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(SelectedTarget, -1);
}

TEST_F(SafetyMessageTest, BroadcastKeepsItsLastCharacterAndSelectsTheSender) {
    PositionReport sender;
    sender.mmsi = 244123456;
    ASSERT_EQ(Decode(sender.Payload()), 2);
    // The slot the position report has just updated, which is the sender's.
    const int slot = TargetUpdateIndex;

    // The header of a broadcast is 40 bits, not a multiple of six, so each text character
    // straddles two payload characters and two fill bits follow the last. A length rounded down
    // wrongly would lose that last character, so several lengths are tried.
    for (const std::string text : {"SECURITE", "SECURITE GALE WARNING", "A", "AB", "ABC"}) {
        shown.clear();
        // The time is part of the record's key, so each message needs a second of its own to be
        // stored.
        NowSeconds += 1;
        EXPECT_EQ(Decode(BroadcastSafety(sender.mmsi, text)), 0);
        ASSERT_EQ(shown.size(), 1u) << text;
        EXPECT_EQ(shown[0].text, text);
        EXPECT_EQ(shown[0].header.substr(26), "  Bd.Safe");
        EXPECT_FALSE(shown[0].open);
        // The header is 35 characters and a line feed follows it, so the text starts at index 36.
        // The last record is the newest because the index runs by time.
        EXPECT_EQ(Stored().back().second.substr(36), text);
    }
    EXPECT_EQ(SelectedTarget, slot);
}

// A header without text is a valid, empty message: 72 bits in 12 characters when addressed, 40
// bits in 7 when broadcast. One character less cuts the header, and the text length computed from
// it would fall below zero.
TEST_F(SafetyMessageTest, ShortPayloadsGiveNoNegativeLength) {
    const std::string addressed = AddressedSafety(244123456, kOwnMmsi, "");
    ASSERT_EQ(addressed.size(), 12u);
    const std::string broadcast = BroadcastSafety(244123456, "");
    ASSERT_EQ(broadcast.size(), 7u);
    struct Case {
        std::string payload;
        bool shown;
    } cases[] = {
        {addressed, true},      {addressed.substr(0, 11), false}, {addressed.substr(0, 7), false},
        {broadcast, true},      {broadcast.substr(0, 6), false},  {broadcast.substr(0, 2), false},
    };
    for (const auto& c : cases) {
        shown.clear();
        NowSeconds += 1;
        Decode(c.payload);
        ASSERT_EQ(shown.size(), c.shown ? 1u : 0u) << c.payload;
        if (c.shown) {
            EXPECT_EQ(shown[0].text, "");
        }
    }
}

// NowSeconds stands still between the two, so the second record would have the same key as the
// first and is not added. The user must get to see it all the same.
TEST_F(SafetyMessageTest, SecondMessageInTheSameSecondIsShownButNotStored) {
    Decode(BroadcastSafety(244123456, "ONE"));
    Decode(BroadcastSafety(244123456, "TWO"));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(AisDecodeTest, CorruptOrUnknownPayloadsAreDropped) {
    PositionReport p;
    const std::string good = p.Payload();
    // One bad character is enough to drop the report, wherever it stands: three of these are in
    // the middle and the brace is the very last of the 28 characters.
    std::string withSpace = good, withX = good, withHigh = good, withBrace = good;
    withSpace[10] = ' ';
    withX[10] = 'X';  // between the two armoured ranges
    withHigh[10] = '\xE9';
    withBrace[27] = '{';
    AisBitWriter type0, type19;
    // Filled up to 168 bits, the length of a position report, so that the type is the reason for
    // the refusal and not the length.
    type0.UInt(0, 6).UInt(0, 2).UInt(244000001, 30).UInt(0, 130);
    type19.UInt(19, 6).UInt(0, 2).UInt(244000001, 30).UInt(0, 270);
    // The last case is as long as a payload may be; its leading w stands for six set bits, which
    // makes it message type 63.
    const std::string cases[] = {withSpace, withX, withHigh, withBrace, "", "1", type0.Armour(), type19.Armour(),
                                 good.substr(0, 27), std::string(199, 'w')};
    for (const auto& payload : cases) {
        EXPECT_EQ(Decode(payload), 0) << payload;
    }
    EXPECT_EQ(SlotsInUse(), 0);
    // The untouched report still decodes, so the failures above came from the changes made to it
    // and left nothing behind.
    EXPECT_EQ(Decode(good), 2);
}

// The armour uses two ranges of characters: 0 to W stand for 0 to 39, and the backquote to w for
// 40 to 63. Anything else gives -1, including values outside the range of a char.
TEST(AisFieldReaders, BitsAndTextAcrossCharacters) {
    EXPECT_EQ(AisCharToSixBit('0'), 0);
    EXPECT_EQ(AisCharToSixBit('W'), 39);
    EXPECT_EQ(AisCharToSixBit('`'), 40);
    EXPECT_EQ(AisCharToSixBit('w'), 63);
    for (int c : {int{'X'}, int{'_'}, int{'x'}, int{'/'}, int{' '}, 0, 255, -1}) {
        EXPECT_EQ(AisCharToSixBit(c), -1) << c;
    }
    EXPECT_EQ(ExtractBits(0xF0u, 7, 4), 0xFu);
    // A full-width field needs care in the reader, since shifting a 32-bit value by 32 is
    // undefined in C++.
    EXPECT_EQ(ExtractBits(0xFFFFFFFFu, 31, 32), 0xFFFFFFFFu);
    // Counting down from bit 2 leaves only three bits, fewer than the five asked for, so the
    // result is 0 and not a shorter field.
    EXPECT_EQ(ExtractBits(0xFFu, 2, 5), 0u);  // no such bits

    // "w0" is 111111 000000: a field from bit 3 of the first character over 5 bits reads 11110.
    EXPECT_EQ(AisReadUInt("w0", 0, 3, 5), 0b11110u);
    // Only six bits are left from the second character on; asking for 32 gives 0 and no partial
    // value.
    EXPECT_EQ(AisReadUInt("w0", 1, 5, 32), 0u);  // beyond the payload
    EXPECT_EQ(AisReadUInt("ww", 0, 5, 12), 0xFFFu);
    char text[8];
    // The characters decode to 1, 16, 32 and 0. The 0 is the @ that ends the text, and the blank
    // before it is then cut as trailing.
    AisReadText("1@P0", text, 0, 5, 4);  // "A", "P", blank, "@"
    EXPECT_STREQ(text, "AP");
}

// Messages under assembly are kept apart by port, by mode and by sequence id, so sentences of
// different messages may arrive interleaved.
TEST(AisFragments, JoinedPerPortAndSequenceInOrder) {
    // The assembly state is global and these tests have no fixture to reset it, so leftovers of an
    // earlier test would otherwise count as first fragments.
    ResetAisFragments();
    EXPECT_TRUE(JoinAisFragment(0, kAisModeVdm, 1, 1, 0, 'A', "ABC"));
    EXPECT_STREQ(AisPayload, "ABC");

    // Two messages interleaved on one port, and the same sequence id on another port.
    EXPECT_FALSE(JoinAisFragment(0, kAisModeVdm, 2, 1, 1, 'A', "one-"));
    EXPECT_FALSE(JoinAisFragment(0, kAisModeVdm, 3, 1, 2, 'B', "two-"));
    EXPECT_FALSE(JoinAisFragment(5, kAisModeVdm, 2, 1, 1, 'A', "port5-"));
    EXPECT_FALSE(JoinAisFragment(0, kAisModeVdm, 3, 2, 2, 'B', "two-"));
    EXPECT_TRUE(JoinAisFragment(0, kAisModeVdm, 2, 2, 1, 'A', "end"));
    EXPECT_STREQ(AisPayload, "one-end");
    EXPECT_TRUE(JoinAisFragment(0, kAisModeVdm, 3, 3, 2, 'B', "end"));
    EXPECT_STREQ(AisPayload, "two-two-end");
    EXPECT_TRUE(JoinAisFragment(5, kAisModeVdm, 2, 2, 1, 'A', "end"));
    EXPECT_STREQ(AisPayload, "port5-end");

    // The own transponder's messages are joined apart from the others'.
    EXPECT_FALSE(JoinAisFragment(0, kAisModeVdm, 2, 1, 3, 'A', "vdm-"));
    // Same port, same sequence id and same channel as the line before; the mode alone separates
    // the two.
    EXPECT_FALSE(JoinAisFragment(0, kAisModeVdo, 2, 1, 3, 'A', "vdo-"));
    EXPECT_TRUE(JoinAisFragment(0, kAisModeVdm, 2, 2, 3, 'A', "end"));
    EXPECT_STREQ(AisPayload, "vdm-end");
    EXPECT_TRUE(JoinAisFragment(0, kAisModeVdo, 2, 2, 3, 'A', "end"));
    EXPECT_STREQ(AisPayload, "vdo-end");
}

// Fragments must come in order, without gaps or repeats, and agree on count and channel. A
// violation discards the whole assembly, so the missing piece arriving late, as in "gap then the
// rest", no longer completes it.
TEST(AisFragments, BrokenMessagesAreDropped) {
    struct Fragment {
        int port, count, number, sequence;
        char channel;
        std::string payload;
    };
    // Two of these make 300 characters, while each alone would fit within the limit of 199.
    const std::string longPart(150, 'w');
    struct Case {
        const char* what;
        std::vector<Fragment> fragments;
    } cases[] = {
        {"gap", {{0, 3, 1, 1, 'A', "a"}, {0, 3, 3, 1, 'A', "c"}}},
        {"gap then the rest", {{0, 3, 1, 1, 'A', "a"}, {0, 3, 3, 1, 'A', "c"}, {0, 3, 2, 1, 'A', "b"}}},
        {"repeated fragment", {{0, 3, 1, 1, 'A', "a"}, {0, 3, 2, 1, 'A', "b"}, {0, 3, 2, 1, 'A', "b"},
                               {0, 3, 3, 1, 'A', "c"}}},
        {"last before first", {{0, 2, 2, 1, 'A', "b"}, {0, 2, 1, 1, 'A', "a"}}},
        {"other channel", {{0, 2, 1, 1, 'A', "a"}, {0, 2, 2, 1, 'B', "b"}}},
        {"other count", {{0, 2, 1, 1, 'A', "a"}, {0, 3, 2, 1, 'A', "b"}, {0, 3, 3, 1, 'A', "c"}}},
        {"other port", {{0, 2, 1, 1, 'A', "a"}, {1, 2, 2, 1, 'A', "b"}}},
        {"too long together", {{0, 2, 1, 1, 'A', longPart}, {0, 2, 2, 1, 'A', longPart}}},
        {"too long alone", {{0, 1, 1, 0, 'A', std::string(200, 'w')}}},
        {"empty fragment", {{0, 2, 1, 1, 'A', "a"}, {0, 2, 2, 1, 'A', ""}}},
        {"number above count", {{0, 2, 3, 1, 'A', "a"}}},
        {"ten fragments", {{0, 10, 1, 1, 'A', "a"}}},
        {"no such port", {{13, 1, 1, 0, 'A', "a"}, {-1, 1, 1, 0, 'A', "a"}}},
        {"no such sequence id", {{0, 2, 1, 10, 'A', "a"}, {0, 2, 2, 10, 'A', "b"}}},
        {"negative sequence id", {{0, 2, 1, -1, 'A', "a"}, {0, 2, 2, -1, 'A', "b"}}},
    };
    for (const auto& c : cases) {
        ResetAisFragments();
        // A marker in the output shows that a dropped message does not touch the payload of the
        // one joined before it.
        std::strcpy(AisPayload, "before");
        for (const auto& f : c.fragments) {
            // No fragment of any case may report a complete message, the valid first ones
            // included.
            EXPECT_FALSE(JoinAisFragment(f.port, kAisModeVdm, f.count, f.number, f.sequence, f.channel, f.payload)) << c.what;
        }
        EXPECT_STREQ(AisPayload, "before") << c.what;
    }
    // The largest message that fits is still joined.
    ResetAisFragments();
    // 100 + 99 characters reach the limit of 199 exactly; a single payload of 200 is refused
    // above.
    EXPECT_FALSE(JoinAisFragment(0, kAisModeVdm, 2, 1, 1, 'A', std::string(100, 'w')));
    EXPECT_TRUE(JoinAisFragment(0, kAisModeVdm, 2, 2, 1, 'A', std::string(99, 'w')));
    EXPECT_EQ(std::strlen(AisPayload), 199u);
}

}  // namespace
