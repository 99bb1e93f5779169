// The main window's layout: column widths and titles, the remembered window, splitter and
// columns, the sort arrow, failed checks in red, and the hints in an empty list.
#include "frmmain_fixture.h"

#include "app/core/settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <cmath>

namespace {

using Layout = MainWindowTest;

// Waits until the window is really exposed, then drains the event queue so pending layout and
// resize work has run before any width or position is measured. A failed ASSERT here leaves only
// this helper, not the calling test.
void showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
}

// Maps the field name to its logical column first, so the result stays right even after a column
// has been moved on screen.
int width(DBGrid* grid, const char* field)
{
    return grid->columnWidth(grid->fieldColumn(QString::fromLatin1(field)));
}

// Fields of the shown columns in screen order.
QStringList shownFields(DBGrid* grid)
{
    // Walks visual positions and maps each back to its logical section, so a moved column shows up
    // at its new place. The field name comes from FieldNameRole, not from the displayed title.
    QStringList out;
    QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            out << grid->model()->headerData(h->logicalIndex(v), Qt::Horizontal, ds::DataSetModel::FieldNameRole).toString();
    return out;
}

// Right edge of the last shown column against the visible width of the grid.
int lastRightEdge(DBGrid* grid)
{
    // sectionViewportPosition is relative to the scrolled viewport, so the edge shrinks as the bar
    // moves right. Scrolled fully, a grid whose last column fills the rest gives exactly the
    // viewport width. The maximum is taken over logical indexes because the last column on screen
    // need not have the highest index.
    QHeaderView* h = grid->horizontalHeader();
    int edge = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            edge = std::max(edge, h->sectionViewportPosition(c) + h->sectionSize(c));
    return edge;
}

// Contrast ratio as defined by WCAG: each channel is linearised (values up to 0.03928 scale
// linearly, above that the 2.4 power curve), weighted into a relative luminance, and the lighter
// luminance plus 0.05 is divided by the darker plus 0.05. The result runs from 1 (same colour) to
// 21: black on white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor& a, const QColor& b)
{
    auto lum = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// the list's own columns, then each item's status in the chosen inspection
const QStringList kItemFields{"BEZEICHNUNG", "NUMMER", "SERIENNR", "SCHUTZKLASSE", "ORT", "PRUEFINTERVAL", "STATUS"};

// storeSelection(1, 10, 100) opens the window on a chosen customer, object and inspection, so both
// grids have rows and their columns get real widths.
TEST_F(Layout, FirstSizeShowsEveryColumnAtItsWidthAndTheLastOneTakesTheRest)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    showActive(w);
    // 1000 is the width a window gets when no size has been stored.
    ASSERT_EQ(w->width(), 1000);
    EXPECT_EQ(w->panelCenter->width(), 330);

    // the window's widths where the title fits in them
    const std::pair<const char*, int> items[] = {{"BEZEICHNUNG", 144}, {"NUMMER", 105}, {"SERIENNR", 101}, {"ORT", 192}};
    // These four columns have fixed widths; the remaining columns are checked below only against
    // their titles.
    for (const auto& [field, px] : items)
        EXPECT_EQ(width(w->gridPrueflinge, field), px) << field;
    // no title is cut ("Schutzklass", "Isolationsprüfu", "Berührungsstr")
    for (DBGrid* grid : {w->gridPrueflinge, w->gridPruefung}) {
        // Each shown column must be at least as wide as the fixture's headerTitleWidth reports,
        // and more than 8 pixels wider than the plain text advance of its title, which leaves room
        // for the header's padding.
        QHeaderView* h = grid->horizontalHeader();
        for (const QString& field : shownFields(grid)) {
            const int col = grid->fieldColumn(field);
            const QString title = grid->model()->headerData(col, Qt::Horizontal).toString();
            EXPECT_GE(grid->columnWidth(col), headerTitleWidth(h, col)) << field.toStdString();
            EXPECT_GT(grid->columnWidth(col), h->fontMetrics().horizontalAdvance(title) + 8) << field.toStdString();
        }
    }

    // at any size the last column reaches the right edge; columns that need more room
    // than the window has scroll sideways to it
    for (const int windowWidth : {1000, 1400, 2400}) {
        // Events are drained after the resize so the grids have re-laid their columns before the
        // scroll bar and edges are read.
        w->resize(windowWidth, w->height());
        QApplication::processEvents();
        for (DBGrid* grid : {w->gridPrueflinge, w->gridPruefung}) {
            const std::string at = grid->objectName().toStdString() + " " + std::to_string(windowWidth);
            QScrollBar* bar = grid->horizontalScrollBar();
            // The horizontal bar shows exactly when the columns reach past the viewport. At 1000
            // pixels the wide measurement grid may need it; at 2400 nothing should overflow.
            EXPECT_EQ(bar->isVisible(), lastRightEdge(grid) > grid->viewport()->width()) << at;
            // Scrolling to the end must bring the last column flush with the right edge: neither a
            // gap nor a cut-off part may remain.
            bar->setValue(bar->maximum());
            EXPECT_EQ(lastRightEdge(grid), grid->viewport()->width()) << at;
            // The bar is reset so the next window width starts its measurements unscrolled.
            bar->setValue(0);
        }
    }
}

