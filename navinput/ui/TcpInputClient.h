// The TCP input: a client connection to the address of the settings whose received text goes to
// the parser's TCP port. Events arrive on the window thread; the model keeps the text and the state.
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QTcpSocket;

class TTcpInputClient : public QObject {
    Q_OBJECT
public:
    explicit TTcpInputClient(QObject* parent = nullptr);

    // Takes TcpHost and TcpPort of the settings; used by the next Open.
    void ApplySettings();
    void SetAddress(const QString& host, int port);
    QString Host() const { return host_; }
    int Port() const { return port_; }

    // Starts connecting unless a connection is open or being made, or there is no valid address.
    void Open();
    // Drops the connection; no events follow for it.
    void Close();
    bool Active() const;

    // The housekeeping tick's TCP watch: in the retry window (every 31 s) it opens the connection
    // while TCP input is in use and not connected; a connection silent for more than 60 s is closed.
    void Watch(bool retryWindow);

    // Takes text the socket holds into the input, as far as it has room (the main tick's input pass).
    void TakeWaitingText();

    // The socket's events.
    void ClientSocket1Read();
    void ClientSocket1Error(QAbstractSocket::SocketError error);
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();

    QTcpSocket* Socket() const { return socket_; }

private:
    void TakeRest();

    QTcpSocket* socket_;
    QString host_;
    int port_ = 0;
};
