#pragma once
// Builds the full schema and the initial rows in a freshly created, empty database file.
#include <QString>
#include <QStringList>
#include <memory>

namespace fb {
class Connection;
class Transaction;
class Statement;
}

class TFirebird {
public:
    // Works on `database` in `transaction`; both stay owned by the caller.
    TFirebird(fb::Connection* database, fb::Transaction* transaction);
    virtual ~TFirebird();
    TFirebird(const TFirebird&) = delete;
    TFirebird& operator=(const TFirebird&) = delete;

    // Runs one statement in its own transaction and commits it at once.
    virtual void execStatement(const QString& sql);
    // Domain, tables, sequences, foreign keys, the report view. Opens the connection when
    // needed. Catches nothing: statements before a failing one stay committed.
    virtual void doTables();
    // Limit values, protection classes and the contractor row.
    virtual void doDefaults();

    fb::Statement& Query() { return *FQuery; }

    // The creation statements in the order doTables runs them.
    static QStringList tableStatements();
    // Text of the report view (also used by the upgrade).
    static QString viewDefinition();

private:
    fb::Connection* FDatabase;
    fb::Transaction* FTransaction;
    std::unique_ptr<fb::Statement> FQuery;
};