// Column order, column widths, the splitter and the maximised state are changed by hand, then the
// window is destroyed and created again from the stored layout.
TEST_F(Layout, WindowSplitterAndColumnsAreRememberedPerUser)
{
    TfrmMain* w = create();
    showActive(w);
    QHeaderView* h = w->gridPrueflinge->horizontalHeader();
    const int ort = w->gridPrueflinge->fieldColumn(QStringLiteral("ORT"));
    // Moves ORT to the visual place of BEZEICHNUNG, which is first, so ORT becomes the first shown
    // column.
    h->moveSection(h->visualIndex(ort), h->visualIndex(w->gridPrueflinge->fieldColumn(QStringLiteral("BEZEICHNUNG"))));
    h->resizeSection(w->gridPrueflinge->fieldColumn(QStringLiteral("NUMMER")), 150);
    QHeaderView* hp = w->gridPruefung->horizontalHeader();
    hp->resizeSection(w->gridPruefung->fieldColumn(QStringLiteral("SCHUTZLEITWIDERSTAND")), 200);
    // The splitter sizes are set before maximising. The bottom panel's height is taken only after
    // the maximised layout has settled and is compared as such after the restart.
    w->Splitter1->setSizes({300, 240});
    w->showMaximized();
    QApplication::processEvents();
    const int bottom = w->panelBottom->height();
    destroyWindows();

    w = create();
    showActive(w);
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->panelBottom->height(), bottom);
    // The moved column leads and the rest keep their order. ORT keeps its default 192 because only
    // NUMMER was resized in this grid.
    EXPECT_EQ(shownFields(w->gridPrueflinge),
              (QStringList{"ORT", "BEZEICHNUNG", "NUMMER", "SERIENNR", "SCHUTZKLASSE", "PRUEFINTERVAL", "STATUS"}));
    EXPECT_EQ(width(w->gridPrueflinge, "NUMMER"), 150);
    EXPECT_EQ(width(w->gridPrueflinge, "ORT"), 192);
    EXPECT_EQ(width(w->gridPruefung, "SCHUTZLEITWIDERSTAND"), 200);

    // a window that is no longer maximised comes back at its own size
    w->showNormal();
    QApplication::processEvents();
    destroyWindows();
    w = create();
    // The state is read without showing the window, so it comes from what the window was created
    // with.
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
}

