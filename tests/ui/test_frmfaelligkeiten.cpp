// "Fällige Prüfungen" over mainwindow.sql on 15.06.2025: the list and its sorting, the
// summary, the way to the item in the main window, the CSV export read back, and the
// printed list's pages.
#include "frmmain_fixture.h"

#include "app/core/clock.h"
#include "export/sheetreader.h"
#include "report/engine/reportengine.h"
#include "report/report_helpers.h"
#include "report/tpreviewext.h"
#include "ui/controls/dateedit.h"
#include "ui/controls/dbgrid.h"
#include "ui/frmfaelligkeiten.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

class Faelligkeiten : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Clock::setSource([] { return fb::wallClock(QDate(2025, 6, 15), QTime(8, 0)); });
        report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
    }
    void TearDown() override
    {
        TPreviewExt::setModalRunner({});
        report::setLayoutFileOverride(QString());
        Clock::setSource({});
        MainWindowTest::TearDown();
    }

    // The main window on Autohaus Ahrens / Halle Nord, and the list opened from the menu.
    TfrmFaelligkeiten* open()
    {
        storeSelection(2, 20, -1);
        TfrmMain* w = create();
        w->show();
        w->Faelligkeiten1->trigger();
        auto* f = w->findChild<TfrmFaelligkeiten*>();
        EXPECT_NE(f, nullptr);
        return f;
    }
    static QList<int> ids(TfrmFaelligkeiten* f)
    {
        QList<int> out;
        for (int r = 0; r < f->model().rowCount(); ++r)
            out << int(f->model().value(r, TFaelligkeiten::PRUEFLING_ID).toInt64());
        return out;
    }
    void addItems(int count)
    {
        fb::Statement st(&dm->Database, &dm->Transaction);
        st.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                                  "VALUES (:ID, 'Leuchte', :N, 'II', 'Flur', 12, 10)"));
        for (int i = 0; i < count; ++i) {
            st.setParam(0, fb::Value(6000 + i));
            st.setParam(1, fb::Value(100 + i));
            st.execute();
        }
        dm->Transaction.commitRetaining();
    }
};

