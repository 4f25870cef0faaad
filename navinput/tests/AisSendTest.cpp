// Sentences for the own AIS transponder: messages split into sentences, their data, the voyage
// data and the alarm acknowledgement; and the same sentences read back from a serial port by an
// independent AIS decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "navinput/AisSend.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/NmeaOutput.h"
#include "platform/os/testing/PseudoTerminal.h"

namespace {

// The data field of a sentence: the second last field.
std::string DataOf(const std::string& sentence)
{
    // The last comma stands before the fill digit and the checksum, so the data field ends there.
    // The second search starts one position earlier to find the comma before it:
    // "!AIBBM,1,1,0,3,14,DATA,0*hh" gives "DATA".
    const size_t end = sentence.rfind(',');
    const size_t start = sentence.rfind(',', end - 1) + 1;
    return sentence.substr(start, end - start);
}

// Gives exactly `length` characters, cutting the last unit where needed: a 12-character unit and
// length 49 make five copies, 60 characters, cut to 49. The unit must not be empty, or the loop
// would never end for a length above zero.
std::string Repeat(const std::string& unit, size_t length)
{
    std::string s;
    while (s.size() < length) s += unit;
    return s.substr(0, length);
}

// Safety text and binary data exclude each other here, so one flag sets both. The text goes in as
// given: a test that needs the character filter calls AisSendableText itself.
TAisMessageRequest Broadcast(std::string text, bool binary = false)
{
    TAisMessageRequest r;
    r.broadcast = true;
    r.safety = !binary;
    r.binary = binary;
    r.channel = 3;
    r.ownMmsi = 211234560;
    r.text = std::move(text);
    return r;
}

// Hands the sentences to the Python script in a temporary file and returns everything it printed.
// The process id in the file name keeps test runs at the same time apart.
std::string RunPeer(const std::string& sentences)
{
    const auto file = std::filesystem::temp_directory_path() / ("marivo-ais-out-" + std::to_string(::getpid()));
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the script opens it.
    std::ofstream(file, std::ios::binary) << sentences;
    // The folder macro must be a string literal, because it is joined with its neighbours at
    // compile time. Error output is sent to the same pipe, so a script failure shows up in the
    // message of the failing check.
    const std::string command =
        "/usr/bin/python3 " MARIVO_SOURCE_DIR "/navinput/tests/read_ais_output.py " + file.string() + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        // A non-zero exit status leaves a mark in the text that the caller searches for. If the
        // pipe can't be opened the result stays empty, and the caller's searches for the expected
        // lines fail instead.
        if (::pclose(pipe) != 0) out += "\nPEER FAILED";
    }
    std::filesystem::remove(file);
    return out;
}

}  // namespace

TEST(AisSend, MessagesAreSplitIntoSentencesAsPlanned)
{
    struct Case {
        size_t length;
        bool binary;
        std::vector<size_t> chars;
    };
    // The pairs 48/49 and 108/109 sit on both sides of a step to one more sentence. Text needs one
    // data character per letter, so 109 is 42 + 54 + 13. Binary data has 28 bits in front: 150
    // letters make 28 + 900 = 928 bits, which fill 155 data characters, 42 + 54 + 59. One letter
    // makes 34 bits and so 6 characters.
    const Case cases[] = {
        {48, false, {48}},          {49, false, {48, 1}},      {108, false, {48, 60}},
        {109, false, {42, 54, 13}}, {150, false, {42, 54, 54}}, {150, true, {42, 54, 59}},
        {1, true, {6}},
    };
    for (const Case& c : cases) {
        const auto sentences = BuildAisMessageSentences(Broadcast(Repeat("HELLO WORLD ", c.length), c.binary));
        ASSERT_EQ(sentences.size(), c.chars.size()) << c.length;
        for (size_t i = 0; i < sentences.size(); ++i) {
            const std::string& s = sentences[i];
            EXPECT_EQ(DataOf(s).size(), c.chars[i]) << c.length << " sentence " << i;
            EXPECT_LE(s.size(), kNmeaSentenceLimit);
            EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
            // Text messages carry whole characters: no fill bits; a binary one ends in two padding bits.
            const char fill = s[s.size() - 6];
            // A sentence ends in the fill digit, a star, two checksum digits, CR and LF, so the
            // digit is the sixth character from the end. Only the last sentence of a binary
            // message may have a 2 here.
            EXPECT_EQ(fill, i + 1 == sentences.size() && c.binary ? '2' : '0') << s;
        }
    }
    const auto one = BuildAisMessageSentences(Broadcast(Repeat("A", 48)));
    // A reverse search limited to position 0 matches at the start only, so the result 0 means that
    // the sentence begins with this head. The sequence number 0 is the request's default; channel
    // 3 comes from Broadcast.
    EXPECT_EQ(one[0].rfind("!AIBBM,1,1,0,3,14,", 0), 0u) << one[0];
}

