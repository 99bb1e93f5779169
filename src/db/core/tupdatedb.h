#pragma once
// Brings a database file up to the current schema; runs at every connect.
#include <QString>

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

    void CheckAndUpdate();
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    void execStatement(const QString& sql);

private:
    fb::Connection* FDatabase;
    fb::Transaction* FTransaction;
};