TEST_F(Faelligkeiten, MenuItemSitsBelowBerichteAndOpensTheList)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    const QList<QAction*> items = win->Bearbeiten1->actions();
    EXPECT_EQ(items.indexOf(win->Faelligkeiten1), items.indexOf(win->AktuellenBerichterzeugen1) + 1);
    EXPECT_EQ(win->Faelligkeiten1->text(), QStringLiteral("Fälligkeiten"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Fällige Prüfungen"));
    EXPECT_EQ(f->dtBis->date(), QDate(2025, 7, 31));
    // never tested first, then the failed coffee machine (due at once), then the oldest due
    // date; the drill is due only in September
    EXPECT_EQ(ids(f), QList<int>({2000, 1004, 1003, 1001, 1100}));
    EXPECT_EQ(f->model().text(0, FaelligkeitenModel::Naechste), QStringLiteral("nie geprüft"));
    EXPECT_EQ(f->model().text(3, FaelligkeitenModel::Naechste), QStringLiteral("sofort"));
    EXPECT_EQ(f->model().text(3, FaelligkeitenModel::Letzte), QStringLiteral("01.03.2024"));
    EXPECT_EQ(f->model().text(3, FaelligkeitenModel::Ergebnis), QStringLiteral("Nicht bestanden"));
    EXPECT_EQ(f->model().text(4, FaelligkeitenModel::Ergebnis), QStringLiteral("Bestanden"));
    EXPECT_EQ(f->lbSumme->text(), QStringLiteral("5 Prüflinge fällig bis 31.07.2025 bei 2 Kunden – davon 2 überfällig, 3 nie geprüft"));
    EXPECT_EQ(f->lbKunden->text(), QStringLiteral("Autohaus Ahrens: 1  ·  Zimmerei Holz: 4"));

    // a second call brings the same window forward
    win->Faelligkeiten1->trigger();
    EXPECT_EQ(win->findChildren<TfrmFaelligkeiten*>().size(), 1);
}

TEST_F(Faelligkeiten, OverdueRowsAreRedAndEveryColumnSorts)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    f->dtBis->setDate(QDate(2025, 9, 30));
    f->btnAktualisieren->click();
    ASSERT_EQ(ids(f), QList<int>({2000, 1004, 1003, 1001, 1100, 1000}));
    const QAbstractItemModel* m = f->gridFaelligkeiten->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const bool red = m->index(r, 0).data(Qt::ForegroundRole).isValid();
        EXPECT_EQ(red, ids(f)[r] != 1000) << ids(f)[r]; // only the drill is not yet overdue
    }

    const struct {
        int column;
        Qt::SortOrder order;
        QList<int> ids;
    } cases[] = {
        {FaelligkeitenModel::Kunde, Qt::AscendingOrder, {2000, 1100, 1004, 1003, 1001, 1000}},
        {FaelligkeitenModel::Kunde, Qt::DescendingOrder, {1100, 1004, 1003, 1001, 1000, 2000}},
        {FaelligkeitenModel::Nummer, Qt::AscendingOrder, {2000, 1100, 1000, 1001, 1004, 1003}},
        {FaelligkeitenModel::Nummer, Qt::DescendingOrder, {1003, 1004, 1001, 2000, 1100, 1000}},
        {FaelligkeitenModel::Bezeichnung, Qt::AscendingOrder, {1003, 1000, 1100, 2000, 1001, 1004}},
        {FaelligkeitenModel::Ort, Qt::AscendingOrder, {1100, 2000, 1000, 1001, 1003, 1004}},
        {FaelligkeitenModel::Intervall, Qt::AscendingOrder, {1003, 2000, 1100, 1004, 1001, 1000}},
        {FaelligkeitenModel::Letzte, Qt::DescendingOrder, {1000, 1100, 1001, 2000, 1004, 1003}},
        {FaelligkeitenModel::Naechste, Qt::DescendingOrder, {1000, 1100, 1001, 2000, 1004, 1003}},
        {FaelligkeitenModel::Ergebnis, Qt::AscendingOrder, {2000, 1004, 1003, 1100, 1000, 1001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        f->gridFaelligkeiten->sortByColumn(c.column, c.order);
        EXPECT_EQ(ids(f), c.ids);
    }
    // a new read keeps the chosen order
    f->btnAktualisieren->click();
    EXPECT_EQ(ids(f), cases[std::size(cases) - 1].ids);
}

// No title is cut ("Kunde", "Objekt"), also in a narrow window: the list scrolls sideways.
TEST_F(Faelligkeiten, ColumnsShowTheirTitlesWholeAndScrollSideways)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    f->resize(500, f->height());
    QApplication::processEvents();
    QTableView* grid = f->gridFaelligkeiten;
    QHeaderView* h = grid->horizontalHeader();
    int total = 0;
    for (int c = 0; c < FaelligkeitenModel::ColumnCount; ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(grid->columnWidth(c), headerTitleWidth(h, c)) << title.toStdString();
        total += grid->columnWidth(c);
    }
    ASSERT_GT(total, grid->viewport()->width());
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    h->resizeSection(FaelligkeitenModel::Kunde, 5);
    EXPECT_EQ(grid->columnWidth(FaelligkeitenModel::Kunde), headerTitleWidth(h, FaelligkeitenModel::Kunde));
}

TEST_F(Faelligkeiten, FiltersByCustomer)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    const int i = f->cbKunde->findText(QStringLiteral("Zimmerei Holz"));
    ASSERT_GT(i, 0);
    f->cbKunde->setCurrentIndex(i);
    emit f->cbKunde->activated(i);
    EXPECT_EQ(ids(f), QList<int>({1004, 1003, 1001, 1100}));
    EXPECT_EQ(f->lbKunden->text(), QStringLiteral("Zimmerei Holz: 4"));
    f->dtBis->setDate(QDate(2024, 1, 1));
    f->btnAktualisieren->click();
    EXPECT_EQ(ids(f), QList<int>({1004, 1003, 1001})) << "a failed item is due whatever the day";
}

