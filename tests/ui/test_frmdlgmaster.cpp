// The master data windows (customers, objects, inspections, contractor) and the test item
// defaults over mainwindow.sql, with the main window and the record windows around them as
// the program builds them.
#include "frmmain_fixture.h"
#include "keyboard.h"

#include "app/core/clock.h"
#include "common/test_env.h"
#include "ui/controls/dbcontrols.h"
#include "ui/controls/dbdatetimepicker.h"
#include "ui/frmdlgmaster.h"
#include "ui/frmdlgsettingprueflinge.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

class MasterWindows : public MainWindowTest {
protected:
    void TearDown() override
    {
        destroyMasterWindows();
        Clock::setSource(nullptr);
        MainWindowTest::TearDown();
    }
    // The main window and every window created with it at start, in the program's order.
    TfrmMain* start(int kunde = 1, int objekt = 10, int pruefung = 100)
    {
        storeSelection(kunde, objekt, pruefung);
        TfrmMain* w = create();
        auftragnehmer = new TfrmDlgAuftragnehmer(w);
        kunden = new TfrmDlgKunden(w);
        pruefungen = new TfrmDlgPruefungen(w);
        objekte = new TfrmDlgObjekte(w);
        w->show();
        return w;
    }
    void destroyMasterWindows()
    {
        delete objekte;
        delete pruefungen;
        delete kunden;
        delete auftragnehmer;
        objekte = nullptr;
        pruefungen = nullptr;
        kunden = nullptr;
        auftragnehmer = nullptr;
    }
    // Types into a field as the user does, replacing what it shows.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            typeText(e, text);
    }
    // Picks a row in a grid as a click does.
    static void pickRow(DBGrid* grid, const QString& text)
    {
        const QModelIndexList hits =
            grid->model()->match(grid->model()->index(0, grid->fieldColumn(firstShown(grid))), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_FALSE(hits.isEmpty()) << text.toStdString();
        grid->setCurrentIndex(hits.first());
    }
    static QString firstShown(DBGrid* grid)
    {
        const ds::DataSet* d = grid->dataSource()->dataSet();
        for (int i = 0; i < d->fieldCount(); ++i)
            if (d->field(i).isVisible())
                return d->field(i).name();
        return QString();
    }
    static QStringList names(DBGrid* grid)
    {
        return column(grid, firstShown(grid).toLatin1().constData());
    }

    TfrmDlgAuftragnehmer* auftragnehmer = nullptr;
    TfrmDlgKunden* kunden = nullptr;
    TfrmDlgPruefungen* pruefungen = nullptr;
    TfrmDlgObjekte* objekte = nullptr;
};

qint64 count(const QString& path, const QString& sql)
{
    return querySql(path, sql).toLongLong();
}

