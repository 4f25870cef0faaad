/*
 * Publishes records through the NavPub link and reads them back, in the same process and in a
 * forked child. The fixture puts a segment name of the test's own in the environment, so the
 * publisher and readers opened there meet on it. The publisher has to be opened first, since a
 * reader alone gets null.
 */
#include "platform/links/NavPub.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LinkTestNames.h"

namespace {

class NavPubTest : public ::testing::Test {
protected:
    // Runs before the name member is destroyed, so the environment variable is still set here.
    void TearDown() override { NavPub::Unlink(); }
    ScopedSegmentName name{"MARIVO_NAVPUB_NAME"};
};

std::vector<uint8_t> Pattern(int length, uint8_t seed)
{
    std::vector<uint8_t> v(static_cast<size_t>(length));
    // Wraps past 255: with seed 9, byte 247 is 0.
    for (int i = 0; i < length; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i);
    return v;
}

TEST_F(NavPubTest, ReaderWithoutPublisherIsNull)
{
    EXPECT_EQ(NavPubReader::Open(), nullptr);
}

TEST_F(NavPubTest, PublicationReachesAReaderInAnotherProcess)
{
    auto pub = NavPub::Open();
    ASSERT_NE(pub, nullptr);
    auto reader = NavPubReader::Open();
    ASSERT_NE(reader, nullptr);
    int counter = -1;
    std::vector<uint8_t> record;
    EXPECT_FALSE(reader->Read(counter, record));

    const auto nav = Pattern(125, 3);
    pub->_BLPutRx(41, nav.data(), 125);
    ASSERT_TRUE(reader->Read(counter, record));
    EXPECT_EQ(counter, 41);
    EXPECT_EQ(record, nav);

    // The child leaves through _exit, so it runs neither the fixture's teardown nor any
    // destructors of the copied objects; its verdict comes back as exit status 0 or 1.
    const pid_t child = ::fork();
    if (child == 0) {
        auto other = NavPubReader::Open();
        int c = 0;
        std::vector<uint8_t> r;
        ::_exit(other && other->Read(c, r) && c == 41 && r == Pattern(125, 3) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(NavPubTest, LengthIsClampedAndCounterZeroIsPassedOn)
{
    auto pub = NavPub::Open();
    auto reader = NavPubReader::Open();
    ASSERT_NE(pub, nullptr);
    ASSERT_NE(reader, nullptr);
    struct Case {
        int length;
        size_t published;
    };
    const auto big = Pattern(300, 9);
    // 500 is cut to 125 and -3 raised to 0; an empty record is still a publication, so Read
    // succeeds.
    for (const Case c : {Case{125, 125}, Case{500, 125}, Case{10, 10}, Case{0, 0}, Case{-3, 0}}) {
        pub->_BLPutRx(0, big.data(), c.length);
        int counter = -1;
        std::vector<uint8_t> record;
        ASSERT_TRUE(reader->Read(counter, record));
        EXPECT_EQ(counter, 0);
        EXPECT_EQ(record, std::vector<uint8_t>(big.begin(), big.begin() + static_cast<long>(c.published))) << c.length;
    }
    pub->_BLPutRx(7, nullptr, 125);
    int counter = -1;
    std::vector<uint8_t> record{1};
    ASSERT_TRUE(reader->Read(counter, record));
    EXPECT_EQ(counter, 7);
    EXPECT_TRUE(record.empty());
    // Five from the loop plus the null one.
    EXPECT_EQ(reader->Publications(), 6u);
}

TEST(NavPubMissing, InvalidNameMeansMissing)
{
    ::setenv("MARIVO_NAVPUB_NAME", "bad/name", 1);
    EXPECT_EQ(NavPub::Open(), nullptr);
    EXPECT_EQ(NavPubReader::Open(), nullptr);
    ::unsetenv("MARIVO_NAVPUB_NAME");
}

}  // namespace
