// The main window's selection, test item list, measurement list, statistics and record
// buttons over mainwindow.sql.
#include "frmmain_fixture.h"

#include "data/dataset/query.h"
#include "ui/controls/dbcontrols.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>

namespace {

using Lists = MainWindowTest;

// Shows the window and makes it the active one, so focus and accelerators work.
void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Clicks with a real mouse event in the middle of the column's header section, so the header's own
// click handling runs. The assertions stop the helper when the column is scrolled off screen
// instead of clicking another one. A section at 144 with width 105 is clicked at x = 196.
void clickTitle(DBGrid* grid, const char* field)
{
    QHeaderView* h = grid->horizontalHeader();
    const int logical = grid->fieldColumn(QString::fromLatin1(field));
    const int x = h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2;
    ASSERT_GT(x, 0);
    ASSERT_LT(x, h->viewport()->width()) << field << " is not on screen";
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

// Reads the font the model gives the header title; without a FontRole value the default font is
// not underlined.
bool underlined(DBGrid* grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>().underline();
}

// Like the field list in the layout tests, but gives the displayed titles in screen order,
// skipping hidden columns.
QStringList shownTitles(DBGrid* grid)
{
    QStringList out;
    QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return out;
}

// Gives the ID of the item record the data set currently stands on.
int currentId(TfrmDM* dm)
{
    return int(dm->dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger());
}

// Checks the default sizes, the minimum size, the initial focus, the titles of both grids, the
// widths their contents need, the tool tips, that the item detail fields are read-only, and the
// report connections.
TEST_F(Lists, LayoutGivesEveryAreaItsSizeAndEveryColumnItsTitle)
{
    TfrmMain* w = create();
    activate(w);
    // The central widget and the status bar together fill 597 pixels; the menu bar's height is
    // left out because it varies with the platform.
    EXPECT_EQ(w->centralWidget()->height() + w->statusBar()->height(), 597);
    EXPECT_EQ(w->width(), 1000);
    EXPECT_EQ(w->minimumWidth(), 880);
    // The minimum height is compared without the menu bar, for the same reason.
    EXPECT_EQ(w->minimumHeight() - w->menuBar()->sizeHint().height(), 550);
    EXPECT_EQ(w->panelTop->height(), 41);
    EXPECT_GE(w->panelCenter->width(), 330);
    EXPECT_EQ(w->panelBottom->height(), 175);
    EXPECT_EQ(w->StatusPanel0->minimumWidth(), 200);
    EXPECT_EQ(w->StatusPanel1->minimumWidth(), 50);
    // the window opens with the customer list focused
    EXPECT_EQ(QApplication::focusWidget(), w->cbKunden);

    // Both grids show only these columns; ID and foreign key columns stay hidden.
    EXPECT_EQ(shownTitles(w->gridPrueflinge),
              (QStringList{"Bezeichnung", "Nummer", "Serien-Nr.", "Schutzklasse", "Ort", "Intervall", "Status"}));
    EXPECT_EQ(shownTitles(w->gridPruefung),
              (QStringList{"Prüfdatum", "Sichtprüfung", "Schutzleiterwiderstand", "Isolationsprüfung", "Ersatzableitstrom",
                           "Differenzstrom", "Berührungsstrom", "Funktionsprüfung", "Prüfung"}));
    // The first five columns must be at least these widths; they can be wider when the last column
    // takes the rest.
    const std::pair<const char*, int> minWidths[] = {{"BEZEICHNUNG", 144}, {"NUMMER", 105}, {"SERIENNR", 101},
                                                     {"SCHUTZKLASSE", 75}, {"ORT", 192}};
    for (const auto& [field, width] : minWidths)
        EXPECT_GE(w->gridPrueflinge->columnWidth(w->gridPrueflinge->fieldColumn(QString::fromLatin1(field))), width) << field;
    // "Intervall" shows its values whole
    const int intervall = w->gridPrueflinge->fieldColumn(QStringLiteral("PRUEFINTERVAL"));
    // The interval column must fit a three-digit value plus 6 pixels of cell padding.
    EXPECT_GT(w->gridPrueflinge->columnWidth(intervall), QFontMetrics(w->gridPrueflinge->font()).horizontalAdvance(QStringLiteral("999")) + 6);
    // dates and verdicts are not cut off
    const QFontMetrics fm(w->gridPruefung->font());
    // A date with time and the longer verdict are the widest values these two columns show.
    for (const auto& [field, sample] : {std::pair{"PRUEFDATUM", "02.09.2024 14:30"}, {"Pruefung_Bestanden", "nicht bestanden"}})
        EXPECT_GT(w->gridPruefung->columnWidth(w->gridPruefung->fieldColumn(QString::fromLatin1(field))),
                  fm.horizontalAdvance(QString::fromUtf8(sample)))
            << field;

    // The four statistics labels share one tool tip because a click on any of them reads the
    // figures again.
    for (QLabel* l : {w->lbGemessen, w->lbBestanden, w->lbFehlerhaft, w->lbFehlerquote})
        EXPECT_EQ(l->toolTip(), QStringLiteral("Klicken aktualisiert gemessene Prüflinge"));
    EXPECT_EQ(w->btnMessungBearbeiten->toolTip(), QStringLiteral("Messung bearbeiten"));
    EXPECT_EQ(w->btnMessungLoeschen->toolTip(), QStringLiteral("Messung löschen"));
    // The fields under the list only show the current item; changes go through the item window.
    for (DBEdit* e : {w->editBezeichnung, w->editNummer, w->editSchutzklasse, w->editOrt, w->editPruefinterval})
        EXPECT_TRUE(e->isReadOnly());

    // the report layouts' nine connections
    EXPECT_EQ(w->reportConnections().names().size(), 9);
    // The report layouts reach the data sets by these names; the customer and inspection step
    // names must point at the data module's sets.
    EXPECT_EQ(w->reportConnections().get(QStringLiteral("rvDsetKunde")), dm->dsetKunden);
    EXPECT_EQ(w->reportConnections().get(QStringLiteral("rvDsetPruefschritte")), dm->dsetReportGesamt);
}

// Each case stores a selection, opens the window and checks what it shows. Stored IDs that no
// longer exist fall back to the first entry at that level.
TEST_F(Lists, StartRestoresTheStoredSelectionOrTakesTheFirstEntries)
{
    // Stored customer, object and inspection IDs (0 means nothing stored) and the texts and items
    // expected on screen.
    struct Case {
        const char* name;
        int kunde, objekt, pruefung;
        const char* wantKunde;
        const char* wantObjekt;
        const char* wantPruefung;
        QStringList items;
    };
    // "deleted object and inspection" keeps customer 1 and falls back to its first object Büro and
    // that object's inspection. "deleted customer" drops object 10 as well, although it exists
    // under customer 1, and takes the first customer with its first object. The items sort
    // case-insensitively, so "bandsäge" stands between "Akkuschrauber" and "Bohrmaschine".
    const Case cases[] = {
        {"stored", 1, 10, 101, "Zimmerei Holz", "Werkstatt", "Herbst 2024",
         {"Akkuschrauber", "bandsäge", "Bohrmaschine", "Kaffeemaschine", "Verlängerung"}},
        {"first start", 0, 0, 0, "Autohaus Ahrens", "Halle Nord", "", {"Hebebühne"}},
        {"deleted object and inspection", 1, 98, 97, "Zimmerei Holz", "Büro", "Büro 2024", {"Drucker"}},
        {"deleted customer", 99, 10, 100, "Autohaus Ahrens", "Halle Nord", "", {"Hebebühne"}},
    };
    // Each case stores its selection and builds a new window, so cases do not see each other's
    // selection.
    for (const Case& c : cases) {
        storeSelection(c.kunde, c.objekt, c.pruefung);
        TfrmMain* w = create();
        EXPECT_TRUE(dialogs.shown().empty()) << c.name;
        EXPECT_EQ(entries(w->cbKunden), (QStringList{"Autohaus Ahrens", "Bäckerei Öhler", "Zimmerei Holz"})) << c.name;
        EXPECT_EQ(w->cbKunden->currentText(), QString::fromUtf8(c.wantKunde)) << c.name;
        EXPECT_EQ(w->cbObjekte->currentText(), QString::fromUtf8(c.wantObjekt)) << c.name;
        EXPECT_EQ(w->cbPruefungen->currentText(), QString::fromUtf8(c.wantPruefung)) << c.name;
        EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"), c.items) << c.name;
        // The first item is current after opening, whatever the stored selection was.
        EXPECT_EQ(dm->dsetPrueflinge->recNo(), 0) << c.name;
        // the customer and object data sets stand on the chosen records
        EXPECT_EQ(dm->dsetKunden->fieldByName(QStringLiteral("ID")).asInteger(), *w->selectedKundeId()) << c.name;
        EXPECT_EQ(dm->dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger(), *w->selectedObjektId()) << c.name;
        // The item count in the statistics matches the items shown.
        EXPECT_EQ(w->txtAnzahlPrueflinge->text(), QString::number(c.items.size())) << c.name;
        destroyWindows();
    }
}

// Opening with a stored object must read only that object's items, not first the customer's first
// object and then the stored one.
TEST_F(Lists, StartReadsOnlyTheStoredObjectsTestItems)
{
    // the customer's first object is "Büro" (11); the stored one is "Werkstatt" (10)
    storeSelection(1, 10, 100);
    QList<int> readFor;
    // The existing afterOpen handler is kept and called after recording, so the window's own
    // reaction to opening still runs.
    const ds::DataSet::Handler original = dm->dsetPrueflinge->afterOpen;
    dm->dsetPrueflinge->afterOpen = [&readFor, original](ds::DataSet& d) {
        // Only non-empty opens can name their object; an open for Büro would show up because Büro
        // has an item.
        if (d.recordCount() > 0)
            readFor << int(d.fieldByName(QStringLiteral("OBJEKTE_ID")).asInteger());
        if (original)
            original(d);
    };
    TfrmMain* w = create();
    // Exactly one non-empty open, for object 10.
    EXPECT_EQ(readFor, QList<int>{10});
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"),
              (QStringList{"Akkuschrauber", "bandsäge", "Bohrmaschine", "Kaffeemaschine", "Verlängerung"}));
}

// Measurements come newest first, numbers use the German decimal comma and thousands dot, and an
// empty value stays an empty cell.
TEST_F(Lists, MeasurementsOfTheCurrentItemNewestFirstWithGermanTexts)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    // Locating an item also moves the measurement list and the detail fields to it.
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    EXPECT_EQ(w->editBezeichnung->text(), QStringLiteral("Bohrmaschine"));
    EXPECT_EQ(w->editPruefinterval->text(), QStringLiteral("12"));
    EXPECT_EQ(column(w->gridPruefung, "PRUEFDATUM"), (QStringList{"02.09.2024 14:30", "01.03.2024 10:00"}));
    EXPECT_EQ(column(w->gridPruefung, "SCHUTZLEITWIDERSTAND"), (QStringList{"0,25", "0,12"}));
    // The newer measurement has no insulation value, so its cell is empty; the older one shows
    // 1234.5 as "1.234,50".
    EXPECT_EQ(column(w->gridPruefung, "ISOLATIONSPRUEFUNG"), (QStringList{"", "1.234,50"}));
    EXPECT_EQ(column(w->gridPruefung, "Pruefung_Bestanden"), (QStringList{"Bestanden", "Bestanden"}));