TEST_F(MasterWindows, MenuShowsTheOneWindowOfEachWithoutBlocking)
{
    TfrmMain* w = start();
    struct Case {
        QAction* action;
        QWidget* window;
        const char* caption;
        QSize size;
    } cases[] = {
        {w->Kunden1, kunden, "Kunden", {876, 521}},
        {w->Objekte1, objekte, "Objekte", {839, 532}},
        {w->Prfungen1, pruefungen, "Prüfungen", {765, 473}},
        {w->Auftragnehmer1, auftragnehmer, "Auftragnehmer", {291, 249}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_FALSE(c.window->isVisible());
        c.action->trigger();
        EXPECT_TRUE(c.window->isVisible());
        EXPECT_FALSE(c.window->isModal());
        EXPECT_EQ(c.window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.window->size(), c.size);
        // choosing it again shows the same window
        c.action->trigger();
        EXPECT_EQ(w->findChildren<QWidget*>(c.window->objectName()).size(), 1);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(auftragnehmer->focusWidget(), auftragnehmer->editname);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MasterWindows, ChoosingKundenAgainKeepsTheRecord)
{
    TfrmMain* w = start();
    w->Kunden1->trigger();
    pickRow(kunden->grid, QStringLiteral("Bäckerei Öhler"));
    kunden->close();
    w->Kunden1->trigger();
    EXPECT_EQ(kunden->editName->text(), QStringLiteral("Bäckerei Öhler"));
    EXPECT_EQ(kunden->grid->currentIndex().row(), 1);
}

TEST_F(MasterWindows, ObjectsFollowTheCustomerOfTheMainWindowAndOfTheCustomersWindow)
{
    TfrmMain* w = start();
    w->Objekte1->trigger();
    EXPECT_EQ(names(objekte->grid), (QStringList{"Büro", "Leerstand", "Werkstatt"}));
    EXPECT_EQ(objekte->DBText2->text(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(objekte->editName->text(), QStringLiteral("Werkstatt"));

    w->Kunden1->trigger();
    pickRow(kunden->grid, QStringLiteral("Autohaus Ahrens"));
    EXPECT_EQ(names(objekte->grid), QStringList{"Halle Nord"});
    EXPECT_EQ(objekte->DBText2->text(), QStringLiteral("Autohaus Ahrens"));

    // a customer without objects, and the inspections of an object without any
    pickRow(kunden->grid, QStringLiteral("Bäckerei Öhler"));
    EXPECT_TRUE(names(objekte->grid).isEmpty());
    EXPECT_TRUE(objekte->editName->text().isEmpty());
    pick(w->cbKunden, QStringLiteral("Zimmerei Holz"));
    pick(w->cbObjekte, QStringLiteral("Leerstand"));
    w->Prfungen1->trigger();
    EXPECT_TRUE(names(pruefungen->grid).isEmpty());
    EXPECT_EQ(pruefungen->DBText1->text(), QStringLiteral("Leerstand"));
    pick(w->cbObjekte, QStringLiteral("Werkstatt"));
    EXPECT_EQ(names(pruefungen->grid), (QStringList{"Frühjahr 2024", "Herbst 2024"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MasterWindows, NewAndChangeFocusTheFirstFieldAndTypingEdits)
{
    TfrmMain* w = start();
    struct Case {
        QAction* action;
        TfrmDlgListBase* window;
        QWidget* firstField;
        ds::DataSet* dataSet;
        int newRow; // where "&Neu" puts the new record (-1: at the end)
    } cases[] = {
        {w->Kunden1, kunden, kunden->editName, dm->dsetKunden, 2},
        {w->Objekte1, objekte, objekte->editName, dm->dsetObjekte, 2},
        {w->Prfungen1, pruefungen, pruefungen->editBezeichnung, dm->dsetPruefungen2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window->windowTitle().toStdString());
        c.action->trigger();
        c.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
        c.window->grid->setFocus();
        const int before = c.dataSet->recordCount();
        c.dataSet->last();
        c.window->btNew->click();
        EXPECT_EQ(c.dataSet->state(), ds::State::Insert);
        EXPECT_EQ(c.dataSet->recNo(), c.newRow < 0 ? before : c.newRow);
        EXPECT_EQ(c.window->focusWidget(), c.firstField);
        c.window->DBNavButton5->click();
        EXPECT_EQ(c.dataSet->state(), ds::State::Browse);

        c.window->grid->setFocus();
        c.window->DBNavButton1->click();
        EXPECT_EQ(c.dataSet->state(), ds::State::Edit);
        EXPECT_EQ(c.window->focusWidget(), c.firstField);
        c.window->DBNavButton5->click();

        // typing into a field starts editing
        QTest::keyClicks(c.firstField, QStringLiteral("x"));
        EXPECT_EQ(c.dataSet->state(), ds::State::Edit);
        c.window->DBNavButton5->click();
        c.window->hide();
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MasterWindows, MovingInTheGridPostsAChangedRecordAndEndsAnUnchangedEdit)
{
    TfrmMain* w = start();
    w->Kunden1->trigger();
    pickRow(kunden->grid, QStringLiteral("Autohaus Ahrens"));
    kunden->DBNavButton1->click();
    pickRow(kunden->grid, QStringLiteral("Bäckerei Öhler"));
    EXPECT_EQ(dm->dsetKunden->state(), ds::State::Browse);

    type(kunden->EditOrt, QStringLiteral("Überlingen"));
    ASSERT_EQ(dm->dsetKunden->state(), ds::State::Edit);
    pickRow(kunden->grid, QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(dm->dsetKunden->state(), ds::State::Browse);
    EXPECT_EQ(kunden->editName->text(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE ID = 3 AND ORT = 'Überlingen'")), 1);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE ORT IS NOT NULL")), 1);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MasterWindows, SavingShowsTheRecordInTheMainWindowsLists)
{
    TfrmMain* w = start();
    struct Case {
        QAction* action;
        TfrmDlgListBase* window;
        QLineEdit* name;
        QComboBox* list;
        const char* text;
    } cases[] = {
        {w->Kunden1, kunden, kunden->editName, w->cbKunden, "Älteste Mühle GmbH"},
        {w->Objekte1, objekte, objekte->editName, w->cbObjekte, "Anbau Süd"},
        {w->Prfungen1, pruefungen, pruefungen->editBezeichnung, w->cbPruefungen, "Ärztliche Prüfung 2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.action->trigger();
        c.window->btNew->click();
        type(c.name, QString::fromUtf8(c.text));
        if (c.window == pruefungen) {
            type(pruefungen->editPruefer, QStringLiteral("Jürgen Weiß"));
            type(pruefungen->editPruefgeraet, QStringLiteral("Secutest"));
            type(pruefungen->editSeriennummer, QStringLiteral("S-77"));
        }
        c.window->DBNavButton3->click();
        EXPECT_EQ(c.window->grid->dataSource()->dataSet()->state(), ds::State::Browse);
        EXPECT_TRUE(entries(c.list).contains(QString::fromUtf8(c.text)));
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MasterWindows, NewInspectionShowsAndStoresTodayAndTwelveMonthsLater)
{
    Clock::setSource([] { return QDateTime(QDate(2024, 2, 29), QTime(16, 30), Qt::UTC); });
    // an object without inspections: the pickers show what they were given at the start
    TfrmMain* w = start(1, 12, 0);
    w->Prfungen1->trigger();
    EXPECT_EQ(pruefungen->pickerDatum->date(), QDate(2024, 2, 29));
    EXPECT_EQ(pruefungen->pickerNextDatum->date(), QDate(2025, 2, 28));
    pruefungen->btNew->click();
    EXPECT_EQ(pruefungen->pickerDatum->date(), QDate(2024, 2, 29));
    EXPECT_EQ(pruefungen->pickerNextDatum->date(), QDate(2025, 2, 28));
    type(pruefungen->editBezeichnung, QStringLiteral("Schaltjahr"));
    type(pruefungen->editPruefer, QStringLiteral("Meier"));
    type(pruefungen->editPruefgeraet, QStringLiteral("Gerät"));
    type(pruefungen->editSeriennummer, QStringLiteral("S1"));
    pruefungen->DBNavButton3->click();
    ASSERT_EQ(dm->dsetPruefungen2->state(), ds::State::Browse);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE BEZEICHNUNG = 'Schaltjahr' "
                                         "AND DATUM = '2024-02-29 00:00' AND NEXT_DATUM = '2025-02-28 00:00' AND OBJEKTE_ID = 12")),
              1);

    // a date the user picks is what is stored
    pruefungen->btNew->click();
    pruefungen->pickerNextDatum->setFocus();
    pruefungen->pickerNextDatum->QDateTimeEdit::setDate(QDate(2024, 8, 31));
    type(pruefungen->editBezeichnung, QStringLiteral("Halbjahr"));
    type(pruefungen->editPruefer, QStringLiteral("Meier"));
    type(pruefungen->editPruefgeraet, QStringLiteral("Gerät"));
    type(pruefungen->editSeriennummer, QStringLiteral("S1"));
    pruefungen->DBNavButton3->click();
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE BEZEICHNUNG = 'Halbjahr' AND NEXT_DATUM = '2024-08-31 00:00'")), 1);
    EXPECT_TRUE(dialogs.shown().empty());
}

// "Datum" takes typing like every field of the window: the first key starts editing without
// "Änd&ern", "&Sichern" stores the date typed, and a date that does not exist is refused
// with the reason while the record stays in editing.
TEST_F(MasterWindows, TypedInspectionDateIsStored)
{
    TfrmMain* w = start();
    w->Prfungen1->trigger();
    pruefungen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pruefungen));
    ASSERT_EQ(dm->dsetPruefungen2->fieldByName(QStringLiteral("ID")).asInteger(), 100);
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE ID = 100 AND DATUM = '%1'");

    pruefungen->editBezeichnung->setFocus();
    QTest::keyClick(pruefungen->editBezeichnung, Qt::Key_Tab);
    ASSERT_EQ(pruefungen->focusWidget(), pruefungen->pickerDatum);
    QTest::keyClicks(pruefungen->pickerDatum, "31.12.2027");
    EXPECT_EQ(dm->dsetPruefungen2->state(), ds::State::Edit);
    pruefungen->DBNavButton3->click();
    EXPECT_EQ(dm->dsetPruefungen2->state(), ds::State::Browse);
    EXPECT_EQ(count(path, stored.arg(QStringLiteral("2027-12-31 00:00"))), 1);
    EXPECT_EQ(pruefungen->pickerDatum->text(), QStringLiteral("31.12.2027"));

    pruefungen->pickerDatum->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClick(pruefungen->pickerDatum, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pruefungen->pickerDatum, "31.02.2028");
    pruefungen->DBNavButton3->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Den 31.02.2028 gibt es nicht: der Februar 2028 hat 29 Tage.")});
    EXPECT_EQ(dm->dsetPruefungen2->state(), ds::State::Edit);
    EXPECT_EQ(pruefungen->pickerDatum->text(), QStringLiteral("31.02.2028"));
    EXPECT_EQ(count(path, stored.arg(QStringLiteral("2027-12-31 00:00"))), 1);
    pruefungen->DBNavButton5->click();
    EXPECT_EQ(pruefungen->pickerDatum->text(), QStringLiteral("31.12.2027"));
}

TEST_F(MasterWindows, ClosingWhileEditingAsks)
{
    struct Case {
        const char* window;
        int answer;
        bool staysOpen;
        ds::State state;
        qint64 stored; // rows with the typed text
    } cases[] = {
        {"Kunden", IDialogs::Cancel, true, ds::State::Edit, 0},
        {"Kunden", IDialogs::No, false, ds::State::Browse, 0},
        {"Kunden", IDialogs::Yes, false, ds::State::Browse, 1},
        {"Prüfungen", IDialogs::Cancel, true, ds::State::Edit, 0},
        {"Prüfungen", IDialogs::Yes, false, ds::State::Browse, 1},
        {"Objekte", IDialogs::No, false, ds::State::Browse, 0},
        {"Auftragnehmer", IDialogs::Cancel, true, ds::State::Edit, 0},
        {"Auftragnehmer", IDialogs::Yes, false, ds::State::Browse, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.answer));
        TfrmMain* w = start();
        const QString which = QString::fromUtf8(c.window);
        QAction* action = which == QLatin1String("Kunden") ? w->Kunden1
            : which == QLatin1String("Objekte")            ? w->Objekte1
            : which == QStringLiteral("Prüfungen")          ? w->Prfungen1
                                                           : w->Auftragnehmer1;
        TfrmDlgMasterBase* dlg = which == QLatin1String("Kunden") ? static_cast<TfrmDlgMasterBase*>(kunden)
            : which == QLatin1String("Objekte")                  ? static_cast<TfrmDlgMasterBase*>(objekte)
            : which == QStringLiteral("Prüfungen")                ? static_cast<TfrmDlgMasterBase*>(pruefungen)
                                                                 : static_cast<TfrmDlgMasterBase*>(auftragnehmer);
        QLineEdit* field = dlg == pruefungen ? static_cast<QLineEdit*>(pruefungen->editBezeichnung)
            : dlg == auftragnehmer           ? static_cast<QLineEdit*>(auftragnehmer->editname)
                                             : static_cast<TfrmDlgAdresse*>(dlg)->editName;
        action->trigger();
        type(field, QStringLiteral("Geändert"));
        ASSERT_EQ(dlg->editedDataSet()->state(), ds::State::Edit);
        dialogs.clear();
        dialogs.answer(c.answer);
        EXPECT_EQ(dlg->close(), !c.staysOpen);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().text, QStringLiteral("Daten in Bearbeitung...\r\nSichern?"));
        EXPECT_EQ(dialogs.shown().front().buttons, IDialogs::Yes | IDialogs::No | IDialogs::Cancel);
        EXPECT_EQ(dialogs.shown().front().defaultButton, IDialogs::Cancel);
        EXPECT_EQ(dlg->isVisible(), c.staysOpen);
        EXPECT_EQ(dlg->editedDataSet()->state(), c.state);
        const QString table = dlg == pruefungen ? QStringLiteral("PRUEFUNGEN WHERE BEZEICHNUNG")
            : dlg == auftragnehmer              ? QStringLiteral("AUFTRAGNEHMER WHERE NAME")
            : dlg == objekte                    ? QStringLiteral("OBJEKTE WHERE NAME")
                                                : QStringLiteral("KUNDEN WHERE NAME");
        EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM %1 = 'Geändert'").arg(table)), c.stored);
        dlg->editedDataSet()->cancel();
        // not editing: closes without asking
        dialogs.clear();
        EXPECT_TRUE(dlg->close());
        EXPECT_TRUE(dialogs.shown().empty());
        destroyMasterWindows();
        destroyWindows();
    }
}

TEST_F(MasterWindows, EscapeAndSchliessenClose)
{
    TfrmMain* w = start();
    w->Kunden1->trigger();
    kunden->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(kunden));
    QTest::keyClick(kunden->grid, Qt::Key_Escape);
    EXPECT_FALSE(kunden->isVisible());
    w->Auftragnehmer1->trigger();
    auftragnehmer->btnClose->click();
    EXPECT_FALSE(auftragnehmer->isVisible());
}

TEST_F(MasterWindows, RefusedSaveKeepsTheRecordAndTheWindow)
{
    TfrmMain* w = start();
    w->Kunden1->trigger();
    kunden->btNew->click();
    type(kunden->EditOrt, QStringLiteral("Köln"));
    kunden->DBNavButton3->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("NAME"))) << dialogs.messages().front().toStdString();
    EXPECT_EQ(dm->dsetKunden->state(), ds::State::Insert);
    EXPECT_EQ(kunden->EditOrt->text(), QStringLiteral("Köln"));

    // the close query that tries to save leaves the window open
    dialogs.clear();
    dialogs.answer(IDialogs::Yes);
    EXPECT_FALSE(kunden->close());
    EXPECT_TRUE(kunden->isVisible());
    EXPECT_EQ(dm->dsetKunden->state(), ds::State::Insert);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 3);
}

