// The vessel database browser's lookups in a real vessel file: by each key, stepping on from the
// vessel shown, and what shows when nothing is found.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "navinput/AisDbLookup.h"
#include "navinput/TargetUpdate.h"
#include "platform/isam/ctree.h"

namespace {

// Each test gets a fresh file set in its own temporary folder, holding four vessels. They are
// added in an order that is sorted by none of the four keys, so a lookup that returned records in
// insertion order would not pass.
class AisDbLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ais-browser-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
        ASSERT_EQ(CtreeStd().CreateFileSet(AisInfoFileDef(folder_, false)), kIsamOk);
        Add(257000003, "NORDLYS", "LLAB", 9247728);
        Add(257000001, "POLARLYS", "LHCW", 9107772);
        Add(219000002, "NORDKAPP", "OZA2", 0);
        Add(257000002, "A VERY LONG VESSEL", "LAZZ7", 1234567);
    }
    void TearDown() override
    {
        // The files are closed before their folder is deleted.
        CtreeStd().CloseISAM();
        std::filesystem::remove_all(folder_);
    }
    static void Add(uint32_t mmsi, const char* name, const char* call, uint32_t imo)
    {
        TAisInfoRecord r;
        r.Static.Mmsi = mmsi;
        r.Static.Imo = imo;
        std::snprintf(r.Static.Name, sizeof r.Static.Name, "%s", name);
        std::snprintf(r.Static.CallSign, sizeof r.Static.CallSign, "%s", call);
        const auto bytes = EncodeAisInfoRecord(r);
        // A failing ASSERT leaves only Add; SetUp carries on with the next vessel.
        ASSERT_EQ(CtreeStd().AddRecord(kAisInfoDataFile, bytes.data(), bytes.size()), kIsamOk);
    }
    // Steps the way the browser does: only the MMSI of the shown vessel is handed over, even when
    // the step follows another key, so the lookup has to find that vessel's place in the chosen
    // key itself.
    static TAisDbShown Step(const TAisDbShown& shown, int key, int direction)
    {
        TAisDbQuery q;
        q.keyNumber = key;
        q.mmsi = shown.mmsi;
        q.direction = direction;
        return AisDbLookup(q);
    }

    std::filesystem::path folder_;
};

TEST_F(AisDbLookupTest, EmptyFieldsShowTheLowestMmsiAndStepsFollowTheChosenKey)
{
    // The lowest MMSI wins although the name key is chosen; in name order the first vessel would
    // be A VERY LONG VESSEL.
    TAisDbQuery first;
    first.keyNumber = kAisInfoNameKey;
    TAisDbShown shown = AisDbLookup(first);
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(shown.mmsi, "219000002");
    EXPECT_EQ(shown.name, "NORDKAPP");
    EXPECT_EQ(shown.imo, "000000000");

    // In name order from NORDKAPP: NORDLYS, POLARLYS, then nothing more (the last stays shown).
    shown = Step(shown, kAisInfoNameKey, 1);
    EXPECT_EQ(shown.name, "NORDLYS");
    EXPECT_EQ(shown.imo, "009247728");
    EXPECT_EQ(shown.callSign, "LLAB");
    shown = Step(shown, kAisInfoNameKey, 1);
    EXPECT_EQ(shown.name, "POLARLYS");
    // A step past the end keeps the last vessel's fields beside found == false, which is why the
    // next step can still start from POLARLYS.
    shown = Step(shown, kAisInfoNameKey, 1);
    EXPECT_FALSE(shown.found);
    EXPECT_EQ(shown.name, "POLARLYS");
    // Down in MMSI order from POLARLYS (257000001): NORDKAPP (219000002).
    shown = Step(shown, kAisInfoMmsiKey, 2);
    EXPECT_EQ(shown.mmsi, "219000002");
}

TEST_F(AisDbLookupTest, TypedValuesSearchTheirOwnKey)
{
    struct Case {
        int key;
        const char* name;
        const char* mmsi;
        const char* imo;
        const char* call;
        int direction;
        const char* expected;  // name shown
    };
    // Direction 1 takes the next higher key and 2 the next lower, never an equal one: MMSI
    // 257000001 is stored, yet the search shows 257000002. SHIP sorts before VESSEL, so comparing
    // whole names would have stopped at A VERY LONG VESSEL instead of NORDKAPP.
    const Case cases[] = {
        {kAisInfoNameKey, "nord", "", "", "", 1, "NORDKAPP"},  // upper case, as the key compares
        {kAisInfoNameKey, "NORDL", "", "", "", 1, "NORDLYS"},
        {kAisInfoNameKey, "O", "", "", "", 2, "NORDLYS"},
        // A name as long as the key and longer: the search value keeps its terminator.
        {kAisInfoNameKey, "A VERY LONG SHIP NAME", "", "", "", 1, "NORDKAPP"},
        {kAisInfoNameKey, "A VERY LONG ", "", "", "", 2, ""},
        {kAisInfoMmsiKey, "", "257000001", "", "", 1, "A VERY LONG VESSEL"},
        {kAisInfoImoKey, "", "", "9200000", "", 1, "NORDLYS"},
        {kAisInfoCallSignKey, "", "", "", "lh", 1, "POLARLYS"},
    };
    for (const auto& c : cases) {
        TAisDbQuery q;
        q.keyNumber = c.key;
        q.newSearch = true;
        q.name = c.name;
        q.mmsi = c.mmsi;
        q.imo = c.imo;
        q.callSign = c.call;
        q.direction = c.direction;
        const TAisDbShown shown = AisDbLookup(q);
        if (*c.expected) EXPECT_EQ(shown.name, c.expected) << c.key << " " << c.name << c.mmsi << c.imo << c.call;
        else EXPECT_FALSE(shown.found) << c.name;
    }
}

// Reading stops at the first character that is no digit, empty text gives 0, and a number too
// large is held at 2147483647, the highest signed 32-bit value.
TEST(AisDbNumberTest, ReadsLikeAtolWithinThirtyTwoBits)
{
    EXPECT_EQ(AisDbNumber("257000001"), 257000001);
    EXPECT_EQ(AisDbNumber(""), 0);
    EXPECT_EQ(AisDbNumber("12abc"), 12);
    EXPECT_EQ(AisDbNumber("99999999999"), 2147483647);
}

}  // namespace
