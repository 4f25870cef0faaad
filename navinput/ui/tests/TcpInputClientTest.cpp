// The TCP input against a real server on the loopback interface.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include "core/ui/tests/EventLoopWait.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "navinput/tests/NmeaTestSupport.h"
#include "navinput/ui/TcpInputClient.h"

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "navinput-ui-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

class TcpInputClient : public NavInputTest {
protected:
    void SetUp() override
    {
        NavInputTest::SetUp();
        App();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        std::strcpy(SetupImage.Params.TcpHost, "127.0.0.1");
        SetupImage.Params.TcpPort = server.serverPort();
        SetupImage.Params.TcpActive = 1;
        client.ApplySettings();
    }

    // Lets the client connect (the housekeeping tick's retry window) and returns the server's end.
    QTcpSocket* Connect()
    {
        client.Watch(true);
        if (!server.waitForNewConnection(5000)) return nullptr;
        QTcpSocket* peer = server.nextPendingConnection();
        if (!WaitUntil([] { return TcpConnected == 1; })) return nullptr;
        return peer;
    }

    // Sends text from the server and waits until the client holds all of it.
    static void Send(QTcpSocket* peer, const std::string& text)
    {
        const size_t before = TcpReceiveText.size();
        peer->write(text.data(), static_cast<qint64>(text.size()));
        peer->flush();
        ASSERT_TRUE(WaitUntil([&] { return TcpReceiveText.size() >= before + text.size(); }));
    }

    QTcpServer server;
    TTcpInputClient client;
};

TEST_F(TcpInputClient, SentencesFromTheServerBecomeFixesAcrossReadsAndReconnects)
{
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(client.Host(), "127.0.0.1");

    const std::string fixes = kExampleGga + kExampleVtg + kExampleGga + kExampleGga;
    Send(peer, fixes.substr(0, 100));  // a sentence cut between two reads
    PumpPortInput();
    EXPECT_EQ(NewPositionFlag, 0);
    Send(peer, fixes.substr(100));
    PumpPortInput();
    EXPECT_EQ(NewPositionFlag, 1);
    EXPECT_EQ(NavRecord.FixCounter, 1);
    EXPECT_EQ(PositionSourcePort, kTcpInputPort);
    EXPECT_NEAR(NavRecord.Latitude, 48.1173, 1e-4);

    // The server sends one more fix and hangs up: the fix is not lost.
    peer->write(kExampleGga.data(), static_cast<qint64>(kExampleGga.size()));
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([] { return TcpConnected == 0; }));
    EXPECT_FALSE(client.Active());
    PumpPortInput();
    EXPECT_EQ(NavRecord.FixCounter, 2);

    // Outside the retry window nothing happens; in it the client connects again.
    client.Watch(false);
    EXPECT_FALSE(client.Active());
    peer = Connect();
    ASSERT_NE(peer, nullptr);
    Send(peer, kExampleGga);
    PumpPortInput();
    EXPECT_EQ(NavRecord.FixCounter, 3);
}

TEST_F(TcpInputClient, ALargeWriteWaitsInTheSocketUntilTheInputHasRoomAndArrivesWhole)
{
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    std::string text = kExampleGga + kExampleVtg;
    while (text.size() < 3 * kTcpReadAhead) text += Nmea("GPZDA,201530.00,04,07,2010,00,00");
    text += Nmea("GPZDA,201530.00,04,07,2011,00,00");
    peer->write(text.data(), static_cast<qint64>(text.size()));

    // The input takes no more than it has room for, however long the sender waits.
    ASSERT_TRUE(WaitUntil([] { return TcpReceiveText.size() >= kTcpReadAhead; }));
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(TcpReceiveText.size(), kTcpReadAhead);

    // As the main tick's passes parse it, the rest comes in, every byte of it.
    int passes = 0;
    EXPECT_TRUE(WaitUntil([&] {
        client.TakeWaitingText();
        PumpPortInput();
        ++passes;
        return GpsFix.Year == 2011;
    }));
    EXPECT_GE(passes, 3);
    EXPECT_EQ(GgaSeen, 1);
    EXPECT_EQ(NmeaPortState[kTcpInputPort].CutSentences, 0u);
}

TEST_F(TcpInputClient, ASilentConnectionIsClosedAfter60Seconds)
{
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    for (int second = 0; second < 60; ++second) client.Watch(false);
    EXPECT_EQ(TcpConnected, 1);
    Send(peer, "$");  // data resets the silence
    EXPECT_EQ(TcpSilence, 0);
    for (int second = 0; second < 61; ++second) client.Watch(false);
    EXPECT_EQ(TcpConnected, 0);
    EXPECT_FALSE(client.Active());
}

TEST_F(TcpInputClient, ARefusedConnectionClosesQuietlyAndIsRetried)
{
    const quint16 port = server.serverPort();
    server.close();  // nobody listens there now
    client.Watch(true);
    ASSERT_TRUE(WaitUntil([&] { return !client.Active(); }));
    EXPECT_EQ(TcpConnected, 0);

    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_NE(Connect(), nullptr);

    // Without TCP input in use, or without an address, no connection is made.
    client.Close();
    SetupImage.Params.TcpActive = 0;
    client.Watch(true);
    EXPECT_FALSE(client.Active());
    SetupImage.Params.TcpActive = 1;
    client.SetAddress("", port);
    client.Watch(true);
    EXPECT_FALSE(client.Active());
}

}  // namespace