TEST_F(MasterWindows, DeletingCascades)
{
    TfrmMain* w = start();
    // an object by Ctrl+Delete in the objects grid: its inspections, items and measurements go
    w->Objekte1->trigger();
    pickRow(objekte->grid, QStringLiteral("Werkstatt"));
    dialogs.answer(IDialogs::Ok);
    QTest::keyClick(objekte->grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messages(), QStringList{"Datensatz löschen?"});
    EXPECT_EQ(names(objekte->grid), (QStringList{"Büro", "Leerstand"}));
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE OBJEKTE_ID = 10")), 0);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE OBJEKTE_ID = 10")), 0);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID IN (100, 101)")), 0);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE OBJEKTE_ID = 11")), 1);
    // the main window offers only what is left
    EXPECT_EQ(entries(w->cbObjekte), (QStringList{"Büro", "Leerstand"}));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Büro"));
    EXPECT_EQ(entries(w->cbPruefungen), QStringList{"Büro 2024"});
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"), QStringList{"Drucker"});

    // a customer by its button: all of its objects and everything below them go
    w->Kunden1->trigger();
    pickRow(kunden->grid, QStringLiteral("Zimmerei Holz"));
    dialogs.clear();
    dialogs.answer(IDialogs::Cancel);
    kunden->DBNavButton2->click();
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE ID = 1")), 1);
    dialogs.answer(IDialogs::Ok);
    kunden->DBNavButton2->click();
    EXPECT_EQ(dialogs.messages(), (QStringList{"Datensatz löschen?", "Datensatz löschen?"}));
    EXPECT_EQ(names(kunden->grid), (QStringList{"Autohaus Ahrens", "Bäckerei Öhler"}));
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM OBJEKTE WHERE KUNDEN_ID = 1")), 0);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE OBJEKTE_ID = 11")), 0);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE OBJEKTE_ID = 11")), 0);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM OBJEKTE")), 1);
    EXPECT_EQ(entries(w->cbKunden), (QStringList{"Autohaus Ahrens", "Bäckerei Öhler"}));
    EXPECT_EQ(entries(w->cbObjekte), QStringList{"Halle Nord"});
    EXPECT_EQ(entries(w->cbPruefungen), QStringList{});
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"), QStringList{"Hebebühne"});

    // an inspection
    pick(w->cbKunden, QStringLiteral("Autohaus Ahrens"));
    w->Prfungen1->trigger();
    pruefungen->btNew->click();
    type(pruefungen->editBezeichnung, QStringLiteral("Nachprüfung"));
    type(pruefungen->editPruefer, QStringLiteral("Meier"));
    type(pruefungen->editPruefgeraet, QStringLiteral("Gerät"));
    type(pruefungen->editSeriennummer, QStringLiteral("S1"));
    pruefungen->DBNavButton3->click();
    EXPECT_EQ(entries(w->cbPruefungen), QStringList{"Nachprüfung"});
    dialogs.answer(IDialogs::Ok);
    pruefungen->DBNavButton2->click();
    EXPECT_TRUE(names(pruefungen->grid).isEmpty());
    EXPECT_EQ(entries(w->cbPruefungen), QStringList{});
}

