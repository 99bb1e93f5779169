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

void DataModuleTest::choose(std::optional<int> objekt, std::optional<int> pruefung)
{
    std::optional<int> kunde;
    if (objekt) {
        const qint64 k = scalar(QStringLiteral("SELECT KUNDEN_ID FROM OBJEKTE WHERE ID = %1").arg(*objekt));
        if (k >= 0)
            kunde = int(k);
    }
    dm->Selection().select({kunde, objekt, pruefung, std::nullopt});
    ASSERT_EQ(dm->Selection().objektId(), objekt);
    if (pruefung) {
        ASSERT_EQ(dm->Selection().pruefungId(), pruefung);
    }
}
