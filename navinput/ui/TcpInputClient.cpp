#include "navinput/ui/TcpInputClient.h"

#include <QByteArray>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

#include "core/SetupImage.h"
#include "navinput/ComPorts.h"

TTcpInputClient::TTcpInputClient(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::readyRead, this, &TTcpInputClient::ClientSocket1Read);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TTcpInputClient::ClientSocket1Error);
    connect(socket_, &QTcpSocket::connected, this, &TTcpInputClient::ClientSocket1Connect);
    connect(socket_, &QTcpSocket::disconnected, this, &TTcpInputClient::ClientSocket1Disconnect);
    // Text beyond this waits in the system's socket buffer, and TCP holds the sender back.
    socket_->setReadBufferSize(static_cast<qint64>(kTcpReadAhead));
}

void TTcpInputClient::ApplySettings()
{
    const TSetupParams& p = SetupImage.Params;
    SetAddress(QString::fromLatin1(p.TcpHost, static_cast<int>(strnlen(p.TcpHost, sizeof(p.TcpHost)))), p.TcpPort);
}

void TTcpInputClient::SetAddress(const QString& host, int port)
{
    host_ = host.trimmed();
    port_ = port;
}

void TTcpInputClient::Open()
{
    if (host_.isEmpty() || port_ <= 0 || port_ > 65535) return;
    if (socket_->state() != QAbstractSocket::UnconnectedState) return;
    socket_->connectToHost(host_, static_cast<quint16>(port_));
}

void TTcpInputClient::Close()
{
    socket_->abort();
    TcpConnectionChanged(false);
}

bool TTcpInputClient::Active() const { return socket_->state() != QAbstractSocket::UnconnectedState; }

void TTcpInputClient::Watch(bool retryWindow)
{
    const bool inUse = SetupImage.Params.TcpActive != 0;
    if (retryWindow && inUse && !TcpConnected) Open();
    if (inUse && TcpConnected) {
        if (++TcpSilence > 60) Close();
    } else {
        TcpSilence = 0;
    }
}

void TTcpInputClient::ClientSocket1Read()
{
    // Only as much as the input has room for: the rest stays in the socket until the main tick has
    // parsed what it holds and asks again (TakeWaitingText).
    const qint64 room = static_cast<qint64>(TcpReceiveRoom());
    const qint64 n = std::min(socket_->bytesAvailable(), room);
    if (n <= 0) return;
    const QByteArray data = socket_->read(n);
    TcpDataReceived(data.constData(), static_cast<size_t>(data.size()));
}

void TTcpInputClient::TakeWaitingText()
{
    if (socket_->bytesAvailable() > 0) ClientSocket1Read();
}

void TTcpInputClient::TakeRest()
{
    // The connection ends: whatever it still holds is kept whole (at most the socket's buffer).
    if (socket_->bytesAvailable() > 0) {
        const QByteArray data = socket_->readAll();
        TcpDataReceived(data.constData(), static_cast<size_t>(data.size()));
    }
}

void TTcpInputClient::ClientSocket1Error(QAbstractSocket::SocketError)
{
    // Silently closed; the housekeeping tick tries again later.
    TakeRest();
    Close();
}

void TTcpInputClient::ClientSocket1Connect() { TcpConnectionChanged(true); }

void TTcpInputClient::ClientSocket1Disconnect()
{
    // Text that arrived just before the peer closed is still parsed.
    TakeRest();
    Close();
}