// A detail that cannot be saved keeps its input, and its master stays where it was:
// picked in the main window's lists or in a master data window's grid.
TEST_F(MasterWindows, RefusedDetailSaveKeepsInputAndSelection)
{
    struct Case {
        const char* name;
        bool inspection; // else an object being edited
        bool fromMainWindow;
    } cases[] = {
        {"object, customer picked in the main window", false, true},
        {"object, customer picked in the customers window", false, false},
        {"inspection, object picked in the main window", true, true},
        {"inspection, object picked in the objects window", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmMain* w = start();
        QLineEdit* name = c.inspection ? static_cast<QLineEdit*>(pruefungen->editBezeichnung) : objekte->editName;
        QLineEdit* other = c.inspection ? static_cast<QLineEdit*>(pruefungen->editPruefer) : objekte->EditOrt;
        ds::DataSet* detail = c.inspection ? dm->dsetPruefungen2 : dm->dsetObjekte;
        ds::DataSet* master = c.inspection ? dm->dsetObjekte : dm->dsetKunden;
        (c.inspection ? w->Prfungen1 : w->Objekte1)->trigger();
        const QString nameBefore = name->text();
        type(other, QStringLiteral("Nachtrag"));
        type(name, QString());
        ASSERT_EQ(detail->state(), ds::State::Edit);
        dialogs.clear();

        if (c.fromMainWindow) {
            if (c.inspection)
                pick(w->cbObjekte, QStringLiteral("Büro"));
            else
                pick(w->cbKunden, QStringLiteral("Autohaus Ahrens"));
        } else if (c.inspection) {
            w->Objekte1->trigger();
            pickRow(objekte->grid, QStringLiteral("Büro"));
        } else {
            w->Kunden1->trigger();
            pickRow(kunden->grid, QStringLiteral("Autohaus Ahrens"));
        }
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(detail->state(), ds::State::Edit);
        EXPECT_EQ(name->text(), QString());
        EXPECT_EQ(other->text(), QStringLiteral("Nachtrag"));
        EXPECT_EQ(master->fieldByName(QStringLiteral("ID")).asInteger(), c.inspection ? 10 : 1);
        EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
        EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
        EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 5);
        if (!c.fromMainWindow) {
            DBGrid* grid = c.inspection ? objekte->grid : kunden->grid;
            EXPECT_EQ(grid->currentIndex().row(), master->recNo());
        }

        // with a name again the same pick saves and goes through
        type(name, nameBefore);
        dialogs.clear();
        if (c.fromMainWindow) {
            if (c.inspection)
                pick(w->cbObjekte, QStringLiteral("Büro"));
            else
                pick(w->cbKunden, QStringLiteral("Autohaus Ahrens"));
        } else {
            pickRow(c.inspection ? objekte->grid : kunden->grid, c.inspection ? QStringLiteral("Büro") : QStringLiteral("Autohaus Ahrens"));
        }
        EXPECT_TRUE(dialogs.shown().empty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(detail->state(), ds::State::Browse);
        EXPECT_NE(master->fieldByName(QStringLiteral("ID")).asInteger(), c.inspection ? 10 : 1);
        EXPECT_EQ(count(path, c.inspection ? QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE PRUEFER = 'Nachtrag'")
                                           : QStringLiteral("SELECT COUNT(*) FROM OBJEKTE WHERE ORT = 'Nachtrag'")),
                  1);
        destroyMasterWindows();
        destroyWindows();
        // the next case starts from the fixture's data again
        execSql(path, {QStringLiteral("UPDATE OBJEKTE SET ORT = NULL"), QStringLiteral("UPDATE PRUEFUNGEN SET PRUEFER = 'Meier'")});
    }
}

TEST_F(MasterWindows, ContractorWindowOpensItsDataAndSaves)
{
    TfrmMain* w = start();
    destroyMasterWindows();
    dm->dsetAuftragnehmer->close();
    auftragnehmer = new TfrmDlgAuftragnehmer(w);
    EXPECT_TRUE(dm->dsetAuftragnehmer->isActive());
    w->Auftragnehmer1->trigger();
    EXPECT_FALSE(auftragnehmer->DBNavButton1->isEnabled());
    type(auftragnehmer->editname, QStringLiteral("Elektro Weiß & Söhne"));
    type(auftragnehmer->editPlz, QStringLiteral("79098"));
    EXPECT_TRUE(auftragnehmer->DBNavButton1->isEnabled());
    auftragnehmer->DBNavButton1->click();
    EXPECT_EQ(dm->dsetAuftragnehmer->state(), ds::State::Browse);
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM AUFTRAGNEHMER WHERE NAME = 'Elektro Weiß & Söhne' AND PLZ = '79098'")), 1);
    EXPECT_TRUE(dialogs.shown().empty());
}

// ------------------------------------------------------------------ test item defaults

class Defaults : public MasterWindows {};

TEST_F(Defaults, OpensOnTheStoredIntervalAndStoresTheChoice)
{
    struct Case {
        int stored;
        const char* shown;
    } cases[] = {{9, "3 Monate"}, {3, "3 Monate"}, {0, "3 Monate"}, {6, "6 Monate"}, {12, "12 Monate"}, {48, "48 Monate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TSettings& s = dm->Settings();
        s.setDefaultIntervallPruefling(c.stored);
        TfrmDlgSettingPrueflinge dlg(nullptr, &s);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Einstellung Prüflinge"));
        EXPECT_EQ(dlg.size(), QSize(320, 186));
        EXPECT_FALSE(dlg.aChanged);
        ASSERT_GE(dlg.itemIndex(), 0);
        EXPECT_EQ(dlg.rbEntries[dlg.itemIndex()]->text(), QString::fromLatin1(c.shown));
        dlg.btnSichern->click();
        EXPECT_EQ(s.DefaultIntervallPruefling(), QString::fromLatin1(c.shown).section(QLatin1Char(' '), 0, 0).toInt());
        EXPECT_FALSE(dlg.aChanged);
        EXPECT_TRUE(dlg.close());
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Defaults, ClosingAChangedChoiceAsks)
{
    struct Case {
        int answer;
        bool closes;
        int stored;
    } cases[] = {{IDialogs::No, true, 12}, {IDialogs::Yes, true, 24}, {IDialogs::Cancel, false, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TSettings& s = dm->Settings();
        s.setDefaultIntervallPruefling(12);
        TfrmDlgSettingPrueflinge dlg(nullptr, &s);
        dlg.show();
        dlg.rbEntries[3]->click(); // "24 Monate"
        EXPECT_TRUE(dlg.aChanged);
        dialogs.clear();
        dialogs.answer(c.answer);
        dlg.btnClose->click();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().text, QStringLiteral("Einstellung geändert...\r\nSichern?"));
        EXPECT_EQ(dialogs.shown().front().defaultButton, IDialogs::Cancel);
        EXPECT_EQ(dlg.isVisible(), !c.closes);
        EXPECT_EQ(s.DefaultIntervallPruefling(), c.stored);
        if (c.closes) {
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
        }
        dlg.aChanged = false;
        dlg.close();
    }
}

TEST_F(Defaults, MenuOpensItModallyAndEnterCloses)
{
    TfrmMain* w = start();
    dm->Settings().setDefaultIntervallPruefling(36);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TfrmDlgSettingPrueflinge*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_TRUE(dlg->isModal());
        EXPECT_EQ(dlg->rbEntries[dlg->itemIndex()]->text(), QStringLiteral("36 Monate"));
        QTest::keyClick(dlg, Qt::Key_Return);
    });
    w->Prflinge1->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(w->findChild<TfrmDlgSettingPrueflinge*>(), nullptr);
    EXPECT_EQ(dm->Settings().DefaultIntervallPruefling(), 36);
    EXPECT_TRUE(dialogs.shown().empty());
}

} // namespace

