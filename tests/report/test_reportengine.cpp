// The report engine over the real layout file: pages per report and filter, the texts a
// customer reads in the PDF, long texts, layout errors, PDF writing failures, copies.
#include "app/core/umisc.h"
#include "common/dm_fixture.h"
#include "common/test_env.h"
#include "data/reportconnections.h"
#include "report/engine/batchexport.h"
#include "report/engine/reportengine.h"
#include "report_fixture.h"
#include "report_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <map>
#include <unistd.h>

using namespace report;
using reportfixture::pdfPages;
using reportfixture::pdfText;

namespace {

class ReportEngineTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        reportfixture::fill(dm->Database, dm->Transaction, 30);
        dm->dsetAuftragnehmer->close();
        dm->dsetAuftragnehmer->open();
        setupReportConnections(connections, *dm);
        engine.loadFromFile(QStringLiteral(OHMVISTA_LAYOUT_FILE));
        engine.setConnections(&connections);
    }

    // Generates as the report window does for its four choices.
    PageStream run(int pruefung, int mode, bool inventory = false)
    {
        ds::DataSet& rows = *dm->dsetReportGesamt;
        rows.close();
        rows.tag = mode;
        rows.setFiltered(mode != 0);
        rows.setParam(0, fb::Value(pruefung));
        rows.open();
        dm->openGrenzwertDataSets();
        EXPECT_TRUE(engine.selectReport(inventory ? QStringLiteral("Inventarliste") : QStringLiteral("Pruefungen")));
        engine.setOrientation(inventory ? QPageLayout::Landscape : QPageLayout::Portrait);
        PageStream s;
        engine.generate(s);
        return s;
    }

    QString save(const PageStream& s)
    {
        const QString pdf = testenv::freshPath(QStringLiteral("bericht.pdf"));
        savePdf(s, pdf);
        // Kept for a look by hand when asked for.
        const QString keep = qEnvironmentVariable("OHMVISTA_REPORT_DIR");
        if (!keep.isEmpty()) {
            const QString name = QStringLiteral("%1-%2.pdf").arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())).arg(++m_saved);
            QFile::remove(QDir(keep).filePath(name));
            QFile::copy(pdf, QDir(keep).filePath(name));
        }
        return pdf;
    }

    // A remark of `length` characters on item 2, with a line break before its last sentence.
    QString setLongRemark(int length)
    {
        QString remark = QStringLiteral("Gehäuse gerissen. ");
        for (int i = 1; remark.size() < length; ++i)
            remark += QStringLiteral("Mangel %1: Zugentlastung der Anschlussleitung lose, Isolierung beschädigt. ").arg(i);
        const QString end = QStringLiteral("\nEnde des Befunds: Gerät gesperrt und dem Kunden übergeben am 04.03.2024.");
        remark = (remark.left(length - 100).trimmed() + end).left(length);
        exec(QStringLiteral("UPDATE PRUEFSCHRITTE SET BEMERKUNG = '%1' WHERE PRUEFLINGE_ID = 1002").arg(remark));
        return remark;
    }

    ReportConnections connections;
    ReportEngine engine;
    int m_saved = 0;
};

TEST_F(ReportEngineTest, ProtocolsFollowTheResultFilterOnePagePerItem)
{
    const int failed = reportfixture::failedCount(30);
    const struct {
        int mode;
        int pages;
        bool passedShown, failedShown;
    } cases[] = {
        {0, 30, true, true},
        {1, 30 - failed, true, false},
        {2, failed, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const PageStream s = run(3, c.mode);
        ASSERT_EQ(s.count(), c.pages);
        EXPECT_EQ(s.orientation, QPageLayout::Portrait);
        const QString pdf = save(s);
        EXPECT_EQ(pdfPages(pdf), c.pages);
        const QString text = pdfText(pdf);
        EXPECT_EQ(text.contains(QStringLiteral("Die Prüfung wurde bestanden")), c.passedShown);
        EXPECT_EQ(text.contains(QStringLiteral("Die Prüfung wurde nicht bestanden")), c.failedShown);
        EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von %1").arg(c.pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von %1").arg(c.pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("Elektro Schäfer GmbH")));
        EXPECT_TRUE(text.contains(QStringLiteral("Großküchenausstattung")));
    }
}

