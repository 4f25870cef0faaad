// Framing, checksums and the rewriting of fields, seen through the framed sentence a port keeps and
// through the ZDA handler, which takes the time and date of any sentence that reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navinput/tests/NmeaTestSupport.h"

namespace {

constexpr int kPort = 2;
const std::string kZdaBody = "GPZDA,201530.00,04,07,2002,00,00";

class NmeaFraming : public NavInputTest {
protected:
    // Whether a ZDA reached its handler (it sets the day) since the last call.
    bool ZdaHandled()
    {
        const bool handled = GpsFix.Day != 0;
        GpsFix.Day = 0;
        return handled;
    }
    std::string Framed(int port = kPort) const { return NmeaPortState[port].Sentence; }
};

TEST_F(NmeaFraming, ChecksumRules)
{
    const std::string good = Nmea(kZdaBody);
    const std::string star = good.substr(0, good.find('*'));
    std::string wrongDigit = good;
    wrongDigit[wrongDigit.find('*') + 2] = wrongDigit[wrongDigit.find('*') + 2] == '0' ? '1' : '0';
    std::string lowerCase = good;
    for (size_t i = lowerCase.find('*'); i < lowerCase.size(); ++i) lowerCase[i] = static_cast<char>(std::tolower(lowerCase[i]));

    struct Case {
        const char* name;
        std::string text;
        bool handled;
    };
    const std::vector<Case> cases = {
        {"correct", good, true},
        {"one digit changed", wrongDigit, false},
        {"no checksum", star + "\r\n", true},
        {"lower-case hex", lowerCase, true},
        {"one digit only", star + "*" + good.substr(good.find('*') + 1, 1) + "\r\n", false},
        {"not hexadecimal", star + "*G1\r\n", false},
        {"star and nothing", star + "*\r\n", false},
    };
    for (const Case& c : cases) {
        Feed(kPort, c.text);
        EXPECT_EQ(ZdaHandled(), c.handled) << c.name;
        EXPECT_EQ(NmeaPortState[kPort].SentenceType, c.handled ? nstZDA : nstNone) << c.name;
    }
}

TEST_F(NmeaFraming, ProprietarySentencesKeepTheirTypeWithAWrongChecksum)
{
    Feed(kPort, "$PFEC,SDbtm,12.5,A*00\r\n");
    EXPECT_EQ(NmeaPortState[kPort].SentenceType, nstSonar);
    Feed(kPort, "$PRHO,DFSTD,1,2*00\r\n");
    EXPECT_EQ(NmeaPortState[kPort].SentenceType, nstDirectionFinder);
    Feed(kPort, "$PGRME,15.0,M*00\r\n");  // other proprietary heads are not in the table
    EXPECT_EQ(NmeaPortState[kPort].SentenceType, nstNone);
}

TEST_F(NmeaFraming, FieldsAreRewrittenForScanning)
{
    struct Case {
        std::string text;
        std::string framed;
        std::vector<int> empty;  // the fields (1 = the first after the head) known to have come empty
    };
    const std::vector<Case> cases = {
        {"$GPZDA,201530.00,04,07,2002,00,00\r\n", "$??ZDA 201530.00 04 07 2002 00 00", {}},
        // Empty fields read as 0; an empty last field gets nothing. Either way they are known as empty.
        {"$GPZDA,,,,,\r\n", "$??ZDA 0 0 0 0 ", {1, 2, 3, 4, 5}},
        {"$GPZDA,20,,,,7\r\n", "$??ZDA 20 0 0 0 7", {2, 3, 4}},
        {"$GPZDA,1,*12\r\n", "$??ZDA 1 *12", {2}},
        {"$GPZDA,0,1\r\n", "$??ZDA 0 1", {}},
        // A blank inside a field becomes '_', except in VWR.
        {"$GPZDA,ab cd,1\r\n", "$??ZDA ab_cd 1", {}},
        {"$IIVWR,30 5,L\r\n", "$??VWR 30 5 L", {}},
    };
    for (const Case& c : cases) {
        Feed(kPort, c.text);
        EXPECT_EQ(Framed(), c.framed) << c.text;
        std::vector<int> empty;
        for (int field = 0; field < kNmeaSentenceSize; ++field) {
            if (NmeaPortState[kPort].EmptyFields.test(static_cast<size_t>(field))) empty.push_back(field);
        }
        EXPECT_EQ(empty, c.empty) << c.text;
    }
    Feed(kPort, "$GPZDA,,,,,\r\n");
    EXPECT_EQ(GpsFix.Hour, 0);  // the empty fields scanned as zeros
}

TEST_F(NmeaFraming, EveryLineEndClosesASentenceOnce)
{
    for (const char* end : {"\r\n", "\r", "\n", "\n\r", "\r\r\n"}) {
        const std::string text = "$" + kZdaBody + end + "$" + kZdaBody + end;
        int handled = 0;
        for (char c : text) {  // byte by byte, so each sentence is seen on its own
            Feed(kPort, std::string(1, c));
            handled += ZdaHandled() ? 1 : 0;
        }
        EXPECT_EQ(handled, 2) << "line end of " << std::string(end).size() << " bytes";
    }
}

TEST_F(NmeaFraming, AStartCharacterInsideASentenceStartsAfresh)
{
    // The cut sentence is dropped; the one that follows it is parsed.
    Feed(kPort, "$GPZDA,2015" + Nmea("GPZDA,101010.00,09,08,2021,00,00"));
    EXPECT_EQ(GpsFix.Day, 9);
    EXPECT_EQ(GpsFix.Hour, 10);
    // Without a checksum the cut piece must not be glued to the next sentence either.
    ZdaHandled();
    Feed(kPort, "$GPZDA,11$GPZDA,121212.00,05,06,2020,00,00\r\n");
    EXPECT_EQ(GpsFix.Hour, 12);
    EXPECT_EQ(GpsFix.Year, 2020);
    Feed(kPort, "!AIVDM,1,1$GPZDA,131313.00,05,06,2020,00,00\r\n");
    EXPECT_EQ(GpsFix.Hour, 13);
}

TEST_F(NmeaFraming, ASentenceReaching120StoredCharactersIsDropped)
{
    const auto padded = [](size_t length, const std::string& head) {
        std::string s = head;
        while (s.size() < length) s += s.size() + 2 <= length ? ",1" : "1";
        return s;
    };
    struct Case {
        std::string text;  // without line end
        bool handled;
    };
    const std::vector<Case> cases = {
        {padded(119, "$" + kZdaBody), true},
        {padded(120, "$" + kZdaBody), false},
        {padded(130, "$" + kZdaBody), false},
        // Inserted zeros count: 117 received characters with three empty fields store 120.
        {padded(117, "$" + kZdaBody + ",,,,9"), false},
        {padded(116, "$" + kZdaBody + ",,,,9"), true},
    };
    for (const Case& c : cases) {
        Feed(kPort, c.text + "\r\n");
        EXPECT_EQ(ZdaHandled(), c.handled) << c.text.size() << " characters: " << c.text;
        // Nothing was written past the buffer: the index and the terminator stay inside it.
        EXPECT_LT(NmeaPortState[kPort].WriteIndex, kNmeaSentenceSize) << c.text.size();
        EXPECT_LT(strnlen(NmeaPortState[kPort].Sentence, kNmeaSentenceSize), size_t(kNmeaSentenceSize)) << c.text.size();
        // The next sentence on the port is parsed normally.
        Feed(kPort, "$" + kZdaBody + "\r\n");
        EXPECT_TRUE(ZdaHandled());
        EXPECT_LT(NmeaPortState[kPort].WriteIndex, kNmeaSentenceSize);
    }
}

TEST_F(NmeaFraming, ASentenceMaySpanAnyNumberOfChunks)
{
    const std::string text = Nmea(kZdaBody) + Nmea("GPZDA,101010.00,09,08,2021,00,00");
    for (size_t chunk : {1u, 2u, 7u, 119u, 120u}) {
        ResetNmeaParser();
        Feed(kPort, text, chunk);
        EXPECT_EQ(GpsFix.Day, 9) << "chunks of " << chunk;
    }
}

// Most of a sentence's characters are framed in runs; a monitored port takes every character through
// the full step. Both must frame alike, in any chunking.
TEST_F(NmeaFraming, FieldRunsAreFramedAsCharacterByCharacter)
{
    const auto padded = [](size_t length, const std::string& head) {
        std::string s = head;
        while (s.size() < length) s += s.size() + 2 <= length ? ",1" : "1";
        return s;
    };
    const std::vector<std::string> texts = {
        Nmea(kZdaBody),
        "$GPZDA,,,,,\r\n",
        "$GPZDA,20,,,,7*12\r\n",
        "$GPZDA,1,*12,,3*4\r\n",
        "$GPZDA,ab cd,1\r\n",
        "$G,,ZDA,1\r\n",
        "$**ZDA,1*00\r\n",
        "$T12 0815 B 12.5 220 M 0.3 N\r\n",
        "$O12,0815,1234\r\n",
        "$PFEC,SDbtm,12.5,A*00\r\n",
        "!AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0*3E\r\n",
        padded(116, "$" + kZdaBody + ",,,,9") + "\r\n",
        padded(117, "$" + kZdaBody + ",,,,9") + "\r\n",
        padded(118, "$" + kZdaBody + ",") + ",\r\n",
        padded(119, "$" + kZdaBody) + "\r\n",
        padded(130, "$" + kZdaBody) + "\r\n",
    };
    for (const std::string& text : texts) {
        for (size_t chunk : {1u, 5u, 13u, 120u}) {
            std::string framed[2];
            uint32_t cut[2];
            std::string empty[2];
            for (int monitored = 0; monitored < 2; ++monitored) {
                ResetNmeaParser();
                MonitorPort = monitored ? kPort : -1;
                Feed(kPort, text, chunk);
                framed[monitored] = Framed();
                cut[monitored] = NmeaPortState[kPort].CutSentences;
                empty[monitored] = NmeaPortState[kPort].EmptyFields.to_string();
            }
            EXPECT_EQ(framed[0], framed[1]) << text << " in chunks of " << chunk;
            EXPECT_EQ(cut[0], cut[1]) << text << " in chunks of " << chunk;
            EXPECT_EQ(empty[0], empty[1]) << text << " in chunks of " << chunk;
        }
    }
}

TEST_F(NmeaFraming, TalkersAndTheTable)
{
    struct Case {
        const char* text;
        int type;
        bool becomesSource;
    };
    const Case cases[] = {
        {"$GPZDA,1,2\r\n", nstZDA, true},   {"$GNRMC,1,2\r\n", nstRMC, true},  // combined receivers
        {"$GLGLL,1,2\r\n", nstGLL, true},   {"$IIHDT,1,T\r\n", nstHDT, false},
        {"$HEHDT,1,T\r\n", nstHDT, false},  {"!AIVDM,1,1\r\n", nstVDM, false},
        {"!AIVDO,1,1\r\n", nstVDO, false},  {"$SDDPT,1,2\r\n", nstDPT, false},
        {"$RATTM,1,2\r\n", nstTTM, false},  {"$GPGSV,1,2\r\n", nstNone, true},  // unknown, still a GPS
        {"$IIXDR,1,2\r\n", nstNone, false}, {"$GPVDM,1,2\r\n", nstNone, true},  // VDM starts with '!'
    };
    for (const Case& c : cases) {
        PositionSourcePort = -1;
        Feed(kPort, c.text);
        EXPECT_EQ(NmeaPortState[kPort].SentenceType, c.type) << c.text;
        EXPECT_EQ(PositionSourcePort, c.becomesSource ? kPort : -1) << c.text;
        EXPECT_EQ(LastTalkerLetter, c.text[2]) << c.text;
    }
    // A source once chosen stays.
    PositionSourcePort = 5;
    Feed(kPort, "$GPZDA,1,2\r\n");
    EXPECT_EQ(PositionSourcePort, 5);
}

TEST_F(NmeaFraming, DeviceFormatsGetTheirColumnsSpaced)
{
    struct Case {
        const char* text;
        int type;
        const char* framed;
    };
    const Case cases[] = {
        {"$L1234567890\r\n", nstDeviceL, "$ 12345 67890"},
        // The line end falls on a spaced column here: the blank is stored before it.
        {"$O12345678901234567890\r\n", nstDeviceO, "$ 12345 6789 012345 67890 "},
        {"$T12E1234N5678E12345N67890\r\n", nstDeviceT, "$ 12 E 1234 N 5678 E 12345 N 67890 "},
        // A letter other than T, O or L is an ordinary (unknown) sentence.
        {"$X12345678\r\n", nstNone, "$??234"},
    };
    for (const Case& c : cases) {
        Feed(kPort, c.text);
        EXPECT_EQ(NmeaPortState[kPort].SentenceType, c.type) << c.text;
        EXPECT_EQ(Framed(), c.framed) << c.text;
    }
}

TEST_F(NmeaFraming, DuringReplayNoHandlerRunsButTheSourceIsStillChosen)
{
    ReplayRunning = 1;
    Feed(kPort, Nmea(kZdaBody));
    EXPECT_FALSE(ZdaHandled());
    EXPECT_EQ(PositionSourcePort, kPort);
    ReplayRunning = 0;
    Feed(kPort, Nmea(kZdaBody));
    EXPECT_TRUE(ZdaHandled());
}

TEST_F(NmeaFraming, PortsOutsideTheTablesAreRefused)
{
    for (int port : {-1, 13, 255}) {
        NmeaChunkLength = 10;
        const TNmeaChunkResult r = ParseNmeaInput(port);
        EXPECT_EQ(SetCodes(r), 0);
    }
    // A chunk length beyond the chunk buffer is cut to it.
    std::memset(NmeaPortState[kPort].RawChunk, 'x', kNmeaChunkSize);
    NmeaChunkLength = 100000;
    ParseNmeaInput(kPort);
    EXPECT_EQ(NmeaChunkLength, 0u);
}

TEST_F(NmeaFraming, MonitorShowsLinesAsReceivedAndNamesLineErrors)
{
    static int updates = 0;
    updates = 0;
    MonitorLineHook = [] { ++updates; };
    MonitorPort = kPort;
    Feed(kPort, "$GPZDA,201530.00,04,,2002\r\n");
    EXPECT_STREQ(MonitorLine, "$GPZDA,201530.00,04,,2002");
    EXPECT_EQ(MonitorLineReady, 1);
    EXPECT_EQ(updates, 1);

    Feed(3, "$GPZDA,1,2\r\n");  // another port is not monitored
    EXPECT_STREQ(MonitorLine, "$GPZDA,201530.00,04,,2002");

    // A long line keeps its first 118 characters.
    const std::string longLine = "$" + std::string(200, 'A');
    Feed(kPort, longLine + "\r\n");
    EXPECT_EQ(std::string(MonitorLine), longLine.substr(0, 118));

    // A pending line error replaces the line from its eighth character on; the last set bit of
    // the test order names it. A line shorter than that is padded so the text shows.
    struct Case {
        uint32_t bits;
        const char* text;
    };
    const Case cases[] = {{0x08, " Frame Error!"}, {0x10 | 0x08, " Frame Error!"}, {0x02 | 0x400, " Overrun Error!"},
                          {0x100, " Txfull Error!"}, {0x20, " Error!"}};
    for (const Case& c : cases) {
        Feed(kPort, "$GPZDA,201530.00,04,07,2002\r\n");
        LineErrors = c.bits;
        Feed(kPort, "$GPZDA");
        EXPECT_EQ(std::string(MonitorLine + 7), c.text) << c.bits;
        EXPECT_EQ(std::string(MonitorLine, 7), "$GPZDA,");
        EXPECT_EQ(LineErrors, 0u);
        EXPECT_EQ(MonitorCaptureActive, 0);
        Feed(kPort, "\r\n");
    }
    std::memset(MonitorLine, 0, sizeof(MonitorLine));
    LineErrors = 0x04;
    Feed(kPort, "$");
    EXPECT_STREQ(MonitorLine, "        Parity Error!");
    MonitorLineHook = nullptr;
}

}  // namespace