namespace {

// Pictures of the five windows for a person to look at: runs only when
// OHMVISTA_SCREENSHOT_DIR names a folder.
TEST_F(MasterWindows, Screenshots)
{
    const QString dir = qEnvironmentVariable("OHMVISTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "OHMVISTA_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    {
        QStringList statements;
        for (const char* sql : {
                 "UPDATE KUNDEN SET NAME = 'Zimmerei Größmann-Überhöfer GmbH & Co. KG', NAME2 = 'Holz- und Dachbau', "
                 "ZUSATZ = 'z. Hd. Frau Jäger-Müßig', STRASSE = 'Hauptstraße 123a', PLZ = '79098', ORT = 'Freiburg im Breisgau', "
                 "LAND = 'Deutschland', EMAIL = 'buero@zimmerei-groessmann-ueberhoefer.de', TELEFON = '0761 123456-0', "
                 "MOBIL = '0171 9876543', FAX = '0761 123456-99', BEMERKUNG = 'Schlüssel beim Hausmeister; Prüfungen nur vormittags.' WHERE ID = 1",
                 "UPDATE KUNDEN SET STRASSE = 'Industriestraße 7', PLZ = '68159', ORT = 'Mannheim' WHERE ID = 2",
                 "UPDATE OBJEKTE SET NAME = 'Werkstatt Süd (Halle 3, Obergeschoß)', STRASSE = 'Gewerbepark Nördlingen 12', "
                 "PLZ = '79111', ORT = 'Freiburg-St. Georgen', TELEFON = '0761 44556' WHERE ID = 10",
                 "UPDATE PRUEFUNGEN SET BEZEICHNUNG = 'Frühjahrsprüfung 2024 - ortsveränderliche Geräte', "
                 "PRUEFER = 'Jürgen Weißhäupl-Großkopf', PRUEFGERAET = 'Secutest PRO (Gossen Metrawatt)', "
                 "SERIENNUMMER = 'GMC-2024-ÄÖÜ-0815', BEMERKUNG = 'Drei Geräte nicht zugänglich.' WHERE ID = 100",
             })
            statements << QString::fromUtf8(sql);
        execSql(path, statements);
    }
    TfrmMain* w = start();
    const struct {
        QAction* action;
        QWidget* window;
        const char* file;
    } shots[] = {
        {w->Kunden1, kunden, "kunden.png"},
        {w->Objekte1, objekte, "objekte.png"},
        {w->Prfungen1, pruefungen, "pruefungen.png"},
        {w->Auftragnehmer1, auftragnehmer, "auftragnehmer.png"},
    };
    for (const auto& s : shots) {
        s.action->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s.window));
        QTest::qWait(150);
        s.window->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(s.file));
    }
    // editing a new inspection; a customer without objects; an object without inspections
    pruefungen->btNew->click();
    QTest::qWait(100);
    pruefungen->grab().save(dir + QStringLiteral("/pruefungen_neu.png"));
    pruefungen->DBNavButton5->click();
    pick(w->cbKunden, QStringLiteral("Bäckerei Öhler"));
    QTest::qWait(100);
    objekte->grab().save(dir + QStringLiteral("/objekte_leer.png"));
    pick(w->cbKunden, QStringLiteral("Zimmerei Größmann-Überhöfer GmbH & Co. KG"));
    pick(w->cbObjekte, QStringLiteral("Leerstand"));
    QTest::qWait(100);
    pruefungen->grab().save(dir + QStringLiteral("/pruefungen_leer.png"));

    TfrmDlgSettingPrueflinge dlg(w);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::qWait(100);
    dlg.grab().save(dir + QStringLiteral("/einstellung_prueflinge.png"));
    dlg.hide();
}

} // namespace
