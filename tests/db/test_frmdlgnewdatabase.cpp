// The window "Neue Datenbank", driven offscreen with scripted message boxes.
#include "app/core/settings.h"
#include "catalog.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "db/core/tupdatedb.h"
#include "db/fb/fbapi.h"
#include "db/gui/frmdlgnewdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kExists = QStringLiteral("Datenbank existiert bereits");
const QString kWait = QStringLiteral("Neue Datenbank wird erzeugt\rOK anklicken und etwas warten...");
const QString kDone = QStringLiteral("Neue Datenbank erzeugt!");
const QString kFailed = QStringLiteral("Fehler beim Erzeugen der Datenbank");

// Notes whether the file was already on disk when the first box came up.
class WatchingDialogs : public ScriptedDialogs {
public:
    int message(QObject* parent, const QString& text, const QString& caption, Icon icon, int buttons,
                int defaultButton) override
    {
        if (text == kWait) {
            fileAtFirstBox = QFileInfo::exists(watched);
            if (whileWaiting)
                whileWaiting();
        }
        return ScriptedDialogs::message(parent, text, caption, icon, buttons, defaultButton);
    }
    QString watched;
    bool fileAtFirstBox = false;
    std::function<void()> whileWaiting; // runs while the first box is up
};

class NewDatabaseWindow : public ::testing::Test {
protected:
    void create(const QString& path)
    {
        dialogs.clear();
        dialogs.watched = path;
        window.newDatabase->setText(path);
        QTest::mouseClick(window.btnCreate, Qt::LeftButton);
    }
    WatchingDialogs dialogs;
    TfrmDlgNewDatabase window;
};