    // Item 1001's only measurement failed the visual check, so the whole inspection reads "nicht
    // bestanden" although the function check passed.
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001));
    EXPECT_EQ(column(w->gridPruefung, "SICHTPRUEFUNG_BESTANDEN"), QStringList{"Fehler"});
    EXPECT_EQ(column(w->gridPruefung, "FUNKTIONSPRUEFUNG_BESTANDEN"), QStringList{"Bestanden"});
    EXPECT_EQ(column(w->gridPruefung, "Pruefung_Bestanden"), QStringList{"nicht bestanden"});
}

// Picking a customer fills its objects and picks the first; picking an object fills its
// inspections and picks the first; each pick reloads the item list.
TEST_F(Lists, CascadeFromCustomerToObjectToInspection)
{
    TfrmMain* w = create();
    activate(w);
    // Without a stored selection the first customer is taken, whose object has no inspection.
    ASSERT_EQ(w->cbKunden->currentText(), QStringLiteral("Autohaus Ahrens"));

    // an object without inspections: no new measurement
    EXPECT_TRUE(w->cbPruefungen->count() == 0);
    // With no inspection a new measurement is refused with an exclamation message; the measurement
    // data set stays in Browse and no window opens.
    w->btnMessungNeu->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Ohne ausgewählte Prüfung nicht möglich!"});
    EXPECT_EQ(dialogs.count(QStringLiteral("exclamation")), 1);
    EXPECT_EQ(dm->dsetPruefschritte->state(), ds::State::Browse);
    EXPECT_FALSE(messung->isVisible());

    // a customer without objects
    pick(w->cbKunden, QStringLiteral("Bäckerei Öhler"));
    // A customer without objects leaves every list below empty and hides the centre panel.
    EXPECT_EQ(w->cbObjekte->count(), 0);
    EXPECT_EQ(w->cbPruefungen->count(), 0);
    EXPECT_TRUE(w->panelCenter->isHidden());
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 0);
    EXPECT_EQ(w->gridPruefung->model()->rowCount(), 0);
    // With no object there is no count at all, unlike an empty object, which shows "0".
    EXPECT_EQ(w->txtAnzahlPrueflinge->text(), QString());

    // The objects are sorted by name and the first one, Büro, is picked with its only inspection.
    pick(w->cbKunden, QStringLiteral("Zimmerei Holz"));
    EXPECT_FALSE(w->panelCenter->isHidden());
    EXPECT_EQ(entries(w->cbObjekte), (QStringList{"Büro", "Leerstand", "Werkstatt"}));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Büro"));
    EXPECT_EQ(entries(w->cbPruefungen), QStringList{"Büro 2024"});
    EXPECT_EQ(w->cbPruefungen->currentText(), QStringLiteral("Büro 2024"));
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"), QStringList{"Drucker"});
    EXPECT_EQ(dm->dsetKunden->fieldByName(QStringLiteral("ID")).asInteger(), 1);

    // Two inspections sorted by name; the first is picked, not the newest.
    pick(w->cbObjekte, QStringLiteral("Werkstatt"));
    EXPECT_EQ(entries(w->cbPruefungen), (QStringList{"Frühjahr 2024", "Herbst 2024"}));
    EXPECT_EQ(w->cbPruefungen->currentText(), QStringLiteral("Frühjahr 2024"));
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 5);
    EXPECT_EQ(dm->dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger(), 10);
    EXPECT_EQ(w->txtAnzahlPrueflinge->text(), QStringLiteral("5"));
    // The single message of the whole test is the refusal at its start.
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// The five figures are the object's item count, then measured, passed and failed items and the
// failure rate of the inspection shown.
TEST_F(Lists, StatisticsFollowTheInspectionOnScreen)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    // The figures are read from the text fields as one list, so a step compares all five at once.
    const auto figures = [w] {
        return QStringList{w->txtAnzahlPrueflinge->text(), w->txtGemessen->text(), w->txtBestanden->text(),
                           w->txtFehlerhaft->text(), w->txtFehlerquote->text()};
    };
    // One measured item, passed: rate "0,0%". In spring 1 of 3 measured items failed, giving
    // "33,3%".
    EXPECT_EQ(figures(), (QStringList{"5", "1", "1", "0", "0,0%"}));

    // every change of the inspection on screen, also through customer and object, reads its
    // figures; without an inspection they show nothing
    struct Step {
        const char* list;
        const char* entry;
        const char* inspection;
        QStringList figures;
    };
    const Step steps[] = {
        {"cbPruefungen", "Frühjahr 2024", "Frühjahr 2024", {"5", "3", "2", "1", "33,3%"}},
        {"cbObjekte", "Büro", "Büro 2024", {"1", "1", "1", "0", "0,0%"}},
        {"cbObjekte", "Leerstand", "", {"0", "", "", "", ""}},
        {"cbObjekte", "Werkstatt", "Frühjahr 2024", {"5", "3", "2", "1", "33,3%"}},
        {"cbKunden", "Autohaus Ahrens", "", {"1", "", "", "", ""}},
        {"cbKunden", "Bäckerei Öhler", "", {"", "", "", "", ""}},
        {"cbKunden", "Zimmerei Holz", "Büro 2024", {"1", "1", "1", "0", "0,0%"}},
    };
    // The combo box is looked up by object name, so each step can pick at any level.
    for (const Step& st : steps) {
        pick(w->findChild<QComboBox*>(QString::fromLatin1(st.list)), QString::fromUtf8(st.entry));
        EXPECT_EQ(w->cbPruefungen->currentText(), QString::fromUtf8(st.inspection)) << st.entry;
        // An object with no inspection keeps only its item count; a customer with no object leaves
        // all five figures empty.
        EXPECT_EQ(figures(), st.figures) << st.entry;
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Lists, RecordButtonsFollowTheirDataSets)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    // Returns one character per button, '1' for enabled, in the order item append, edit, delete,
    // then measurement new, edit, delete.
    const auto states = [w] {
        QString s;
        for (QWidget* b : {static_cast<QWidget*>(w->DBNavButton1), static_cast<QWidget*>(w->DBNavButton2),
                           static_cast<QWidget*>(w->DBNavButton3), static_cast<QWidget*>(w->btnMessungNeu),
                           static_cast<QWidget*>(w->btnMessungBearbeiten), static_cast<QWidget*>(w->btnMessungLoeschen)})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // append, edit, delete of the items | insert, edit, delete of the measurements
    EXPECT_EQ(states(), QStringLiteral("111111")) << "first item, measured";
    // The last item has no measurement in this inspection, so only the measurement delete button
    // goes off.
    dm->dsetPrueflinge->last();
    EXPECT_EQ(states(), QStringLiteral("111110")) << "last item, not measured";

    // Editing an item opens the item window with the data set in Edit.
    w->DBNavButton2->click();
    ASSERT_EQ(dm->dsetPrueflinge->state(), ds::State::Edit);
    EXPECT_TRUE(messobjekt->isVisible());
    // While the item is edited its edit button is off; the others keep their states.
    EXPECT_EQ(states(), QStringLiteral("101110")) << "item being edited";
    messobjekt->btnCancel->click();
    EXPECT_FALSE(messobjekt->isVisible());
    // Cancelling returns the buttons to the state before editing.
    EXPECT_EQ(states(), QStringLiteral("111110"));

    pick(w->cbObjekte, QStringLiteral("Leerstand"));
    // With no items, item edit and delete and measurement delete are off; append and the new
    // measurement button stay on.
    EXPECT_EQ(states(), QStringLiteral("110110")) << "no items";

    w->Trennen1->trigger();
    // Without a connection every record button is off.
    EXPECT_EQ(states(), QStringLiteral("000000")) << "disconnected";
}

