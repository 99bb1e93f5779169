#pragma once
// Reading the server's catalogue (roles, users, grants) beside the program's own work.
#include <QList>
#include <QStringList>

namespace fb {
class Connection;
}

namespace catalogue {

// Rows of a query, columns trimmed and NULL as an empty text, through a short transaction
// of its own so the caller's transaction keeps its snapshot.
QList<QStringList> rows(fb::Connection* conn, const QString& sql, const QStringList& params = {});

} // namespace catalogue