TEST_F(ReportEngineTest, OneProtocolCarriesItsItemInspectionAndValues)
{
    const PageStream s = run(3, 0);
    // item 1: class II (1 % 4), remark, 24 months, insulation 250,50 MOhm
    const QString text = pdfText(save(s), 1);
    for (const char* expected : {"Prüfprotokoll", "1-3", "Kaffeemaschine", "Werkstatt 1", "24 Monate", "Bosch", "SN-7919-ÄÖÜ",
                                 "Wiederholungsprüfung 2024", "04.03.2024", "Jürgen Weiß", "Gossen Metrawatt Secutest Pro",
                                 "SN 4471-0815", "250,50", "MOhm", "Min. 2,00 MOhm", "Keine Mängel", "Netzstecker erneuert",
                                 "04.03.2026", "Unterschrift des Prüfers", "Seite 1 von 30"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // item 3 has the variable cable length
    EXPECT_TRUE(pdfText(save(s), 3).contains(QStringLiteral("Leitungslänge 12,5 m")));
}

TEST_F(ReportEngineTest, FailedOnAnInspectionWhereAllPassedGivesNoItemPage)
{
    const PageStream s = run(4, 2);
    ASSERT_EQ(s.count(), 1);
    const QString text = pdfText(save(s));
    EXPECT_FALSE(text.contains(QStringLiteral("Regalleuchte")));
    EXPECT_TRUE(text.contains(QStringLiteral("keine gemessenen Prüflinge")));
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1")));
    // and no inspection at all (-1) the same
    EXPECT_EQ(run(-1, 0).count(), 1);
}

TEST_F(ReportEngineTest, InventoryIsLandscapeWithTheColumnTitlesOnEveryPage)
{
    const PageStream s = run(3, 0, true);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.orientation, QPageLayout::Landscape);
    const QString pdf = save(s);
    EXPECT_TRUE(reportfixture::pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")));
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("Bezeichnung")));
        EXPECT_TRUE(text.contains(QStringLiteral("Nächste Prüf.")));
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von 2").arg(page)));
        EXPECT_TRUE(text.contains(QStringLiteral("Großküchenausstattung")));
    }
    // every item once, in number order across the pages
    const QString all = pdfText(pdf);
    EXPECT_TRUE(all.contains(QStringLiteral("Defekt")));
    EXPECT_TRUE(all.contains(QStringLiteral("Keine Mängel")));
    EXPECT_LT(pdfText(pdf, 1).indexOf(QStringLiteral("Kaffeemaschine")), pdfText(pdf, 1).indexOf(QStringLiteral("Föhn")));
    EXPECT_TRUE(pdfText(pdf, 2).contains(QStringLiteral("Verlängerungskabel")));
}

TEST_F(ReportEngineTest, LongTextsAreCutNotRunIntoTheirNeighbours)
{
    // item 7 has the 50-character name; in the inventory its column is narrower than that
    const QString inventory = pdfText(save(run(3, 0, true)), 1);
    EXPECT_FALSE(inventory.contains(reportfixture::longItem()));
    EXPECT_TRUE(inventory.contains(QStringLiteral("Gefrierschrank Küche")));
    EXPECT_TRUE(inventory.contains(QStringLiteral("…")));
    // in the protocol the 60-character customer breaks into two lines, keeping all of it
    const QString protocol = pdfText(save(run(3, 0)), 1).simplified();
    EXPECT_TRUE(protocol.contains(reportfixture::longCustomer().simplified())) << protocol.toStdString();
}

