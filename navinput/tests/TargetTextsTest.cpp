// What the target dialog shows of a target: rate of turn, type and cargo, ETA, size, identity and
// kinematics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "navinput/TargetTexts.h"

// The turn rate is (rot / 4.7333) squared with the sign of rot put back, so 20 gives 17.85 and
// shows as 18, and -5 gives -1.1. Results below 10 keep one decimal. 127 and -127 show as arrows,
// -128 as no value.
TEST(TargetTexts, RateOfTurn)
{
    struct Case {
        int rot;
        const char* text;
    };
    const Case cases[] = {{20, "18 \xB0/m."}, {10, "4.5 \xB0/m."}, {-5, "-1.1 \xB0/m."}, {-20, "-18 \xB0/m."},
                          {127, "---->"},     {-127, "<----"},    {0, "-- 0 --"},      {-128, "---"},
                          {15, "10 \xB0/m."}};  // (15 / 4.7333)^2 = 10.04, above 10: no decimal
    for (const Case& c : cases) EXPECT_EQ(RotText(static_cast<int8_t>(c.rot)), c.text) << c.rot;
}

// In the 20s, the 40s and from 60 up, the tens choose the text and the last digit the cargo: 71
// becomes 70 with item 1. The 30s and 50s name single types and carry no cargo, shown as index 6.
// 255 falls in the 90 group, and its last digit gives item 5.
TEST(TargetTexts, ShipTypeAndCargo)
{
    struct Case {
        int type;
        const char* typeText;
        const char* cargo;
        int cargoIndex;
    };
    const Case cases[] = {
        {36, "36  Sailing", "---", 6},
        {52, "52  Tug", "---", 6},
        {71, "70  Cargo ship", "Hazard or pollutant cat. A", 1},
        {15, "---", "---", 6},
        {24, "20  Wing-In-Ground", "Hazard or pollutant cat. D", 4},
        {38, "---", "---", 6},
        {45, "40  High speed craft", "None", 5},
        {57, "---", "---", 6},
        {58, "58  Medical transport", "---", 6},
        {59, "59  Resolution 18 ship", "---", 6},
        {80, "80  Tanker", "---", 0},
        {99, "90  Other type of ship", "---", 6},  // digit 9: no item, never a stale text
        {67, "60  Passenger ship", "---", 6},
        {255, "90  Other type of ship", "None", 5},
    };
    for (const Case& c : cases) {
        TTargetRecord t;
        t.Kind = tkAis;
        t.AisStatic.ShipType = static_cast<uint8_t>(c.type);
        const TAisTexts r = AisTexts(t);
        EXPECT_EQ(r.type, c.typeText) << c.type;
        EXPECT_EQ(r.cargo, c.cargo) << c.type;
        EXPECT_EQ(r.cargoIndex, c.cargoIndex) << c.type;
    }
}

// Parts are replaced by dashes one by one: month or day 0, hour 24 and minute 60 count as not
// given. Hour 0 is real midnight, so the all-zero row turns into plain dashes only because no part
// of the date is known either.
TEST(TargetTexts, EstimatedArrival)
{
    struct Case {
        int month, day, hour, minute;
        const char* text;
    };
    const Case cases[] = {{3, 21, 24, 60, "21/03 --:--"}, {0, 0, 0, 0, "---"}, {12, 31, 23, 59, "31/12 23:59"},
                          {0, 5, 7, 0, "05/-- 07:00"},    {1, 0, 0, 0, "--/01 00:00"}};
    for (const Case& c : cases) {
        TAisStatic s;
        s.EtaMonth = static_cast<uint8_t>(c.month);
        s.EtaDay = static_cast<uint8_t>(c.day);
        s.EtaHour = static_cast<uint8_t>(c.hour);
        s.EtaMinute = static_cast<uint8_t>(c.minute);
        EXPECT_EQ(EtaText(s), c.text);
    }
}

// Length is 10 + 2 and breadth 2 + 2; the draught is in tenths of a metre, 57 being 5.7 m. A
// draught of 255 is dashed inside the text, and the whole text becomes dashes once the dimensions
// are zero too.
TEST(TargetTexts, SizeShowsAMissingDraughtWithoutChangingIt)
{
    TTargetRecord t;
    t.AisStatic.ToBow = 10;
    t.AisStatic.ToStern = 2;
    t.AisStatic.ToPort = 2;
    t.AisStatic.ToStarboard = 2;
    t.AisStatic.Draught = 255;
    EXPECT_EQ(AisTexts(t).size, "len:12  brd:4  drg:---");
    EXPECT_EQ(t.AisStatic.Draught, 255);
    t.AisStatic.Draught = 57;
    EXPECT_EQ(SizeText(t.AisStatic), "len:12  brd:4  drg:5.7 m.");
    TAisStatic none;
    none.Draught = 255;
    EXPECT_EQ(SizeText(none), "---");
}

