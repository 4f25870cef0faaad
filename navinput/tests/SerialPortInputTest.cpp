// The serial ports with a pseudo-terminal standing in for the device: the test writes on the
// master side what a receiver would send, the program reads the slave through its COM port.
#include <gtest/gtest.h>

#include "platform/os/testing/PseudoTerminal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "core/StartupState.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "platform/os/tests/TempFolder.h"

namespace {

// Bytes waiting on an open port.
int Queued(int port)
{
    int n = 0;
    if (::ioctl(PortHandle[port].Handle(), FIONREAD, &n) != 0) return -1;
    return n;
}

// Waits until the port has at least `bytes` waiting (the pseudo-terminal hands bytes over a
// moment after they were written).
bool WaitForInput(int port, int bytes)
{
    for (int i = 0; i < 2000; ++i) {
        if (Queued(port) >= bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class SerialInput : public NavInputTest {
protected:
    void SetUp() override
    {
        NavInputTest::SetUp();
        ASSERT_FALSE(pty.Path().empty());
        ProgramFolder = folder.Path();
        WriteBytes(folder / "Startup.ini", "[Ports]\r\nCOM1=" + pty.Path() + "\r\nCOM2=/nonexistent/ttyQ9\r\n");
    }

    // Sends the bytes and lets the main tick's passes take them in.
    void SendAndRead(const std::string& bytes, int port = 0)
    {
        pty.Send(bytes);
        ASSERT_TRUE(WaitForInput(port, static_cast<int>(bytes.size())));
        while (Queued(port) > 0) ReadComPort(port);
    }

    TempFolder folder;
    PseudoTerminal pty;
};

TEST_F(SerialInput, SentencesArriveInPiecesAcrossTicks)
{
    ASSERT_TRUE(OpenComPort(0));
    EXPECT_EQ(PortOpen[0], 1);
    const std::string priming = kExampleGga + kExampleVtg + kExampleGga;  // more than one read
    pty.Send(priming);
    ASSERT_TRUE(WaitForInput(0, static_cast<int>(priming.size())));
    ReadComPort(0);
    EXPECT_EQ(Queued(0), static_cast<int>(priming.size()) - kNmeaChunkSize);  // at most 120 per read
    while (Queued(0) > 0) ReadComPort(0);
    EXPECT_EQ(NewPositionFlag, 0);

    SendAndRead(kExampleGga.substr(0, 30));
    EXPECT_EQ(NewPositionFlag, 0);
    SendAndRead(kExampleGga.substr(30));
    EXPECT_EQ(NewPositionFlag, 1);
    EXPECT_EQ(PositionAlive, 1);
    EXPECT_EQ(NavRecord.FixCounter, 1);
    EXPECT_EQ(PortOutputEnabled[0], 1);
    EXPECT_NEAR(NavRecord.Latitude, 48.1173, 1e-4);
}

TEST_F(SerialInput, EverySentenceOfAChunkCounts)
{
    ASSERT_TRUE(OpenComPort(0));
    SendAndRead(kExampleGga + kExampleVtg + kExampleGga);
    static int hookCalls = 0;
    hookCalls = 0;
    NewPositionHook = [] { ++hookCalls; };
    // A fix and then a refused fix in one read: the refused one must not hide the first.
    const std::string chunk = Nmea("GPGGA,123520,4807.100,N,01131.200,E,1,08") +
                              Nmea("GPGGA,123521,8607.100,N,01131.200,E,1,08");
    ASSERT_LE(chunk.size(), static_cast<size_t>(kNmeaChunkSize));
    pty.Send(chunk);
    ASSERT_TRUE(WaitForInput(0, static_cast<int>(chunk.size())));
    ReadComPort(0);
    EXPECT_EQ(Queued(0), 0);
    EXPECT_EQ(NewPositionFlag, 1);
    EXPECT_EQ(NavRecord.FixCounter, 1);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_NEAR(NavRecord.Latitude, 48 + 7.1 / 60, 1e-6);
    NewPositionHook = nullptr;
}

// A 38400-baud AIS receiver delivers 3840 bytes a second; one read per 100 ms tick takes only
// 1200, so the driver queue would fill and drop sentences. One pass works off what is queued.
TEST_F(SerialInput, OnePassTakesInAFastPortsWholeBacklog)
{
    ASSERT_TRUE(OpenComPort(0));
    std::string burst;
    int sentences = 0;
    for (; burst.size() < 1500; ++sentences) burst += Nmea("HEHDT," + std::to_string(100 + sentences) + ".0,T");
    pty.Send(burst);
    ASSERT_TRUE(WaitForInput(0, static_cast<int>(burst.size())));
    PumpPortInput();
    EXPECT_EQ(Queued(0), 0);
    EXPECT_FLOAT_EQ(NavRecord.Heading, 100.0f + (sentences - 1));
}

TEST_F(SerialInput, AnUnpluggedPortNeitherSpinsNorCrashes)
{
    ASSERT_TRUE(OpenComPort(0));
    pty.Send(kExampleGga.substr(0, 20));  // half a sentence, then the line goes away
    ASSERT_TRUE(WaitForInput(0, 20));
    pty.CloseMaster();
    uint32_t seen = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        PumpPortInput();  // returns at once every time: nothing waits on the dead line
        seen |= LineErrors;
    }
    EXPECT_NE(seen & kLineErrorIo, 0u);
    EXPECT_EQ(NewPositionFlag, 0);
    EXPECT_EQ(PortOpen[0], 1);  // it stays open for the user to see in the port setup
    CloseComPorts();
    EXPECT_FALSE(PortHandle[0].IsOpen());
}

TEST_F(SerialInput, DevicePathsComeFromStartupIni)
{
    struct Case {
        int port;
        std::string path;
    };
    const Case cases[] = {
        {0, pty.Path()}, {1, "/nonexistent/ttyQ9"}, {2, "/dev/ttyS2"}, {11, "/dev/ttyS11"}, {12, ""}, {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ComDevicePath(c.port).string(), c.path) << c.port;
    SetComDevicePath(2, "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(2).string(), "/dev/ttyUSB0");
    SetComDevicePath(2, {});
    EXPECT_EQ(ComDevicePath(2).string(), "/dev/ttyS2");
}

TEST_F(SerialInput, APortThatCannotBeOpenedStaysClosed)
{
    WriteBytes(folder / "plain.txt", "not a terminal");
    SetComDevicePath(3, folder / "plain.txt");
    for (int port : {1, 3, 12, -1, 99}) {
        EXPECT_FALSE(OpenComPort(port)) << port;
        if (port >= 0 && port < kComPortCount) {
            EXPECT_EQ(PortOpen[port], 0) << port;
            EXPECT_FALSE(PortHandle[port].IsOpen()) << port;
        }
    }
    // At start-up the failure marks the port unusable and asks for the port setup.
    SetupImage.Params.PortActive[0] = 1;
    SetupImage.Params.PortActive[1] = 1;
    SetupImage.Params.PortActive[2] = 0;
    PortOpenFailed = 0;
    OpenConfiguredPorts();
    EXPECT_EQ(PortOpen[0], 1);
    EXPECT_EQ(PortOpen[1], 0);
    EXPECT_EQ(PortOpen[2], 0);
    EXPECT_EQ(PortUsable[0], 1);
    EXPECT_EQ(PortUsable[1], 0);
    EXPECT_EQ(PortUsable[2], 1);
    EXPECT_EQ(PortOpenFailed, 1);
}

TEST_F(SerialInput, BaudCodesAndTheRawLine)
{
    struct Case {
        uint8_t code;
        speed_t speed;
        uint8_t storedCode;
    };
    const Case cases[] = {{0, B4800, 0}, {1, B9600, 1}, {2, B38400, 2}, {3, B9600, 3}, {4, B19200, 4}, {7, B4800, 0}};
    for (const Case& c : cases) {
        SetupImage.Params.PortBaud[0] = c.code;
        ASSERT_TRUE(OpenComPort(0)) << int(c.code);
        termios tio{};
        ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);  // the master reports the line's settings
        EXPECT_EQ(::cfgetospeed(&tio), c.speed) << int(c.code);
        EXPECT_EQ(::cfgetispeed(&tio), c.speed) << int(c.code);
        EXPECT_EQ(SetupImage.Params.PortBaud[0], c.storedCode) << int(c.code);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
        CloseComPorts();
    }
    const int rates[] = {4800, 9600, 38400, 9600, 19200, 0, 0, 0};
    for (int code = 0; code < 8; ++code) EXPECT_EQ(BaudRateOfCode(code), rates[code]) << code;
}

TEST_F(SerialInput, AnOpenPortIsOursAlone)
{
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may open an exclusive line anyway";
    ASSERT_TRUE(OpenComPort(0));
    const int other = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_LT(other, 0);
    EXPECT_EQ(errno, EBUSY);
    if (other >= 0) ::close(other);
}

TEST_F(SerialInput, InputOnTheAlarmPortIsAnEventMarkButton)
{
    struct Case {
        float sog;
        int countdownBefore;
        int countdownAfter;
    };
    const Case cases[] = {{1.0f, 0, 5}, {0.9f, 0, 0}, {12.0f, 3, 3}};
    SetupImage.Params.AlarmPort = 0;
    ASSERT_TRUE(OpenComPort(0));
    for (const Case& c : cases) {
        NavRecord.Sog = c.sog;
        EventMarkCountdown = c.countdownBefore;
        pty.Send(kExampleGga);
        ASSERT_TRUE(WaitForInput(0, static_cast<int>(kExampleGga.size())));
        ReadComPort(0);
        EXPECT_EQ(EventMarkCountdown, c.countdownAfter) << c.sog;
        EXPECT_EQ(Queued(0), 0) << "the input is thrown away";
        EXPECT_EQ(GpsFix.Hour, 0) << "never parsed";
        EXPECT_EQ(PositionSourcePort, -1);
    }
    // Nothing there, no errors: nothing happens.
    NavRecord.Sog = 5.0f;
    EventMarkCountdown = 0;
    ReadComPort(0);
    EXPECT_EQ(EventMarkCountdown, 0);
}

TEST_F(SerialInput, TheAlarmRelayOnlyOnAnOpenSerialAlarmPort)
{
    ASSERT_TRUE(OpenComPort(0));
    struct Case {
        uint8_t alarmPort;
        bool relayOn;
    };
    // 12 and above are no serial port (12 is the TCP input); 1 is closed.
    const Case cases[] = {{255, false}, {12, false}, {200, false}, {1, false}, {0, true}};
    for (const Case& c : cases) {
        SetupImage.Params.AlarmPort = c.alarmPort;
        SetAlarmContact(true);
        EXPECT_EQ(PortHandle[0].BreakOn(), c.relayOn) << int(c.alarmPort);
        SetAlarmContact(false);
        EXPECT_FALSE(PortHandle[0].BreakOn()) << int(c.alarmPort);
    }
}

TEST_F(SerialInput, WritesReachTheLineAndNeverOverlapAClose)
{
    ASSERT_TRUE(OpenComPort(0));
    EXPECT_EQ(WriteComPort(0, "$GPRMB*00\r\n", 11), 11u);
    EXPECT_EQ(pty.Receive(), "$GPRMB*00\r\n");
    for (int port : {1, 12, -1}) EXPECT_EQ(WriteComPort(port, "x", 1), 0u) << port;

    std::atomic<bool> stop{false};
    std::atomic<long> written{0};
    std::thread writer([&] {
        while (!stop) written += static_cast<long>(WriteComPort(0, "$GPAPB*00\r\n", 11));
    });
    for (int i = 0; i < 20; ++i) {
        const long before = written;
        for (int wait = 0; wait < 1000 && written == before; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pty.Drain();
        CloseComPorts();
        EXPECT_EQ(WriteComPort(0, "x", 1), 0u);
        ASSERT_TRUE(OpenComPort(0));
    }
    stop = true;
    writer.join();
    EXPECT_GE(written.load(), 20 * 11);
}

TEST_F(SerialInput, ClosingForgetsOutputAndTheAisPort)
{
    ASSERT_TRUE(OpenComPort(0));
    PortOutputEnabled[0] = 1;
    AisPort = 0;
    CloseComPorts();
    EXPECT_EQ(PortOpen[0], 0);
    EXPECT_EQ(PortOutputEnabled[0], 0);
    EXPECT_EQ(AisPort, -1);
    EXPECT_FALSE(PortHandle[0].IsOpen());
    ReadComPort(0);  // a closed port is simply not read
    CloseComPorts();
}

TEST_F(SerialInput, ResettingThePositionSourcePrimesTheNextFixAgain)
{
    ASSERT_TRUE(OpenComPort(0));
    SendAndRead(kExampleGga + kExampleVtg + kExampleGga);
    SendAndRead(kExampleGga);
    ASSERT_EQ(NewPositionFlag, 1);
    NewPositionFlag = 0;
    ResetPositionSource();
    EXPECT_EQ(PositionSourcePort, -1);
    EXPECT_EQ(PositionAlive, 0);
    SendAndRead(kExampleGga);
    EXPECT_EQ(NewPositionFlag, 0);  // only primes
    EXPECT_EQ(PositionSourcePort, 0);
    SendAndRead(kExampleGga);
    EXPECT_EQ(NewPositionFlag, 1);
}

}  // namespace