// The delete confirmation runs first; the button's own click handler is called afterwards whatever
// the answer was.
TEST_F(Lists, DeleteAsksAndCancelKeepsTheRecordButStillReportsTheClick)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    int clicks = 0;
    // The click handler counts calls, so the test sees whether it ran after a cancelled delete.
    w->DBNavButton3->setOnClick([&clicks](TDBNavButton*) { ++clicks; });

    // The scripted dialogs answer the next question with Cancel.
    dialogs.answer(IDialogs::Cancel);
    w->DBNavButton3->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Datensatz löschen?"});
    // The handler ran once although the record was kept.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 5);
    EXPECT_EQ(currentId(dm.get()), 1000);

    // the measurement's button: deleting it reads the statistics again
    ASSERT_EQ(w->txtGemessen->text(), QStringLiteral("3"));
    // Puts the measurement data set on item 1000's spring measurement, the older of its two.
    ASSERT_TRUE(dm->dsetPruefschritte->locate(QStringLiteral("PRUEFUNGEN_ID"), 100));
    dialogs.answer(IDialogs::Ok);
    w->btnMessungLoeschen->click();
    // Only the autumn measurement remains, and the measured count falls from 3 to 2 because the
    // statistics are read again.
    EXPECT_EQ(column(w->gridPruefung, "PRUEFDATUM"), QStringList{"02.09.2024 14:30"});
    EXPECT_EQ(w->txtGemessen->text(), QStringLiteral("2"));
    // Every scripted answer was used up, so each delete asked exactly once.
    EXPECT_FALSE(dialogs.unansweredLeft());
}

// Ctrl+Del deletes the current row of whichever grid has the key, after the same confirmation as
// the buttons.
TEST_F(Lists, CtrlDeleteInBothGrids)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001));

    dialogs.answer(IDialogs::Cancel);
    // Cancelled: item 1001's single measurement stays.
    QTest::keyClick(w->gridPruefung, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w->gridPruefung->model()->rowCount(), 1);

    dialogs.answer(IDialogs::Ok);
    QTest::keyClick(w->gridPruefung, Qt::Key_Delete, Qt::ControlModifier);
    // Confirmed: the measurement is gone, and 1001 was the inspection's only failed item, so the
    // failed count drops to 0.
    EXPECT_EQ(w->gridPruefung->model()->rowCount(), 0);
    EXPECT_EQ(w->txtFehlerhaft->text(), QStringLiteral("0"));

    dialogs.answer(IDialogs::Ok);
    // Ctrl+Del in the item grid deletes the current item, Kaffeemaschine (1001).
    QTest::keyClick(w->gridPrueflinge, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"), (QStringList{"Akkuschrauber", "bandsäge", "Bohrmaschine", "Verlängerung"}));
    // All three deletes asked the same question once each.
    EXPECT_EQ(dialogs.messages(), (QStringList(3, QStringLiteral("Datensatz löschen?"))));
}