TEST_F(ReportEngineTest, EveryPageShowsItsOwnReportNumberInHeaderAndFooter)
{
    // the stream the window keeps and the file the command line writes page by page
    const PageStream s = run(3, 0);
    const QString direct = testenv::freshPath(QStringLiteral("direkt.pdf"));
    engine.generatePdf(direct);
    for (const QString& pdf : {save(s), direct}) {
        const QStringList pages = reportfixture::pdfPageTexts(pdf);
        ASSERT_EQ(pages.size(), 30);
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // header and footer, the last page too
            const QString own = QStringLiteral("%1-3").arg(i + 1);
            EXPECT_EQ(reportfixture::reportNumbers(pages[i], 3), (QStringList{own, own}));
            EXPECT_TRUE(pages[i].contains(QStringLiteral("Bericht-Nr. %1").arg(own)));
            EXPECT_TRUE(pages[i].contains(QStringLiteral("Seite %1 von 30").arg(i + 1)));
        }
    }
}

TEST_F(ReportEngineTest, RowsReadInPartsGiveTheSamePages)
{
    // the command line reads the rows a few at a time; parts of 4 over 30 items, filtered
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        const PageStream whole = run(3, mode);
        const QStringList expected = reportfixture::pdfPageTexts(save(whole));
        const QString pdf = testenv::freshPath(QStringLiteral("teile.pdf"));
        engine.generatePdf(pdf, report::reportRowParts(*dm, 3, 4));
        const QStringList pages = reportfixture::pdfPageTexts(pdf);
        ASSERT_EQ(pages.size(), expected.size());
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(reportfixture::reportNumbers(pages[i], 3), reportfixture::reportNumbers(expected[i], 3));
            EXPECT_EQ(reportfixture::reportNumbers(pages[i], 3).size(), 2);
        }
    }
    // no row at all
    run(-1, 0);
    const QString empty = testenv::freshPath(QStringLiteral("leer.pdf"));
    engine.generatePdf(empty, report::reportRowParts(*dm, -1, 4));
    EXPECT_TRUE(pdfText(empty).contains(QStringLiteral("keine gemessenen Prüflinge")));
}

TEST_F(ReportEngineTest, LongRemarkIsPrintedWholeOnAContinuationPage)
{
    // 2,000 characters with a line break, on item 2
    const QString remark = setLongRemark(2000);
    const PageStream s = run(3, 0);
    ASSERT_EQ(s.count(), 31);
    const QStringList pages = reportfixture::pdfPageTexts(save(s));
    ASSERT_EQ(pages.size(), 31);
    // pages 2 and 3 are protocol 2-3 with its header and footer, counted in "von 31"
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(reportfixture::reportNumbers(pages[page - 1], 3), (QStringList{QStringLiteral("2-3"), QStringLiteral("2-3")}));
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("Prüfprotokoll")));
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("Seite %1 von 31").arg(page)));
    }
    EXPECT_TRUE(pages[3].contains(QStringLiteral("Bericht-Nr. 3-3")));
    // every word of it, in order, and the line break kept: the last sentence begins a line
    const QString both = pages[1] + pages[2];
    const QString flat = both.simplified();
    qsizetype at = 0;
    for (const QString& word : remark.simplified().split(QLatin1Char(' '))) {
        at = flat.indexOf(word, at);
        ASSERT_GE(at, 0) << word.toStdString() << "\n" << both.toStdString();
        at += word.size();
    }
    EXPECT_TRUE(both.contains(QStringLiteral("\nEnde des Befunds:")));
    EXPECT_FALSE(both.contains(QStringLiteral("…")));
    // the remark fits on a page of its own, so it goes there whole; what followed it goes on with it
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Gehäuse gerissen.")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Gehäuse gerissen.")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Ergebnis:")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Unterschrift des Prüfers")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Unterschrift des Prüfers")));
}

