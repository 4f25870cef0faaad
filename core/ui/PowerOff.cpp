#include "core/ui/PowerOff.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>

namespace {

// logind powers off for the user of the seat; applications that still run are closed by it.
bool PowerOffThroughLogind()
{
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           QDBusConnection::systemBus());
    if (!manager.isValid()) return false;
    const QDBusMessage reply = manager.call("PowerOff", false);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PowerOffFunction& Current()
{
    static PowerOffFunction function;
    return function;
}

}  // namespace

bool PowerOffComputer() { return Current() ? Current()() : PowerOffThroughLogind(); }

PowerOffFunction SetPowerOffFunction(PowerOffFunction function)
{
    PowerOffFunction previous = std::move(Current());
    Current() = std::move(function);
    return previous;
}