// A title click sorts by that column, underlines only its title and moves to the first record of
// the new order.
TEST_F(Lists, TitleClicksSortAndUnderlineTheSortColumn)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    DBGrid* g = w->gridPrueflinge;
    // The item query ends with this text followed by the order clause, so the check uses endsWith
    // with the full clause.
    const QString base = QStringLiteral("WHERE OBJEKTE_ID = :ID  ORDER BY ");
    // at start sorted by description, no title underlined
    EXPECT_EQ(g->sortColumn(), -1);
    EXPECT_TRUE(dm->dsetPrueflinge->selectSQL().endsWith(base + QStringLiteral("BEZEICHNUNG COLLATE DE_DE ASC ,NUMMER ASC")));

    struct Click {
        const char* field;
        const char* order;
        const char* firstItem;
    };
    // Text columns sort with the German collation and NUMMER as a tie-break in the same direction;
    // number columns sort by themselves alone. A second click on the same title turns the order.
    const Click clicks[] = {
        {"NUMMER", "NUMMER ASC", "Bohrmaschine"},
        {"NUMMER", "NUMMER DESC", "bandsäge"},
        {"ORT", "ORT COLLATE DE_DE ASC ,NUMMER ASC", "Bohrmaschine"},
        {"ORT", "ORT COLLATE DE_DE DESC ,NUMMER DESC", "Verlängerung"},
        {"SCHUTZKLASSE", "SCHUTZKLASSE ASC", "Bohrmaschine"},
        {"BEZEICHNUNG", "BEZEICHNUNG COLLATE DE_DE ASC ,NUMMER ASC", "Akkuschrauber"},
    };
    for (const Click& c : clicks) {
        // Going to the last record first shows that the sort itself moves back to the first
        // record.
        dm->dsetPrueflinge->last();
        clickTitle(g, c.field);
        const int col = g->fieldColumn(QString::fromLatin1(c.field));
        EXPECT_TRUE(dm->dsetPrueflinge->selectSQL().endsWith(base + QString::fromLatin1(c.order))) << c.order;
        EXPECT_EQ(g->sortColumn(), col) << c.order;
        EXPECT_EQ(dm->PrueflingeSortColumn(), col) << c.order;
        // Every column is checked, so exactly one title carries the underline.
        for (int other = 0; other < g->model()->columnCount(); ++other)
            EXPECT_EQ(underlined(g, other), other == col) << c.order << " column " << other;
        EXPECT_EQ(dm->dsetPrueflinge->recNo(), 0) << c.order;
        EXPECT_EQ(current("BEZEICHNUNG"), QString::fromUtf8(c.firstItem)) << c.order;
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

// The start column counts as already sorted, so its first click turns the order to descending
// rather than sorting ascending again, and no underline appears.
TEST_F(Lists, FirstClickOnTheStartColumnOnlyTurnsTheOrder)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    clickTitle(w->gridPrueflinge, "BEZEICHNUNG");
    EXPECT_EQ(dm->PrueflingeSortDir(), QStringLiteral("DESC"));
    EXPECT_EQ(w->gridPrueflinge->sortColumn(), -1);
    EXPECT_EQ(current("BEZEICHNUNG"), QStringLiteral("Verlängerung"));
}

// The sort column is kept as the logical column, so moving its section on screen does not lose it.
TEST_F(Lists, TheUnderlineStaysWithAMovedColumn)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    DBGrid* g = w->gridPrueflinge;
    QHeaderView* h = g->horizontalHeader();
    const int ort = g->fieldColumn(QStringLiteral("ORT"));
    // ORT moves to the front before the click, so the click hits it at its new place.
    h->moveSection(h->visualIndex(ort), h->visualIndex(g->fieldColumn(QStringLiteral("BEZEICHNUNG"))));
    clickTitle(g, "ORT");
    EXPECT_EQ(dm->PrueflingeSortField(), QStringLiteral("ORT"));
    // The stored sort column is the logical index, unchanged by the move.
    EXPECT_EQ(dm->PrueflingeSortColumn(), ort);

    // moved again: a click on it turns the order, the underline stays on it
    h->moveSection(h->visualIndex(ort), h->visualIndex(g->fieldColumn(QStringLiteral("SCHUTZKLASSE"))));
    clickTitle(g, "ORT");
    EXPECT_EQ(dm->PrueflingeSortDir(), QStringLiteral("DESC"));
    EXPECT_EQ(g->sortColumn(), ort);
    EXPECT_TRUE(underlined(g, ort));
    EXPECT_FALSE(underlined(g, g->fieldColumn(QStringLiteral("SCHUTZKLASSE"))));
}

// Sorting reloads the list, which needs the item being edited to be saved first; if saving fails,
// nothing changes.
TEST_F(Lists, SortingAnItemThatCannotBeSavedKeepsOrderAndInput)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    w->DBNavButton2->click();
    ASSERT_TRUE(messobjekt->isVisible());
    messobjekt->editNummer->setFocus();
    messobjekt->editNummer->selectAll();
    // After selectAll the typed "2" replaces the number, and 2 is already in use in this object.
    QTest::keyClicks(messobjekt->editNummer, QStringLiteral("2"));

    // The failed save shows the duplicate message, and the sort, the edit state and the input all
    // stay.
    clickTitle(w->gridPrueflinge, "NUMMER");
    EXPECT_EQ(dialogs.messages(), QStringList{"Nummer '2' ist schon vergeben..."});
    EXPECT_EQ(dm->PrueflingeSortField(), QStringLiteral("BEZEICHNUNG"));
    EXPECT_EQ(dm->PrueflingeSortDir(), QStringLiteral("ASC"));
    EXPECT_EQ(w->gridPrueflinge->sortColumn(), -1);
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Edit);
    EXPECT_EQ(messobjekt->editNummer->text(), QStringLiteral("2"));
    messobjekt->btnCancel->click();
}

// Switching to another object saves the item being edited before the list is reloaded.
TEST_F(Lists, ShowingAnotherObjectSavesTheItemBeingEdited)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    w->DBNavButton2->click();
    messobjekt->cbBezeichnung->setFocus();
    messobjekt->cbBezeichnung->lineEdit()->selectAll();
    // The whole description is selected first, so the typed text replaces it.
    QTest::keyClicks(messobjekt->cbBezeichnung->lineEdit(), QStringLiteral("Schlagbohrmaschine"));

    // Switching away and back reloads Werkstatt from the database, so the new name can only be
    // there if it was saved.
    pick(w->cbObjekte, QStringLiteral("Büro"));
    pick(w->cbObjekte, QStringLiteral("Werkstatt"));
    EXPECT_TRUE(column(w->gridPrueflinge, "BEZEICHNUNG").contains(QStringLiteral("Schlagbohrmaschine")));
    EXPECT_TRUE(dialogs.shown().empty());
}

