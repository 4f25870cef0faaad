// The stored AIS text messages in a real note file: listed newest first for a station or for all,
// read by their length, and deleted once they are older than 31 days.
#include "userdata/tests/UserDbTestSupport.h"

#include <string>
#include <vector>

#include "navinput/AisMessages.h"

using namespace userdb_test;

namespace {

class AisMessageFile : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
    }
    static std::string Header(int hour, const char* mmsi, const char* word)
    {
        std::tm t{};
        t.tm_year = 124, t.tm_mon = 5, t.tm_mday = 1, t.tm_hour = hour;
        return AisMessageTimeText(t) + "  " + mmsi + "  " + word;
    }
};

constexpr std::time_t kNow = 1717236000;  // 2024-06-01

}  // namespace

TEST_F(AisMessageFile, MessagesOfAStationNewestFirstAndAllOfThemForTheOwnShip)
{
    ASSERT_TRUE(StoreAisMessage(kNow - 300, Header(9, "244123456", "Bd.Safe"), "FIRST"));
    ASSERT_TRUE(StoreAisMessage(kNow - 200, Header(10, "211000111", "Ad.Safe"), "OTHER SHIP"));
    ASSERT_TRUE(StoreAisMessage(kNow - 100, Header(11, "244123456", "Tx Safe"), "SECOND\nWITH TWO LINES"));
    ASSERT_TRUE(StoreAisMessage(kNow, "01.06.24  12:00  Broadcast   Tx", "TO ALL"));
    // A second message in the same second is refused by the unique key.
    EXPECT_FALSE(StoreAisMessage(kNow, "01.06.24  12:00  Broadcast   Tx", "AGAIN"));

    const auto mine = ListAisMessages(kNow, false, 244123456);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].Text, "SECOND\nWITH TWO LINES");
    EXPECT_EQ(mine[1].Text, "FIRST");
    EXPECT_EQ(mine[0].Header, Header(11, "244123456", "Tx Safe"));

    const auto all = ListAisMessages(kNow, true, 0);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].Text, "TO ALL");
    EXPECT_EQ(all[3].Text, "FIRST");
    // A broadcast carries no MMSI: it is no station's message.
    EXPECT_TRUE(ListAisMessages(kNow, false, 0).empty());

    TAisMessage read;
    ASSERT_TRUE(ReadAisMessage(static_cast<int32_t>(kNow - 200), read));
    EXPECT_EQ(read.Text, "OTHER SHIP");
    EXPECT_FALSE(ReadAisMessage(static_cast<int32_t>(kNow - 199), read));
}

TEST_F(AisMessageFile, MessagesOlderThanThirtyOneDaysAreDeletedWhenListed)
{
    ASSERT_TRUE(StoreAisMessage(kNow - kAisMessageKeep - 1, Header(1, "244123456", "Bd.Safe"), "TOO OLD"));
    ASSERT_TRUE(StoreAisMessage(kNow - kAisMessageKeep, Header(2, "244123456", "Bd.Safe"), "JUST KEPT"));
    ASSERT_TRUE(StoreAisMessage(kNow - 10, Header(3, "244123456", "Bd.Safe"), "NEW"));
    // Notes of user objects (small ids) are never touched.
    TObjectInfoRecord note;
    note.ObjectId = 20001;
    note.Text = "a symbol's note";
    const auto bytes = EncodeObjectInfoRecord(note);
    ASSERT_EQ(CtreeStd().AddVRecord(kInfoDataFile, bytes.data(), bytes.size()), kIsamOk);

    const auto listed = ListAisMessages(kNow, true, 0);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].Text, "JUST KEPT");
    TAisMessage m;
    EXPECT_FALSE(ReadAisMessage(static_cast<int32_t>(kNow - kAisMessageKeep - 1), m));
    EXPECT_EQ(ReadObjectNote(20001, 0).value_or(""), "a symbol's note");
}

TEST_F(AisMessageFile, TextWithoutTerminatorIsReadByItsLength)
{
    // As received messages are stored: head and text, no NUL, the next record right behind.
    ASSERT_TRUE(StoreAisMessage(kNow - 5, Header(4, "244123456", "Bd.Safe"), "ABC"));
    ASSERT_TRUE(StoreAisMessage(kNow - 4, Header(4, "244123456", "Bd.Safe"), "LONGER TEXT THAT FOLLOWS"));
    TAisMessage m;
    ASSERT_TRUE(ReadAisMessage(static_cast<int32_t>(kNow - 5), m));
    EXPECT_EQ(m.Text, "ABC");
    EXPECT_EQ(AisMessageHeaderMmsi(Header(4, "244123456", "Bd.Safe")), 244123456u);
    EXPECT_EQ(AisMessageHeaderMmsi("short"), 0u);
    EXPECT_EQ(AisMessageHeaderMmsi("01.06.24  12:00  99999999999999  Tx"), 0u);
}
