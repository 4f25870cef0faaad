// The own-position sentences: which sentences deliver a position, what they write into the
// navigation record, the choice of the position source and the setting of the PC clock.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "navinput/tests/NmeaTestSupport.h"
#include "platform/os/tests/TempFolder.h"

namespace {

// Held as text, not numbers, so that a test can send what no number could express: an empty
// hemisphere letter, or 60 minutes as in 4860.000.
struct Position {
    const char* lat;
    const char* ns;
    const char* lon;
    const char* ew;
};
constexpr Position kA{"4807.038", "N", "01131.000", "E"};  // 48.1173 N, 11.516667 E
constexpr Position kB{"4807.100", "N", "01131.200", "E"};  // 48.118333 N, 11.52 E

// Quality, satellites and talker can be varied; the remaining fields are fixed. The checksum is
// computed by Nmea(), so odd values still arrive as well-formed sentences.
std::string Gga(const Position& p, const std::string& time = "123519", int quality = 1, int sats = 8,
                const char* talker = "GP")
{
    return Nmea(std::string(talker) + "GGA," + time + "," + p.lat + "," + p.ns + "," + p.lon + "," + p.ew + "," +
                std::to_string(quality) + "," + std::to_string(sats) + ",0.9,545.4,M,46.9,M,,");
}
std::string Gll(const Position& p, const char* status = "A", const std::string& time = "123519")
{
    return Nmea(std::string("GPGLL,") + p.lat + "," + p.ns + "," + p.lon + "," + p.ew + "," + time + "," + status);
}
// Only the knots vary. The km/h field stays at 010.2 even when the speed is empty or negative, so
// an expected speed shows that the knots were read.
std::string Vtg(const char* trueCourse = "054.7", const char* magnetic = "034.4", const char* knots = "005.5")
{
    return Nmea(std::string("GPVTG,") + trueCourse + ",T," + magnetic + ",M," + knots + ",N,010.2,K");
}
// The variation sent in the sentence is fixed at 3.1 W and leaves the course alone: 084.4 is
// expected in the record as 84.4.
std::string Rmc(const Position& p, const char* status = "A", const std::string& time = "123519",
                const char* date = "230394", const char* knots = "022.4", const char* course = "084.4")
{
    return Nmea("GPRMC," + time + "," + status + "," + p.lat + "," + p.ns + "," + p.lon + "," + p.ew + "," + knots +
                "," + course + "," + date + ",003.1,W");
}
std::string Zda(const std::string& time, const char* day, const char* month, const char* year)
{
    return Nmea("GPZDA," + time + "," + day + "," + month + "," + year + ",00,00");
}

// Kept apart from 0, which is a real code: a sentence that was used but delivered no new position,
// such as a priming or refused fix. Code 1 means a position was delivered.
constexpr int kNone = -1;  // the sentence set no result code

// The code the last sentence of the list set, or kNone.
int FeedEach(int port, const std::vector<std::string>& sentences)
{
    int last = kNone;
    for (const std::string& s : sentences) {
        const TNmeaChunkResult r = Feed(port, s);
        // Last says something only if a code was counted, so the count is looked at first. A
        // silent sentence resets the result to kNone and hides the codes before it.
        last = SetCodes(r) > 0 ? r.Last : kNone;
    }
    return last;
}

using OwnPosition = NavInputTest;

TEST_F(OwnPosition, EachSentencePathDeliversWhatItShould)
{
    struct Case {
        const char* name;
        std::vector<std::string> sentences;
        // Only the code of the last sentence is compared. Expected coordinates of 0 mean that the
        // record still holds what SetUp left there.
        int lastCode;
        double lat, lon;
        // RMC and GLL carry no satellite count, so their cases expect 0 satellites even when a
        // position is delivered.
        int quality, sats;
        float sog, cog;
    };
    // Degrees plus minutes by 60: 4807.038 is 48 + 7.038 / 60 = 48.1173.
    const double aLat = 48 + 7.038 / 60, aLon = 11 + 31.0 / 60;
    const double bLat = 48 + 7.1 / 60, bLon = 11 + 31.2 / 60;
    // In the GGA and GLL rows the first sentence comes before the VTG and yields no fix, the
    // second primes, and the third delivers. RMC brings its own speed and course and needs just
    // two. Position B comes last so that the record shows which sentence was taken; it lies about
    // 0.001 degrees north of A, far more than the tolerance below.
    const std::vector<Case> cases = {
        {"GGA needs a VTG; its first fix only primes", {Gga(kA), Vtg(), Gga(kA), Gga(kB)}, 1, bLat, bLon, 1, 8, 5.5f, 54.7f},
        {"the priming fix itself", {Gga(kA), Vtg(), Gga(kA)}, 0, 0, 0, 1, 8, 5.5f, 54.7f},
        {"GGA alone never delivers", {Gga(kA), Gga(kA), Gga(kB)}, kNone, 0, 0, 1, 8, 0, 0},
        {"GLL needs a VTG too", {Gll(kA), Vtg(), Gll(kA), Gll(kB)}, 1, bLat, bLon, 1, 0, 5.5f, 54.7f},
        // A receiver that calls its fix invalid delivers no position, whatever it repeats.
        {"GLL with status V", {Gll(kA, "V"), Vtg(), Gll(kA, "V"), Gll(kB, "V")}, kNone, 0, 0, 0, 0, 5.5f, 54.7f},
        {"GLL without a status field", {Nmea("GPGLL,4807.038,N,01131.000,E,123519"), Vtg(),
                                        Nmea("GPGLL,4807.038,N,01131.000,E,123519"), Nmea("GPGLL,4807.100,N,01131.200,E,123519")},
         1, bLat, bLon, 0, 0, 5.5f, 54.7f},
        {"GLL is unused once GGA came", {Gga(kA), Vtg(), Gga(kA), Gga(kA), Gll(kB)}, kNone, aLat, aLon, 1, 8, 5.5f, 54.7f},
        {"RMC alone", {Rmc(kA), Rmc(kB)}, 1, bLat, bLon, 1, 0, 22.4f, 84.4f},
        {"RMC with status V gives speed and course only", {Rmc(kA, "V"), Rmc(kB, "V")}, kNone, 0, 0, 0, 0, 22.4f, 84.4f},
        {"GGA with quality 0", {Gga(kA, "123519", 0), Vtg(), Gga(kA, "123519", 0), Gga(kB, "123519", 0)},
         kNone, 0, 0, 0, 8, 5.5f, 54.7f},
        {"GGA quality 8 (simulator) is a fix", {Gga(kA, "123519", 8), Vtg(), Gga(kA, "123519", 8), Gga(kB, "123519", 8)},
         1, bLat, bLon, 0, 0, 5.5f, 54.7f},
        {"RMC is unused once VTG came", {Gga(kA), Vtg(), Rmc(kB, "A", "123519", "230394", "009.9")}, kNone, 0, 0, 1, 8, 5.5f, 54.7f},
        {"VTG before any position sentence", {Vtg()}, kNone, 0, 0, 0, 0, 0, 0},
        {"west and south", {Rmc({"3352.000", "S", "15112.000", "W"}), Rmc({"3353.000", "S", "15113.000", "W"})},
         1, -(33 + 53.0 / 60), -(151 + 13.0 / 60), 1, 0, 22.4f, 84.4f},
        {"latitude 85 is accepted", {Rmc({"8500.000", "N", "01000.000", "E"}), Rmc({"8500.000", "N", "01000.000", "E"})},
         1, 85, 10, 1, 0, 22.4f, 84.4f},
        {"latitude 86 is refused", {Rmc({"8600.000", "N", "01000.000", "E"}), Rmc({"8600.000", "N", "01000.000", "E"})},
         0, 0, 0, 1, 0, 22.4f, 84.4f},
        {"longitude past 180 is refused", {Rmc({"1000.000", "N", "18030.000", "E"}), Rmc({"1000.000", "N", "18030.000", "E"})},
         0, 0, 0, 1, 0, 22.4f, 84.4f},
        {"minutes of 60 are refused", {Rmc({"4860.000", "N", "01000.000", "E"}), Rmc({"4860.000", "N", "01000.000", "E"})},
         0, 0, 0, 1, 0, 22.4f, 84.4f},
        {"0 N 0 E is no position", {Rmc({"0000.000", "N", "00000.000", "E"}), Rmc({"0000.000", "N", "00000.000", "E"})},
         0, 0, 0, 1, 0, 22.4f, 84.4f},
        {"no longitude letter", {Rmc({"4807.038", "N", "01131.000", ""}), Rmc({"4807.038", "N", "01131.000", ""})},
         kNone, 0, 0, 1, 0, 22.4f, 84.4f},
        {"no latitude letter", {Rmc({"4807.038", "", "01131.000", "E"}), Rmc({"4807.038", "", "01131.000", "E"})},
         kNone, 0, 0, 1, 0, 22.4f, 84.4f},
        {"GGA quality above 2 leaves quality and satellites", {Gga(kA, "123519", 4), Vtg(), Gga(kA, "123519", 4), Gga(kB, "123519", 4)},
         1, bLat, bLon, 0, 0, 5.5f, 54.7f},
        {"GGA from a combined receiver", {Gga(kA, "123519", 2, 12, "GN"), Vtg(), Gga(kA, "123519", 2, 12, "GN"), Gga(kB, "123519", 2, 12, "GN")},
         1, bLat, bLon, 2, 12, 5.5f, 54.7f},
    };
    for (const Case& c : cases) {
        // The fixture is built once for the whole test, so the parser and the record are reset by
        // hand; otherwise a VTG in one row would make the RMC of a later row unused.
        SetUp();
        EXPECT_EQ(FeedEach(0, c.sentences), c.lastCode) << c.name;
        EXPECT_NEAR(NavRecord.Latitude, c.lat, 1e-6) << c.name;
        EXPECT_NEAR(NavRecord.Longitude, c.lon, 1e-6) << c.name;
        EXPECT_EQ(NavRecord.GpsQuality, c.quality) << c.name;
        EXPECT_EQ(NavRecord.Satellites, c.sats) << c.name;
        EXPECT_FLOAT_EQ(NavRecord.Sog, c.sog) << c.name;
        EXPECT_FLOAT_EQ(NavRecord.Cog, c.cog) << c.name;
    }
}

TEST_F(OwnPosition, TheReceiverManualGga)
{
    // Neither sentence sets a code: the GGA comes before a speed is known, and a VTG carries no
    // position.
    EXPECT_EQ(FeedEach(0, {kExampleGga, kExampleVtg}), kNone);
    EXPECT_EQ(FeedEach(0, {kExampleGga}), 0);  // primes the previous-fix memory
    EXPECT_EQ(NavRecord.Latitude, 0.0);
    // The same position again still counts as delivered; PositionRepeated is what marks it as
    // unchanged.
    EXPECT_EQ(FeedEach(0, {kExampleGga}), 1);
    EXPECT_NEAR(NavRecord.Latitude, 48.1173, 1e-4);
    EXPECT_NEAR(NavRecord.Longitude, 11.5167, 1e-4);
    EXPECT_EQ(NavRecord.Satellites, 8);
    EXPECT_EQ(PositionRepeated, 1);

    std::string changed = kExampleGga;
    // Turns the second checksum digit from 7 to 8. A wrong checksum rejects the sentence, while a
    // sentence with no checksum at all, as built below, is accepted.
    changed[changed.find('*') + 2] = '8';
    EXPECT_EQ(FeedEach(0, {changed}), kNone);
    const std::string unchecked = kExampleGga.substr(0, kExampleGga.find('*')) + "\r\n";
    EXPECT_EQ(FeedEach(0, {unchecked}), 1);
}

TEST_F(OwnPosition, HeadingOfTheFixAndRepeatedPositions)
{
    FeedEach(0, {Gga(kA), Vtg("054.7"), Gga(kA)});
    // HeadingValid is a countdown. At 0 the heading of 200 stays in the record but must not be
    // used.
    NavRecord.HeadingValid = 0;
    NavRecord.Heading = 200.0f;
    FeedEach(0, {Gga(kB)});
    EXPECT_FLOAT_EQ(OwnHeading, 54.7f);  // no heading: the course
    EXPECT_EQ(PositionRepeated, 0);
    NavRecord.HeadingValid = 20;
    // The same position as before, so this one fix tests both the live heading and the repeat
    // flag.
    FeedEach(0, {Gga(kB)});
    EXPECT_FLOAT_EQ(OwnHeading, 200.0f);
    EXPECT_EQ(PositionRepeated, 1);
}

TEST_F(OwnPosition, MagneticCourseIsTurnedTrueWithTheVariation)
{
    struct Case {
        const char* trueCourse;
        const char* magnetic;
        int16_t variation;  // tenths, westerly positive
        float cog;
    };
    // A true course of 0.0 gives way to a magnetic one, as the first rows show. Results wrap at
    // north: 1.0 - 2.5 = -1.5 becomes 358.5. Courses outside the circle, 400.0 and -5.0, read as
    // 0.
    const Case cases[] = {
        {"0.0", "10.0", 25, 7.5f},    // 2.5 W: true = magnetic - 2.5
        {"0.0", "10.0", -25, 12.5f},  // 2.5 E: true = magnetic + 2.5
        {"0.0", "1.0", 25, 358.5f},   {"45.0", "10.0", 25, 45.0f},  // a true course wins
        {"", "", 25, 0.0f},           // no course at all, not 360 - 2.5
        {"400.0", "", 0, 0.0f},       {"-5.0", "", 0, 0.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        SetupImage.Params.MagneticVariation = c.variation;
        // The GGA must come first, because a VTG before any position sentence is ignored.
        FeedEach(0, {Gga(kA), Vtg(c.trueCourse, c.magnetic)});
        EXPECT_FLOAT_EQ(NavRecord.Cog, c.cog) << c.trueCourse << " / " << c.magnetic << " var " << c.variation;
    }
    // The two directions are each other's inverse.
    SetupImage.Params.MagneticVariation = 137;
    // With 13.7 west, 0.5 true is 14.2 magnetic, and back again. 359 crosses north on the way out
    // and on the way back, where a missing wrap would show.
    for (float bearing : {0.5f, 13.7f, 90.0f, 359.0f}) {
        EXPECT_NEAR(MagneticToTrue(TrueToMagnetic(bearing), false), bearing, 1e-3) << bearing;
    }
    // With the second argument true the bearing is already true and comes back unchanged, whatever
    // the variation.
    EXPECT_FLOAT_EQ(MagneticToTrue(123.0f, true), 123.0f);
}

// A speed over ground below 0 reads as 0, as a course outside the circle reads as 0: neither the
// read-out, the vectors nor the RMC sent on show a speed the receiver cannot mean.
TEST_F(OwnPosition, ASpeedBelowZeroReadsAsZero)
{
    FeedEach(0, {Gga(kA), Vtg("054.7", "034.4", "-005.5")});
    EXPECT_FLOAT_EQ(NavRecord.Sog, 0.0f);
    // Sent without a reset in between, to show that the refused speed does not block the next good
    // one.
    FeedEach(0, {Gga(kA), Vtg("054.7", "034.4", "005.5")});
    EXPECT_FLOAT_EQ(NavRecord.Sog, 5.5f);
    // The VTG above made RMC unused, so without this reset the RMC half would test nothing.
    SetUp();
    FeedEach(0, {Rmc(kA, "A", "123519", "230394", "-022.4")});
    EXPECT_FLOAT_EQ(NavRecord.Sog, 0.0f);
    FeedEach(0, {Rmc(kA, "A", "123519", "230394", "022.4")});
    EXPECT_FLOAT_EQ(NavRecord.Sog, 22.4f);
}

// A receiver that loses its fix sends speed and course empty. An empty field is no reading: speed and
// course stay as the last one gave them, which is what the read-outs show and the dead reckoning
// starts from, instead of a ship at rest heading north.
TEST_F(OwnPosition, AnEmptySpeedOrCourseIsNoReading)
{
    // Each case first gives a good reading, then a sentence with fields left empty. An empty true
    // course next to a filled magnetic one is still a reading: 34.4 is expected, as the variation
    // is 0.
    struct Case {
        const char* what;
        std::vector<std::string> sentences;
        float sog, cog;
    } cases[] = {
        {"VTG speed", {Gga(kA), Vtg(), Vtg("054.7", "034.4", "")}, 5.5f, 54.7f},
        {"VTG courses", {Gga(kA), Vtg(), Vtg("", "", "005.5")}, 5.5f, 54.7f},
        {"VTG true course only", {Gga(kA), Vtg(), Vtg("", "034.4", "005.5")}, 5.5f, 34.4f},
        {"VTG of a receiver without a fix", {Gga(kA), Vtg(), Nmea("GPVTG,,T,,M,,N,,K,N")}, 5.5f, 54.7f},
        {"RMC speed", {Rmc(kA), Rmc(kB, "A", "123520", "230394", "")}, 22.4f, 84.4f},
        {"RMC course", {Rmc(kA), Rmc(kB, "A", "123520", "230394", "022.4", "")}, 22.4f, 84.4f},
        {"RMC of a receiver without a fix", {Rmc(kA), Nmea("GPRMC,123520,V,,,,,,,230394,,")}, 22.4f, 84.4f},
        // Given as 0, they are readings.
        {"VTG at rest", {Gga(kA), Vtg(), Vtg("000.0", "000.0", "000.0")}, 0.0f, 0.0f},
        {"RMC at rest", {Rmc(kA), Rmc(kB, "A", "123520", "230394", "000.0", "000.0")}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        FeedEach(0, c.sentences);
        EXPECT_FLOAT_EQ(NavRecord.Sog, c.sog) << c.what;
        EXPECT_FLOAT_EQ(NavRecord.Cog, c.cog) << c.what;
    }
}

// A speed over ground no ship makes reads as 0 as well: taken as it stands, it would put the
// drawn ship miles ahead of its fix (by the antenna lead) and fill the read-out with digits.
TEST_F(OwnPosition, ASpeedBeyondAnyShipsReadsAsZero)
{
    // The limit lies between 102.2 and 102.3. 1e30 still fits into a float, so it is the limit and
    // not the number range that has to catch it.
    struct Case {
        const char* speed;
        float read;
    } cases[] = {{"102.2", 102.2f}, {"102.3", 0.0f}, {"999.9", 0.0f}, {"1e30", 0.0f}};
    for (const Case& c : cases) {
        SetUp();
        FeedEach(0, {Gga(kA), Vtg("054.7", "034.4", c.speed)});
        EXPECT_FLOAT_EQ(NavRecord.Sog, c.read) << "VTG " << c.speed;
        // Needed because the VTG just fed would make the parser ignore the RMC.
        SetUp();
        FeedEach(0, {Rmc(kA, "A", "123519", "230394", c.speed)});
        EXPECT_FLOAT_EQ(NavRecord.Sog, c.read) << "RMC " << c.speed;
        // The position of the sentence is still taken.
        EXPECT_EQ(FeedEach(0, {Rmc(kB, "A", "123520", "230394", c.speed)}), 1) << c.speed;
    }
}

TEST_F(OwnPosition, ABetterGpsOnAnotherPortAsksToBecomeTheSource)
{
    for (int other : {3, 10, 11, kTcpInputPort}) {
        SetUp();
        // Makes port 0 the source with quality 1, the value that the other receiver has to beat.
        FeedEach(0, {Gga(kA), Vtg(), Gga(kA)});
        ASSERT_EQ(PositionSourcePort, 0);
        // Differs in place, hour and quality, so each of the checks below can tell whose data was
        // kept.
        FeedEach(other, {Gga({"5000.000", "N", "00500.000", "W"}, "130000", 2, 11)});
        EXPECT_EQ(SourceSwitchRequest, other);
        // The record shows the better quality at once, before the switch is made.
        EXPECT_EQ(NavRecord.GpsQuality, 2);
        // The other receiver's fix is not taken over, and fixes wait for the switch.
        EXPECT_EQ(GpsFix.LatDegrees, 48);
        EXPECT_EQ(GpsFix.Hour, 12);
        // A new position from the present source gives 0 while the request is open. After the
        // request has been taken, the same sentence delivers.
        EXPECT_EQ(FeedEach(0, {Gga(kB)}), 0);
        EXPECT_EQ(TakeSourceSwitchRequest(), other);
        // Taking the request also clears it, so a second call finds -1.
        EXPECT_EQ(TakeSourceSwitchRequest(), -1);
        EXPECT_EQ(FeedEach(0, {Gga(kB, "123519", 1)}), 1);
    }
    // Not better, or not a plain GPS fix: no request.
    for (int quality : {0, 1, 3, 6}) {
        SetUp();
        FeedEach(0, {Gga(kA, "123519", 1)});
        FeedEach(4, {Gga(kB, "123519", quality)});
        EXPECT_EQ(SourceSwitchRequest, -1) << quality;
    }
}

TEST_F(OwnPosition, OutputIsEnabledOnlyOnASerialSource)
{
    // The priming fix is not enough to enable output; the first delivered position is.
    FeedEach(5, {Gga(kA), Vtg(), Gga(kA)});
    EXPECT_EQ(PortOutputEnabled[5], 0);  // no new position yet
    FeedEach(5, {Gga(kB)});
    EXPECT_EQ(PortOutputEnabled[5], 1);

    SetUp();
    EXPECT_EQ(FeedEach(kTcpInputPort, {Gga(kA), Vtg(), Gga(kA), Gga(kB)}), 1);
    EXPECT_EQ(PositionSourcePort, kTcpInputPort);
    // The TCP input does become the source, yet none of the port flags may be set by it.
    for (uint8_t enabled : PortOutputEnabled) EXPECT_EQ(enabled, 0);
}

TEST_F(OwnPosition, ZdaGivesTimeAndDateFromAnyPort)
{
    // Another port is the source, and the time and date from port 7 are taken all the same.
    PositionSourcePort = 1;
    FeedEach(7, {Zda("201530.00", "04", "07", "2002")});
    EXPECT_EQ(GpsFix.Hour, 20);
    EXPECT_EQ(GpsFix.Minute, 15);
    EXPECT_EQ(GpsFix.Second, 30);
    EXPECT_EQ(GpsFix.Day, 4);
    EXPECT_EQ(GpsFix.Month, 7);
    // ZDA years stay at four digits in the fix, while an RMC date brings only two.
    EXPECT_EQ(GpsFix.Year, 2002);
}

TEST_F(OwnPosition, ValidityCountsRunDownOnceASecond)
{
    struct Case {
        uint8_t before;
        uint8_t after;
        bool flagsCleared;
    };
    // The counts are bytes read as signed numbers: 200 is -56 and is left alone. Going from 1 to 0
    // clears the flags and the last depth, and a count already at 0 clears them too without
    // wrapping to 255.
    const Case cases[] = {{20, 19, false}, {1, 0, true}, {0, 0, true}, {200, 200, false}};  // 200 is negative
    for (const Case& c : cases) {
        // All five counts get the same start value, so a row shows when the flags are cleared, not
        // which count clears which flag.
        NavRecord.HeadingValid = NavRecord.StwValid = NavRecord.DepthValid = NavRecord.RadarValid = NavRecord.DfValid = c.before;
        HdtSeen = RsdSeen = 1;
        LastDepthShown = 12.5f;
        // Called directly, one call standing for one second.
        DecayNavValidity();
        EXPECT_EQ(NavRecord.HeadingValid, c.after);
        EXPECT_EQ(NavRecord.StwValid, c.after);
        EXPECT_EQ(NavRecord.DepthValid, c.after);
        EXPECT_EQ(NavRecord.RadarValid, c.after);
        EXPECT_EQ(NavRecord.DfValid, c.after);
        EXPECT_EQ(HdtSeen, c.flagsCleared ? 0 : 1) << int(c.before);
        EXPECT_EQ(RsdSeen, c.flagsCleared ? 0 : 1) << int(c.before);
        EXPECT_EQ(LastDepthShown, c.flagsCleared ? 0.0f : 12.5f) << int(c.before);
    }
}

// ---- the PC clock ----

std::time_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC, so the expected times do not depend on the time zone of the
    // machine, as they would with mktime.
    return timegm(&t);
}

// Starts with a GGA and a VTG already fed and no date known, so that the next GGA is the first
// usable fix. Tests that need RMC call NavInputTest::SetUp() again, because a VTG seen earlier
// makes the parser ignore RMC.
class PcClock : public NavInputTest {
protected:
    void SetUp() override
    {
        NavInputTest::SetUp();
        FeedEach(0, {Gga(kA, "115900"), Vtg()});  // GGA positions are used from now on
    }
};

TEST_F(PcClock, AFixWithTheDateOfItsSecondSetsDateAndTime)
{
    clock.now = Utc(2024, 3, 10, 12, 0, 8);  // 8 s fast
    // The date has to arrive before the fix that uses it. This GGA is still the priming one, so
    // setting the clock does not wait for a delivered position.
    FeedEach(0, {Zda("120000", "10", "03", "2024"), Gga(kA, "120000")});
    // 255 in place of the satellite count marks that the clock was written with this fix;
    // otherwise the count sent, 8, stands there.
    EXPECT_EQ(NavRecord.Satellites, 255);
    EXPECT_EQ(clock.setTimeCalls, 1);
    EXPECT_EQ(clock.now, Utc(2024, 3, 10, 12, 0, 0));
    EXPECT_EQ(ClockDateSet, 1);
}

TEST_F(PcClock, OnceTheDateIsSetTheTimeIsCheckedAtFullHoursFrom2To22)
{
    // Uses up the one-time setting of the date, so that the cases below meet only the hourly
    // check.
    FeedEach(0, {Zda("110000", "10", "03", "2024"), Gga(kA, "110000")});
    ASSERT_EQ(ClockDateSet, 1);
    struct Case {
        const char* time;
        bool checked;
    };
    const Case cases[] = {{"120000", true}, {"120001", false}, {"230000", false}, {"220000", true},
                          {"020000", true}, {"010000", false}, {"123000", false}};
    for (const Case& c : cases) {
        const std::string t = c.time;
        const int h = std::stoi(t.substr(0, 2)), m = std::stoi(t.substr(2, 2)), s = std::stoi(t.substr(4, 2));
        // Put 100 s fast, well over the tolerance, so that a checked time must lead to a write.
        // For 120001 no check takes place and the clock stays at 12:01:41.
        clock.now = Utc(2024, 3, 10, h, m, s) + 100;
        // The fake clock keeps counting over the cases, so only the difference is compared.
        const int calls = clock.setTimeCalls;
        FeedEach(0, {Zda(t, "10", "03", "2024"), Gga(kA, t)});
        EXPECT_EQ(clock.setTimeCalls - calls, c.checked ? 1 : 0) << c.time;
        EXPECT_EQ(NavRecord.Satellites, c.checked ? 255 : 8) << c.time;
        EXPECT_EQ(clock.now, Utc(2024, 3, 10, h, m, s) + (c.checked ? 0 : 100)) << c.time;
    }
    // Within 5 seconds nothing is written.
    clock.now = Utc(2024, 3, 10, 14, 0, 4);
    // At 14:00:00 the check does take place, but the clock is just 4 s fast, which is within the
    // tolerance.
    const int calls = clock.setTimeCalls;
    FeedEach(0, {Zda("140000", "10", "03", "2024"), Gga(kA, "140000")});
    EXPECT_EQ(clock.setTimeCalls, calls);
}

TEST_F(PcClock, TheFirstRmcDateIsWrittenOnce)
{
    NavInputTest::SetUp();  // RMC only
    clock.now = Utc(2023, 6, 1, 12, 0, 0);
    FeedEach(0, {Rmc(kA, "A", "120000", "010124")});
    // Date and time are both written, from the fix's own values: 010124 at 120000 moves the clock
    // from June 2023 to 1 January 2024.
    EXPECT_EQ(clock.now, Utc(2024, 1, 1, 12, 0, 0));
    EXPECT_EQ(ClockDateSet, 1);
    // The clock is 30 s off, enough for a write, but 12:00:05 is not a full hour and the date has
    // already been set.
    clock.now = Utc(2024, 1, 2, 12, 0, 35);  // a later RMC, not at a full hour: left alone
    FeedEach(0, {Rmc(kB, "A", "120005", "020124")});
    EXPECT_EQ(clock.setTimeCalls, 1);
}

TEST_F(PcClock, ADateAlreadyRightIsNotWrittenButCounts)
{
    NavInputTest::SetUp();
    // Only 3 s off, so there is nothing to write, yet the date counts as set and later fixes fall
    // under the hourly rule.
    clock.now = Utc(2024, 1, 1, 12, 0, 3);
    FeedEach(0, {Rmc(kA, "A", "120000", "010124")});
    EXPECT_EQ(clock.setTimeCalls, 0);
    EXPECT_EQ(ClockDateSet, 1);
}

TEST_F(PcClock, RefusedFixesAndImplausibleDatesLeaveTheClockAlone)
{
    struct Case {
        const char* name;
        std::string sentence;
    };
    // Apart from the position or the date and time named in each row, the sentences are well
    // formed, so the refusal comes from that value.
    const std::vector<Case> cases = {
        {"latitude 86", Rmc({"8600.000", "N", "01000.000", "E"}, "A", "120000", "010124")},
        {"31 February", Rmc(kA, "A", "120000", "310224")},
        {"day 0", Rmc(kA, "A", "120000", "000124")},
        {"month 13", Rmc(kA, "A", "120000", "011324")},
        {"year 1999", Rmc(kA, "A", "120000", "010199")},
        {"no date", Rmc(kA, "A", "120000", "")},
        {"time 25:00", Rmc(kA, "A", "250000", "010124")},
    };
    for (const Case& c : cases) {
        NavInputTest::SetUp();
        // Months away from the dates in the table, so accepting one of them would show as a write.
        clock.now = Utc(2023, 6, 1, 11, 0, 0);
        FeedEach(0, {c.sentence});
        // SetUp resets the time but not the call count of the fake clock. One unwanted write
        // therefore makes the following cases fail as well; look at the first failure.
        EXPECT_EQ(clock.setTimeCalls, 0) << c.name;
        EXPECT_EQ(ClockDateSet, 0) << c.name;
    }
    // A GGA without any date sets nothing either.
    NavInputTest::SetUp();
    FeedEach(0, {Gga(kA, "120000"), Vtg(), Gga(kA, "120000")});
    EXPECT_EQ(clock.setTimeCalls, 0);
}

TEST_F(PcClock, ADateIsUsedOnlyForItsOwnMoment)
{
    // A date 30 s older than the fix may belong to another day: unused.
    clock.now = Utc(2024, 3, 10, 12, 5, 0);
    // Date and fix must lie close together in time: 12:00:00 and 12:00:30 are too far apart,
    // 23:59:59 and 00:00:01 are not.
    FeedEach(0, {Zda("120000", "10", "03", "2024"), Gga(kA, "120030")});
    EXPECT_EQ(clock.setTimeCalls, 0);
    // A fix just past midnight after a date from just before it is on the next day.
    FeedEach(0, {Zda("235959", "10", "03", "2024"), Gga(kA, "000001")});
    // The fix's second of the day is smaller than that of the date, so the day moves on from the
    // 10th to the 11th.
    EXPECT_EQ(clock.now, Utc(2024, 3, 11, 0, 0, 1));
}

TEST_F(PcClock, WithoutThePrivilegeTheClockIsLeftQuietly)
{
    clock.allowSetTime = false;
    clock.now = Utc(2024, 3, 10, 12, 0, 30);
    FeedEach(0, {Zda("120000", "10", "03", "2024"), Gga(kA, "120000")});
    // The attempt is counted although it failed. The date then stays unset, and ClockSetRefused
    // stops further attempts.
    EXPECT_EQ(clock.setTimeCalls, 1);
    EXPECT_EQ(ClockDateSet, 0);
    EXPECT_EQ(ClockSetRefused, 1);
    // A full hour with an unset date would call for a write, so an unchanged count shows that the
    // refusal is remembered.
    FeedEach(0, {Zda("130000", "10", "03", "2024"), Gga(kA, "130000")});
    EXPECT_EQ(clock.setTimeCalls, 1);  // not tried again
    // The fix at 12:00 primed and the one at 13:00 delivered, so a position is in the record
    // despite the refusal.
    EXPECT_EQ(NavRecord.Latitude != 0.0, true);  // the fixes themselves still count
}

TEST_F(PcClock, StartupIniCanTurnClockSettingOff)
{
    TempFolder folder;
    WriteBytes(folder / "Startup.ini", "[Control]\r\nSetClock=0\r\n");
    ReadNavInputSettings(folder.Path());
    EXPECT_EQ(ClockSettingEnabled, 0);
    clock.now = Utc(2024, 3, 10, 12, 0, 30);
    // The clock is 30 s fast and the date is at hand; with the setting on, this would be written.
    FeedEach(0, {Zda("120000", "10", "03", "2024"), Gga(kA, "120000")});
    EXPECT_EQ(clock.setTimeCalls, 0);

    WriteBytes(folder / "Startup.ini", "[Control]\r\nShareReplay=1\r\n");
    // The setting was 0 from the first file. A file without the key must put it back to 1, not
    // leave the old value.
    ReadNavInputSettings(folder.Path());
    EXPECT_EQ(ClockSettingEnabled, 1);  // on unless switched off
}

}  // namespace