// For both the object and the customer list, a pick that would need the edited item saved is
// undone when the save fails.
TEST_F(Lists, PickingAnotherCustomerOrObjectWhileTheItemCannotBeSavedKeepsTheSelection)
{
    // The list must never show one object's items with another object's inspections:
    // a new measurement would join the two.
    struct Case {
        const char* list;
        const char* entry;
    };
    const Case cases[] = {{"cbObjekte", "Büro"}, {"cbKunden", "Autohaus Ahrens"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        storeSelection(1, 10, 100);
        TfrmMain* w = create();
        activate(w);
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
        w->DBNavButton2->click();
        ASSERT_TRUE(messobjekt->isVisible());
        messobjekt->editNummer->setFocus();
        messobjekt->editNummer->selectAll();
        QTest::keyClicks(messobjekt->editNummer, QStringLiteral("2"));
        // Messages from opening are cleared so only the pick's message is compared.
        dialogs.clear();

        pick(w->findChild<QComboBox*>(QString::fromLatin1(c.list)), QString::fromUtf8(c.entry));
        EXPECT_EQ(dialogs.messages(), QStringList{"Nummer '2' ist schon vergeben..."});
        // Customer, object and inspection all stay as they were, so list and inspection still
        // belong together.
        EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
        EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
        EXPECT_EQ(w->cbPruefungen->currentText(), QStringLiteral("Frühjahr 2024"));
        EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Edit);
        EXPECT_EQ(currentId(dm.get()), 1000);
        EXPECT_EQ(messobjekt->editNummer->text(), QStringLiteral("2"));

        // once the input is mended the pick goes through
        messobjekt->btnCancel->click();
        dialogs.clear();
        pick(w->findChild<QComboBox*>(QString::fromLatin1(c.list)), QString::fromUtf8(c.entry));
        // Either pick leaves Werkstatt: Büro directly, or Autohaus Ahrens with its object.
        EXPECT_NE(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
        EXPECT_TRUE(dialogs.shown().empty());
        destroyWindows();
    }
}

// A new measurement still being entered is saved before the list is reloaded by an object pick, a
// customer pick or a title click.
TEST_F(Lists, AMeasurementBeingEnteredIsSavedBeforeTheListIsReadAgain)
{
    struct Case {
        const char* action;
        int item; // not yet measured in the autumn inspection
    };
    // Each action runs with an item that has no autumn measurement yet, so the one saved here is
    // the only row the query finds.
    const Case cases[] = {{"Objekt", 1001}, {"Kunde", 1003}, {"Sortieren", 1004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        storeSelection(1, 10, 101);
        TfrmMain* w = create();
        activate(w);
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), c.item));
        w->btnMessungNeu->click();
        ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
        // Typed into the measurement window's field while the measurement data set is in Insert.
        QTest::keyClicks(messung->editSchutzleitwiderstand, QStringLiteral("0,2"));

        const QString a = QString::fromLatin1(c.action);
        if (a == QLatin1String("Objekt"))
            pick(w->cbObjekte, QStringLiteral("Büro"));
        else if (a == QLatin1String("Kunde"))
            pick(w->cbKunden, QStringLiteral("Autohaus Ahrens"));
        else
            clickTitle(w->gridPrueflinge, "NUMMER");
        EXPECT_TRUE(dialogs.shown().empty());

        // A direct query reads the database, not the data set, so it sees only what was actually
        // posted.
        ds::Query q(&dm->Database, &dm->Transaction);
        q.setSQL(QStringLiteral("SELECT SCHUTZLEITWIDERSTAND FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = :P AND PRUEFUNGEN_ID = 101"));
        q.prepare();
        // Parameter 0 is :P, the item's ID.
        q.setParam(0, fb::Value(c.item));
        q.exec();
        ASSERT_FALSE(q.eof());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 0.2);
        q.close();
        // The measurement window is hidden so the next case starts without it showing.
        messung->hide();
        destroyWindows();
    }
}

// One search step: how it is started, the search text, the item ID expected current afterwards,
// and whether the not-found message is expected.
struct SearchStep {
    const char* action; // "Suchen", "Weiter", "Enter im Feld", "Enter in der Liste"
    const char* text;
    int wantId;
    bool wantMessage;
};

// Each step clears earlier dialogs, fills the search field, focuses it and starts the search by
// button, Return in the field or Return in the grid. A hit moves the focus to the grid; a miss
// shows one information message with one beep and leaves the focus in the field.
void runSearch(TfrmMain* w, TfrmDM* dm, ScriptedDialogs& dialogs, const std::vector<SearchStep>& steps)
{
    for (const SearchStep& s : steps) {
        // Label that names the step in each failure message.
        const std::string what = std::string(s.action) + " '" + s.text + "'";
        dialogs.clear();
        w->editLocate->setText(QString::fromUtf8(s.text));
        w->editLocate->setFocus();
        const QString a = QString::fromLatin1(s.action);
        if (a == QLatin1String("Suchen"))
            w->btnSuchen->click();
        else if (a == QLatin1String("Weiter"))
            w->btnWeiterSuchen->click();
        else if (a == QLatin1String("Enter im Feld"))
            QTest::keyClick(w->editLocate, Qt::Key_Return);
        else
            QTest::keyClick(w->gridPrueflinge, Qt::Key_Return);
        // The expected ID is compared whatever the message, so a miss must also leave the current
        // item where it was.
        EXPECT_EQ(currentId(dm), s.wantId) << what;
        if (s.wantMessage) {
            EXPECT_EQ(dialogs.messages(), QStringList{"Kein Datensatz gefunden!"}) << what;
            EXPECT_EQ(dialogs.shown().back().icon, IDialogs::Information) << what;
            EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 1) << what;
            EXPECT_EQ(QApplication::focusWidget(), w->editLocate) << what;
        } else {
            EXPECT_TRUE(dialogs.shown().empty()) << what;
            EXPECT_EQ(QApplication::focusWidget(), w->gridPrueflinge) << what;
        }
    }
}

// Search compares the text with the start of the sort column's values, ignoring case, first from
// the top and then on from the current row.
TEST_F(Lists, SearchLooksInTheSortColumnFromTheTopThenOnward)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    // Sorting by ORT makes it the column searched.
    clickTitle(w->gridPrueflinge, "ORT");
    // by location: Halle, Halle 2, Küche, Lager, lager Ost
    runSearch(w, dm.get(), dialogs,
              {
                  {"Suchen", "LAG", 1003, false},
                  {"Weiter", "LAG", 1004, false},
                  {"Weiter", "LAG", 1004, false}, // nothing further: no message, stays
                  {"Weiter", "LAG", 1003, false}, // from the top again
                  {"Suchen", "xyz", 1003, true},
                  {"Weiter", "xyz", 1003, true}, // still a first search
                  {"Enter im Feld", "hal", 1000, false},
                  {"Enter in der Liste", "hal", 1002, false},
                  {"Enter in der Liste", "hal", 1002, false},
                  {"Suchen", "", 1000, false},
              });
}

// In a number column the search text is matched against the leading digits: "1" finds 1, then 12;
// "21" finds 21; "4" finds nothing.
TEST_F(Lists, SearchInANumberColumnMatchesTheLeadingDigits)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    clickTitle(w->gridPrueflinge, "NUMMER");
    // by number: 1, 2, 3, 12, 21
    runSearch(w, dm.get(), dialogs,
              {
                  {"Suchen", "1", 1000, false},
                  {"Weiter", "1", 1002, false},
                  {"Weiter", "1", 1002, false},
                  {"Suchen", "21", 1003, false},
                  {"Suchen", "4", 1003, true},
              });
    // The title click handler is called directly to sort by the interval column, which is then the
    // column searched; "2" matches only item 1002 there.
    w->gridPrueflingeTitleClick(w->gridPrueflinge->fieldColumn(QStringLiteral("PRUEFINTERVAL")));
    runSearch(w, dm.get(), dialogs, {{"Suchen", "2", 1002, false}, {"Weiter", "2", 1002, false}});
}

// A customer or object saved through its data set is picked at once, and the lists below are
// filled for it rather than showing another customer's entries.
TEST_F(Lists, ASavedCustomerOrObjectBecomesTheSelectionWithItsLists)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    // The spies count index changes, so the test can see which changes went through the signal.
    QSignalSpy kundeChanged(w->cbKunden, &QComboBox::currentIndexChanged);
    QSignalSpy objektChanged(w->cbObjekte, &QComboBox::currentIndexChanged);

    ds::DataSet* kunden = dm->dsetKunden;
    // The record is appended and posted on the data set, not entered through the combo box.
    kunden->append();
    kunden->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Aal GmbH"));
    kunden->post();
    // "Aal GmbH" sorts first and becomes the current customer.
    EXPECT_EQ(entries(w->cbKunden), (QStringList{"Aal GmbH", "Autohaus Ahrens", "Bäckerei Öhler", "Zimmerei Holz"}));
    EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Aal GmbH"));
    // the lists below belong to it: nothing of another customer stays on screen
    EXPECT_EQ(w->cbObjekte->count(), 0);
    EXPECT_EQ(w->cbPruefungen->count(), 0);
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 0);
    // isVisibleTo is used because the window is not shown; the centre panel is hidden for a
    // customer without objects.
    EXPECT_FALSE(w->panelCenter->isVisibleTo(w));

    // an object of the chosen customer
    pick(w->cbKunden, QStringLiteral("Zimmerei Holz"));
    ds::DataSet* objekte = dm->dsetObjekte;
    objekte->append();
    objekte->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Anbau"));
    objekte->post();
    EXPECT_EQ(entries(w->cbObjekte), (QStringList{"Anbau", "Büro", "Leerstand", "Werkstatt"}));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Anbau"));
    // The new object has no inspections, so the inspection list is empty rather than still holding
    // Werkstatt's.
    EXPECT_EQ(w->cbPruefungen->count(), 0) << "no inspection of another object on offer";
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 0);
    EXPECT_EQ(w->txtAnzahlPrueflinge->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialogs.shown().empty());
    // The pick of Zimmerei Holz is the only counted change: selecting the saved customer did not
    // emit currentIndexChanged.
    EXPECT_EQ(kundeChanged.count(), 1); // only the pick
    EXPECT_EQ(objektChanged.count(), 0);
}

