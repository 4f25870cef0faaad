/*
 * Checks typed positions in both directions: eight field texts become signed degrees and a map
 * point, and a coordinate in degrees splits into the numbers the fields show. One set of texts
 * goes through the latitude, longitude and map-point readers, so all three must agree. Refusals
 * are tested by spoiling one field of an entry that is otherwise good. The last test joins both
 * directions: it splits a position, formats the parts and reads them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "navinput/PositionEntry.h"

namespace {

TPositionFieldTexts Fields(const char* latDeg, const char* latMin, const char* latDes, const char* ns,
                           const char* lonDeg, const char* lonMin, const char* lonDes, const char* ew)
{
    // The braces fill the struct by position, so this order must follow its member order. All
    // eight members are strings, so a swapped pair would still compile.
    return {latDeg, latMin, latDes, ns, lonDeg, lonMin, lonDes, ew};
}

}  // namespace

// Typed positions read back as degrees: the thousandths field by the digits typed, the hemispheres
// as signs, empty fields as 0.
TEST(PositionEntry, TypedPositionsReadBack)
{
    // In the first row "05" and "050" make 5 + 50/1000 = 5.05 minutes, while a lone "5" in the
    // thousandths field makes 5/10. The " 7 " shows that blanks around a number are accepted.
    struct {
        const char* name;
        TPositionFieldTexts f;
        double lat, lon;
    } const cases[] = {
        {"the demo harbour", Fields("59", "05", "050", "N", "10", "38", "250", "E"), 59 + 5.05 / 60, 10 + 38.25 / 60},
        {"one digit of thousandths is tenths", Fields("59", "05", "5", "N", "10", "38", "5", "E"), 59 + 5.5 / 60, 10 + 38.5 / 60},
        {"two digits are hundredths", Fields("0", "0", "05", "N", "0", "0", "50", "E"), 0.05 / 60, 0.5 / 60},
        {"south and west", Fields("33", "51", "000", "S", "151", "12", "500", "W"), -(33 + 51.0 / 60), -(151 + 12.5 / 60)},
        {"empty fields count 0", Fields("", "", "", "N", " 7 ", "", "", "E"), 0.0, 7.0},
        {"the last values of each field", Fields("85", "59", "999", "N", "179", "59", "999", "W"), 85 + 59.999 / 60,
         -(179 + 59.999 / 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> lat = EnteredLatitude(c.f), lon = EnteredLongitude(c.f);
        ASSERT_TRUE(lat && lon);
        EXPECT_NEAR(*lat, c.lat, 1e-12);
        EXPECT_NEAR(*lon, c.lon, 1e-12);
        const std::optional<GeoPoint> p = EnteredMapPoint(c.f);
        ASSERT_TRUE(p);
        // The point holds latitude in y and longitude in x.
        EXPECT_EQ(p->y, deg2nrm(c.lat));
        EXPECT_EQ(p->x, deg2nrm(c.lon));
    }
}

// Anything outside the fields' ranges, or not a number, is refused before it becomes a position.
TEST(PositionEntry, BadValuesAreRefused)
{
    const TPositionFieldTexts good = Fields("59", "05", "050", "N", "10", "38", "250", "E");
    struct {
        const char* name;
        // A pointer to member lets each row name the single field it spoils.
        std::string TPositionFieldTexts::* field;
        const char* text;
    } const cases[] = {
        {"latitude 86", &TPositionFieldTexts::latDeg, "86"},
        {"latitude 90", &TPositionFieldTexts::latDeg, "90"},
        {"latitude far beyond int", &TPositionFieldTexts::latDeg, "99999999999"},
        {"negative degrees", &TPositionFieldTexts::latDeg, "-5"},
        {"latitude minutes 60", &TPositionFieldTexts::latMin, "60"},
        {"minutes with a fraction", &TPositionFieldTexts::latMin, "5.5"},
        {"four digits of thousandths", &TPositionFieldTexts::latDes, "1000"},
        {"letters", &TPositionFieldTexts::latDes, "abc"},
        {"hemisphere X", &TPositionFieldTexts::ns, "X"},
        {"no hemisphere", &TPositionFieldTexts::ns, ""},
        {"longitude 180", &TPositionFieldTexts::lonDeg, "180"},
        {"longitude 360", &TPositionFieldTexts::lonDeg, "360"},
        {"longitude minutes 75", &TPositionFieldTexts::lonMin, "75"},
        {"longitude thousandths with a sign", &TPositionFieldTexts::lonDes, "+12"},
        {"east written as N", &TPositionFieldTexts::ew, "N"},
    };
    // The unspoilt entry has to be accepted first, or the refusals below would prove nothing about
    // the spoilt field.
    ASSERT_TRUE(EnteredMapPoint(good));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh copy, so no bad text of an earlier row can cause the
        // refusal.
        TPositionFieldTexts f = good;
        f.*c.field = c.text;
        EXPECT_FALSE(EnteredMapPoint(f));
    }
}

// A chart centre splits into the fields as they show it: 59 05.050 N 10 38.250 E, the single
// precision of the fields allowing one thousandth less.
TEST(PositionEntry, CentreSplitsIntoTheFields)
{
    const TDegreeParts lat = SplitDegrees(59 + 5.05 / 60);
    EXPECT_EQ(lat.degrees, 59);
    EXPECT_EQ(lat.minutes, 5);
    // Near 59 degrees a float moves in steps of about 0.0000038 degrees, or 0.23 thousandths of a
    // minute, so 5.050 can come out just below itself and show as 49.
    EXPECT_TRUE(lat.thousandths == 50 || lat.thousandths == 49) << lat.thousandths;
    EXPECT_FALSE(lat.negative);
    const TDegreeParts lon = SplitDegrees(-(10 + 38.25 / 60));
    EXPECT_EQ(lon.degrees, 10);
    EXPECT_EQ(lon.minutes, 38);
    EXPECT_TRUE(lon.thousandths == 250 || lon.thousandths == 249) << lon.thousandths;
    // The sign is kept apart from the parts, which stay positive; the "W" below puts it back.
    EXPECT_TRUE(lon.negative);
    EXPECT_EQ(ThreeDigits(50), "050");
    EXPECT_EQ(TwoDigits(5), "05");
    // What the fields show reads back as the same position, to a thousandth of a minute.
    const TPositionFieldTexts shown{TwoDigits(lat.degrees), TwoDigits(lat.minutes), ThreeDigits(lat.thousandths), "N",
                                    TwoDigits(lon.degrees), TwoDigits(lon.minutes), ThreeDigits(lon.thousandths), "W"};
    // The tolerance is the one thousandth of a minute that the split may lose, plus a tenth of
    // that for rounding.
    EXPECT_NEAR(*EnteredLatitude(shown), 59 + 5.05 / 60, 0.0011 / 60);
    EXPECT_NEAR(*EnteredLongitude(shown), -(10 + 38.25 / 60), 0.0011 / 60);
}