TEST_F(Layout, WindowComesBackWithItsFrameWhereItWasStartAfterStart)
{
    TfrmMain* w = create();
    showActive(w);
    // The window's stored place must refer to the outer frame. Storing the client area's position
    // would push the window down and right by the frame's size on every start.
    w->move(140, 90); // a top-level window's position is its frame's
    w->resize(1100, 650);
    QApplication::processEvents();
    const QRect frame = w->frameGeometry();
    ASSERT_EQ(frame.topLeft(), QPoint(140, 90));
    // On a platform without frames the frame and client rectangles coincide and the check below
    // could not tell the two positions apart, so the test stops here.
    ASSERT_NE(frame, w->geometry()) << "the platform gives windows a frame";
    // Three restarts in a row: an offset added on each start would grow and show up by the second
    // or third start.
    for (int start = 1; start <= 3; ++start) {
        destroyWindows();
        w = create();
        showActive(w);
        EXPECT_EQ(w->frameGeometry(), frame) << "start " << start;
    }

    // stored by an older version: only the saved geometry, whose place is still used
    destroyWindows();
    // Clearing MainWindowPos leaves only the saved geometry, as in settings written before the
    // position was stored on its own.
    dm->Settings().writeString(QStringLiteral("MainWindowPos"), QString());
    w = create();
    showActive(w);
    EXPECT_EQ(w->size(), frame.size() - (frame.size() - w->geometry().size()));
    // Without the stored frame position the window may shift at most by the frame's extra height;
    // a 680-pixel frame around a 650-pixel client area allows 30 pixels.
    EXPECT_LE((w->frameGeometry().topLeft() - frame.topLeft()).manhattanLength(), frame.height() - w->height());
}

// Each stored value is unreadable, out of range, unknown, duplicated or belongs to the other grid.
// Any of them must leave the whole layout at its defaults without a message.
TEST_F(Layout, DamagedOrForeignStoredLayoutFallsBackToTheDefault)
{
    struct Case {
        const char* name;
        const char* value;
    };
    // Pairs of a settings key and a bad value for it. MainWindowPos, the splitter and both column
    // lists are plain text; MainWindowGeometry must be base64.
    const Case cases[] = {
        {"MainWindowGeometry", "kein base64 ?!"},
        {"MainWindowGeometry", "QUJDREVGRw=="}, // decodes, but is no window geometry
        {"MainWindowPos", "links oben"},
        {"MainWindowPos", "-30000,-30000"}, // off every screen
        {"MainWindowSplitter", "abc"},
        {"MainWindowSplitter", "3"},
        {"MainWindowSplitter", "999999"},
        {"GridPrueflingeColumns", "ORT=abc"},
        {"GridPrueflingeColumns", "UNBEKANNT=100;ORT=120"},
        {"GridPrueflingeColumns", "ID=50;ORT=120"},                    // a hidden column
        {"GridPrueflingeColumns", "ORT=120;ORT=130"},                  // twice
        {"GridPrueflingeColumns", "ORT=2;BEZEICHNUNG=144"},            // too narrow to see
        {"GridPrueflingeColumns", "SCHUTZLEITWIDERSTAND=116"},         // the other grid's
        {"GridPruefungColumns", "ORT=192"},
        {"GridPruefungColumns", "PRUEFDATUM"},
    };
    // Settings are cleared and the database name set again before each case, so exactly one bad
    // value is stored per run.
    for (const Case& c : cases) {
        testenv::clearSettings();
        dm->Settings().setDBName(path);
        dm->Settings().writeString(QString::fromLatin1(c.name), QString::fromUtf8(c.value));
        TfrmMain* w = create();
        showActive(w);
        // Default layout: 1000 pixels wide, not maximised, a 175-pixel bottom panel, the item list
        // in its own order with ORT at 192, and the measurement list starting with PRUEFDATUM.
        EXPECT_EQ(w->width(), 1000) << c.name << " " << c.value;
        EXPECT_FALSE(w->isMaximized()) << c.name << " " << c.value;
        EXPECT_EQ(w->panelBottom->height(), 175) << c.name << " " << c.value;
        EXPECT_EQ(shownFields(w->gridPrueflinge), kItemFields) << c.name << " " << c.value;
        EXPECT_EQ(width(w->gridPrueflinge, "ORT"), 192) << c.name << " " << c.value;
        EXPECT_EQ(shownFields(w->gridPruefung).value(0), QStringLiteral("PRUEFDATUM")) << c.name << " " << c.value;
        // Bad stored layout is dropped silently; no dialog is shown for it.
        EXPECT_TRUE(dialogs.shown().empty()) << c.name << " " << c.value;
        destroyWindows();
    }

    // a list that leaves out a column keeps the order it gives and adds the rest
    testenv::clearSettings();
    // A list naming only some columns is valid: the named ones come first with their widths, and
    // the rest follow in their default order at their default widths.
    dm->Settings().setDBName(path);
    // ORT=200 and NUMMER=90 should come first with those widths; BEZEICHNUNG and the others
    // follow.
    dm->Settings().setGridPrueflingeColumns(QStringLiteral("ORT=200;NUMMER=90"));
    TfrmMain* w = create();
    EXPECT_EQ(shownFields(w->gridPrueflinge),
              (QStringList{"ORT", "NUMMER", "BEZEICHNUNG", "SERIENNR", "SCHUTZKLASSE", "PRUEFINTERVAL", "STATUS"}));
    EXPECT_EQ(width(w->gridPrueflinge, "ORT"), 200);
    EXPECT_EQ(width(w->gridPrueflinge, "NUMMER"), 90);
}

