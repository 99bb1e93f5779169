// The menu commands' handlers on a stand-in for the main window: what they refuse before
// touching anything, what they ask of the window, and the restored database they switch to.
#include "common/dm_fixture.h"
#include "common/test_env.h"
#include "ui/commandhost.h"
#include "ui/databaseactions.h"
#include "ui/duelistactions.h"
#include "ui/frmfaelligkeiten.h"
#include "ui/transferactions.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <functional>
#include <stdexcept>

namespace {

// FakeHost records each call in calls so tests can check which host methods ran and in what order;
// refuseSave makes saveEditing throw, and release decides the answer of releaseRecordWindows.
class FakeHost : public ICommandHost {
public:
    QWidget window;
    QStringList calls;
    bool refuseSave = false;
    bool release = true;

    QWidget* commandWindow() override { return &window; }
    void saveEditing() override
    {
        calls << QStringLiteral("saveEditing");
        // The exception's text is expected to appear in the message the command shows.
        if (refuseSave)
            throw std::runtime_error("Die Eingabe ist unvollständig.");
    }
    // These fixed names feed the file name proposed on export.
    QString kundeName() const override { return QStringLiteral("Zimmerei Holz"); }
    QString objektName() const override { return QStringLiteral("Werkstatt"); }
    QString pruefungName() const override { return QStringLiteral("Herbst 2024"); }
    void showPrueflinge() override { calls << QStringLiteral("showPrueflinge"); }
    bool releaseRecordWindows() override
    {
        calls << QStringLiteral("releaseRecordWindows");
        return release;
    }
    void storeSelection() override { calls << QStringLiteral("storeSelection"); }
    // It really reconnects frmDM, so the restore test can check which database is open afterwards.
    void reconnect() override
    {
        calls << QStringLiteral("reconnect");
        frmDM->Connect();
    }
    bool gotoPruefling(int k, int o, int p) override
    {
        calls << QStringLiteral("goto %1 %2 %3").arg(k).arg(o).arg(p);
        return true;
    }
};

// The QActions belong to no menu; TransferActions and DatabaseActions get pointers to them and set
// their enabled state and tooltip in updateAccess.
class MenuActions : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        load(QStringLiteral("mainwindow.sql"));
    }
    FakeHost host;
    QAction exportieren, prueflingeImportieren, messwerteImportieren;
    QAction backup, sicherungErstellen, sicherungZurueckspielen, benutzerVerwalten;
    // Members are initialised in declaration order, so host and the actions exist before transfer
    // and database take them.
    TransferActions transfer{host, &exportieren, &prueflingeImportieren, &messwerteImportieren};
    DatabaseActions database{host, &backup, &sicherungErstellen, &sicherungZurueckspielen, &benutzerVerwalten};
};

// Without the object or inspection a command needs, it says so and leaves typed input alone.
TEST_F(MenuActions, CommandsWithoutTheirChoiceSaySoAndSaveNothing)
{
    const struct {
        const char* name;
        std::optional<int> kunde, objekt;
        std::function<void(TransferActions&)> run;
        const char* message;
    } cases[] = {
        // a customer without objects, an object without inspections
        {"export", 3, std::nullopt, &TransferActions::exportPrueflinge, "Bitte zuerst ein Objekt auswählen."},
        {"item import", 3, std::nullopt, &TransferActions::importPrueflinge, "Bitte zuerst ein Objekt auswählen."},
        {"value import", 1, 12, &TransferActions::importMesswerte, "Bitte zuerst eine Prüfung auswählen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Customer 3 has no objects, and object 12 of customer 1 has no inspections, so each
        // command lacks exactly the choice it needs.
        dm->Selection().select({c.kunde, c.objekt, std::nullopt, std::nullopt});
        // Confirms that the selection really lacks the choice, so the message comes from the
        // missing choice and not from a failed select.
        ASSERT_EQ(dm->Selection().objektId(), c.objekt);
        ASSERT_FALSE(dm->Selection().pruefungId());
        dialogs.clear();
        host.calls.clear();
        c.run(transfer);
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        // The check runs before saveEditing, so typed input is neither saved nor discarded.
        EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(dialogs.count(QStringLiteral("save")) + dialogs.count(QStringLiteral("open")), 0);
    }
}

// Typed input that cannot be saved stops the export before a file is asked for; saved, the
// list is written under the name of customer and object.
TEST_F(MenuActions, ExportSavesTypedInputFirst)
{
    choose(10);
    host.refuseSave = true;
    transfer.exportPrueflinge();
    // Nothing after the throwing saveEditing runs: no other host call and no save dialog.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("saveEditing")});
    EXPECT_EQ(dialogs.count(QStringLiteral("save")), 0);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("Die Eingabe ist unvollständig.")));

    host.refuseSave = false;
    dialogs.clear();
    const QString csv = testenv::freshPath(QStringLiteral("liste.csv"));
    dialogs.answerPath(csv);
    transfer.exportPrueflinge();
    EXPECT_EQ(dialogs.lastFileRequest.proposedName, QStringLiteral("Prüflinge Zimmerei Holz Werkstatt.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Bohrmaschine"));
}