// Disconnecting empties every list and the figures; connecting again restores the stored selection
// and its contents.
TEST_F(Lists, TrennenEmptiesAndVerbindenRefills)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    // activated fires only for user picks, so the spy shows whether reconnecting looked like one.
    QSignalSpy picked(w->cbKunden, &QComboBox::activated);
    w->Trennen1->trigger();
    for (QComboBox* cb : {w->cbKunden, w->cbObjekte, w->cbPruefungen})
        EXPECT_EQ(cb->count(), 0) << cb->objectName().toStdString();
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 0);
    EXPECT_EQ(w->gridPruefung->model()->rowCount(), 0);
    EXPECT_EQ(w->txtGemessen->text(), QString());
    // a title click meanwhile only takes effect with the next connect
    w->gridPrueflingeTitleClick(w->gridPrueflinge->fieldColumn(QStringLiteral("NUMMER")));
    EXPECT_EQ(w->gridPrueflinge->sortColumn(), w->gridPrueflinge->fieldColumn(QStringLiteral("NUMMER")));

    w->Verbinden1->trigger();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
    EXPECT_EQ(w->cbPruefungen->currentText(), QStringLiteral("Frühjahr 2024"));
    // After reconnecting, the items come sorted by number.
    EXPECT_EQ(column(w->gridPrueflinge, "NUMMER"), (QStringList{"1", "2", "3", "12", "21"}));
    EXPECT_EQ(w->txtGemessen->text(), QStringLiteral("3"));
    // The selection was restored without any user pick being signalled.
    EXPECT_EQ(picked.count(), 0);
}

// Typing in a focused selection list opens its popup at the matching entry, and the wheel over an
// unfocused list does nothing.
TEST_F(Lists, SelectionListsOpenOnTypingAndIgnoreTheWheelUnlessFocused)
{
    TfrmMain* w = create();
    activate(w);
    QComboBox* cb = w->cbKunden;
    ASSERT_TRUE(cb->hasFocus());
    // 'z' jumps to the first entry starting with that letter.
    QTest::keyClick(cb, 'z');
    ASSERT_TRUE(cb->view()->isVisible());
    EXPECT_EQ(cb->view()->currentIndex().data().toString(), QStringLiteral("Zimmerei Holz"));
    // Return in the popup closes it and takes the entry, which cascades to the customer's first
    // object.
    QTest::keyClick(cb->view(), Qt::Key_Return);
    EXPECT_FALSE(cb->view()->isVisible());
    EXPECT_EQ(cb->currentText(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Büro"));

    // the wheel over a list without the focus changes nothing
    QWheelEvent wheel(QPointF(5, 5), w->cbObjekte->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->cbObjekte, &wheel);
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Büro"));
    // The items are still those of Büro, so no pick was made by the wheel.
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"), QStringList{"Drucker"});
}

// Both buttons carry Alt+E. With both enabled the key only moves the focus between them; with one
// enabled it presses that one; with neither it does nothing.
TEST_F(Lists, AltEMovesBetweenTwoButtonsThatCanActAndPressesALoneOne)
{
    // "M&essung bearbeiten" and "Bericht &erzeugen" share Alt+E
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    // the report command is counted instead of opening its window
    QObject::disconnect(w->btnBerichtErzeugen, &QPushButton::clicked, w, nullptr);
    QSignalSpy reports(w->btnBerichtErzeugen, &QPushButton::clicked);
    QAbstractButton* const edit = w->btnMessungBearbeiten;
    QAbstractButton* const report = w->btnBerichtErzeugen;
    // The three keys a case can send, in order.
    enum Key { AltE, Space, Enter };
    // Which of the two buttons are enabled, the keys sent, where the focus should end, whether the
    // measurement went into editing and how many reports were requested.
    struct Case {
        const char* name;
        bool editEnabled; // off: a login that may only read
        bool reportEnabled;
        QList<Key> keys;
        QAbstractButton* focus; // where the focus ends; null: not on either
        bool edited;
        int reported;
    };
    // Two enabled buttons take turns with each Alt+E; Space or Enter then presses the focused one.
    // Pressing edit opens the measurement window, which takes the focus, so its case expects no
    // focus on either button.
    const Case cases[] = {
        {"both: focus only", true, true, {AltE}, edit, false, 0},
        {"both: focus moves on", true, true, {AltE, AltE}, report, false, 0},
        {"both: and back", true, true, {AltE, AltE, AltE}, edit, false, 0},
        {"both: Space presses the focused", true, true, {AltE, Space}, nullptr, true, 0},
        {"both: Enter presses the focused", true, true, {AltE, AltE, Enter}, report, false, 1},
        {"only the report", false, true, {AltE}, nullptr, false, 1},
        {"only the report, again", false, true, {AltE, AltE}, nullptr, false, 2},
        {"only the edit", true, false, {AltE}, nullptr, true, 0},
        {"neither", false, false, {AltE, AltE}, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        activate(w); // the measurement window of an earlier case took the focus
        // An empty reason allows editing; any reason makes the measurement data set read-only,
        // which disables the edit button.
        dm->dsetPruefschritte->setReadOnlyReason(c.editEnabled ? QString() : QStringLiteral("Nur Lesen"));
        report->setEnabled(c.reportEnabled);
        ASSERT_EQ(edit->isEnabled(), c.editEnabled) << c.name;
        // The focus starts in the item grid, away from both buttons.
        w->gridPrueflinge->setFocus();
        reports.clear();
        for (Key k : c.keys) {
            // The focus is read before each key, so Space or Enter goes to whichever button Alt+E
            // focused.
            QWidget* target = QApplication::focusWidget();
            if (k == AltE)
                QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
            else
                QTest::keyClick(target, k == Space ? Qt::Key_Space : Qt::Key_Return);
        }
        // An edit started by a key shows as Edit state and a visible measurement window.
        EXPECT_EQ(dm->dsetPruefschritte->state() == ds::State::Edit, c.edited) << c.name;
        EXPECT_EQ(messung->isVisible(), c.edited) << c.name;
        EXPECT_EQ(reports.size(), c.reported) << c.name;
        if (c.focus) {
            EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.name;
        } else if (!c.edited) {
            // With neither button expected to hold the focus and no window opened, the focus must
            // be somewhere other than the two buttons.
            EXPECT_TRUE(QApplication::focusWidget() != edit && QApplication::focusWidget() != report) << c.name;
        }
        // Cancel ends the edit so the next case starts in Browse.
        if (c.edited)
            messung->btnCancel->click();
        ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Browse) << c.name;
    }
    // the captions stay as they are
    EXPECT_EQ(edit->text(), QStringLiteral("M&essung bearbeiten"));
    EXPECT_EQ(report->text(), QStringLiteral("Bericht &erzeugen"));
    EXPECT_TRUE(dialogs.shown().empty());
}

// -- the two record windows

TEST_F(Lists, NewItemIsSavedOrRefusedInTheItemWindow)
{
    // The new item proposes the next number in the object: the highest is 21, so 22.
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    w->DBNavButton1->click();
    ASSERT_EQ(dm->dsetPrueflinge->state(), ds::State::Insert);
    ASSERT_TRUE(messobjekt->isVisible());
    EXPECT_EQ(messobjekt->editNummer->text(), QStringLiteral("22"));
    QTest::keyClicks(messobjekt->cbBezeichnung->lineEdit(), QStringLiteral("Zange"));

    // a number in use: the window stays with the input
    messobjekt->editNummer->setFocus();
    messobjekt->editNummer->selectAll();
    // The typed "1" replaces the proposed number and is already in use.
    QTest::keyClicks(messobjekt->editNummer, QStringLiteral("1"));
    // Saving fails with the duplicate message; the window and the Insert state stay, with the
    // input intact.
    messobjekt->btnSave->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Nummer '1' ist schon vergeben..."});
    EXPECT_TRUE(messobjekt->isVisible());
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Insert);

    messobjekt->editNummer->setFocus();
    messobjekt->editNummer->selectAll();
    QTest::keyClicks(messobjekt->editNummer, QStringLiteral("30"));
    // 30 is free, so the item is saved, the window closes and the list grows to six.
    messobjekt->btnSave->click();
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Browse);
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 6);
    // The saved item becomes current, so the detail fields show it.
    EXPECT_EQ(w->editBezeichnung->text(), QStringLiteral("Zange"));
    EXPECT_EQ(w->editNummer->text(), QStringLiteral("30"));

    // cancelled: nothing is added
    w->DBNavButton1->click();
    // Cancelling a new item leaves the list at six.
    messobjekt->btnCancel->click();
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 6);
}

