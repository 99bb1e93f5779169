#pragma once
// A stand-in for the main window as the database windows see it: it records what they ask
// around a change of connection and shows the status bar's two texts. Installs itself for
// as long as it lives.
#include "data/frmdm.h"
#include "data/windows.h"
#include "db/gui/databasewindowhost.h"

#include <QStringList>

class FakeWindowHost : public IDatabaseWindowHost, public IMainWindow {
public:
    FakeWindowHost() { setDatabaseWindowHost(this); }
    ~FakeWindowHost() override
    {
        if (databaseWindowHost() == this)
            setDatabaseWindowHost(nullptr);
    }

    QStringList calls;
    QString status[2];
    bool release = true; // whether the record windows let go

    bool releaseRecordWindows() override
    {
        calls << QStringLiteral("releaseRecordWindows");
        return release;
    }
    void enableDatabaseMenus() override { calls << QStringLiteral("enableDatabaseMenus"); }
    // As the main window does: the lists are read in the connection's one transaction.
    void Init2() override
    {
        calls << QStringLiteral("Init2");
        if (frmDM && frmDM->Database.isOpen() && !frmDM->Transaction.isActive())
            frmDM->Transaction.start();
    }
    void setStatusText(int panel, const QString& text) override { status[panel] = text; }
};