TEST_F(MenuActions, ValueImportNeedsAnInspectionAndUsersAServer)
{
    choose(12);
    ASSERT_FALSE(dm->Selection().pruefungId());
    transfer.updateAccess();
    database.updateAccess();
    EXPECT_TRUE(prueflingeImportieren.isEnabled());
    EXPECT_FALSE(messwerteImportieren.isEnabled());
    EXPECT_EQ(messwerteImportieren.toolTip(), QStringLiteral("Bitte zuerst eine Prüfung auswählen."));
    // The test database is a local file, so user management stays disabled with the server hint.
    EXPECT_FALSE(benutzerVerwalten.isEnabled());
    EXPECT_EQ(benutzerVerwalten.toolTip(), QStringLiteral("Benutzer gibt es nur bei einer Datenbank auf einem Datenbankserver."));
    // a disabled command does nothing when called anyway
    database.manageUsers();
    // Calling the handler directly still shows nothing, so the guard is in the handler as well as
    // on the action.
    EXPECT_TRUE(dialogs.shown().empty());

    // With inspection 101 chosen, the value import is enabled and its tooltip is cleared.
    choose(10, 101);
    transfer.updateAccess();
    EXPECT_TRUE(messwerteImportieren.isEnabled());
    EXPECT_TRUE(messwerteImportieren.toolTip().isEmpty());
}

// The restored database is switched to only when the record windows let go; otherwise the
// open database and the stored name stay.
TEST_F(MenuActions, RestoreSwitchesOnlyWhenTheRecordWindowsLetGo)
{
    const QString fbk = testenv::freshPath(QStringLiteral("sicherung.fbk"));
    dialogs.answerPath(fbk);
    // A backup is made first, so the loop has a file to restore.
    database.createBackup();
    ASSERT_GT(QFileInfo(fbk).size(), 0) << dialogs.messages().join(QLatin1Char('\n')).toStdString();

    // The kept case must run first: after the released case the restored file is open, and the
    // kept case expects the original path.
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "released" : "kept");
        host.release = release;
        host.calls.clear();
        dialogs.clear();
        const QString restored = testenv::freshPath(QStringLiteral("neu.fdb"));
        // Three answers are queued: the backup to read, the target file and Yes to confirm;
        // unansweredLeft shows that all of them were used.
        dialogs.answerPath(fbk);
        dialogs.answerPath(restored);
        dialogs.answer(IDialogs::Yes);
        database.restoreBackup();
        // The file is restored in both cases; only the switch depends on release.
        EXPECT_TRUE(QFileInfo::exists(restored));
        const QString expected = release ? restored : path;
        EXPECT_EQ(dm->Settings().DBName(), expected);
        EXPECT_TRUE(dm->Database.isOpen());
        EXPECT_EQ(dm->Database.databaseName(), expected);
        const QStringList calls = release ? QStringList{"releaseRecordWindows", "storeSelection", "reconnect"}
                                          : QStringList{"releaseRecordWindows"};
        // When kept, nothing follows releaseRecordWindows: the selection is not stored and no
        // reconnect happens.
        EXPECT_EQ(host.calls, calls);
        EXPECT_FALSE(dialogs.unansweredLeft());
    }
}

TEST_F(MenuActions, OneDueListWindowGoesToItemsThroughTheMainWindow)
{
    DueListActions due(host);
    due.showDueList();
    TfrmFaelligkeiten* first = due.window();
    ASSERT_NE(first, nullptr);
    // The due list is parented to the host's window.
    EXPECT_EQ(first->parentWidget(), &host.window);
    due.showDueList();
    // A second call reuses the same window instead of opening another one.
    EXPECT_EQ(due.window(), first);
    ASSERT_TRUE(first->onGoto);
    // onGoto hands the customer, object and item to host.gotoPruefling, as the recorded call
    // shows.
    EXPECT_TRUE(first->onGoto(1, 10, 1000));
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("goto 1 10 1000")});
}

} // namespace
