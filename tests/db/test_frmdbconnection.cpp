#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/gui/frmdbconnection.h"
#include "window_host_fake.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kNoFile = QStringLiteral("Es ist keine Datenbankdatei angegeben.");
const QString kMissing = QStringLiteral("Die Datei existiert nicht: ");

// The program after a start-up that connected to `current`, with the connection window open
// over a stand-in for the main window.
class ConnectionWindow : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    void start()
    {
        testenv::clearSettings();
        dialogs.clear();
        current = createSchemaDatabase();
        other = createSchemaDatabase();
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->Settings().setDBName(current);
        host = std::make_unique<FakeWindowHost>();
        dm->setFrmMain(host.get());
        dm->setFormValid(true);
        ASSERT_TRUE(dm->Connect());
        host->Init2();
        host->calls.clear();
        dlg = std::make_unique<TfrmDbConnection>(&owner);
        dlg->open();
    }
    void stop()
    {
        dlg.reset();
        dm.reset();
        host.reset();
        frmDM = nullptr;
    }

    ScriptedDialogs dialogs;
    QString current, other;
    std::unique_ptr<TfrmDM> dm;
    QWidget owner;
    std::unique_ptr<FakeWindowHost> host;
    std::unique_ptr<TfrmDbConnection> dlg;
};

TEST_F(ConnectionWindow, StartsWithTheStoredPathAndAbbruchAsDefault)
{
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Datenbank-Verbindung"));
    // The file row as before, the server login row beneath it.
    EXPECT_EQ(dlg->minimumSize(), QSize(521, 145));
    EXPECT_EQ(dlg->maximumSize(), QSize(521, 145));
    EXPECT_EQ(dlg->editDatabase->text(), current);
    EXPECT_TRUE(dlg->btnCancel->isDefault());
    EXPECT_EQ(dlg->btnTest->text(), QStringLiteral("Test"));
    EXPECT_EQ(dlg->btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg->btnCancel->text(), QStringLiteral("Abbruch"));
    // Tab order: field, file button, the server login, Test, OK, Abbruch.
    const QList<QWidget*> order = {dlg->editDatabase, dlg->BitBtn1, dlg->editUser, dlg->editPassword,
                                   dlg->chkSavePassword, dlg->btnTest, dlg->btnOK, dlg->btnCancel};
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

// The flows of the window, each from the same start: attached to `current`, lists filled.
TEST_F(ConnectionWindow, TestOkAndAbbruchFlows)
{
    enum Field { Current, Other, Missing, Empty };
    struct Case {
        const char* name;
        Field field;
        std::function<void(TfrmDbConnection*)> act;
        QStringList messages; // prefixes, in order
        bool beep;
        QString status0;
        Field statusPath;
        Field storedPath;
        bool open, ready, closed; // attached, transaction running, window closed
        QStringList asked;        // of the main window
    };
    const auto test = [](TfrmDbConnection* d) { QTest::mouseClick(d->btnTest, Qt::LeftButton); };
    const auto ok = [](TfrmDbConnection* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); };
    const auto cancel = [](TfrmDbConnection* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); };
    const auto enter = [](TfrmDbConnection* d) {
        d->editDatabase->setFocus();
        QTest::keyClick(d->editDatabase, Qt::Key_Return);
    };
    const auto ctrlTest = [](TfrmDbConnection* d) {
        QTest::mouseClick(d->btnTest, Qt::LeftButton, Qt::ControlModifier);
    };
    const auto testThenCancel = [=](TfrmDbConnection* d) {
        test(d);
        cancel(d);
    };
    const QStringList release{"releaseRecordWindows"};
    const QStringList reconnected{"releaseRecordWindows", "enableDatabaseMenus", "Init2"};
    const QStringList notConnected{"releaseRecordWindows", "Init2"};
    const QString connected = QStringLiteral("Datenbank Verbunden");
    const QString detached = QStringLiteral("Datenbank nicht verbunden");
    const Case cases[] = {
        {"test valid path, then Abbruch", Other, testThenCancel, {"Datenbankverbindung hergestellt!"}, true,
         connected, Other, Current, true, false, true, release},
        {"Ctrl + left click tests", Other, ctrlTest, {"Datenbankverbindung hergestellt!"}, true, connected, Other,
         Current, true, false, false, release},
        {"test missing file", Missing, test, {"Die Datei existiert nicht.\nI/O error during \"open\" operation"}, false, detached, Current,
         Current, false, false, false, release},
        {"OK with another file", Other, ok, {}, false, connected, Other, Other, true, true, true, reconnected},
        // the cause first; nothing blames another program
        {"OK with empty field", Empty, ok, {kNoFile}, false, detached, Current, Empty, false, false, true, notConnected},
        {"OK with missing file", Missing, ok, {kMissing}, false, detached, Current, Missing, false, false, true, notConnected},
        {"Abbruch", Other, cancel, {}, false, connected, Current, Current, true, true, true, {}},
        {"Enter in the path field", Other, enter, {}, false, connected, Current, Current, true, true, true, {}},
    };
    const QString missing = testenv::freshPath(QStringLiteral("fehlt.fdb"));
    const auto pathOf = [&](Field f) {
        switch (f) {
        case Current: return current;
        case Other: return other;
        case Missing: return missing;
        case Empty: break;
        }
        return QString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        start();
        dlg->editDatabase->setText(pathOf(c.field));
        c.act(dlg.get());

        const QStringList shown = dialogs.messages();
        ASSERT_EQ(shown.size(), c.messages.size()) << shown.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(c.messages[i])) << shown[i].toStdString();
        EXPECT_EQ(dialogs.count(QStringLiteral("beep")), c.beep ? 1 : 0);
        if (c.beep) {
            EXPECT_EQ(dialogs.shown().front().kind, QStringLiteral("beep")); // sound before the box
        }
        EXPECT_EQ(host->status[0], c.status0);
        EXPECT_EQ(host->status[1], pathOf(c.statusPath));
        EXPECT_EQ(dm->Settings().DBName(), pathOf(c.storedPath));
        EXPECT_EQ(dm->Database.isOpen(), c.open);
        if (c.open) {
            EXPECT_EQ(dm->Database.databaseName(), pathOf(c.statusPath));
        }
        EXPECT_EQ(dm->Transaction.isActive(), c.ready);
        EXPECT_EQ(!dlg->isVisible(), c.closed);
        EXPECT_EQ(host->calls, c.asked);
    }
}

