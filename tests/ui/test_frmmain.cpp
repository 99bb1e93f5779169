#include "common/schema_db.h"
#include "db/gui/frmdbconnection.h"
#include "ui/controls/dbcontrols.h"
#include "frmmain_fixture.h"

#include "app/gui/frmhilfe.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "ui/frmmain.h"
#include "ui/styles.h"

#include <QAction>
#include <QTextBrowser>
#include <QApplication>
#include <QFileInfo>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The three customers, their objects and inspections of the main window's fixture.
void loadMainWindowData(const QString& path)
{
    fb::Connection conn;
    conn.setDatabaseName(path);
    conn.open();
    fb::Transaction tra(&conn);
    loadSqlScript(conn, tra, QStringLiteral("mainwindow.sql"));
}

QVariant stored(const char* name)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morlex"));
    return s.value(QStringLiteral("Ohmvista/") + QLatin1String(name));
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::clearSettings();
        styles::applyStyle(styles::systemStyleName());
        path = createSchemaDatabase();
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->Settings().setDBName(path);
    }
    void TearDown() override
    {
        win.reset();
        dm.reset();
        frmDM = nullptr;
    }
    template <class W = TfrmMain>
    W* create()
    {
        auto* w = new W;
        win.reset(w);
        return w;
    }
    // Destroys the window as the program does at exit.
    void shutDown() { win.reset(); }

    QStringList checkedStyles() const
    {
        QStringList out;
        for (QAction* a : win->Ansicht1->actions())
            if (a->isChecked())
                out << a->text();
        return out;
    }
    QAction* styleItem(const QString& name) const
    {
        for (QAction* a : win->Ansicht1->actions())
            if (a->text() == name)
                return a;
        return nullptr;
    }

    ScriptedDialogs dialogs;
    QString path;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> win;
};

struct MenuState {
    const char* item;
    bool atCreation;
};
const MenuState kMenuStates[] = {
    {"Bearbeiten1", false}, {"Datenbank1", true}, {"Verbindung1", true}, {"Neu1", false},
    {"Verbinden1", false},  {"Trennen1", true},   {"Backup1", false},
    {"SicherungErstellen1", false}, {"SicherungZurueckspielen1", false},
};

bool enabled(TfrmMain* w, const char* name)
{
    if (auto* m = w->findChild<QMenu*>(QLatin1String(name)))
        return m->menuAction()->isEnabled();
    auto* a = w->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    return a && a->isEnabled();
}

TEST_F(MainWindow, MenuBarHasTheItemsInOrderWithoutShortcuts)
{
    TfrmMain* w = create();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ohmvista"));
    EXPECT_EQ(w->objectName(), QStringLiteral("frmMain"));
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"Datei", {"Exportieren", "Prüflinge importieren...", "Messwerte importieren...", "-", "Ende"}},
        {"Bearbeiten", {"Kunden", "Objekte", "Prüfungen", "-", "Auftragnehmer", "Berichte", "Fälligkeiten"}},
        {"Ansicht", {"Windows", "Onyx Blue", "Silver", "Wedgewood Light"}},
        {"Einstellungen", {"Prüflinge"}},
        {"Datenbank", {"Verbindung", "Neu", "-", "Verbinden", "Trennen", "-", "Backup", "Sicherung erstellen...",
                       "Sicherung zurückspielen...", "-", "Benutzer verwalten..."}},
        {"Hilfe", {"Ohmvista-Hilfe", "-", "Info"}},
    };
    const QList<QAction*> menus = w->menuBar()->actions();
    ASSERT_EQ(menus.size(), int(expected.size()));
    for (int i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(menus[i]->text(), expected[size_t(i)].first);
        QStringList items;
        for (QAction* a : menus[i]->menu()->actions()) {
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        }
        EXPECT_EQ(items, expected[size_t(i)].second) << expected[size_t(i)].first.toStdString();
    }
}

TEST_F(MainWindow, StartUpThatConnectsEnablesTheMenusAndShowsTheDatabase)
{
    TfrmMain* w = create();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(::frmMain, w);
    EXPECT_EQ(dm->frmMain, static_cast<IMainWindow*>(w));
    EXPECT_TRUE(dm->FormValid());
    EXPECT_TRUE(dm->Transaction.isActive());
    for (const MenuState& m : kMenuStates)
        EXPECT_TRUE(enabled(w, m.item)) << m.item;
    EXPECT_EQ(w->statusText(0), QStringLiteral("Datenbank Verbunden"));
    EXPECT_EQ(w->statusText(1), path);
}