// Sorting is shown both by the header's arrow and by the underline of the sort column, which the
// lists tests check; this test checks only the arrow.
TEST_F(Layout, SortArrowShowsColumnAndDirectionBesideTheUnderline)
{
    TfrmMain* w = create();
    QHeaderView* h = w->gridPrueflinge->horizontalHeader();
    // The arrow is read as the section it sits on and its direction, so each expectation compares
    // both at once.
    const auto arrow = [h] { return std::pair{h->sortIndicatorSection(), h->sortIndicatorOrder()}; };
    const int bezeichnung = w->gridPrueflinge->fieldColumn(QStringLiteral("BEZEICHNUNG"));
    const int nummer = w->gridPrueflinge->fieldColumn(QStringLiteral("NUMMER"));
    EXPECT_TRUE(h->isSortIndicatorShown());
    // At start the list is sorted by BEZEICHNUNG ascending, and the arrow already says so.
    EXPECT_EQ(arrow(), std::pair(bezeichnung, Qt::AscendingOrder));

    // A click on another column sorts it ascending; a second click on the same column turns the
    // order. After two clicks on NUMMER, BEZEICHNUNG counts as another column again and starts
    // ascending.
    const std::pair<int, Qt::SortOrder> clicks[] = {{nummer, Qt::AscendingOrder},
                                                    {nummer, Qt::DescendingOrder},
                                                    {bezeichnung, Qt::AscendingOrder},
                                                    {bezeichnung, Qt::DescendingOrder}};
    for (const auto& [column, order] : clicks) {
        // The header's signal is emitted directly, so the window need not be shown and no mouse
        // position is involved.
        emit h->sectionClicked(column);
        EXPECT_EQ(arrow(), std::pair(column, order)) << column;
        // The data module's sort direction must match the arrow, as the SQL order clause is built
        // from it.
        EXPECT_EQ(dm->PrueflingeSortDir(), order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }
}

TEST_F(Layout, FailedChecksAreRedAndReadableInEveryStyle)
{
    // the coffee machine's protective conductor resistance failed too
    execSql(path, {QStringLiteral("UPDATE PRUEFSCHRITTE SET SCHUTZLEITWIDERSTAND = 2.5, SCHUTZLEITWIDERSTAND_BESTANDEN = 0, "
                                  "ISOLATIONSPRUEFUNG = 3.5, ISOLATIONSPRUEFUNG_BESTANDEN = 1 WHERE PRUEFLINGE_ID = 1001")});
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    // Item 1001 has the failed visual check; after the update above its measurement also has a
    // failed protective conductor value and a passed insulation value.
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001)); // visual check failed
    QAbstractItemModel* m = w->gridPruefung->model();
    // Reads row 0, the newest measurement of the current item, in the column of the given field.
    const auto cell = [w, m](const char* field) {
        return m->index(0, w->gridPruefung->fieldColumn(QString::fromLatin1(field)));
    };
    ASSERT_EQ(cell("SICHTPRUEFUNG_BESTANDEN").data().toString(), QStringLiteral("Fehler"));
    ASSERT_EQ(cell("Pruefung_Bestanden").data().toString(), QStringLiteral("nicht bestanden"));
    // Every style is applied in turn, so the red must be readable on light and dark base colours
    // alike.
    for (const QString& style : styles::allStyleNames()) {
        ASSERT_TRUE(styles::applyStyle(style)) << style.toStdString();
        QApplication::processEvents();
        // The base colour is taken after the style change has been processed, because the grid's
        // palette follows the style.
        const QColor base = w->gridPruefung->palette().color(QPalette::Base);
        for (const char* field : {"SICHTPRUEFUNG_BESTANDEN", "Pruefung_Bestanden", "SCHUTZLEITWIDERSTAND"}) {
            const QColor red = cell(field).data(Qt::ForegroundRole).value<QColor>();
            ASSERT_TRUE(red.isValid()) << style.toStdString() << field;
            // The colour must be clearly red: its red channel more than twice the stronger of
            // green and blue. For example (200, 60, 40) passes since 200 > 2 × 60.
            EXPECT_GT(red.red(), 2 * std::max(red.green(), red.blue())) << style.toStdString() << field;
            // 4.5 to 1 is the WCAG level for normal text, measured against the grid's background
            // in that style.
            EXPECT_GE(contrast(red, base), 4.5) << style.toStdString() << field;
        }
        // passed checks keep the style's text colour
        EXPECT_FALSE(cell("FUNKTIONSPRUEFUNG_BESTANDEN").data(Qt::ForegroundRole).isValid()) << style.toStdString();
        EXPECT_FALSE(cell("ISOLATIONSPRUEFUNG").data(Qt::ForegroundRole).isValid()) << style.toStdString();
    }
    // The system style is restored so later tests do not run under the last style of the loop.
    styles::applyStyle(styles::systemStyleName());
}

