#include "app/core/clock.h"
#include "db/gui/frmdbbackup.h"
#include "ui/frmmain_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kUndefined = QStringLiteral("Datenbank oder Zielpfad nicht definiert!");

// Rows of the data tables in a database file, as one comparable text.
QString tableRows(fb::Connection& conn)
{
    fb::Transaction tra(&conn);
    QString out;
    for (const char* sql : {"SELECT ID, NAME FROM KUNDEN ORDER BY ID", "SELECT ID, NAME FROM OBJEKTE ORDER BY ID",
                            "SELECT ID, BEZEICHNUNG FROM PRUEFUNGEN ORDER BY ID",
                            "SELECT ID, BEZEICHNUNG, NUMMER FROM PRUEFLINGE ORDER BY ID",
                            "SELECT PRUEFLINGE_ID, PRUEFUNGEN_ID FROM PRUEFSCHRITTE ORDER BY 1, 2",
                            "SELECT ID, BEZEICHNUNG, WERT FROM SETTINGS ORDER BY ID"}) {
        fb::Statement st(&conn, &tra);
        st.prepare(QString::fromLatin1(sql));
        st.execute();
        while (st.fetch()) {
            for (int i = 0; i < st.columnCount(); ++i)
                out += st.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        out += QStringLiteral("--\n");
    }
    return out;
}

QString rowsOfFile(const QString& path)
{
    fb::Connection conn;
    conn.setDatabaseName(path);
    conn.open();
    const QString rows = tableRows(conn);
    conn.close();
    return rows;
}

class BackupWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        storeSelection(1, 10, 100);
        folder = testenv::freshPath(QStringLiteral("Sicherungen"));
        QDir().mkpath(folder);
        dm->Settings().setDbBackupPath(folder);
        setNow(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 30)));
        create();
    }
    void TearDown() override
    {
        dlg.reset();
        Clock::setSource({});
        MainWindowTest::TearDown();
    }
    void setNow(const QDateTime& t)
    {
        Clock::setSource([t] { return t; });
    }
    TfrmDbBackup* open()
    {
        dlg = std::make_unique<TfrmDbBackup>(win.get());
        dlg->open();
        return dlg.get();
    }
    void exec(const QString& sql)
    {
        fb::Statement s(&dm->Database, &dm->Transaction);
        s.prepare(sql);
        s.execute();
        dm->Transaction.commitRetaining();
    }
    QString name() const { return QStringLiteral("20240315_2359_") + QFileInfo(path).fileName(); }
    bool ready() const { return dm->Database.isOpen() && dm->Transaction.isActive() && dm->dsetKunden->isActive(); }

    QString folder;
    std::unique_ptr<TfrmDbBackup> dlg;
};

TEST_F(BackupWindow, OpensWithTheStampedNameInTheStoredFolder)
{
    TfrmDbBackup* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Backup Datenbank"));
    EXPECT_EQ(d->size(), QSize(468, 70));
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    EXPECT_EQ(d->Label1->text(), QStringLiteral("Datei-Pfad"));
    EXPECT_EQ(d->btnCopy->text(), QStringLiteral("Kopieren"));
    EXPECT_EQ(d->btnClose->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(d->newFilename(), name());
    EXPECT_EQ(d->editDatabase->text(), folder + QLatin1Char('/') + name());
    QTest::mouseClick(d->btnClose, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(dialogs.shown().empty());
}

// Opened at 23:59, copied at 00:01 of the next day: the copy keeps the name of 23:59, and
// it is a database with the same rows; afterwards the program is ready and the lists full.
TEST_F(BackupWindow, CopyKeepsTheNameOfTheOpeningAndAttachesWithTheSameRows)
{
    const QString rows = tableRows(dm->Database);
    TfrmDbBackup* d = open();
    setNow(QDateTime(QDate(2024, 3, 16), QTime(0, 1)));
    QSignalSpy disconnected(&dm->Database, &fb::Connection::afterDisconnect);
    QTest::mouseClick(d->btnCopy, Qt::LeftButton);

    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_TRUE(ready());
    EXPECT_GT(win->cbKunden->count(), 0);
    EXPECT_EQ(win->statusText(0), QStringLiteral("Datenbank Verbunden"));
    EXPECT_TRUE(d->btnCopy->isEnabled());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name()});
    EXPECT_EQ(rowsOfFile(folder + QLatin1Char('/') + name()), rows);
}

