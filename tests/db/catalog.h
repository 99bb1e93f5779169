#pragma once
// Reads the schema of a database back from the system tables, as comparable text lines.
#include <QString>
#include <QStringList>

namespace fb {
class Connection;
class Transaction;
}

namespace catalog {

// One line per column in position order: "NAME TYPE [DEFAULT x] [NOT NULL]", upper case,
// TYPE as written in DDL ("VARCHAR(60)", "DECIMAL(18,4)", "BLOB SUB_TYPE TEXT") or the
// domain name for columns of a user domain.
QStringList columns(fb::Connection& conn, fb::Transaction& tra, const QString& relation);
// Column names of a table or view in position order.
QStringList columnNames(fb::Connection& conn, fb::Transaction& tra, const QString& relation);
// Key columns of the primary key, in order.
QStringList primaryKey(fb::Connection& conn, fb::Transaction& tra, const QString& table);
// "NAME TABLE(COLUMN) -> TABLE ON UPDATE x ON DELETE y", sorted by name.
QStringList foreignKeys(fb::Connection& conn, fb::Transaction& tra);
// User tables and views, sorted.
QStringList relations(fb::Connection& conn, fb::Transaction& tra);
// User sequences, sorted.
QStringList sequences(fb::Connection& conn, fb::Transaction& tra);
// Everything above in one list, to compare two files.
QStringList dump(fb::Connection& conn, fb::Transaction& tra);

// Runs a query and returns each row as its values joined by '|' (NULL as "<null>",
// decimals in plain text).
QStringList rows(fb::Connection& conn, fb::Transaction& tra, const QString& sql);
// One value of a single-row query.
QString scalar(fb::Connection& conn, fb::Transaction& tra, const QString& sql);

} // namespace catalog