TEST_F(Lists, EditWithoutItemsStartsANewItem)
{
    // Object 12 (Leerstand) has no items; inspection 0 stores none.
    storeSelection(1, 12, 0);
    TfrmMain* w = create();
    ASSERT_EQ(w->cbObjekte->currentText(), QStringLiteral("Leerstand"));
    // With no item to edit, the edit button starts a new item for the current object instead.
    w->DBNavButton2->click();
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Insert);
    EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("OBJEKTE_ID")).asInteger(), 12);
    // The first item of an empty object gets number 1.
    EXPECT_EQ(messobjekt->editNummer->text(), QStringLiteral("1"));
    EXPECT_TRUE(messobjekt->isVisible());
    messobjekt->btnCancel->click();
    // Cancelling leaves the object without items.
    EXPECT_EQ(dm->dsetPrueflinge->recordCount(), 0);
}

// Closing the item window with unsaved input asks to save; Cancel keeps editing, Yes saves, No
// discards.
TEST_F(Lists, ClosingAWindowWithARecordBeingEditedAsks)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    w->DBNavButton2->click();
    messobjekt->cbOrt->setFocus();
    messobjekt->cbOrt->lineEdit()->selectAll();
    QTest::keyClicks(messobjekt->cbOrt->lineEdit(), QStringLiteral("Keller"));

    // Cancel is the scripted answer to the closing question.
    dialogs.answer(IDialogs::Cancel);
    messobjekt->close();
    EXPECT_EQ(dialogs.messages(), QStringList{"Daten in Bearbeitung...\r\nSichern?"});
    // Cancel is also the dialog's default button, so pressing Return does not lose the input.
    EXPECT_EQ(dialogs.shown().back().defaultButton, int(IDialogs::Cancel));
    EXPECT_TRUE(messobjekt->isVisible());
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Edit);

    // Yes posts the record; the main window's detail field shows the new place.
    dialogs.answer(IDialogs::Yes);
    messobjekt->close();
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(w->editOrt->text(), QStringLiteral("Keller"));

    w->DBNavButton2->click();
    messobjekt->cbOrt->setFocus();
    messobjekt->cbOrt->lineEdit()->selectAll();
    QTest::keyClicks(messobjekt->cbOrt->lineEdit(), QStringLiteral("Dach"));
    // No discards "Dach", so the place stays "Keller".
    dialogs.answer(IDialogs::No);
    messobjekt->close();
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(w->editOrt->text(), QStringLiteral("Keller"));
}

// Ending the program with unsaved item input asks as closing the item window does; Cancel keeps
// both windows open.
TEST_F(Lists, EndingWithUnsavedInputAsksFirst)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1002));
    w->DBNavButton2->click();
    messobjekt->cbOrt->setFocus();
    messobjekt->cbOrt->lineEdit()->selectAll();
    QTest::keyClicks(messobjekt->cbOrt->lineEdit(), QStringLiteral("Dach"));

    dialogs.answer(IDialogs::Cancel);
    w->Ende1->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(messobjekt->isVisible());

    dialogs.answer(IDialogs::Yes);
    // Yes saves the item and closes both windows.
    w->Ende1->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(messobjekt->isVisible());
    // The question came once for each of the two attempts to end.
    EXPECT_EQ(dialogs.messages(), QStringList(2, QStringLiteral("Daten in Bearbeitung...\r\nSichern?")));
    // The saved place is in the data set, which has left Edit.
    EXPECT_EQ(current("ORT"), QStringLiteral("Dach"));
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Browse);
}

// A new measurement is saved into the list, counted in the statistics, and a second one in the
// same inspection is refused.
TEST_F(Lists, NewMeasurementIsSavedAndCounted)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    activate(w);
    ASSERT_EQ(current("BEZEICHNUNG"), QStringLiteral("Akkuschrauber"));
    ASSERT_EQ(w->txtGemessen->text(), QStringLiteral("1"));
    w->btnMessungNeu->click();
    ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
    EXPECT_TRUE(messung->isVisible());
    // The label above the compared values reads "Letzte Messung" while entering and "Vorherige
    // Messung" after saving.
    EXPECT_EQ(messung->Label9->text(), QStringLiteral("Letzte Messung"));
    QTest::keyClicks(messung->editSchutzleitwiderstand, QStringLiteral("0,2"));
    messung->btnSave->click();
    EXPECT_FALSE(messung->isVisible());
    EXPECT_EQ(messung->Label9->text(), QStringLiteral("Vorherige Messung"));
    // The new measurement is the newest row, formatted with two decimals.
    EXPECT_EQ(column(w->gridPruefung, "SCHUTZLEITWIDERSTAND").value(0), QStringLiteral("0,20"));
    EXPECT_EQ(w->txtGemessen->text(), QStringLiteral("2"));

    // a second one in the same inspection is refused
    w->btnMessungNeu->click();
    // The refusal is one information message; its text starts as checked and may go on.
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().startsWith(QStringLiteral("Keine neue Messung möglich!")));
    EXPECT_EQ(dialogs.shown().back().icon, IDialogs::Information);
    EXPECT_FALSE(messung->isVisible());
}

// -- each item's status in the chosen inspection

// The status column's tool tips top to bottom; a row without a mark gives "".
QStringList statuses(DBGrid* grid)
{
    QStringList out;
    const int c = grid->fieldColumn(QStringLiteral("STATUS"));
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex i = grid->model()->index(r, c);
        const QString tip = i.data(Qt::ToolTipRole).toString();
        // every status has its mark, and none without one
        EXPECT_EQ(i.data(Qt::DecorationRole).value<QPixmap>().isNull(), tip.isEmpty()) << r;
        out << tip;
    }
    return out;
}