TEST_F(ReportEngineTest, ProtocolBlocksAreNotSplitAtAPageBreak)
{
    // Remarks of these lengths bring a block to the page end: the signature (600), the
    // remark itself (2,000), the signature below a remark moved to a page of its own
    // (5,600). Each block stays whole on one page; a remark taller than a page is cut
    // (see below).
    const struct Unit {
        const char* name;
        QStringList marks;
    } units[] = {
        {"Messwerte", {QStringLiteral("Prüfungen und Messwerte"), QStringLiteral("Sichtprüfung"), QStringLiteral("Funktionsprüfung")}},
        {"Ergebnis", {QStringLiteral("Ergebnis:"), QStringLiteral("Die Prüfung wurde")}},
        {"Bemerkung", {QStringLiteral("Gehäuse gerissen."), QStringLiteral("Ende des Befunds")}},
        {"Unterschrift",
         {QStringLiteral("Datum der Prüfung"), QStringLiteral("Nächste Prüfung"), QStringLiteral("Ort, Datum"), QStringLiteral("Unterschrift des Prüfers")}},
    };
    for (int length : {600, 2000, 5600}) {
        SCOPED_TRACE(length);
        setLongRemark(length);
        const QStringList all = reportfixture::pdfPageTexts(save(run(3, 0)));
        QStringList pages; // those of protocol 2-3
        for (const QString& page : all)
            if (reportfixture::reportNumbers(page, 3).value(0) == QLatin1String("2-3"))
                pages << page;
        ASSERT_FALSE(pages.isEmpty());
        for (const Unit& u : units) {
            SCOPED_TRACE(u.name);
            QList<int> on;
            for (int i = 0; i < pages.size(); ++i)
                for (const QString& mark : u.marks)
                    if (pages[i].contains(mark) && !on.contains(i))
                        on << i;
            EXPECT_EQ(on.size(), 1) << pages.join(QStringLiteral("\n=== Seite ===\n")).toStdString();
            if (on.size() == 1) {
                for (const QString& mark : u.marks)
                    EXPECT_TRUE(pages[on.front()].contains(mark)) << mark.toStdString();
            }
        }
    }
}

TEST_F(ReportEngineTest, ListRowsStayWholeOnAPageUnlessTallerThanOne)
{
    // A list whose rows grow with their remark, as an inventory row would; each row's
    // first and last line tell the page it begins and ends on.
    engine.setLayout(parseLayout(QByteArrayLiteral(
        "<reports><report name='Liste' margins='15,12,15,10' font='DejaVu Sans' font-size='9'>"
        "<page-header height='10'><text x='0' y='0' w='100' h='6'>Liste</text></page-header>"
        "<detail connection='rvDsetPruefschritte' height='12'>"
        "<text x='0' y='0' w='60' h='2'>Anfang {PRUEFLING_NUMMER}</text>"
        "<text x='0' y='4.5' w='170' h='4.5' grow='true'>{BEMERKUNG}</text>"
        "<text x='0' y='9' w='60' h='3'>Ende {PRUEFLING_NUMMER}</text>"
        "<line x1='0' y1='12' x2='170' y2='12'/>"
        "</detail>"
        "<page-footer height='8'><text x='0' y='2' w='100' h='5'>Seite {page} von {pages}</text></page-footer>"
        "</report></reports>"), QStringLiteral("liste.rav")));
    // item 2's remark: short, nearly a page (it moves to the next page whole), more than a page
    for (int length : {0, 2000, 9000}) {
        SCOPED_TRACE(length);
        if (length > 0)
            setLongRemark(length);
        ds::DataSet& rows = *dm->dsetReportGesamt;
        rows.close();
        rows.setFiltered(false);
        rows.setParam(0, fb::Value(3));
        rows.open();
        ASSERT_TRUE(engine.selectReport(QStringLiteral("Liste")));
        engine.setOrientation(QPageLayout::Portrait);
        PageStream s;
        engine.generate(s);
        const QStringList pages = reportfixture::pdfPageTexts(save(s));
        ASSERT_GE(pages.size(), 2);
        std::map<int, QList<int>> begins, ends; // item number: pages
        const QRegularExpression mark(QStringLiteral("^(Anfang|Ende) (\\d+)$"), QRegularExpression::MultilineOption);
        for (int p = 0; p < pages.size(); ++p)
            for (auto it = mark.globalMatch(pages[p]); it.hasNext();) {
                const auto m = it.next();
                (m.captured(1) == QLatin1String("Anfang") ? begins : ends)[m.captured(2).toInt()] << p + 1;
            }
        for (int n = 1; n <= 30; ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(begins[n].size(), 1);
            ASSERT_EQ(ends[n].size(), 1);
            if (n == 2 && length == 9000)
                EXPECT_GT(ends[n].front(), begins[n].front());
            else
                EXPECT_EQ(ends[n].front(), begins[n].front());
        }
    }
}

