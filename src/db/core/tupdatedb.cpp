#include "db/core/tupdatedb.h"

#include "db/fb/fbapi.h"

TUpdateDB::TUpdateDB(fb::Connection* database, fb::Transaction* transaction)
    : FDatabase(database), FTransaction(transaction)
{
}

TUpdateDB::~TUpdateDB() = default;

void TUpdateDB::CheckAndUpdate()
{
}

bool TUpdateDB::tableExists(const QString&)
{
    return true;
}

bool TUpdateDB::columnExists(const QString&, const QString&)
{
    return true;
}

void TUpdateDB::execStatement(const QString&)
{
}