// The status column shows each item's result in the inspection on screen and follows new, deleted
// and imported measurements.
TEST_F(Lists, StatusOfEachItemFollowsMeasuringAndTheInspection)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    DBGrid* grid = w->gridPrueflinge;
    // after the list's own columns
    EXPECT_EQ(shownTitles(grid).mid(5), (QStringList{"Intervall", "Status"}));
    ASSERT_EQ(column(grid, "BEZEICHNUNG"), (QStringList{"Akkuschrauber", "bandsäge", "Bohrmaschine", "Kaffeemaschine", "Verlängerung"}));

    // Locates the item, starts a new measurement and saves it. Clicking the visual check box first
    // makes the measurement fail; without it the saved measurement passes.
    auto measure = [&](const char* item, bool sichtOk) {
        dm->dsetPrueflinge->locate(QStringLiteral("BEZEICHNUNG"), fb::Value(QString::fromUtf8(item)));
        w->btnMessungNeu->click();
        ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert) << item;
        if (!sichtOk)
            messung->chkSichtpruefung->click();
        messung->btnSave->click();
        ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Browse) << item;
    };
    // A step's name, what it does, and the statuses expected afterwards in list order.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList want;
    };
    // Steps run in order and build on each other; the list order is Akkuschrauber, bandsäge,
    // Bohrmaschine, Kaffeemaschine, Verlängerung.
    const Step steps[] = {
        {"spring as stored", [] {}, {"bestanden", "offen", "bestanden", "nicht bestanden", "offen"}},
        {"autumn picked", [&] { pick(w->cbPruefungen, QStringLiteral("Herbst 2024")); },
         {"offen", "offen", "bestanden", "offen", "offen"}},
        {"passed saved", [&] { measure("bandsäge", true); }, {"offen", "bestanden", "bestanden", "offen", "offen"}},
        {"failed saved", [&] { measure("Verlängerung", false); },
         {"offen", "bestanden", "bestanden", "offen", "nicht bestanden"}},
        {"measurement deleted",
         [&] {
             dm->dsetPrueflinge->locate(QStringLiteral("BEZEICHNUNG"), fb::Value(QStringLiteral("bandsäge")));
             // The delete confirmation is answered with Ok before the button is pressed.
             dialogs.answer(IDialogs::Ok);
             w->btnMessungLoeschen->click();
         },
         {"offen", "offen", "bestanden", "offen", "nicht bestanden"}},
        {"imported behind the list's back, then read again as the import does",
         [&] {
             ds::Query q(&dm->Database, &dm->Transaction);
             // A failed function check, inserted straight into the database for item 1002 in
             // autumn, outside every data set.
             q.setSQL(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, "
                                     "SICHTPRUEFUNG_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) VALUES (1002, 101, '2024-09-03', 1, 0)"));
             q.exec();
             // The insert is committed and the selection refreshed, as an import does; only then
             // does the status show "nicht bestanden".
             dm->Transaction.commitRetaining();
             dm->Selection().refresh();
         },
         {"nicht bestanden", "offen", "bestanden", "offen", "nicht bestanden"}},
        {"spring again", [&] { pick(w->cbPruefungen, QStringLiteral("Frühjahr 2024")); },
         {"bestanden", "offen", "bestanden", "nicht bestanden", "offen"}},
    };
    for (const Step& st : steps) {
        st.act();
        // After each step the statuses are compared top to bottom, and the helper also checks mark
        // and tool tip agree.
        EXPECT_EQ(statuses(grid), st.want) << st.what;
    }
    // an object without inspections has nothing to say about its items
    pick(w->cbKunden, QStringLiteral("Autohaus Ahrens"));
    // Autohaus Ahrens' object has no inspection: its single item has no status and the open-only
    // box is disabled.
    EXPECT_EQ(statuses(grid), QStringList{""});
    EXPECT_FALSE(w->cbNurOffene->isEnabled());
    // The one message is the delete confirmation of the step above.
    EXPECT_EQ(dialogs.messages(), QStringList{"Datensatz löschen?"});
}

// The open-only box limits the list to items not yet measured in the inspection on screen and
// follows measuring and picks.
TEST_F(Lists, NurOffeneShowsTheItemsStillToBeMeasured)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    activate(w);
    DBGrid* grid = w->gridPrueflinge;
    // The filtered list is updated through queued events, so they are processed before the list is
    // read.
    auto settle = [] { QCoreApplication::processEvents(); };
    ASSERT_TRUE(w->cbNurOffene->isEnabled());
    ASSERT_FALSE(w->cbNurOffene->isChecked());

    // the current item stays while it is still open
    dm->dsetPrueflinge->locate(QStringLiteral("BEZEICHNUNG"), fb::Value(QStringLiteral("Verlängerung")));
    // Only bandsäge and Verlängerung are still open in spring; Verlängerung stays current because
    // it is open.
    w->cbNurOffene->click();
    EXPECT_EQ(column(grid, "BEZEICHNUNG"), (QStringList{"bandsäge", "Verlängerung"}));
    EXPECT_EQ(current("BEZEICHNUNG"), QStringLiteral("Verlängerung"));
    // The count stays the object's total of 5, not the filtered count.
    EXPECT_EQ(w->txtAnzahlPrueflinge->text(), QStringLiteral("5")); // the object's count stays

    // measured: it leaves the list and the next open one before it becomes current
    w->btnMessungNeu->click();
    ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
    // Once measured, Verlängerung drops out, and bandsäge (1003), the open item before it, becomes
    // current.
    messung->btnSave->click();
    settle();
    EXPECT_EQ(column(grid, "BEZEICHNUNG"), QStringList{"bandsäge"});
    EXPECT_EQ(current("BEZEICHNUNG"), QStringLiteral("bandsäge"));
    EXPECT_EQ(*dm->Selection().prueflingId(), 1003);

    // while a measurement is being entered the list waits for it
    w->btnMessungNeu->click();
    ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
    // Picking autumn while a measurement is being entered leaves it in Insert; the filtered list
    // is not rebuilt until the entry ends.
    pick(w->cbPruefungen, QStringLiteral("Herbst 2024"));
    settle();
    EXPECT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
    // After cancelling, the list shows autumn's four open items.
    messung->btnCancel->click();
    settle();
    // it follows the inspection
    EXPECT_EQ(column(grid, "BEZEICHNUNG"), (QStringList{"Akkuschrauber", "bandsäge", "Kaffeemaschine", "Verlängerung"}));
    // Büro's only item is measured in its inspection, so the filtered list is empty and there are
    // no statuses.
    pick(w->cbObjekte, QStringLiteral("Büro"));
    settle();
    EXPECT_TRUE(column(grid, "BEZEICHNUNG").isEmpty());
    EXPECT_EQ(statuses(grid), QStringList());

    // going to an item it hides (the scanner, the due list) shows all again
    w->editLocate->setText(QStringLiteral("OV-1000"));
    // Searching for an item's code jumps to its object, clears the open-only box and shows all
    // five items, so the found item is visible.
    w->btnSuchen->click();
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
    EXPECT_EQ(current("BEZEICHNUNG"), QStringLiteral("Bohrmaschine"));
    EXPECT_FALSE(w->cbNurOffene->isChecked());
    EXPECT_EQ(column(grid, "BEZEICHNUNG").size(), 5);

    // without an inspection the box cannot be used and the list is whole
    w->cbNurOffene->click();
    pick(w->cbKunden, QStringLiteral("Autohaus Ahrens"));
    settle();
    // Disabled and the one item shown: the filter is off without an inspection.
    EXPECT_FALSE(w->cbNurOffene->isEnabled());
    EXPECT_EQ(column(grid, "BEZEICHNUNG"), QStringList{"Hebebühne"});
    EXPECT_TRUE(dialogs.shown().empty());
}

} // namespace