TEST(AisSend, BinaryDataCarriesTheDacOfTheOwnMmsi)
{
    // Two letters give 28 + 12 = 40 bits, padded to 42, hence seven characters. The letters don't
    // start on a character boundary: the last three characters hold 1010, then 000001 for A,
    // 000010 for B and two padding bits.
    EXPECT_EQ(ArmouredBinaryData("AB", 211), "J=C0`48");
    EXPECT_EQ(DacOfMmsi(211234560), 211);
    EXPECT_EQ(DacOfMmsi(0), 0);
    // Each letter becomes its 6-bit value plus 48, or plus 56 from 40 upwards: A is 1 and gives
    // '1', the space is 32 and gives 'P', '@' is 0 and gives '0', '_' is 31 and gives 'O'.
    EXPECT_EQ(ArmouredTextData("AB @_"), "12P0O");
}

TEST(AisSend, AddressedMessagesNeverExceedTheSentenceLength)
{
    for (size_t length : {47u, 48u, 60u, 100u, 108u, 150u}) {
        // The second number is the largest that 30 bits hold. With ten digits it makes the head
        // one character longer than a nine-digit MMSI does, which leaves less room under the
        // sentence limit.
        for (uint32_t destination : {244123456u, 1073741823u}) {
            TAisMessageRequest r;
            r.broadcast = false;
            r.safety = true;
            r.channel = 1;
            r.destination = destination;
            r.text = Repeat("SAFETY MESSAGE ", length);
            const auto sentences = BuildAisMessageSentences(r);
            ASSERT_FALSE(sentences.empty()) << length;
            std::string data;
            for (const std::string& s : sentences) {
                EXPECT_LE(s.size(), kNmeaSentenceLimit) << s;
                data += DataOf(s);
            }
            // The data fields joined in order must equal the armour of the whole text, so no
            // character is lost or doubled where the message is split.
            EXPECT_EQ(data, ArmouredTextData(r.text)) << length;
            EXPECT_EQ(sentences[0].find("!AIABM," + std::to_string(sentences.size()) + ",1,0," +
                                        std::to_string(destination) + ",1,12,"),
                      0u)
                << sentences[0];
        }
    }
    // More than nine sentences can hold is refused, never sent as one long line.
    TAisMessageRequest tooLong = Broadcast(Repeat("X", 600));
    EXPECT_TRUE(BuildAisMessageSentences(tooLong).empty());
}

TEST(AisSend, OnlyTheSixBitCharacterSetGoesIntoAMessage)
{
    // CR and LF together leave one space, and a tab leaves one too. The characters '$', '!' and
    // '*' may stay, since armouring turns them into others.
    EXPECT_EQ(AisSendableText("hello, $world!*\r\nnext\tline"), "HELLO, $WORLD!* NEXT LINE");
    // Characters outside the set are dropped, not replaced, so the accented letter leaves no gap.
    EXPECT_EQ(AisSendableText("caf\xE9 `{|}~\x7F\x01ok"), "CAF OK");
    EXPECT_EQ(AisSendableText(std::string(200, 'a')).size(), kAisSendTextLimit);
    // Every character that survives armours into the data characters of a sentence, never a
    // delimiter: the sentence stays one sentence.
    std::string all;
    // The counter is an int because an 8-bit one would never reach 256 and the loop would not end.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string data = ArmouredTextData(AisSendableText(all));
    EXPECT_EQ(data.find_first_of("$!*,\r\n\\^~"), std::string::npos);
    // Without the cast a byte from 0x80 up would be negative where char is signed, and would pass
    // the check.
    for (char c : data) EXPECT_LT(static_cast<unsigned char>(c), 0x80);

    // The destination is filtered more strictly than message text: it stands unarmoured in the VSD
    // sentence, where a comma or star would be read as a delimiter.
    EXPECT_EQ(AisSendableDestination("rotterdam, nl*$!^\\ \xC4x"), "ROTTERDAM NL X");
    EXPECT_EQ(AisSendableDestination(std::string(30, 'B')).size(), kAisDestinationLimit);

    struct Key {
        TAisKey kind;
        char c;
        size_t length;
        bool accepted;
    };
    // The length is that of the text before the key takes effect. At 150 a character or a paste is
    // refused, while Backspace and Delete still work, as they can only shorten the text; at 149 a
    // paste is accepted.
    const Key keys[] = {{TAisKey::Character, 'A', 0, true},     {TAisKey::Character, ' ', 10, true},
                        {TAisKey::Character, '`', 10, false},   {TAisKey::Character, '~', 10, false},
                        {TAisKey::Character, '\r', 10, false},  {TAisKey::Character, 'A', 150, false},
                        {TAisKey::Backspace, 0, 150, true},     {TAisKey::Delete, 0, 150, true},
                        {TAisKey::Paste, 0, 150, false},        {TAisKey::Paste, 0, 149, true},
                        {TAisKey::Other, 0, 0, false}};
    for (const Key& k : keys) EXPECT_EQ(AisKeyAccepted(k.kind, k.c, k.length), k.accepted) << int(k.kind) << k.c;
}

