#pragma once
// A data module on pruefung.sql with object 10 and inspection C chosen
// (102), and recording stand-ins for the test item and measurement windows.
#include "common/dm_fixture.h"

class PruefTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        load(QStringLiteral("pruefung.sql"));
        dm->setFrmMain(&mainWindow);
        choose(10, 102);
    }
    void TearDown() override
    {
        dm->setFrmMessobjekt(nullptr);
        dm->setFrmMessung(nullptr);
        dm->setFrmMain(nullptr);
        DataModuleTest::TearDown();
    }

    ds::Field& item(const char* name) { return dm->dsetPrueflinge->fieldByName(QString::fromLatin1(name)); }
    ds::Field& mess(const char* name) { return dm->dsetPruefschritte->fieldByName(QString::fromLatin1(name)); }
    void gotoItem(int id) { ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), id)) << id; }
    QStringList column(ds::DataSet* d, const char* field) const
    {
        QStringList out;
        const int f = d->fieldByName(QString::fromLatin1(field)).index();
        for (int i = 0; i < d->recordCount(); ++i)
            out << d->field(f).plainText(d->rowValue(i, f));
        return out;
    }

    FakeMessobjektWindow messobjekt;
    FakeMessungWindow messung;
};
