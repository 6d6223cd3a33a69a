/*
 * Turns Options into the proxy program's arguments and reads back its address and output. start()
 * has to succeed before address() has a port to give.
 */
#include "forward_proxy.h"

namespace folvarin::test {

bool ForwardProxy::start(const Options &options)
{
    QStringList arguments;
    // An entry 443 to 8443 becomes "--map 443=8443".
    for (auto it = options.map.begin(); it != options.map.end(); ++it)
        arguments << QStringLiteral("--map") << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    for (const quint16 port : options.tunnels)
        arguments << QStringLiteral("--tunnel") << QString::number(port);
    // Base64 keeps the argument plain ASCII whatever characters the password holds; without
    // credentials the option is left out.
    if (!options.credentials.isEmpty())
        arguments << QStringLiteral("--auth") << QString::fromLatin1(options.credentials.toUtf8().toBase64());
    return startProgram(QStringLiteral("folvarin_forward_proxy"), arguments);
}

QString ForwardProxy::address(const QString &userInfo) const
{
    return QStringLiteral("http://") + (userInfo.isEmpty() ? QString() : userInfo + u'@')
        + QStringLiteral("127.0.0.1:%1").arg(port());
}

QStringList ForwardProxy::said()
{
    return lines().mid(1);
}

} // namespace folvarin::test