TEST_F(ReportEngineTest, RemarkTallerThanAPageGoesOnWithItsFrameOpenAtTheCut)
{
    const QString remark = setLongRemark(9000);
    const QString pdf = save(run(3, 0));
    const QStringList all = reportfixture::pdfPageTexts(pdf);
    QList<int> pages; // 1-based, those of protocol 2-3
    for (int i = 0; i < all.size(); ++i)
        if (reportfixture::reportNumbers(all[i], 3).value(0) == QLatin1String("2-3"))
            pages << i + 1;
    ASSERT_GE(pages.size(), 3);
    // all of it, in order
    QString text;
    for (int page : pages)
        text += all[page - 1];
    const QString flat = text.simplified();
    qsizetype at = 0;
    for (const QString& word : remark.simplified().split(QLatin1Char(' '))) {
        at = flat.indexOf(word, at);
        ASSERT_GE(at, 0) << word.toStdString();
        at += word.size();
    }
    // The frame (175 mm wide from the left margin at 20 mm) is open where a page ends and
    // where the next one goes on; it is closed only below the remark's last line. The body
    // of a page lies between the header's rule (27 mm) and the footer (275 mm).
    const double dpi = 200, left = 20, right = 195, bodyTop = 28.5, bodyEnd = 274.5;
    const QString lastWords = QStringLiteral("Ende des Befunds");
    for (int n = 0; n < pages.size(); ++n) {
        const int page = pages[n];
        SCOPED_TRACE(page);
        const QImage image(reportfixture::pdfPagePng(pdf, page, int(dpi), testenv::freshPath(QStringLiteral("seite"))));
        ASSERT_FALSE(image.isNull());
        const bool first = n == 0, last = all[page - 1].contains(lastWords);
        // on the first page the frame begins below the remark's title (12 + 17 + 196.5 mm)
        const double from = first ? 29 + 196.5 + 0.5 : bodyTop;
        const std::vector<double> rules = reportfixture::horizontalRules(image, dpi, left + 1, right - 1, from, bodyEnd);
        EXPECT_EQ(rules.size(), last ? 1u : 0u) << (rules.empty() ? -1 : rules.front());
        if (last)
            break;
        // and its sides run to the cut, and on from the top of the next page
        EXPECT_GT(reportfixture::verticalRuleShare(image, dpi, left, from, 265), 0.98);
        EXPECT_GT(reportfixture::verticalRuleShare(image, dpi, right, from, 265), 0.98);
        if (!first) {
            EXPECT_GT(reportfixture::verticalRuleShare(image, dpi, left, 29, 31), 0.98);
        }
    }
}

TEST_F(ReportEngineTest, LongDescriptionWrapsInTheProtocol)
{
    // item 7 has the 50-character description
    const QString text = pdfText(save(run(3, 0)), 7);
    EXPECT_TRUE(text.simplified().contains(reportfixture::longItem())) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("…")));
    // and the protocol stays on its page
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 7 von 30")));
}

