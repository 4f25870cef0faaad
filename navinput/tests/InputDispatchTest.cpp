// The TCP text buffer, the request flags raised from the parser's results, and the publication of
// the navigation record to other programs.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/Links.h"
#include "core/StartupState.h"
#include "navinput/tests/HexBytes.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "platform/links/tests/LinkTestNames.h"

namespace {

using TcpText = NavInputTest;

// False means that no text is left after the read, not that nothing was read: of 250 characters
// the third read takes the last 10, moves the position from 240 to 250 and still returns false.
TEST_F(TcpText, ReadsGoThroughTheTextIn120CharacterSteps)
{
    EXPECT_FALSE(ReadTcpInput());  // nothing there
    TcpDataReceived(std::string(250, 'x').data(), 250);
    std::vector<int> positions;
    std::vector<bool> results;
    bool more = true;
    while (more) {
        more = ReadTcpInput();
        results.push_back(more);
        positions.push_back(TcpReadPos);
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(positions, (std::vector<int>{120, 240, 250}));
    TcpReadPos = 300;  // a read position past the text reads nothing
    EXPECT_FALSE(ReadTcpInput());
}

TEST_F(TcpText, TextOfEveryReadEventIsParsed)
{
    // Two read events before the next tick: the second must not replace the first.
    TcpDataReceived(kExampleGga.data(), kExampleGga.size());
    // The second event has to append to the waiting text. If it replaced it, GgaSeen would stay 0
    // below.
    TcpDataReceived(kExampleVtg.data(), kExampleVtg.size());
    PumpPortInput();
    EXPECT_EQ(GgaSeen, 1);
    EXPECT_EQ(VtgSeen, 1);
    // Used-up text is cleared and the read position goes back to 0 with it; a position left behind
    // would skip the start of the next event's text.
    EXPECT_TRUE(TcpReceiveText.empty());
    EXPECT_EQ(TcpReadPos, 0);

    // A sentence split between two read events is still assembled.
    const std::string both = kExampleGga + kExampleGga;
    // The cut at 50 characters falls inside the first sentence, so the parser has to keep the
    // beginning across two input passes while the text buffer itself runs empty.
    TcpDataReceived(both.data(), 50);
    PumpPortInput();
    EXPECT_EQ(NewPositionFlag, 0);
    TcpDataReceived(both.data() + 50, both.size() - 50);
    PumpPortInput();
    EXPECT_EQ(NewPositionFlag, 1);
    EXPECT_EQ(PortOutputEnabled[0], 0);
}

// Pumps until the TCP text is used up; returns the number of input passes it took.
int PumpUntilDrained()
{
    // The limit of 1000 passes ends the loop if a pass stops taking text, so a stuck pump fails
    // the comparison instead of hanging the test run.
    int passes = 0;
    while (!TcpReceiveText.empty() && passes < 1000) {
        PumpPortInput();
        ++passes;
    }
    return passes;
}

// Received text is kept whole whatever its size, while the work of one pass is limited. The order
// in the burst shows this: the position sentences at the front are seen after one pass, the date
// at the end only after the last.
TEST_F(TcpText, ABurstLargerThanOnePassIsParsedWholeInSlices)
{
    // A shore feed's burst: the GPS first, then far more text than one pass parses, a date last.
    std::string burst = kExampleGga + kExampleVtg;
    const std::string filler = Nmea("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0", '!');
    while (burst.size() < 2 * kTcpReadAhead + 1000) burst += filler;
    burst += Nmea("GPZDA,201530.00,04,07,2011,00,00");
    TcpDataReceived(burst.data(), burst.size());
    EXPECT_EQ(TcpReceiveText.size(), burst.size()) << "nothing is dropped for size";
    EXPECT_EQ(TcpReceiveRoom(), 0u) << "the client takes nothing more from the socket";

    PumpPortInput();
    EXPECT_EQ(GgaSeen, 1);
    EXPECT_EQ(VtgSeen, 1);
    EXPECT_EQ(GpsFix.Year, 0) << "one pass parses one slice";
    // A pass reads whole chunks until it has at least kTcpReadAhead characters, so the slice is
    // kTcpReadAhead rounded up to a multiple of kNmeaChunkSize.
    const size_t slice = (kTcpReadAhead + kNmeaChunkSize - 1) / kNmeaChunkSize * kNmeaChunkSize;
    EXPECT_EQ(TcpReceiveText.size(), burst.size() - slice);
    // The burst is longer than two slices, so two more passes are needed after the first.
    EXPECT_EQ(PumpUntilDrained(), 2);
    EXPECT_EQ(GpsFix.Year, 2011);
    EXPECT_EQ(TcpReceiveRoom(), kTcpReadAhead);
    // Slices end in the middle of sentences too; this must not count as a cut, because the next
    // slice brings the rest.
    EXPECT_EQ(NmeaPortState[kTcpInputPort].CutSentences, 0u);
}

TEST_F(TcpText, OnlyALineWithoutEndIsCutAndCounted)
{
    // Half a sentence has been parsed; its continuation never ends within a sentence's length.
    const std::string head = "$GPZDA,201530.00,04,07";
    TcpDataReceived(head.data(), head.size());
    PumpPortInput();
    // The run of y's stands where the rest of the date should be. It is far longer than a
    // sentence, so the parser gives up the beginning it held. The fields after the run would
    // complete the date if that beginning were still kept, and the GGA behind the line end shows
    // that parsing picks up again.
    const std::string tail = std::string(2 * kTcpReadAhead, 'y') + ",2011,00,00\r\n" + kExampleGga;
    TcpDataReceived(tail.data(), tail.size());
    PumpUntilDrained();
    EXPECT_EQ(GpsFix.Year, 0);  // no date glued together from the two ends of the cut line
    EXPECT_EQ(NmeaPortState[kTcpInputPort].CutSentences, 1u);
    EXPECT_EQ(GgaSeen, 1);      // the sentence after it is parsed
    EXPECT_TRUE(TcpReceiveText.empty());
}

// A single character is enough to reset the silence count; it need not be part of a complete
// sentence.
TEST_F(TcpText, DataAndConnectionEventsKeepTheWatchState)
{
    TcpSilence = 42;
    TcpDataReceived("$", 1);
    EXPECT_EQ(TcpSilence, 0);
    TcpConnectionChanged(true);
    EXPECT_EQ(TcpConnected, 1);
    TcpConnectionChanged(false);
    EXPECT_EQ(TcpConnected, 0);
}

using ResultDispatch = NavInputTest;

TEST_F(ResultDispatch, EachResultRaisesItsFlagAndCounter)
{
    struct Case {
        int fixes, targets, lost, tiles;
        uint8_t fixCounter, targetCounter;
    };
    // The flags only tell whether a result occurred, but the counters grow by its count: two fixes
    // take 250 to 252. Updated and lost targets share one counter, which wraps as a byte: 254 + 1
    // + 1 gives 0.
    const Case cases[] = {
        {0, 0, 0, 0, 250, 254}, {1, 0, 0, 0, 251, 254}, {2, 0, 0, 0, 252, 254},
        {0, 1, 1, 0, 250, 0},   {0, 0, 0, 1, 250, 254}, {1, 1, 0, 1, 251, 255},
    };
    for (const Case& c : cases) {
        // The set-up runs again for each case, since a flag raised by the case before would
        // otherwise still be standing when this one expects 0.
        SetUp();
        NavRecord.FixCounter = 250;
        NavRecord.TargetCounter = 254;
        TNmeaChunkResult r;
        r.Count[nrNewPosition] = c.fixes;
        r.Count[nrTargetUpdated] = c.targets;
        r.Count[nrTargetLost] = c.lost;
        r.Count[nrDepthTileChanged] = c.tiles;
        DispatchNmeaResult(r);
        EXPECT_EQ(NewPositionFlag, c.fixes > 0);
        EXPECT_EQ(PositionAlive, c.fixes > 0);
        EXPECT_EQ(TargetUpdateFlag, c.targets + c.lost > 0);
        EXPECT_EQ(DepthTileChangedFlag, c.tiles > 0);
        EXPECT_EQ(NavRecord.FixCounter, c.fixCounter);
        EXPECT_EQ(NavRecord.TargetCounter, c.targetCounter);
    }
}

class Publication : public NavInputTest {
protected:
    void SetUp() override
    {
        // The publisher is opened before the reader, which attaches to what the publisher created.
        // The closing text prepares the parser without publishing: the tests below rely on
        // Publications() being 0 when they start.
        NavInputTest::SetUp();
        TheNavPub = NavPub::Open();
        ASSERT_TRUE(TheNavPub);
        NavPublishBound = 1;
        reader = NavPubReader::Open();
        ASSERT_TRUE(reader);
        SendTcp(kExampleGga + kExampleVtg + kExampleGga);  // the next GGA is a fix
    }
    void TearDown() override
    {
        // Both ends are closed before the name is removed, so the next test starts with a new
        // publication and a count of 0.
        reader.reset();
        TheNavPub.reset();
        NavPub::Unlink();
        NavInputTest::TearDown();
    }
    static void SendTcp(const std::string& text)
    {
        TcpDataReceived(text.data(), text.size());
        PumpPortInput();
    }
    int LastCounter() const
    {
        // The result of Read is not checked; a counter that Read leaves alone comes back as -1,
        // which matches no published value.
        int counter = -1;
        std::vector<uint8_t> bytes;
        reader->Read(counter, bytes);
        return counter;
    }

    // As a member it is constructed before SetUp opens the publication and destroyed after
    // TearDown has unlinked it, so both work under the test's name.
    ScopedSegmentName name{"MARIVO_NAVPUB_NAME"};
    std::unique_ptr<NavPubReader> reader;
};

TEST_F(Publication, TheCounterRunsTo32000AndStartsAgainAt1)
{
    // Starting at 31999, the next publication carries 32000 and the variable goes back to 0. As it
    // is raised before publishing, the one after carries 1, and a reader does not see 0 at the
    // turn.
    NavPublishCounter = 31999;
    SendTcp(kExampleGga);
    EXPECT_EQ(LastCounter(), 32000);
    EXPECT_EQ(NavPublishCounter, 0);
    SendTcp(kExampleGga);
    EXPECT_EQ(LastCounter(), 1);
    EXPECT_EQ(reader->Publications(), 2u);
}

// Speed, date and target results are handled without touching the counter, so 17 must still stand
// after them.
TEST_F(Publication, OnlyNewPositionsArePublished)
{
    NavPublishCounter = 17;
    SendTcp(kExampleVtg + Nmea("GPZDA,201530.00,04,07,2002,00,00"));
    EXPECT_EQ(reader->Publications(), 0u);
    EXPECT_EQ(NavPublishCounter, 17);
    TNmeaChunkResult targets;
    targets.Add(nrTargetUpdated);
    DispatchNmeaResult(targets);
    EXPECT_EQ(reader->Publications(), 0u);
    // Without the link bound nothing is published, and nothing breaks.
    NavPublishBound = 0;
    // The position is still processed and its flag raised; only the publication is left out.
    SendTcp(kExampleGga);
    EXPECT_EQ(reader->Publications(), 0u);
    EXPECT_EQ(NewPositionFlag, 1);
}

TEST_F(Publication, AnotherProgramReadsThe125BytesOfTheRecord)
{
    NavRecord.Heading = 270.5f;
    NavRecord.HeadingValid = 20;
    NavRecord.Depth = 12.25f;
    NavRecord.DepthValid = 7;
    NavRecord.TargetNumber = 257123456;
    std::strcpy(NavRecord.TargetName, "MARIVO TEST VESSEL NAME LONG");
    SendTcp(kExampleGga);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A real second process shows that the publication can be found by name alone. The pipe is
    // made before the fork so that both processes hold it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: opens the publication by its name and hands over what it reads.
        ::close(pipeFds[0]);
        auto other = NavPubReader::Open();
        int counter = 0;
        std::vector<uint8_t> bytes;
        // The child leaves through _exit, which skips the fixture's TearDown and with it a second
        // unlink. It cannot report through gtest in the parent, so exit code 2 stands for a failed
        // read and 3 for a short write.
        if (!other || !other->Read(counter, bytes)) ::_exit(2);
        // The counter travels as one byte in front of the record. That is enough here, where it is
        // 1; a value above 255 would lose its upper part.
        bytes.insert(bytes.begin(), static_cast<uint8_t>(counter));
        const bool ok = ::write(pipeFds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(ok ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::vector<uint8_t> received;
    uint8_t buffer[512];
    // Reading ends when no write end is open any more, which is why the parent closed its own
    // first. The pipe is emptied before the wait, so the child cannot be stuck on a full pipe
    // while the parent waits for it.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) received.insert(received.end(), buffer, buffer + n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), 1);  // the first publication
    const std::vector<uint8_t> record(received.begin() + 1, received.end());
    EXPECT_EQ(record, HexBytes("01 01 08 14 00 07 00 00 89 88 88 88 88 08 27 40 "
                               "bc bb bb af 03 0f 48 40 cd cc 5a 42 00 00 b0 40 "
                               "00 40 87 43 00 00 00 00 00 00 44 41 00 00 00 00 "
                               "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 bf "
                               "00 00 00 00 80 64 53 0f 00 00 00 00 00 00 00 00 "
                               "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                               "00 00 00 00 4d 41 52 49 56 4f 20 54 45 53 54 20 "
                               "56 45 53 53 45 4c 20 4e 41 4d 45 20 4c"));
}

}  // namespace
