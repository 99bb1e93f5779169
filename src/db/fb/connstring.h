#pragma once
// Which engine a database name selects. A plain path is a file for the engine inside this
// process; "host:/path", "host/port:/path", "host:alias" and "[IPv6]..." go to a server.
#include <QString>

namespace fb {

struct DatabaseName {
    bool remote = false;
    QString host;  // without brackets
    QString port;  // empty: the server's default
    QString path;  // file on the server, or an alias there; the file itself when local

    // "host" or "host/port", IPv6 in brackets; empty when local.
    QString server() const;
    // What the client library is given: the server form, or the local path made absolute.
    QString attachName() const;
    // For the status bar and messages: the local path, or server and path.
    QString displayText() const;
};

DatabaseName parseDatabaseName(const QString& name);

} // namespace fb
