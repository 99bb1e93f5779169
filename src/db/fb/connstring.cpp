#include "connstring.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace fb {

namespace {

// A host name or IPv4 address, or an IPv6 address in brackets; an optional "/port"
// (digits); then ":" and a non-empty path or alias. One letter before
// the colon is a drive, not a host.
const QRegularExpression& serverForm()
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:\[([0-9A-Fa-f:.%A-Za-z]+)\]|([A-Za-z0-9][A-Za-z0-9._-]+))(?:/([0-9]+))?:(.+)$)"));
    return re;
}

} // namespace

QString DatabaseName::server() const
{
    if (!remote)
        return QString();
    QString s = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (!port.isEmpty())
        s += QLatin1Char('/') + port;
    return s;
}

QString DatabaseName::attachName() const
{
    if (remote)
        return server() + QLatin1Char(':') + path;
    // A relative name is a file in the current folder, never an alias of databases.conf.
    return path.isEmpty() || QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
}

QString DatabaseName::displayText() const
{
    if (remote)
        return QStringLiteral("Server %1: %2").arg(server(), path);
    return QDir::toNativeSeparators(path);
}

DatabaseName parseDatabaseName(const QString& name)
{
    DatabaseName d;
    const QString t = name.trimmed();
    const QRegularExpressionMatch m = serverForm().match(t);
    if (m.hasMatch()) {
        d.remote = true;
        d.host = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        d.port = m.captured(3);
        d.path = m.captured(4);
        return d;
    }
    d.path = name;
    return d;
}

} // namespace fb