TEST_F(NewDatabaseWindow, LayoutHasNoDefaultButton)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Neue Datenbank"));
    EXPECT_EQ(window.size(), QSize(518, 89));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Datenbank"));
    EXPECT_EQ(window.btnCreate->text(), QStringLiteral("Erstellen"));
    EXPECT_EQ(window.btnOK->text(), QStringLiteral("Zurück"));
    EXPECT_TRUE(window.newDatabase->text().isEmpty());
    EXPECT_EQ(window.newDatabase->nextInFocusChain(), window.BitBtn1);
    EXPECT_EQ(window.BitBtn1->nextInFocusChain(), window.btnCreate);
    EXPECT_EQ(window.btnCreate->nextInFocusChain(), window.btnOK);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.btnCreate->isDefault());
    EXPECT_FALSE(window.btnOK->isDefault());
    // Enter in the path field neither creates a file nor closes the window.
    const QString path = testenv::freshPath(QStringLiteral("enter.fdb"));
    window.newDatabase->setText(path);
    window.newDatabase->setFocus();
    QTest::keyClick(window.newDatabase, Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(window.isVisible());
    // "Zurück" closes it.
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(NewDatabaseWindow, SaveDialogFillsThePath)
{
    const QString chosen = testenv::freshPath(QStringLiteral("gewählt.fdb"));
    dialogs.answerPath(chosen);
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(window.newDatabase->text(), chosen);
    EXPECT_EQ(dialogs.lastFileRequest.filter, QStringLiteral("Firebird-Datenbank (*.fdb)"));
    EXPECT_EQ(dialogs.lastFileRequest.defaultSuffix, QStringLiteral("fdb"));
    EXPECT_EQ(dialogs.lastFileRequest.directory, TSettings().CommonPath());
    // Cancelled: the field keeps its text.
    dialogs.answerPath(QString());
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(window.newDatabase->text(), chosen);
    EXPECT_EQ(dialogs.count(QStringLiteral("message")), 0);
}

TEST_F(NewDatabaseWindow, RefusedPathsShowOneErrorAndLeaveNoFile)
{
    const QString existing = testenv::freshPath(QStringLiteral("da.fdb"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    struct Case {
        const char* name;
        QString path;
        QString message;
    } cases[] = {
        {"file exists", existing, kExists},
        {"empty path", QString(), kFailed},
        {"folder missing", testenv::root() + QStringLiteral("/gibt es nicht/neu.fdb"), kFailed},
        {"a folder, not a file", testenv::root(), kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        create(c.path);
        ASSERT_EQ(dialogs.messages(), QStringList{c.message});
        EXPECT_EQ(dialogs.shown().front().caption, QStringLiteral("Fehler"));
        EXPECT_EQ(dialogs.shown().front().icon, IDialogs::Error);
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("alt"));
    EXPECT_FALSE(QFileInfo::exists(testenv::root() + QStringLiteral("/gibt es nicht")));
}

TEST_F(NewDatabaseWindow, CreatesTheFileExactlyAtTheTypedPath)
{
    testenv::clearSettings();
    TSettings settings;
    settings.setDBName(QStringLiteral("/irgendwo/aktuell.fdb"));
    struct Case {
        const char* name;
        QString path;
    } cases[] = {
        {"without extension", testenv::freshPath(QStringLiteral("neu"))},
        {"quote and blanks", testenv::freshPath(QStringLiteral("O'Briens Daten ' ; DROP.fdb"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        create(c.path);
        ASSERT_EQ(dialogs.messages(), (QStringList{kWait, kDone}));
        for (const auto& box : dialogs.shown()) {
            EXPECT_EQ(box.caption, QStringLiteral("Neu"));
            EXPECT_EQ(box.icon, IDialogs::Information);
        }
        EXPECT_TRUE(dialogs.fileAtFirstBox);
        EXPECT_TRUE(QFileInfo(c.path).isFile());
        EXPECT_FALSE(QFileInfo::exists(c.path + QStringLiteral(".fdb")));
        // The window stays attached to the new file; the program's path is untouched.
        EXPECT_TRUE(window.Database.isOpen());
        EXPECT_EQ(window.Database.databaseName(), c.path);
        EXPECT_EQ(settings.DBName(), QStringLiteral("/irgendwo/aktuell.fdb"));
    }
    // A second attempt at a path made before is refused.
    create(cases[0].path);
    EXPECT_EQ(dialogs.messages(), QStringList{kExists});
}

TEST_F(NewDatabaseWindow, FailureWhileWritingTheTablesLeavesNoFileBehind)
{
    // Another program puts a table of the same name into the new file before the window
    // writes its own, so writing the tables fails half-way.
    const QString path = testenv::freshPath(QStringLiteral("halb.fdb"));
    dialogs.whileWaiting = [&path] {
        fb::Connection other;
        other.setDatabaseName(path);
        other.open();
        fb::Transaction tra(&other);
        fb::Statement st(&other, &tra);
        st.prepare(QStringLiteral("CREATE TABLE KUNDEN (X INTEGER)"));
        st.execute();
        tra.commit();
    };
    create(path);
    EXPECT_EQ(dialogs.messages(), (QStringList{kWait, kFailed}));
    EXPECT_FALSE(QFileInfo::exists(path));

    // the next attempt is not refused as "Datenbank existiert bereits"
    dialogs.whileWaiting = nullptr;
    create(path);
    EXPECT_EQ(dialogs.messages(), (QStringList{kWait, kDone}));
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(NewDatabaseWindow, NewFileHoldsTheFullSchemaOnceUpgraded)
{
    // Another file stays attached meanwhile, as the program's own database does.
    fb::Connection program;
    program.setDatabaseName(createSchemaDatabase());
    program.open();

    const QString path = testenv::freshPath(QStringLiteral("voll.fdb"));
    create(path);
    ASSERT_EQ(dialogs.messages(), (QStringList{kWait, kDone}));
    window.Database.close();
    EXPECT_TRUE(program.isOpen());

    fb::Connection c;
    c.setDatabaseName(path);
    c.open();
    fb::Transaction t(&c);
    EXPECT_FALSE(catalog::relations(c, t).contains(QStringLiteral("SETTINGS")));
    TUpdateDB upgrade(&c, &t);
    upgrade.CheckAndUpdate();
    // the settings table first, then only the columns added since (the schema check below
    // says the file is then complete)
    ASSERT_FALSE(upgrade.executedStatements().isEmpty());
    EXPECT_TRUE(upgrade.executedStatements().front().startsWith(QStringLiteral("CREATE TABLE SETTINGS")));
    for (const QString& sql : upgrade.executedStatements().mid(1))
        EXPECT_FALSE(sql.startsWith(QStringLiteral("CREATE TABLE"))) << sql.toStdString();
    fb::Transaction pt(&program);
    EXPECT_EQ(catalog::dump(c, t), catalog::dump(program, pt));
    EXPECT_EQ(catalog::rows(c, t, QStringLiteral("SELECT * FROM GRENZWERTE ORDER BY ID")),
              catalog::rows(program, pt, QStringLiteral("SELECT * FROM GRENZWERTE ORDER BY ID")));
    EXPECT_EQ(catalog::scalar(c, t, QStringLiteral("SELECT MON$SQL_DIALECT || ' ' || MON$OWNER FROM MON$DATABASE")),
              QStringLiteral("3 SYSDBA"));
}

} // namespace