TEST_F(ReportEngineTest, PdfIsPdfA1bWithTheReportsTitleAuthorAndCreator)
{
    const struct {
        int mode;
        bool inventory;
        const char* title;
    } cases[] = {
        {0, false, "Prüfprotokolle Wiederholungsprüfung 2024"},
        {0, true, "Inventarliste Verwaltungsgebäude Süd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const PageStream s = run(3, c.mode, c.inventory);
        const QString direct = testenv::freshPath(QStringLiteral("direkt.pdf"));
        engine.generatePdf(direct);
        for (const QString& pdf : {save(s), direct}) {
            EXPECT_EQ(reportfixture::pdfInfo(pdf, QStringLiteral("Title")), QString::fromUtf8(c.title));
            EXPECT_EQ(reportfixture::pdfInfo(pdf, QStringLiteral("Creator")), QStringLiteral("Ohmvista ") + getFileVersion());
            const auto [metaRc, xmp] = reportfixture::runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
            EXPECT_TRUE(xmp.contains(QStringLiteral("pdfaid:part=\"1\""))) << xmp.toStdString();
            EXPECT_TRUE(xmp.contains(QStringLiteral("pdfaid:conformance=\"B\"")));
            EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:li>Elektro Schäfer GmbH</rdf:li>"))) << xmp.toStdString();
            EXPECT_TRUE(xmp.contains(QString::fromUtf8(c.title)));
            // every font embedded
            const auto [fontsRc, fonts] = reportfixture::runTool(QStringLiteral("pdffonts"), {pdf});
            ASSERT_EQ(fontsRc, 0);
            const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
            ASSERT_FALSE(rows.isEmpty());
            for (const QString& row : rows)
                EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
            const auto [qpdfRc, qpdfOut] = reportfixture::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
            if (qpdfRc == -2)
                ADD_FAILURE() << "qpdf is missing: scripts/install-deps.sh installs it";
            else
                EXPECT_EQ(qpdfRc, 0) << qpdfOut.toStdString();
        }
    }
    // a report without rows still says what it is
    EXPECT_EQ(reportfixture::pdfInfo(save(run(-1, 0)), QStringLiteral("Title")), QStringLiteral("Prüfprotokolle"));
}

TEST_F(ReportEngineTest, AbortFromTheProgressLeavesNoPages)
{
    QStringList events;
    engine.onStart = [&] { events << QStringLiteral("start"); };
    engine.onPage = [&](int page) {
        events << ReportEngine::progressText(page);
        if (page == 2)
            engine.abort();
    };
    engine.onEnd = [&] { events << QStringLiteral("end"); };
    const PageStream s = run(3, 0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(events, (QStringList{QStringLiteral("start"), QStringLiteral("Generiere Seite 1"), QStringLiteral("Generiere Seite 2"),
                                   QStringLiteral("end")}));
}

TEST_F(ReportEngineTest, PageRangeWithCopiesReplaysTheStream)
{
    const PageStream s = run(3, 0);
    const QString pdf = testenv::freshPath(QStringLiteral("kopien.pdf"));
    {
        QPdfWriter w(pdf);
        w.setPageLayout(s.pageLayout());
        ASSERT_TRUE(renderPages(w, s, 2, 3, 2));
    }
    ASSERT_EQ(pdfPages(pdf), 4);
    for (int page : {1, 3})
        EXPECT_TRUE(pdfText(pdf, page).contains(QStringLiteral("Seite 2 von 30")));
    for (int page : {2, 4})
        EXPECT_TRUE(pdfText(pdf, page).contains(QStringLiteral("Seite 3 von 30")));
}

TEST_F(ReportEngineTest, LayoutReferencesAreCheckedWhenTheReportRuns)
{
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        {"<text x='0' y='0' w='10' h='5'>{NO_SUCH_FIELD}</text>", "kein Feld „NO_SUCH_FIELD“"},
        {"<text x='0' y='0' w='10' h='5'>{rvNirgends.NAME}</text>", "Datenverbindung „rvNirgends“"},
        {"<text x='0' y='0' w='10' h='5' if='rvDsetKunde.NIX'>a</text>", "kein Feld „NIX“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString xml = QStringLiteral("<reports>\n<report name='Pruefungen'>\n<detail connection='rvDsetPruefschritte' height='10'>\n%1\n</detail>\n</report>\n</reports>")
                                .arg(QString::fromUtf8(c.body));
        engine.setLayout(parseLayout(xml.toUtf8(), QStringLiteral("/x/ohmvista.rav")));
        try {
            run(3, 0);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.expected))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("ohmvista.rav“ ist fehlerhaft (Zeile 4)"))) << e.text().toStdString();
        }
    }
}