TEST_F(MainWindow, StartUpThatCannotConnectKeepsTheCreationStates)
{
    for (const QString& bad : {testenv::freshPath(QStringLiteral("fehlt.fdb")), QString()}) {
        dialogs.clear();
        dm->Settings().setDBName(bad);
        TfrmMain* w = create();
        ASSERT_EQ(dialogs.messages().size(), 1);
        // the cause first, and no other program blamed
        EXPECT_TRUE(dialogs.messages().front().startsWith(bad.isEmpty() ? QStringLiteral("Es ist keine Datenbankdatei angegeben.")
                                                                         : QStringLiteral("Die Datei existiert nicht: ") + bad))
            << dialogs.messages().front().toStdString();
        EXPECT_FALSE(dialogs.messages().front().contains(QStringLiteral("Es wird bereits von einem Programm")));
        for (const MenuState& m : kMenuStates)
            EXPECT_EQ(enabled(w, m.item), m.atCreation) << m.item;
        EXPECT_EQ(w->statusText(0), QString());
        EXPECT_EQ(w->statusText(1), QString());
        EXPECT_EQ(w->cbKunden->count(), 0);
        shutDown();
    }
}

TEST_F(MainWindow, TrennenStoresTheSelectionAndVerbindenRestoresIt)
{
    loadMainWindowData(path);
    TfrmMain* w = create();
    dm->Selection().select({1, 11, 110, std::nullopt});
    ASSERT_EQ(w->cbObjekte->currentText(), QStringLiteral("Büro"));
    dm->Settings().setKundeID(4);
    dm->Settings().setObjektId(5);
    dm->Settings().setPruefungID(6);

    w->Trennen1->trigger();
    EXPECT_EQ(stored("KundeID"), QVariant(QStringLiteral("1")));
    EXPECT_EQ(stored("ObjektID"), QVariant(QStringLiteral("11")));
    EXPECT_EQ(stored("PruefungID"), QVariant(QStringLiteral("110")));
    EXPECT_FALSE(dm->Database.isOpen());
    EXPECT_EQ(w->statusText(0), QStringLiteral("Datenbank nicht verbunden"));
    EXPECT_EQ(w->statusText(1), path);
    for (QComboBox* cb : {w->cbKunden, w->cbObjekte, w->cbPruefungen})
        EXPECT_EQ(cb->count(), 0);
    EXPECT_FALSE(dm->dsetPrueflinge->isActive());

    w->Verbinden1->trigger();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(w->statusText(0), QStringLiteral("Datenbank Verbunden"));
    EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Büro"));
    EXPECT_EQ(w->cbPruefungen->currentText(), QStringLiteral("Büro 2024"));
    EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger(), 1100);
    EXPECT_EQ(dm->dsetKunden->fieldByName(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(dm->dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger(), 11);
    for (const MenuState& m : kMenuStates)
        EXPECT_TRUE(enabled(w, m.item)) << m.item;

    // A failing "Verbinden": its message, lists emptied, no restore.
    dm->Settings().setDBName(testenv::freshPath(QStringLiteral("weg.fdb")));
    w->Verbinden1->trigger();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(w->cbKunden->count(), 0);
    EXPECT_EQ(w->statusText(0), QStringLiteral("Datenbank nicht verbunden"));
}

TEST_F(MainWindow, AConnectThatSucceedsAfterAFailedStartEnablesTheMenusAndFillsTheLists)
{
    loadMainWindowData(path);
    struct Case {
        const char* name;
        std::function<void(TfrmMain*, const QString&)> connect;
    };
    const Case cases[] = {
        {"connection window OK",
         [](TfrmMain* w, const QString& good) {
             TfrmDbConnection dlg(w);
             dlg.open();
             dlg.editDatabase->setText(good);
             QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
         }},
        {"Verbinden",
         [](TfrmMain* w, const QString& good) {
             frmDM->Settings().setDBName(good);
             w->Verbinden1Click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        dm->Settings().setDBName(testenv::freshPath(QStringLiteral("fehlt.fdb")));
        auto* w = create();
        ASSERT_EQ(dialogs.messages().size(), 1);
        ASSERT_FALSE(enabled(w, "Bearbeiten1"));
        c.connect(w, path);
        EXPECT_EQ(dialogs.messages().size(), 1);
        for (const MenuState& m : kMenuStates)
            EXPECT_TRUE(enabled(w, m.item)) << m.item;
        EXPECT_EQ(w->cbKunden->count(), 3);
        EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Autohaus Ahrens"));
        EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Halle Nord"));
        shutDown();
    }
}

TEST_F(MainWindow, ShutdownStoresOnlyTheKeysOfListsWithASelection)
{
    loadMainWindowData(path);
    struct Case {
        const char* name;
        std::optional<int> kunde, objekt; // chosen before the shutdown; none: an empty database
        QVariant kundeID, objektID, pruefungID;
    };
    const Case cases[] = {
        {"all selected", 1, 10, "1", "10", "100"},
        {"object without inspection", 2, 20, "2", "20", "9"},
        {"customer without objects", 3, std::nullopt, "3", "8", "9"},
        {"all lists empty", std::nullopt, std::nullopt, "7", "8", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [name, v] : {std::pair{"KundeID", 7}, {"ObjektID", 8}, {"PruefungID", 9}})
            dm->Settings().writeInteger(QLatin1String(name), v);
        if (!c.kunde)
            dm->Settings().setDBName(createSchemaDatabase());
        create();
        if (c.kunde)
            dm->Selection().select({c.kunde, c.objekt, std::nullopt, std::nullopt});
        shutDown();
        EXPECT_FALSE(dm->FormValid());
        EXPECT_EQ(dm->frmMain, nullptr);
        EXPECT_EQ(stored("KundeID"), c.kundeID);
        EXPECT_EQ(stored("ObjektID"), c.objektID);
        EXPECT_EQ(stored("PruefungID"), c.pruefungID);
        EXPECT_EQ(stored("windows"), QVariant(QStringLiteral("Windows")));
    }
}

TEST_F(MainWindow, DisconnectAfterTheWindowIsGoneTouchesNothing)
{
    create();
    shutDown();
    EXPECT_EQ(::frmMain, nullptr);
    dm->Database.close(); // would reach a destroyed window if the module still knew it
    EXPECT_FALSE(dm->Database.isOpen());
}

TEST_F(MainWindow, FirstStartUsesWindowsAndAChosenStyleLastsUntilTheNextStart)
{
    TfrmMain* w = create();
    EXPECT_EQ(w->FStyleNames, (QStringList{"Windows", "Onyx Blue", "Silver", "Wedgewood Light"}));
    EXPECT_EQ(checkedStyles(), QStringList{"Windows"});
    EXPECT_EQ(w->FCurrentStyleNum, 0);
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);

    styleItem(QStringLiteral("Silver"))->trigger();
    EXPECT_EQ(styles::currentStyleName(), QStringLiteral("Silver"));
    EXPECT_EQ(checkedStyles(), QStringList{"Silver"});
    EXPECT_EQ(w->FCurrentStyleNum, 2);
    EXPECT_NE(QApplication::palette().color(QPalette::Window), systemWindow);
    // Picking the style in use again keeps it ticked.
    styleItem(QStringLiteral("Silver"))->trigger();
    EXPECT_EQ(checkedStyles(), QStringList{"Silver"});

    shutDown();
    EXPECT_EQ(stored("windows"), QVariant(QStringLiteral("Silver")));
    styles::applyStyle(styles::systemStyleName());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow);

    create();
    EXPECT_EQ(styles::currentStyleName(), QStringLiteral("Silver"));
    EXPECT_EQ(checkedStyles(), QStringList{"Silver"});
    EXPECT_EQ(win->FCurrentStyleNum, 2);
}

TEST_F(MainWindow, UnknownStoredStyleTicksNothingAndWindowsIsStoredAtExit)
{
    dm->Settings().setStyleName(QStringLiteral("Aqua"));
    TfrmMain* w = create();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(checkedStyles().isEmpty());
    EXPECT_EQ(w->FCurrentStyleNum, 0);
    EXPECT_EQ(styles::currentStyleName(), QStringLiteral("Windows"));
    shutDown();
    EXPECT_EQ(stored("windows"), QVariant(QStringLiteral("Windows")));

    // Also a name that differs only in case is unknown.
    dm->Settings().setStyleName(QStringLiteral("silver"));
    create();
    EXPECT_TRUE(checkedStyles().isEmpty());
    styleItem(QStringLiteral("Onyx Blue"))->trigger();
    EXPECT_EQ(checkedStyles(), QStringList{"Onyx Blue"});
    shutDown();
    EXPECT_EQ(stored("windows"), QVariant(QStringLiteral("Onyx Blue")));
}

TEST_F(MainWindow, HelpOpensTheGuideInAWindowOfTheProgram)
{
    TfrmMain* w = create();
    TfrmHilfe::setGuideFileOverride(QStringLiteral(OHMVISTA_HELP_FILE));
    w->OhmvistaHilfe1->trigger();
    TfrmHilfe::setGuideFileOverride(QString());
    auto* help = w->findChild<TfrmHilfe*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Ohmvista-Hilfe"));
    EXPECT_TRUE(help->browser->toPlainText().contains(QStringLiteral("Der tägliche Ablauf")));
    EXPECT_TRUE(dialogs.shown().empty());
}

// The modal windows of the menu: each is created, shown modally and gone afterwards.
TEST_F(MainWindow, InfoAndConnectionOpenModallyAndAreFreedAfterwards)
{
    TfrmMain* w = create();
    const std::pair<QAction*, const char*> items[] = {{w->Info1, "Info"}, {w->Verbindung1, "Datenbank-Verbindung"}};
    for (const auto& [item, title] : items) {
        QString seen;
        QTimer::singleShot(0, [&seen] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                seen = m->windowTitle();
                m->close();
            }
        });
        item->trigger();
        EXPECT_EQ(seen, QString::fromUtf8(title));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(w->findChildren<QDialog*>().isEmpty()) << title;
    }
    EXPECT_TRUE(dm->Database.isOpen()); // closing the connection window changes nothing
}

