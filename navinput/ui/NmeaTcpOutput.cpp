/*
 * Takes the waiting texts and writes them in order to the client's socket.
 */
#include "navinput/ui/NmeaTcpOutput.h"

#include <QTcpSocket>

#include <string>
#include <vector>

#include "navinput/ComOutThread.h"
#include "navinput/ui/TcpInputClient.h"

void SendNmeaTcpOutput(TTcpInputClient& client)
{
    // Taken before the socket is checked, so nothing piles up for a connection that is down.
    const std::vector<std::string> texts = TakeTcpOutput();
    QTcpSocket* socket = client.Socket();
    for (const std::string& text : texts) {
        if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState) return;
        if (socket->write(text.data(), static_cast<qint64>(text.size())) < 0) {
            client.Close();
            return;
        }
    }
}