// A second copy from the same window targets the same file and asks first.
TEST_F(BackupWindow, SecondCopyAsksToReplace)
{
    TfrmDbBackup* d = open();
    QTest::mouseClick(d->btnCopy, Qt::LeftButton);
    const QString target = folder + QLatin1Char('/') + name();
    const QString first = rowsOfFile(target);
    dialogs.clear();
    exec(QStringLiteral("INSERT INTO KUNDEN (ID, AKTIV, NAME) VALUES (4, 1, 'Neu nach der Sicherung')"));

    struct Case {
        int answer;
        bool replaced;
    };
    for (const Case c : {Case{IDialogs::No, false}, Case{IDialogs::Yes, true}}) {
        SCOPED_TRACE(c.answer);
        dialogs.clear();
        dialogs.answer(c.answer);
        QSignalSpy disconnected(&dm->Database, &fb::Connection::afterDisconnect);
        QTest::mouseClick(d->btnCopy, Qt::LeftButton);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        const auto& q = dialogs.shown().front();
        EXPECT_TRUE(q.text.contains(target)) << q.text.toStdString();
        EXPECT_EQ(q.buttons, IDialogs::Yes | IDialogs::No);
        EXPECT_EQ(q.defaultButton, IDialogs::No);
        EXPECT_EQ(disconnected.count(), c.replaced ? 1 : 0);
        EXPECT_TRUE(ready());
        const QString now = rowsOfFile(target);
        EXPECT_EQ(now != first, c.replaced);
        EXPECT_EQ(now.contains(QStringLiteral("Neu nach der Sicherung")), c.replaced);
    }
}

TEST_F(BackupWindow, CopyAfterTrennenLeavesTheDatabaseConnected)
{
    win->Trennen1->trigger();
    ASSERT_FALSE(dm->Database.isOpen());
    ASSERT_EQ(win->cbKunden->count(), 0);
    TfrmDbBackup* d = open();
    EXPECT_EQ(d->newFilename(), name()); // the file of the connection, also while detached
    QTest::mouseClick(d->btnCopy, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(ready());
    EXPECT_GT(win->cbKunden->count(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name()));
}

TEST_F(BackupWindow, FolderChoice)
{
    const QString other = testenv::freshPath(QStringLiteral("Anderswo"));
    QDir().mkpath(other);
    struct Case {
        const char* name;
        QString answer;
        QString edit, stored;
    };
    const Case cases[] = {
        {"cancelled", QString(), folder + QLatin1Char('/') + name(), folder},
        {"picked", other, other + QLatin1Char('/') + name(), other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm->Settings().setDbBackupPath(folder);
        dialogs.clear();
        TfrmDbBackup* d = open();
        dialogs.answerPath(c.answer);
        QTest::mouseClick(d->btnOpenPath, Qt::LeftButton);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().kind, QStringLiteral("folder"));
        EXPECT_EQ(dialogs.shown().front().text, QStringLiteral("Pfad auswählen"));
        EXPECT_EQ(d->editDatabase->text(), c.edit);
        EXPECT_EQ(dm->Settings().DbBackupPath(), c.stored);
        EXPECT_TRUE(dm->Database.isOpen());
    }
}

TEST_F(BackupWindow, HandEditedTargetIsUsedAndNotStored)
{
    const QString other = testenv::freshPath(QStringLiteral("Hand"));
    QDir().mkpath(other);
    TfrmDbBackup* d = open();
    d->editDatabase->setText(other + QStringLiteral("/eigene Sicherung.fdb"));
    QTest::mouseClick(d->btnCopy, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/eigene Sicherung.fdb")));
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(dm->Settings().DbBackupPath(), folder);
    dlg.reset();
    EXPECT_EQ(open()->editDatabase->text(), folder + QLatin1Char('/') + name());
}

// Nothing to copy or nowhere to: the message, and the connection stays as it is.
TEST_F(BackupWindow, UndefinedPathsStopBeforeDisconnecting)
{
    struct Case {
        const char* name;
        QString target;
        QString database;
    };
    const Case cases[] = {
        {"empty target", QString(), path},
        {"blank target", QStringLiteral("   "), path},
        {"no database path", QStringLiteral("/tmp/x.fdb"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        dm->Database.setDatabaseName(c.database);
        dm->Settings().setDBName(c.database);
        TfrmDbBackup* d = open();
        d->editDatabase->setText(c.target);
        QSignalSpy disconnected(&dm->Database, &fb::Connection::afterDisconnect);
        QTest::mouseClick(d->btnCopy, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList{kUndefined});
        EXPECT_EQ(disconnected.count(), 0);
        EXPECT_TRUE(dm->Database.isOpen());
        dm->Database.setDatabaseName(path);
        dm->Settings().setDBName(path);
    }
}

// A failed copy says why and where, leaves no file behind and connects again.
TEST_F(BackupWindow, FailedCopyReconnects)
{
    TfrmDbBackup* d = open();
    const QString target = folder + QStringLiteral("/fehlt/") + name();
    d->editDatabase->setText(target);
    QTest::mouseClick(d->btnCopy, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(target));
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("Zielordner existiert nicht")));
    EXPECT_TRUE(ready());
    EXPECT_GT(win->cbKunden->count(), 0);
    EXPECT_TRUE(d->btnCopy->isEnabled());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(BackupWindow, MenuCommandOpensTheWindowModallyAndFreesIt)
{
    ASSERT_TRUE(win->Backup1->isEnabled());
    QString seen;
    QTimer::singleShot(0, [&seen] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            seen = m->windowTitle();
            m->close();
        }
    });
    win->Backup1->trigger();
    EXPECT_EQ(seen, QStringLiteral("Backup Datenbank"));
    EXPECT_TRUE(win->findChildren<QDialog*>().isEmpty());
}

} // namespace