TEST_F(MainWindow, EndeClosesTheWindow)
{
    TfrmMain* w = create();
    w->show();
    w->Ende1->trigger();
    EXPECT_FALSE(w->isVisible());
}

// The connection commands with a test item being edited in its window.
using ConnectionCommands = MainWindowTest;

QString storedOrt(const QString& path, int id)
{
    return querySql(path, QStringLiteral("SELECT ORT FROM PRUEFLINGE WHERE ID = %1").arg(id));
}

TEST_F(ConnectionCommands, InputInProgressIsAskedForBeforeTheConnectionCloses)
{
    struct Case {
        const char* name;
        std::function<void(TfrmMain*)> command;
        bool openAfter;
    };
    const Case cases[] = {
        {"Trennen", [](TfrmMain* w) { w->Trennen1->trigger(); }, false},
        {"Verbinden", [](TfrmMain* w) { w->Verbinden1->trigger(); }, true},
        {"Test", [](TfrmMain* w) { TfrmDbConnection(w).btnTest->click(); }, true},
        {"OK", [](TfrmMain* w) { TfrmDbConnection(w).btnOK->click(); }, true},
    };
    const QString ask = QStringLiteral("Daten in Bearbeitung...\r\nSichern?");
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    w->show();
    int n = 0;
    for (const Case& c : cases) {
        const QString typed = QStringLiteral("Dach %1").arg(++n);
        if (!dm->dsetPrueflinge->isActive())
            w->Verbinden1->trigger();
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1002)) << c.name;
        w->DBNavButton2->click();
        ASSERT_TRUE(messobjekt->isVisible()) << c.name;
        messobjekt->cbOrt->setFocus();
        messobjekt->cbOrt->lineEdit()->selectAll();
        QTest::keyClicks(messobjekt->cbOrt->lineEdit(), typed);
        dialogs.clear();

        // "Abbrechen": nothing happens, the input stays.
        dialogs.answer(IDialogs::Cancel);
        c.command(w);
        EXPECT_EQ(dialogs.messages(), QStringList{ask}) << c.name;
        EXPECT_TRUE(dm->Database.isOpen()) << c.name;
        EXPECT_TRUE(messobjekt->isVisible()) << c.name;
        EXPECT_EQ(messobjekt->cbOrt->currentText(), typed) << c.name;

        // "Ja": saved first, then the command runs.
        dialogs.clear();
        dialogs.answer(IDialogs::Yes);
        c.command(w);
        EXPECT_EQ(dialogs.messages().value(0), ask) << c.name;
        EXPECT_FALSE(messobjekt->isVisible()) << c.name;
        EXPECT_EQ(dm->Database.isOpen(), c.openAfter) << c.name;
        EXPECT_EQ(storedOrt(path, 1002), typed) << c.name;
    }
}

} // namespace