TEST(WrapText, LinesBreakAtWordsKeepLineBreaksAndCutOnlyTheLast)
{
    // the report engine and the labels break lines with this one function
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QString word = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitänsmütze");
    const struct {
        QString text;
        double width;
        int maxLines;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("Zeile eins\nZeile zwei"), 100, 10, {QStringLiteral("Zeile eins"), QStringLiteral("Zeile zwei")}},
        {QStringLiteral("  eingerückt   "), 100, 10, {QStringLiteral("  eingerückt")}},
        {QStringLiteral("eins zwei drei vier"), 100, 10, {QStringLiteral("eins zwei drei vier")}},
        {QStringLiteral("eins zwei drei vier"), 100, 1, {QStringLiteral("eins zwei drei vier")}},
        {QString(), 100, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(wrapText(c.text, font, c.width, c.maxLines), c.lines);
    }
    // a word longer than the line is broken inside, nothing lost and nothing too wide
    const QStringList broken = wrapText(word, font, 30, 100);
    EXPECT_GT(broken.size(), 1);
    EXPECT_EQ(broken.join(QString()), word);
    for (const QString& l : broken)
        EXPECT_LE(textWidthMM(l, font), 30 + 1e-6) << l.toStdString();
    // too many lines: the last of the allowed ones takes the rest and ends with "…"
    const QStringList cut = wrapText(QStringLiteral("eins zwei drei vier fünf sechs sieben acht neun zehn"), font, 25, 2);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut[1].endsWith(QStringLiteral("…")));
    EXPECT_LE(textWidthMM(cut[1], font), 25 + 1e-6);
}

TEST(ReportLayout, BrokenFilesNameTheFileAndLine)
{
    const struct {
        const char* xml;
        int line;
        const char* expected;
    } cases[] = {
        {"<reports>\n<report name='A'>\n<detail height='5' connection='c'>\n<text x='0' y='0' w='1' h='1'>a</txet>\n</detail></report></reports>", 4, ""},
        {"<reports>\n<report name='A'>\n<bogus/>\n</report></reports>", 3, "Unbekanntes Element <bogus>"},
        {"<reports>\n<report name='A'>\n<detail height='5' connection='c'>\n\n<text x='0' y='zwei' w='1' h='1'>a</text>\n</detail></report></reports>", 5, "„zwei“ ist keine Zahl"},
        {"<reports>\n<report name='A'>\n<detail height='5' connection='c'>\n<text x='0' y='0' w='1' h='1'>{KUNDE</text>\n</detail></report></reports>", 4, "schließende Klammer"},
        {"<reports>\n<report name='A' orientation='quer'>\n</report></reports>", 2, "Ausrichtung „quer“"},
        {"<reports>\n<report name='A'>\n<detail height='400' connection='c'>\n</detail>\n</report></reports>", 5, "höher als der Platz"},
        {"<reports>\n<report name='A'/>\n<report name='A'/>\n</reports>", 3, "doppelt"},
        {"<layout/>", 1, "<reports>"},
        {"<reports>\n<report name='A'>\n<page-header height='5'>\n<block/>\n</page-header></report></reports>", 4, "<block> gilt nur im Bereich <detail>"},
        {"<reports>\n<report name='A'>\n<detail height='5' connection='c'>\n<block>\n<block/>\n</block></detail></report></reports>", 5, "keinen weiteren <block>"},
        {"<reports>\n<report name='A'>\n<detail height='5' connection='c'>\n<block>\n</block></detail></report></reports>", 5, "<block> ist leer"},
        // sizes that would lay out forever
        {"<reports>\n<report name='A'>\n<detail height='nan' connection='c'>\n</detail></report></reports>", 3, "„nan“ ist keine Zahl"},
        {"<reports>\n<report name='A'>\n<page-header height='-inf'>\n</page-header></report></reports>", 3, "„-inf“ ist keine Zahl"},
        {"<reports>\n<report name='A'>\n<detail height='5' connection='c'>\n<text x='0' y='inf' w='1' h='1'>a</text>\n</detail></report></reports>", 4, "„inf“ ist keine Zahl"},
        {"<reports>\n<report name='A'>\n<page-footer height='-20'>\n</page-footer></report></reports>", 3, "nicht negativ"},
        {"<reports>\n<report name='A' margins='15,nan,15,12'>\n</report></reports>", 2, "Ränder"},
        {"<reports>\n<report name='A'>\n<group-header field='X' repeat='true' height='273'>\n</group-header>\n<detail height='5' connection='c'>\n</detail>\n</report></reports>", 7, "keinen Platz für die Zeilen"},
        {"<reports>\n<report name='A'>\n<group-header field='X' repeat='true' height='200'>\n</group-header>\n<detail height='80' connection='c'>\n</detail>\n</report></reports>", 7, "höher als der Platz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        try {
            parseLayout(QByteArray(c.xml), QStringLiteral("/opt/ohmvista/ohmvista.rav"));
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Berichtsvorlage „/opt/ohmvista/ohmvista.rav“ ist fehlerhaft (Zeile %1)").arg(c.line)))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.expected))) << e.text().toStdString();
        }
    }
}

