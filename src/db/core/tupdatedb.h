#pragma once
// Brings a database file up to the current schema; runs at every connect. The presence of
// each table and column is the schema version: every step has its own existence test, so
// an interrupted upgrade simply continues at the next connect.
#include <QString>
#include <QStringList>
#include <memory>

namespace fb {
class Connection;
class Transaction;
class Statement;
}

class TUpdateDB {
public:
    // Works in `transaction` (the data module's), committing after every change.
    TUpdateDB(fb::Connection* database, fb::Transaction* transaction);
    ~TUpdateDB();
    TUpdateDB(const TUpdateDB&) = delete;
    TUpdateDB& operator=(const TUpdateDB&) = delete;

    // Adds whatever is missing, in a fixed order. Catches nothing: the first failing
    // test or statement ends the run; what ran before it stays committed.
    void CheckAndUpdate();
    // For a server database, run by its owner or SYSDBA after CheckAndUpdate: creates the
    // program's two roles and whatever grant they lack on the tables, views and sequences
    // (see dbroles.h), and revokes them from PUBLIC when someone granted them to every
    // login. A file used by the engine inside the program needs none.
    void CheckRoles();
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    // Runs one statement and commits the transaction at once.
    void execStatement(const QString& sql);

    fb::Connection* database() const { return FDatabase; }
    // Statements run by execStatement on this object, in order (successful or not).
    const QStringList& executedStatements() const { return FExecuted; }

private:
    int count(const QString& sql, const QString& table, const QString& column);

    fb::Connection* FDatabase;
    fb::Transaction* FTransaction;
    std::unique_ptr<fb::Statement> FQuery;
    QStringList FExecuted;
};
