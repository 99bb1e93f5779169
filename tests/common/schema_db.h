#pragma once
// Scratch databases for tests: a current schema with its initial rows, and fixture scripts.
#include <QString>
#include <QStringList>

namespace fb {
class Connection;
class Transaction;
}

// A new database file with the full schema and initial rows (as the new database window
// makes it), already upgraded once so SETTINGS exists. An empty path means a fresh file in
// the test's scratch folder. Returns the path. The file is closed again.
QString createSchemaDatabase(const QString& path = {});

// Switches synchronous writes off for a closed scratch file: every commit then costs no
// disk flush. Only for test files; the program keeps the engine's default.
void disableForcedWrites(const QString& path);
// Forced writes on or off, as "Neu" makes a database (on) or the tests' template (off).
void setForcedWrites(const QString& path, bool on);

// Runs an SQL script on an open connection: a statement ends at a ';' that ends a line,
// lines starting with "--" are comments; each statement is committed on its own.
// A relative file name is taken from tests/fixtures.
void loadSqlScript(fb::Connection& conn, fb::Transaction& tra, const QString& file);

// Runs statements on a file through a connection of its own, committed together, as another
// program would change the data.
void execSql(const QString& path, const QStringList& statements);
// The rows of a query through a connection of its own: columns joined by "|", rows by "\n".
QString querySql(const QString& path, const QString& sql);