TEST(ReportLayout, DamagedFilesAreRefusedWhenRead)
{
    for (const char* name : {"layout_nan.rav", "layout_kein_platz.rav"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(loadLayout(QStringLiteral(OHMVISTA_FIXTURES "/hostile/") + QString::fromLatin1(name)), ReportError);
    }
}

TEST_F(ReportEngineTest, AnOrientationThatLeavesNoRoomForTheRowsIsALayoutError)
{
    // room enough upright; across, the header leaves too little
    engine.setLayout(parseLayout("<reports>\n<report name='Pruefungen'>\n<page-header height='180'>\n</page-header>\n"
                                 "<detail connection='rvDsetPruefschritte' height='5'>\n</detail>\n</report>\n</reports>",
                                 QStringLiteral("/x/ohmvista.rav")));
    engine.selectReport(QStringLiteral("Pruefungen"));
    engine.setOrientation(QPageLayout::Landscape);
    PageStream s;
    try {
        engine.generate(s);
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("„/x/ohmvista.rav“ ist fehlerhaft (Zeile 2)"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("keinen Platz für die Zeilen (6,0 mm"))) << e.text().toStdString();
    }
    EXPECT_TRUE(s.isEmpty());
}

TEST(ReportLayout, MissingFileNamesTheFullPath)
{
    const QString dir = testenv::root();
    QDir::setCurrent(dir);
    try {
        loadLayout(QStringLiteral("fehlt.rav"));
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(QDir(dir).absoluteFilePath(QStringLiteral("fehlt.rav"))))) << e.text().toStdString();
    }
}

TEST(ReportLayout, TheShippedLayoutHasBothReports)
{
    const Layout l = loadLayout(QStringLiteral(OHMVISTA_LAYOUT_FILE));
    ASSERT_NE(l.find(QStringLiteral("Pruefungen")), nullptr);
    ASSERT_NE(l.find(QStringLiteral("Inventarliste")), nullptr);
    EXPECT_EQ(l.find(QStringLiteral("Pruefungen"))->orientation, QPageLayout::Portrait);
    EXPECT_EQ(l.find(QStringLiteral("Inventarliste"))->orientation, QPageLayout::Landscape);
}

TEST_F(ReportEngineTest, PdfThatCannotBeWrittenLeavesNothingBehind)
{
    const PageStream s = run(3, 0);
    const QString root = testenv::root();
    QFile blocker(QDir(root).filePath(QStringLiteral("eine-datei")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir(root).mkdir(QStringLiteral("ein-ordner.pdf"));
    const struct {
        QString path;
        const char* expected;
    } cases[] = {
        {QDir(root).filePath(QStringLiteral("fehlt/bericht.pdf")), "existiert nicht"},
        {QDir(root).filePath(QStringLiteral("eine-datei/bericht.pdf")), "existiert nicht"},
        {QDir(root).filePath(QStringLiteral("ein-ordner.pdf")), "Ordner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            savePdf(s, c.path);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Das PDF-Dokument „%1“ kann nicht gespeichert werden.").arg(c.path)))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.expected))) << e.text().toStdString();
        }
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString locked = QDir(root).filePath(QStringLiteral("gesperrt"));
    QDir(root).mkdir(QStringLiteral("gesperrt"));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(savePdf(s, QDir(locked).filePath(QStringLiteral("bericht.pdf"))), ReportError);
    EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