// "Fällig bis" is the date typed, whatever day the field showed; Enter reads the list
// again, a date that does not exist says so and leaves the list as it was.
TEST_F(Faelligkeiten, TypedDateIsTheListsDate)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    const struct {
        const char* keys;
        QDate bis;
        QList<int> ids;
        const char* message;
    } cases[] = {
        {"30.09.2025", QDate(2025, 9, 30), {2000, 1004, 1003, 1001, 1100, 1000}, ""},
        // a day the month shown (September) does not have
        {"31.12.2027", QDate(2027, 12, 31), {2000, 1004, 1003, 1001, 1100, 1000, 1002}, ""},
        {"1.1.24", QDate(2024, 1, 1), {2000, 1004, 1003, 1001}, ""},
        {"31.06.2025", QDate(2024, 1, 1), {2000, 1004, 1003, 1001}, "Den 31.06.2025 gibt es nicht: der Juni 2025 hat 30 Tage."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        dialogs.clear();
        f->dtBis->setFocus(Qt::ShortcutFocusReason);
        QTest::keyClicks(f->dtBis, c.keys);
        QTest::keyClick(f->dtBis, Qt::Key_Return);
        EXPECT_EQ(f->dtBis->date(), c.bis);
        EXPECT_EQ(ids(f), c.ids);
        EXPECT_EQ(dialogs.messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
    // the button reads a typed date too
    QTest::keyClick(f->dtBis, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->dtBis, "30.09.2025");
    f->btnAktualisieren->click();
    EXPECT_EQ(ids(f), QList<int>({2000, 1004, 1003, 1001, 1100, 1000}));
}

// Double click and Enter choose customer, object and item in the main window.
TEST_F(Faelligkeiten, GoesToTheItemInTheMainWindow)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(win->cbKunden->currentText(), QStringLiteral("Autohaus Ahrens"));

    QTableView* grid = f->gridFaelligkeiten;
    const int row1100 = ids(f).indexOf(1100);
    emit grid->doubleClicked(f->model().index(row1100, 0));
    EXPECT_EQ(win->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(win->cbObjekte->currentText(), QStringLiteral("Büro"));
    EXPECT_EQ(current("ID"), QStringLiteral("1100"));
    EXPECT_EQ(win->cbPruefungen->currentText(), QStringLiteral("Büro 2024"));

    // same customer, other object, by the keyboard
    grid->setCurrentIndex(f->model().index(ids(f).indexOf(1003), 2));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(win->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(win->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
    EXPECT_EQ(current("ID"), QStringLiteral("1003"));
    EXPECT_EQ(win->gridPrueflinge->model()->rowCount(), 5);

    // and back to the other customer
    emit grid->doubleClicked(f->model().index(ids(f).indexOf(2000), 0));
    EXPECT_EQ(win->cbKunden->currentText(), QStringLiteral("Autohaus Ahrens"));
    EXPECT_EQ(win->cbObjekte->currentText(), QStringLiteral("Halle Nord"));
    EXPECT_EQ(current("ID"), QStringLiteral("2000"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();

    // an item deleted since the list was read
    {
        fb::Statement st(&dm->Database, &dm->Transaction);
        st.prepare(QStringLiteral("DELETE FROM PRUEFLINGE WHERE ID = 1004"));
        st.execute();
        dm->Transaction.commitRetaining();
    }
    emit grid->doubleClicked(f->model().index(ids(f).indexOf(1004), 0));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("nicht mehr vorhanden")));
}

// Disconnecting empties the list instead of leaving rows of a closed data set on screen;
// after connecting again it reads them anew.
TEST_F(Faelligkeiten, FollowsTheConnection)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->model().rowCount(), 5);
    win->Trennen1->trigger();
    EXPECT_EQ(f->model().rowCount(), 0);
    EXPECT_TRUE(f->lbSumme->text().isEmpty());
    f->btnAktualisieren->click();
    f->btnExportieren->click(); // nothing to export: no dialog
    EXPECT_EQ(f->model().rowCount(), 0);
    EXPECT_TRUE(dialogs.shown().empty());
    win->Verbinden1->trigger();
    win->Faelligkeiten1->trigger();
    EXPECT_EQ(f->model().rowCount(), 5);
}

TEST_F(Faelligkeiten, ExportsTheListAsCsvInTheOrderShown)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    f->gridFaelligkeiten->sortByColumn(FaelligkeitenModel::Nummer, Qt::AscendingOrder);
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("faellig.csv"));
    dialogs.answerPath(csvPath);
    f->btnExportieren->click();
    EXPECT_EQ(dialogs.lastFileRequest.proposedName, QStringLiteral("Fälligkeitsliste 2025-07-31.csv"));
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_TRUE(data.startsWith("\xEF\xBB\xBF"));
    const std::vector<QStringList> want = {
        {"Kunde", "Objekt", "Nummer", "Bezeichnung", "Ort", "Schutzklasse", "Intervall (Monate)", "Letzte Prüfung", "Nächste Prüfung",
         "Letztes Ergebnis", "Status"},
        {"Autohaus Ahrens", "Halle Nord", "1", "Hebebühne", "Halle", "I", "12", "", "", "", "nie geprüft"},
        {"Zimmerei Holz", "Büro", "1", "Drucker", "Empfang", "I", "12", "02.05.2024", "02.05.2025", "Bestanden", "überfällig"},
        // failed: due again from the day it failed
        {"Zimmerei Holz", "Werkstatt", "2", "Kaffeemaschine", "Küche", "II", "12", "01.03.2024", "01.03.2024", "Nicht bestanden",
         "nicht bestanden"},
        {"Zimmerei Holz", "Werkstatt", "3", "Verlängerung", "lager Ost", "III", "12", "", "", "", "nie geprüft"},
        {"Zimmerei Holz", "Werkstatt", "21", "bandsäge", "Lager", "I", "6", "", "", "", "nie geprüft"},
    };
    // read back as an import would: every field as text
    std::vector<QStringList> got;
    for (const auto& row : exporter::readCsv(data).rows) {
        QStringList texts;
        for (const QVariant& v : row)
            texts << (v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : v.toString());
        while (texts.size() < want.front().size())
            texts << QString();
        got.push_back(texts);
    }
    EXPECT_EQ(got, want);

    // a folder that is gone: a message, no file
    dialogs.answerPath(dir.filePath(QStringLiteral("weg/faellig.csv")));
    f->btnExportieren->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("existiert nicht")));
}

