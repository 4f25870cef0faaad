/*
 * Checks both directions between the global SetupImage and a settings file in ini form. The
 * fixture gives each test a freshly built image and a path with no file behind it. A test then
 * puts values into the image or text into the file, calls ReadSetupIni or WriteSetupIni on that
 * path, and looks at the image or at the raw text. Both functions work on the one global, so a
 * value meant as a fallback has to be in the image before the read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/SetupImage.h"
#include "core/SetupIni.h"

namespace fs = std::filesystem;

namespace {

class SetupIniFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs at the same time from sharing a file. One test relies on
        // the file being absent, so a leftover is removed first.
        file = fs::temp_directory_path() / ("marivo-ini-" + std::to_string(::getpid()) + ".ini");
        fs::remove(file);
        SetupImage = TSetupImage{};
    }
    void TearDown() override { fs::remove(file); }
    // Binary mode keeps each \r\n as given. The temporary stream closes at the end of the
    // statement, so the text is in the file before the next read.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path file;
};

}  // namespace

TEST_F(SetupIniFile, KeysOverrideTheImage)
{
    SetupImage.Params.ShipBeam = 7;
    SetupImage.Params.TcpPort = 1000;
    // Port keys count from 1, so 3=1 lands in PortActive[2] and 12=4 in PortBaud[11]. AutoGyro=5
    // becomes 1, and the address is cut after 15 characters, which drops abcde.
    Write("[OwnShip]\r\nLength=70000\r\nMmsi=257123450\r\nAutoGyro=5\r\n"
          "[PortActive]\r\n3=1\r\nIP=1\r\n[PortBaud]\r\n12=4\r\n[PortXmit]\r\nXmit=15\r\n"
          "[TCP/IP]\r\nAdr=192.168.100.200abcde\r\n");
    ReadSetupIni(file);
    const TSetupParams& p = SetupImage.Params;
    EXPECT_EQ(p.ShipLength, 4464);  // the low 16 bits of 70000
    EXPECT_EQ(p.ShipBeam, 7);       // missing key keeps the image's value
    EXPECT_EQ(p.Mmsi, 257123450);
    EXPECT_EQ(p.AutoGyro, 1);
    EXPECT_EQ(p.PortActive[2], 1);
    EXPECT_EQ(p.PortActive[0], 0);
    EXPECT_EQ(p.TcpActive, 1);
    EXPECT_EQ(p.PortBaud[11], 4);
    EXPECT_EQ(p.TransmitMask, 15u);
    EXPECT_EQ(p.TcpPort, 1000);
    EXPECT_STREQ(p.TcpHost, "192.168.100.200");
}

TEST_F(SetupIniFile, MissingFileNormalisesBooleansAndHost)
{
    SetupImage.Params.PortActive[4] = 9;
    // Fills the array to its last byte, with no terminator. The length of 15 shows that the read
    // ends the string even when there is no file.
    std::memset(SetupImage.Params.TcpHost, 'x', sizeof SetupImage.Params.TcpHost);
    ReadSetupIni(file);
    EXPECT_EQ(SetupImage.Params.PortActive[4], 1);
    EXPECT_EQ(std::strlen(SetupImage.Params.TcpHost), 15u);
}

TEST_F(SetupIniFile, NonIntegerKeepsTheCurrentValue)
{
    SetupImage.Params.ShipDraught = 4;
    Write("[OwnShip]\r\nDraught=deep\r\n");
    ReadSetupIni(file);
    EXPECT_EQ(SetupImage.Params.ShipDraught, 4);
}

TEST_F(SetupIniFile, WriteRecreatesEveryKeyAndReadsBack)
{
    TSetupParams& p = SetupImage.Params;
    // A negative number must keep its sign, 5 must be written as 1, and 200 would turn negative in
    // a signed byte.
    p.ShipLength = -2;
    p.PortActive[0] = 5;
    p.PortBaud[1] = 200;
    p.Mmsi = 123456789;
    std::strcpy(p.TcpHost, "10.1.2.3");
    p.TcpPort = 10110;
    WriteSetupIni(file);

    const std::string text = Read();
    for (const char* line : {"[OwnShip]\r\n", "Length=-2\r\n", "Mmsi=123456789\r\n", "RadarStbd=0\r\n", "AutoGyro=0\r\n",
                             "[PortActive]\r\n", "1=1\r\n", "IP=0\r\n", "[PortBaud]\r\n", "2=200\r\n",
                             "[PortXmit]\r\n", "Xmit=0\r\n", "[TCP/IP]\r\n", "Port=10110\r\n", "Adr=10.1.2.3\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // p refers to the live image, so the values are copied before the reset below wipes them.
    const TSetupParams written = p;
    SetupImage = TSetupImage{};
    ReadSetupIni(file);
    EXPECT_EQ(SetupImage.Params.ShipLength, -2);
    EXPECT_EQ(SetupImage.Params.PortActive[0], 1);
    EXPECT_EQ(SetupImage.Params.PortBaud[1], 200);
    EXPECT_EQ(SetupImage.Params.Mmsi, written.Mmsi);
    EXPECT_STREQ(SetupImage.Params.TcpHost, "10.1.2.3");
}
