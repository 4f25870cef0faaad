// Single AIS sentences for the TCP connection, sent by the GUI thread to a loopback server.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include "core/ui/tests/EventLoopWait.h"

#include <functional>
#include <string>

#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/ui/NmeaTcpOutput.h"
#include "navinput/ui/TcpInputClient.h"

namespace {

// Texts written to kTcpInputPort wait in a queue until SendNmeaTcpOutput takes them and either
// writes them to the client's socket or drops them. One test connects to a server in the same
// thread, so the event loop must run before the connection is up and data arrives. The application
// object is shared and stays alive.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "tcp-output-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

TEST(NmeaTcpOutput, WaitingSentencesGoOutOnTheConnection)
{
    App();
    QTcpServer server;
    // Port 0 lets the system choose a free port, which the client then asks for.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    TTcpInputClient client;
    client.SetAddress("127.0.0.1", server.serverPort());
    client.Open();
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(WaitUntil([&] { return client.Socket()->state() == QAbstractSocket::ConnectedState; }));

    // What the worker's standard writer leaves for the TCP port, in order.
    ASSERT_TRUE(WriteNmeaToPort(kTcpInputPort, "!AIVDO,first\r\n"));
    ASSERT_TRUE(WriteNmeaToPort(kTcpInputPort, "!AIVDO,second\r\n"));
    SendNmeaTcpOutput(client);
    std::string received;
    ASSERT_TRUE(WaitUntil([&] {
        // TCP may deliver the text in pieces, so they are collected until all 14 + 15 = 29 bytes
        // are there.
        received += peer->readAll().toStdString();
        return received.size() >= 29;
    }));
    EXPECT_EQ(received, "!AIVDO,first\r\n!AIVDO,second\r\n");
    EXPECT_TRUE(TakeTcpOutput().empty());
}

TEST(NmeaTcpOutput, TextsForAClosedConnectionAreDropped)
{
    App();
    TTcpInputClient client;
    ASSERT_TRUE(WriteNmeaToPort(kTcpInputPort, "!AIVDO,lost\r\n"));
    SendNmeaTcpOutput(client);
    // The queue is emptied without a connection, so old sentences cannot go out on a later one.
    EXPECT_TRUE(TakeTcpOutput().empty());
    EXPECT_FALSE(client.Active());
}

}  // namespace