TEST(TargetTexts, DetailsOfAnAisTarget)
{
    // The MMSI fields stay zero, so the expected MMSI text can come only from TargetId.
    TTargetRecord t;
    t.Kind = tkAis;
    t.TargetId = 244123456;
    t.AisDynamic.Heading = 511;
    t.AisDynamic.TimeStamp = 7;
    t.AisDynamic.Channel = 'B';
    t.AisDynamic.NavStatus = 14;
    // Texts that fill their whole field have no terminator: read up to the field's end.
    std::memcpy(t.AisStatic.CallSign, "PD1234XY", 8);
    // The literal has 22 characters and the field 21, so the last T is lost. The letter in angle
    // brackets has to come through as plain text.
    std::memcpy(t.AisStatic.Destination, "ROTTERDAM <B>EUROPOORT", 21);
    t.AisStatic.Imo = 9074729;
    TAisTexts r = AisTexts(t);
    EXPECT_EQ(r.heading, "---");
    EXPECT_EQ(r.call, "PD1234XY");
    EXPECT_EQ(r.destination, std::string("ROTTERDAM <B>EUROPOOR"));
    EXPECT_EQ(r.imo, "009074729");
    EXPECT_EQ(r.mmsi, "244123456");
    EXPECT_EQ(r.utc, "07");
    EXPECT_EQ(r.channel, "B");
    EXPECT_EQ(r.status, "---");
    EXPECT_EQ(r.statusIndex, 9);

    t.AisDynamic.Heading = 359;
    t.AisDynamic.NavStatus = 1;
    t.AisStatic.Epfd = 99;
    // A zero first byte empties the text although the old letters remain behind it.
    t.AisStatic.CallSign[0] = '\0';
    t.AisStatic.Destination[0] = '\0';
    r = AisTexts(t);
    EXPECT_EQ(r.heading, "359 \xB0");
    EXPECT_EQ(r.call, "---");
    EXPECT_EQ(r.destination, "---");
    EXPECT_EQ(r.status, "Last recorded target info");
    EXPECT_EQ(r.statusIndex, 1);
}

TEST(TargetTexts, IdentityAndKinematicsByKind)
{
    TTargetRecord t;
    t.TargetId = 9000012;
    t.Kind = tkSimulated;
    // 5.25 lies exactly halfway and comes out as 005.2, not 005.3.
    t.Bearing = 5.25f;
    t.Range = 2.46f;
    t.Course = 270.0f;
    t.Speed = 6.0f;
    t.Cpa = 0.5f;
    t.Tcpa = 12.34f;
    t.Pos = {deg2nrm(-4.5), deg2nrm(52.25)};
    TKinematicsTexts k = KinematicsTexts(t);
    EXPECT_EQ(IdentityTexts(t).id, "s9000012");
    EXPECT_EQ(k.bearing, "005.2 \xB0");
    EXPECT_EQ(k.course, "270.0 \xB0");
    EXPECT_EQ(k.range, "2.5");
    // Cpa holds 0.5 here, yet a simulated target shows none; the same value appears once Kind is
    // tkRadar.
    EXPECT_TRUE(k.cpa.empty());
    EXPECT_EQ(k.lat, " 52\xB0 15.000' N");  // to the nearest unit, not a unit short
    EXPECT_EQ(k.lat.back(), 'N');
    EXPECT_EQ(k.lon, "  4\xB0 30.000' W");
    EXPECT_EQ(k.lon.back(), 'W');

    t.Kind = tkRadar;
    t.TargetId = 12;
    k = KinematicsTexts(t);
    EXPECT_EQ(IdentityTexts(t).id, "12");
    EXPECT_EQ(k.cpa, "0.50");
    EXPECT_EQ(k.tcpa, "12.3");

    t.Kind = tkAis;
    // An AIS target shows its call sign in idLabel and leaves id empty; three letters get two
    // leading spaces, six get none.
    std::strcpy(t.AisStatic.CallSign, "ABC");
    EXPECT_EQ(IdentityTexts(t).idLabel, "  ABC");
    EXPECT_TRUE(IdentityTexts(t).id.empty());
    std::strcpy(t.AisStatic.CallSign, "ABCDEF");
    EXPECT_EQ(IdentityTexts(t).idLabel, "ABCDEF");
}
