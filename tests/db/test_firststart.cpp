// The database made on a first start, and the cases in which none is made.
#include "app/core/settings.h"
#include "catalog.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "db/core/firststart.h"
#include "db/fb/fbapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::clearSettings();
        QDir(settings.CommonPath()).removeRecursively();
        QFile::remove(settings.CommonPath()); // a plain file left by a test
    }
    void TearDown() override { SetUp(); }
    QString defaultPath() const { return settings.CommonPath() + QStringLiteral("/OHMVISTA.FDB"); }
    TSettings settings;
    ScriptedDialogs dialogs;
};

TEST_F(FirstStart, FreshUserGetsAConnectableDatabaseAtTheDefaultPath)
{
    ASSERT_FALSE(QFileInfo::exists(settings.CommonPath()));
    EXPECT_TRUE(ensureFirstStartDatabase(settings));
    EXPECT_TRUE(dialogs.shown().empty());
    ASSERT_TRUE(QFileInfo::exists(defaultPath()));
    // The path is still the default, not a stored value.
    EXPECT_EQ(settings.readString(QStringLiteral("DBName"), QStringLiteral("-")), QStringLiteral("-"));

    fb::Connection conn;
    conn.setDatabaseName(settings.DBName());
    conn.open();
    fb::Transaction tra(&conn);
    EXPECT_EQ(catalog::scalar(conn, tra, QStringLiteral("SELECT COUNT(*) FROM GRENZWERTE")), QStringLiteral("5"));
    EXPECT_EQ(catalog::scalar(conn, tra, QStringLiteral("SELECT NAME FROM AUFTRAGNEHMER")),
              QStringLiteral("Auftraggeber..."));

    // A second start finds the file and leaves it alone.
    conn.close();
    const QDateTime modified = QFileInfo(defaultPath()).lastModified();
    EXPECT_TRUE(ensureFirstStartDatabase(settings));
    EXPECT_EQ(QFileInfo(defaultPath()).lastModified(), modified);
}

TEST_F(FirstStart, StoredPathIsNeverReplaced)
{
    struct Case {
        const char* name;
        QString stored;
    } cases[] = {
        {"missing file", testenv::freshPath(QStringLiteral("weg.fdb"))},
        {"empty text", QString()},
        {"the default path itself", defaultPath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::clearSettings();
        settings.setDBName(c.stored);
        EXPECT_TRUE(ensureFirstStartDatabase(settings));
        EXPECT_FALSE(QFileInfo::exists(defaultPath()));
        if (!c.stored.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.stored));
        }
        EXPECT_TRUE(dialogs.shown().empty());
    }
}

TEST_F(FirstStart, ExistingFileAtTheDefaultPathIsKept)
{
    QDir().mkpath(settings.CommonPath());
    QFile f(defaultPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keine Datenbank");
    f.close();
    EXPECT_TRUE(ensureFirstStartDatabase(settings));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keine Datenbank"));
}

TEST_F(FirstStart, FolderThatCannotBeMadeIsReported)
{
    // A plain file where the program's folder belongs.
    QFile blocker(settings.CommonPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(ensureFirstStartDatabase(settings));
    ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("Fehler beim Erzeugen der Datenbank")});
    EXPECT_EQ(dialogs.shown().front().caption, QStringLiteral("Fehler"));
    EXPECT_EQ(dialogs.shown().front().icon, IDialogs::Error);
}

TEST_F(FirstStart, FailedCreationLeavesAFileItDidNotMakeAlone)
{
    // Something at the path the existence test cannot see (here a link into nowhere, as a
    // file made by another copy a moment later would be): creating fails, and it stays.
    ASSERT_TRUE(QDir().mkpath(settings.CommonPath()));
    ASSERT_TRUE(QFile::link(settings.CommonPath() + QStringLiteral("/fehlt/ziel.fdb"), defaultPath()));
    ASSERT_FALSE(QFileInfo::exists(defaultPath()));
    EXPECT_FALSE(ensureFirstStartDatabase(settings));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Fehler beim Erzeugen der Datenbank")});
    EXPECT_TRUE(QFileInfo(defaultPath()).isSymLink());
}

} // namespace