// Record windows that keep unsaved input stop "Test" and "OK" before the connection changes.
TEST_F(ConnectionWindow, KeptRecordWindowsStopTestAndOk)
{
    host->release = false;
    for (QPushButton* b : {dlg->btnTest, dlg->btnOK}) {
        SCOPED_TRACE(b->text().toStdString());
        host->calls.clear();
        dlg->editDatabase->setText(other);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(host->calls, QStringList{QStringLiteral("releaseRecordWindows")});
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(dm->Database.databaseName(), current);
        EXPECT_TRUE(dm->Transaction.isActive());
        EXPECT_EQ(dm->Settings().DBName(), current);
        EXPECT_TRUE(dlg->isVisible());
    }
}

TEST_F(ConnectionWindow, CtrlRightClickOnTestOpensTheDatabaseSettingsOnly)
{
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        QString window;
    };
    const Case cases[] = {
        {Qt::RightButton, Qt::ControlModifier, QStringLiteral("Datenbank Einstellungen")},
        {Qt::RightButton, Qt::NoModifier, QString()},
    };
    for (const Case& c : cases) {
        QString seen;
        QTimer::singleShot(0, [&seen, this] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m != dlg.get()) {
                seen = m->windowTitle();
                m->close();
            }
        });
        QTest::mouseClick(dlg->btnTest, c.button, c.mods);
        QApplication::processEvents();
        EXPECT_EQ(seen, c.window);
    }
    EXPECT_TRUE(dialogs.shown().empty()); // no test ran
    EXPECT_EQ(dm->Database.databaseName(), current);
}

TEST_F(ConnectionWindow, FileButtonAsksForAFirebirdFileInTheProgramFolder)
{
    const QString picked = testenv::freshPath(QStringLiteral("gewählt.fdb"));
    dialogs.answerPath(picked);
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dlg->editDatabase->text(), picked);
    EXPECT_EQ(dialogs.lastFileRequest.filter, QStringLiteral("Firebird-Datenbank (*.fdb)"));
    EXPECT_EQ(dialogs.lastFileRequest.defaultSuffix, QStringLiteral("fdb"));
    EXPECT_EQ(dialogs.lastFileRequest.directory, dm->Settings().CommonPath());

    dialogs.answerPath(QString()); // cancelled
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dlg->editDatabase->text(), picked);
    EXPECT_EQ(dm->Settings().DBName(), current); // picking stores nothing
}

} // namespace
