#include "common/dm_fixture.h"

#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/fb/fbapi.h"

void DataModuleTest::SetUp()
{
    testenv::clearSettings();
    path = createSchemaDatabase();
    dm = std::make_unique<TfrmDM>();
    frmDM = dm.get();
    dm->Settings().setDBName(path);
    ASSERT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
}

void DataModuleTest::TearDown()
{
    dm.reset();
    frmDM = nullptr;
}

void DataModuleTest::exec(const QString& sql)
{
    fb::Statement s(&dm->Database, &dm->Transaction);
    s.prepare(sql);
    s.execute();
    dm->Transaction.commitRetaining();
}

qint64 DataModuleTest::scalar(const QString& sql)
{
    fb::Statement s(&dm->Database, &dm->Transaction);
    s.prepare(sql);
    s.execute();
    if (!s.fetch())
        return -1;
    return s.value(0).toInt64();
}

void DataModuleTest::load(const QString& script)
{
    loadSqlScript(dm->Database, dm->Transaction, script);
}