// Groups by customer and object, a header continued on the next page: the page count of
// a long list follows from the band heights (body 156 mm, customer 17, object 14, row 6).
TEST_F(Faelligkeiten, ReportHasThePagesTheBandsNeed)
{
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    report::PageStream pages;
    ASSERT_TRUE(f->generateReport(pages));
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.orientation, QPageLayout::Landscape);

    f->dtBis->setDate(QDate(2020, 1, 1));
    f->cbKunde->setCurrentIndex(f->cbKunde->findText(QStringLiteral("Autohaus Ahrens")));
    f->btnAktualisieren->click();
    ASSERT_EQ(ids(f), QList<int>({2000}));
    ASSERT_TRUE(f->generateReport(pages));
    EXPECT_EQ(pages.count(), 1);
    f->chkInaktive->setChecked(true);
    f->dtBis->setDate(QDate(2000, 1, 1));
    f->cbKunde->setCurrentIndex(f->cbKunde->findText(QStringLiteral("Bäckerei Öhler")));
    f->btnAktualisieren->click();
    ASSERT_EQ(f->model().rowCount(), 0);
    ASSERT_TRUE(f->generateReport(pages)); // the no-data band
    EXPECT_EQ(pages.count(), 1);

    // page 1: Autohaus 17+14+6, Zimmerei 17 + Büro 14+6, Werkstatt 14 + 11 rows; then
    // 31 mm of repeated headers and 20 rows a page for the other 142 of 153
    addItems(150);
    f->cbKunde->setCurrentIndex(0);
    f->dtBis->setDate(QDate(2025, 7, 31));
    f->btnAktualisieren->click();
    ASSERT_EQ(f->model().rowCount(), 155);
    ASSERT_TRUE(f->generateReport(pages));
    EXPECT_EQ(pages.count(), 9);

    // the preview shows the same pages and proposes the report's name for the PDF
    int previewPages = -1;
    QString title, pdfName;
    TPreviewExt::setModalRunner([&](TPreviewExt& w) {
        previewPages = w.FInputStream.count();
        title = w.windowTitle();
        pdfName = w.proposedPdfName();
    });
    f->btnDrucken->click();
    EXPECT_EQ(previewPages, 9);
    EXPECT_EQ(title, QStringLiteral("Fälligkeitsliste"));
    EXPECT_EQ(pdfName, QStringLiteral("Fälligkeitsliste.pdf"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    dialogs.answerPath(pdf);
    f->btnPDF->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(reportfixture::pdfPages(pdf), 9);
    // each group's header counts its rows; a page going on with a group repeats its headers
    const QString first = reportfixture::pdfText(pdf, 1).simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("Fälligkeitsliste"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Prüfungen fällig bis 31.07.2025")));
    EXPECT_TRUE(first.contains(QStringLiteral("Autohaus Ahrens Fällige Prüflinge: 1")));
    EXPECT_TRUE(first.contains(QStringLiteral("Zimmerei Holz Fällige Prüflinge: 154"))) << first.toStdString();
    for (const char* text : {"Objekt: Büro", "Objekt: Werkstatt", "153 fällig"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    const QString second = reportfixture::pdfText(pdf, 2).simplified();
    EXPECT_TRUE(second.contains(QStringLiteral("Zimmerei Holz Fällige Prüflinge: 154"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Objekt: Werkstatt")));
    EXPECT_TRUE(second.contains(QStringLiteral("153 fällig")));
    EXPECT_FALSE(second.contains(QStringLiteral("Autohaus")));
}

// Pictures for a person to look at: only when OHMVISTA_SCREENSHOT_DIR names a folder.
TEST_F(Faelligkeiten, Screenshots)
{
    const QString dir = qEnvironmentVariable("OHMVISTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "OHMVISTA_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    TfrmFaelligkeiten* f = open();
    ASSERT_NE(f, nullptr);
    // a realistic office: several customers with addresses, objects and measured items
    {
        fb::Statement st(&dm->Database, &dm->Transaction);
        auto run = [&st](const QString& sql) {
            st.prepare(sql);
            st.execute();
        };
        const char* kunden[] = {"Stadtwerke Neustadt", "Kita Sonnenschein e. V.", "Hotel Zur Post GmbH", "Dr. med. Özdemir",
                                "Schreinerei Bäumler"};
        const char* objekte[] = {"Verwaltung", "Werkhof", "Küche", "Praxisräume"};
        const char* geraete[] = {"Wasserkocher", "Kaffeevollautomat", "Staubsauger", "Monitor 27\"", "Verlängerung 10 m",
                                 "Mehrfachsteckdose", "Bohrhammer", "Kühlschrank", "Laserdrucker", "Heizlüfter"};
        int item = 7000, pruefung = 700;
        for (int k = 0; k < 5; ++k) {
            run(QStringLiteral("INSERT INTO KUNDEN (ID, AKTIV, NAME, STRASSE, PLZ, ORT, TELEFON) VALUES (%1, 1, '%2', 'Am Markt %3', '71100', 'Neustadt', '07123 4567-%3')")
                    .arg(60 + k)
                    .arg(QString::fromUtf8(kunden[k]))
                    .arg(k + 1));
            for (int o = 0; o < 2; ++o) {
                const int oid = 600 + k * 10 + o;
                run(QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, STRASSE, PLZ, ORT, KUNDEN_ID) VALUES (%1, 1, '%2', 'Ringstraße %3', '71100', 'Neustadt', %4)")
                        .arg(oid)
                        .arg(QString::fromUtf8(objekte[(k + o) % 4]))
                        .arg(oid % 50)
                        .arg(60 + k));
                run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                                   "VALUES (%1, 'Prüfung 2024', '2024-06-01', '2025-06-01', 'Meier', 'S', 'G', %2)")
                        .arg(++pruefung)
                        .arg(oid));
                for (int i = 0; i < 6 + k; ++i) {
                    ++item;
                    run(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                                       "VALUES (%1, '%2', %3, '%4', 'Raum %5', %6, %7)")
                            .arg(item)
                            .arg(QString::fromUtf8(geraete[(item + k) % 10]))
                            .arg(i + 1)
                            .arg(QStringLiteral("I,II,III").split(QLatin1Char(','))[item % 3])
                            .arg(100 + i)
                            .arg(i % 3 == 0 ? 6 : 12)
                            .arg(oid));
                    if (i % 5 != 4)
                        run(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) "
                                           "VALUES (%1, %2, '%3', %4, 1)")
                                .arg(item)
                                .arg(pruefung)
                                .arg(QDate(2024, 6, 1).addDays((item * 37) % 300).toString(Qt::ISODate))
                                .arg(item % 7 == 0 ? 0 : 1));
                }
            }
        }
        dm->Transaction.commitRetaining();
    }
    f->fillCbKunde();
    f->dtBis->setDate(QDate(2025, 9, 30));
    f->btnAktualisieren->click();
    QApplication::processEvents();
    f->grab().save(QDir(dir).filePath(QStringLiteral("faelligkeiten.png")));
    report::PageStream pages;
    ASSERT_TRUE(f->generateReport(pages));
    report::savePdf(pages, QDir(dir).filePath(QStringLiteral("faelligkeitsliste.pdf")));
}

} // namespace