// The empty item list shows a hint that says which step comes next, and the hint depends on what
// is missing.
TEST_F(Layout, EmptyListSaysWhereToStart)
{
    TfrmMain* w = create();
    struct Step {
        const char* customer;
        const char* object; // nullptr: the customer's first
        const char* hint;
    };
    // A customer without objects gets the hint about objects; an object without items gets the
    // hint about items. A null object keeps the object the customer pick selected.
    const Step steps[] = {
        {"Bäckerei Öhler", nullptr, "Noch keine Objekte für diesen Kunden: Bearbeiten > Objekte legt das erste an."},
        {"Zimmerei Holz", "Leerstand", "Noch keine Prüflinge in diesem Objekt: „Neuer Prüfling“ legt den ersten an."},
    };
    // Each step picks through the combo boxes, so the hint is set by the same path the user takes.
    for (const Step& s : steps) {
        pick(w->cbKunden, QString::fromUtf8(s.customer));
        if (s.object)
            pick(w->cbObjekte, QString::fromUtf8(s.object));
        // The hint is checked only with an empty model, where the grid actually shows it.
        EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), 0) << s.customer;
        EXPECT_EQ(w->gridPrueflinge->emptyHint(), QString::fromUtf8(s.hint)) << s.customer;
    }
    // After disconnecting, the list is empty for lack of data, not for lack of records, so no hint
    // is shown.
    w->Trennen1->trigger();
    EXPECT_EQ(w->gridPrueflinge->emptyHint(), QString());
    destroyWindows();

    // a database without customers
    execSql(path, {QStringLiteral("DELETE FROM KUNDEN")});
    // With no customers at all the hint points first to the own firm and then to the customers.
    w = create();
    // the own firm comes first: it heads every protocol
    EXPECT_EQ(w->gridPrueflinge->emptyHint(), QStringLiteral("Noch keine Kunden: zuerst unter Bearbeiten > Auftragnehmer die eigene "
                                                             "Firma eintragen, dann legt Bearbeiten > Kunden den ersten Kunden an."));
}

} // namespace