TEST(AisSend, SequenceIdentifiersRunZeroToThree)
{
    // The counter is shared by the whole program, so it is set here and does not depend on which
    // tests ran before.
    AisSequenceId = 0;
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(TakeAisSequenceId());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

TEST(AisSend, VoyageDataAndAcknowledgement)
{
    TAisVoyageData d;
    // 24:00 becomes 23:59 of the same day; the date does not move on to 1 January.
    ReadAisEtaText("31/12  24:00", d);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(d.month, 12);
    // Each part is limited by itself: 45 becomes 31, 13 becomes 12 and 75 becomes 59, while the
    // hour 7 is in range and stays.
    ReadAisEtaText("45/13  07:75", d);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.hour, 7);
    EXPECT_EQ(d.minute, 59);
    // The record still holds the values of the previous call, so the zeros show that blank parts
    // overwrite them.
    ReadAisEtaText("  /    :", d);
    EXPECT_EQ(d.day + d.month + d.hour + d.minute, 0);

    d = TAisVoyageData{};
    d.typeCode = 71;
    d.draught = 7.5;
    d.persons = 12;
    d.destination = "hamburg,*de";
    ReadAisEtaText("31/12  24:00", d);
    d.navStatus = 5;
    std::string vsd = BuildVsdSentence(d);
    // The comparison stops before the star to leave the checksum out. 23:59 is written as 235900,
    // and the field after the status 5 stays empty.
    EXPECT_EQ(vsd.substr(0, vsd.find('*')), "$AIVSD,71,7.5,12,HAMBURGDE,235900,31,12,5,");
    EXPECT_EQ(BuildAckSentence(17).substr(0, 10), "$AIACK,17*");
}

TEST(AisSend, AnIndependentDecoderReadsWhatGoesOutOfTheTransponderPort)
{
    PseudoTerminal transponder;
    SetComDevicePath(0, transponder.Path());
    ASSERT_TRUE(OpenComPort(0));

    AisSequenceId = 0;
    std::vector<std::string> queued;
    // All sentences of one message form one queue entry, so its parts stay together and in order.
    auto add = [&queued](const std::vector<std::string>& sentences) {
        std::string all;
        for (const std::string& s : sentences) all += s;
        queued.push_back(all);
    };
    // The numbers are taken in the order of the messages, which gives the seq=0, 1 and 2 expected
    // in the decoder's output below.
    TAisMessageRequest text = Broadcast(AisSendableText("Securite: drifting container, keep clear"));
    text.sequenceId = TakeAisSequenceId();
    add(BuildAisMessageSentences(text));
    TAisMessageRequest addressed;
    addressed.broadcast = false;
    addressed.safety = true;
    addressed.channel = 2;
    addressed.destination = 244123456;
    addressed.sequenceId = TakeAisSequenceId();
    addressed.text = AisSendableText(Repeat("please alter course to starboard ", 120));
    add(BuildAisMessageSentences(addressed));
    TAisMessageRequest binary = Broadcast("HELLO", true);
    binary.sequenceId = TakeAisSequenceId();
    add(BuildAisMessageSentences(binary));
    TAisVoyageData voyage;
    voyage.typeCode = 36;
    voyage.draught = 2.1;
    voyage.persons = 4;
    voyage.destination = "Cuxhaven";
    ReadAisEtaText("03/07  14:30", voyage);
    queued.push_back(BuildVsdSentence(voyage));
    queued.push_back(BuildAckSentence(3));

    // One output cycle sends the queued sentences to the transponder's port.
    TNmeaOutputSnapshot snapshot;
    snapshot.AisPort = 0;
    // The cycle is called directly with the real port writer; no worker thread takes part.
    SendNmeaOutput(snapshot, queued, WriteNmeaToPort);
    const std::string received = transponder.Receive();
    CloseComPorts();
    // The path is cleared so that a later test does not open this terminal again.
    SetComDevicePath(0, {});

    const std::string peer = RunPeer(received);
    EXPECT_EQ(peer.find("ERROR"), std::string::npos) << peer;
    EXPECT_EQ(peer.find("PEER FAILED"), std::string::npos) << peer;
    EXPECT_NE(peer.find("BBM message id=14 dest=all channel=3 seq=0 text=SECURITE: DRIFTING CONTAINER, KEEP CLEAR"),
              std::string::npos)
        << peer;
    EXPECT_NE(peer.find("ABM message id=12 dest=244123456 channel=2 seq=1 text=" +
                        AisSendableText(Repeat("please alter course to starboard ", 120))),
              std::string::npos)
        << peer;
    // 24 bits of application id and spare, 4 bits, 6 per character.
    EXPECT_NE(peer.find("BBM message id=8 dest=all channel=3 seq=2 dac=419 fi=20 bits=58"), std::string::npos) << peer;
    EXPECT_NE(peer.find("VSD type=36 draught=2.1 persons=4 dest=CUXHAVEN time=143000 day=3 month=7 status=0 regional="),
              std::string::npos)
        << peer;
    EXPECT_NE(peer.find("ACK alarm=3"), std::string::npos) << peer;
}
