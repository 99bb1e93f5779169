// The report window, offscreen and through the dialog seam: the two modes, the choices
// of the selection panel, paging, zoom, wheel, the proposed PDF name, saving, printing
// from the pages already generated, and the missing layout file.
#include "common/dm_fixture.h"
#include "common/test_env.h"
#include "data/reportconnections.h"
#include "report/reportpreview.h"
#include "report/tfrmstatus.h"
#include "report/tpreviewext.h"
#include "report_fixture.h"
#include "report_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

using reportfixture::pdfPages;
using reportfixture::pdfText;

namespace {

// Fixture that fills the database with a chosen number of items, wires the report connections to
// the data module and points the layout file at the test copy before each test. Subclasses change
// only items(), so each test starts from the same set-up.
class PreviewTest : public DataModuleTest {
protected:
    // Number of items that reportfixture::fill creates. Subclasses override it: 0 gives an empty
    // database, and 5 gives a five-page protocol. The default of 30 gives the 30 pages that
    // several tests below expect.
    virtual int items() const { return 30; }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // With 0 items nothing is filled, so EmptyPreviewTest sees no customers at all.
        if (items() > 0)
            reportfixture::fill(dm->Database, dm->Transaction, items());
        setupReportConnections(connections, *dm);
        report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
    }
    void TearDown() override
    {
        // The runner installed by open() captures `ran` and `check` by reference from a stack
        // frame that has already returned. It must be cleared here, before the data module goes
        // away, so no later window calls into dangling captures.
        TPreviewExt::setModalRunner(nullptr);
        report::setLayoutFileOverride(QString());
        // SingleProtocolOfTheCurrentMeasurement sets a main window on the shared data module;
        // clearing it keeps the next test from seeing it.
        dm->setFrmMain(nullptr);
        DataModuleTest::TearDown();
    }

    // Opens the window as the main window does and runs `check` while it is "modal".
    void open(int mode, const std::function<void(TPreviewExt&)>& check)
    {
        // `ran` shows that showBericht got as far as the modal step.
        // MissingLayoutFileIsShownAndNoWindow relies on the same flag staying false.
        bool ran = false;
        TPreviewExt::setModalRunner([&](TPreviewExt& w) {
            ran = true;
            check(w);
        });
        // Mode 1 shows the selection panel for whole inspections. Mode 0 hides it and shows the
        // single protocol of the current measurement.
        showBericht(nullptr, connections, mode);
        EXPECT_TRUE(ran);
    }

    // Selects a row the way a user would. setCurrentItem alone does not emit itemClicked, so the
    // signal is emitted by hand to reach the window's click handler. The ASSERT only returns from
    // this helper, not from the calling test.
    static void clickRow(QListWidget* lb, const QString& text)
    {
        const auto found = lb->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        lb->setCurrentItem(found.front());
        emit lb->itemClicked(found.front());
    }
    // Collects the row texts in display order, so a test can compare a whole list, including its
    // sort order, in one check.
    static QStringList entries(const QListWidget* lb)
    {
        QStringList out;
        for (int i = 0; i < lb->count(); ++i)
            out << lb->item(i)->text();
        return out;
    }

    ReportConnections connections;
};

// With no selection in the main window, the first customer, its objects sorted by name and the
// first inspection are chosen. "Lager" sorts before "Verwaltungsgebäude Süd".
TEST_F(PreviewTest, InspectionModeComesUpOnTheFirstEntriesByName)
{
    open(1, [&](TPreviewExt& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ohmvista"));
        EXPECT_FALSE(w.panelLeft->isHidden());
        EXPECT_EQ(w.cbKunden->currentText(), reportfixture::longCustomer());
        EXPECT_EQ(entries(w.lbObjekte), (QStringList{QStringLiteral("Lager"), QStringLiteral("Verwaltungsgebäude Süd")}));
        EXPECT_EQ(w.lbPruefungen->currentItem()->text(), QStringLiteral("Lager 2024"));
        // The report query's first parameter is 4. ProposedPdfNames shows that this is the ID of
        // "Lager 2024", the inspection selected in the list.
        EXPECT_EQ(dm->dsetReportGesamt->param(0).toInt64(), 4);
        EXPECT_EQ(connections.get(QStringLiteral("rvDsetPruefschritte")), dm->dsetReportGesamt);
        EXPECT_TRUE(w.rbAll->isChecked());
        EXPECT_EQ(w.ScrollBox1->pageCount(), 3);
        EXPECT_EQ(w.Label2->text(), QStringLiteral("Seite 1 von 3"));
        // The status window is hidden again once the pages have been generated.
        EXPECT_FALSE(w.FfrmStatus->isVisible());
    });
}

// Lengthens one object name and one inspection name so that both are wider than their list, then
// checks that each row keeps its full text and that the list can scroll to the end.
TEST_F(PreviewTest, LongNamesInTheListsScrollSidewaysInsteadOfBeingCut)
{
    {
        ds::Query q(&dm->Database, &dm->Transaction);
        q.setSQL(QStringLiteral("UPDATE OBJEKTE SET NAME = 'Verwaltungsgebäude Süd, Erweiterung Nordflügel' "
                                "WHERE NAME = 'Verwaltungsgebäude Süd'"));
        q.exec();
        q.setSQL(QStringLiteral("UPDATE PRUEFUNGEN SET BEZEICHNUNG = 'Lager 2024 Wiederholung nach dem Hallenumbau'"
                                " WHERE BEZEICHNUNG = 'Lager 2024'"));
        q.exec();
        // The renamed rows are committed before the window loads its lists.
        dm->Transaction.commitRetaining();
    }
    open(1, [&](TPreviewExt& w) {
        w.show();
        QCoreApplication::processEvents();
        for (QListWidget* lb : {w.lbObjekte, w.lbPruefungen}) {
            const std::string name = lb->objectName().toStdString();
            int widest = 0;
            for (int i = 0; i < lb->count(); ++i) {
                const QString text = lb->item(i)->text();
                const int need = lb->fontMetrics().horizontalAdvance(text);
                widest = std::max(widest, need);
                // whole in its row, not cut with "…"; the tip says it too
                EXPECT_GE(lb->visualItemRect(lb->item(i)).width(), need) << name;
                EXPECT_EQ(lb->item(i)->toolTip(), text) << name;
            }
            // Guards the test itself: if the names fit, none of the scrolling checks below would
            // prove anything.
            ASSERT_GT(widest, lb->viewport()->width()) << name << ": the names are meant to be too long";
            QScrollBar* bar = lb->horizontalScrollBar();
            EXPECT_TRUE(bar->isVisible()) << name;
            // Scroll range plus visible width must cover the widest text. Otherwise the end of the
            // longest name could never be scrolled into view.
            EXPECT_GE(bar->maximum() + lb->viewport()->width(), widest) << name;
        }
        w.hide();
    });
}

// The window opens where the user is in the main window, and on "Alle Prüfungen" with all
// protocols, whatever the last window was closed on.
TEST_F(PreviewTest, InspectionModeOpensOnTheMainSelectionWithAllProtocols)
{
    // At least one failed protocol is needed, or switching to rbFail would not change the page
    // count and the reset below would go unnoticed.
    const int failed = reportfixture::failedCount(30);
    ASSERT_GT(failed, 0);
    dm->Selection().select({1, 10, 3, std::nullopt});
    open(1, [&](TPreviewExt& w) {
        EXPECT_EQ(w.lbObjekte->currentItem()->text(), QStringLiteral("Verwaltungsgebäude Süd"));
        EXPECT_EQ(w.lbPruefungen->currentItem()->text(), QStringLiteral("Wiederholungsprüfung 2024"));
        EXPECT_EQ(w.ScrollBox1->pageCount(), 30);
        w.rbFail->click();
        EXPECT_EQ(w.ScrollBox1->pageCount(), failed);
    });
    // Second opening: the previous window closed on rbFail with a filtered dataset. Both the radio
    // button and the dataset must be back to all protocols.
    open(1, [&](TPreviewExt& w) {
        EXPECT_TRUE(w.rbAll->isChecked());
        EXPECT_FALSE(dm->dsetReportGesamt->filtered());
        EXPECT_EQ(w.ScrollBox1->pageCount(), 30) << "the radio buttons and the protocols agree";
    });
}

// Each of the four radio buttons sets the dataset filter, the dataset tag, the report in the
// layout and the page orientation together.
TEST_F(PreviewTest, TheFourChoicesDecideFilterReportAndOrientation)
{
    const int failed = reportfixture::failedCount(30);
    open(1, [&](TPreviewExt& w) {
        clickRow(w.lbObjekte, QStringLiteral("Verwaltungsgebäude Süd"));
        ASSERT_EQ(w.ScrollBox1->pageCount(), 30);
        const struct {
            QRadioButton* rb;
            int pages;
            bool filtered;
            int mode;
            const char* report;
            QPageLayout::Orientation orientation;
        } cases[] = {
            {w.rbOK, 30 - failed, true, 1, "Pruefungen", QPageLayout::Portrait},
            {w.rbFail, failed, true, 2, "Pruefungen", QPageLayout::Portrait},
            {w.rbInventar, 2, false, 0, "Inventarliste", QPageLayout::Landscape},
            {w.rbAll, 30, false, 0, "Pruefungen", QPageLayout::Portrait},
        };
        // The cases run in order on one window, so each click must also undo the previous one.
        // rbAll comes last to show the filter is removed again after rbInventar.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.rb->text().toStdString());
            c.rb->click();
            EXPECT_EQ(w.ScrollBox1->pageCount(), c.pages);
            EXPECT_EQ(w.Label2->text(), QStringLiteral("Seite 1 von %1").arg(c.pages));
            EXPECT_EQ(dm->dsetReportGesamt->filtered(), c.filtered);
            // Tag 1 goes with the OK filter and tag 2 with the failed filter. Both unfiltered
            // choices use 0.
            EXPECT_EQ(dm->dsetReportGesamt->tag, c.mode);
            EXPECT_EQ(w.engine().currentReport(), QString::fromLatin1(c.report));
            EXPECT_EQ(w.FInputStream.orientation, c.orientation);
        }
        // the inventory stays chosen when another object is picked
        w.rbInventar->click();
        // Picking another object rebuilds the preview but keeps the inventory report and
        // landscape. "Lager" gives 1 inventory page where "Verwaltungsgebäude Süd" gave 2.
        clickRow(w.lbObjekte, QStringLiteral("Lager"));
        EXPECT_EQ(w.engine().currentReport(), QStringLiteral("Inventarliste"));
        EXPECT_EQ(w.FInputStream.orientation, QPageLayout::Landscape);
        EXPECT_EQ(w.ScrollBox1->pageCount(), 1);
        // failed protocols of an inspection where all passed: no item page
        w.rbFail->click();
        // Even with no matching rows one page is still produced. The saved PDF is checked so that
        // no item row appears on it.
        ASSERT_EQ(w.ScrollBox1->pageCount(), 1);
        const QString pdf = testenv::freshPath(QStringLiteral("leer.pdf"));
        report::savePdf(w.FInputStream, pdf);
        EXPECT_FALSE(pdfText(pdf).contains(QStringLiteral("Regalleuchte")));
    });
}

// Walks the buttons from page 1. Previous on page 1 stays on 1, Last jumps to 30, Next on 30 stays
// on 30. gotoPage clamps out-of-range numbers: 0 becomes 1 and 99 becomes 30.
TEST_F(PreviewTest, PagingStopsAtBothEnds)
{
    open(1, [&](TPreviewExt& w) {
        clickRow(w.lbObjekte, QStringLiteral("Verwaltungsgebäude Süd"));
        const struct {
            QToolButton* button;
            int page;
        } steps[] = {
            {w.btnPrevious, 1}, {w.btnNext, 2}, {w.btnNext, 3}, {w.btnLast, 30}, {w.btnNext, 30},
            {w.btnPrevious, 29}, {w.btnFirst, 1}, {w.btnPrevious, 1},
        };
        for (const auto& s : steps) {
            s.button->click();
            EXPECT_EQ(w.ScrollBox1->currentPage(), s.page) << s.button->objectName().toStdString();
            EXPECT_EQ(w.Label2->text(), QStringLiteral("Seite %1 von 30").arg(s.page));
        }
        w.ScrollBox1->gotoPage(0);
        EXPECT_EQ(w.ScrollBox1->currentPage(), 1);
        w.ScrollBox1->gotoPage(99);
        EXPECT_EQ(w.ScrollBox1->currentPage(), 30);
    });
}

TEST_F(PreviewTest, PageTextBeforeTheFirstPageChange)
{
    // Built directly, without showBericht, so no report has been generated. The label holds only
    // its initial text and zoom is at its default.
    TPreviewExt w(connections);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("von 1"));
    EXPECT_EQ(w.zoom(), 100);
}

TEST_F(PreviewTest, ZoomStepsAndBoundsThroughMenuAndToolBar)
{
    open(1, [&](TPreviewExt& w) {
        EXPECT_EQ(w.Vergroessern1->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
        EXPECT_EQ(w.Verkleinern1->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
        EXPECT_EQ(w.Drucken1->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        EXPECT_EQ(w.ExportPDF1->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
        EXPECT_EQ(w.Ende1->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        EXPECT_EQ(w.zoom(), 100);
        // Zoom moves in steps of 10: ten steps from 100 reach 200, which is the upper bound, so
        // the toolbar button after that changes nothing.
        for (int i = 0; i < 10; ++i)
            w.Vergroessern1->trigger();
        EXPECT_EQ(w.zoom(), 200);
        w.btnZoomIn->click();
        EXPECT_EQ(w.zoom(), 200);
        const QSize big = w.ScrollBox1->widget()->size();
        // 25 steps down from 200 would pass zero, but zoom stops at 10, and the menu action cannot
        // go lower either.
        for (int i = 0; i < 25; ++i)
            w.BtnZoomOut->click();
        EXPECT_EQ(w.zoom(), 10);
        w.Verkleinern1->trigger();
        EXPECT_EQ(w.zoom(), 10);
        // At 10 percent the page is 1/20 of its size at 200 percent. Ten times its width is
        // therefore still only about half the large width.
        EXPECT_LT(w.ScrollBox1->widget()->width() * 10, big.width());
    });
}

TEST_F(PreviewTest, WheelMovesByAQuarterOfItsDistance)
{
    open(1, [&](TPreviewExt& w) {
        // The window is enlarged and zoomed in twice so that the page is taller than the view. The
        // ASSERT makes sure there is room to scroll 30 either way from 200.
        w.resize(800, 500);
        w.show();
        w.btnZoomIn->click();
        w.btnZoomIn->click();
        QScrollBar* bar = w.ScrollBox1->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 300);
        // Wheel steps scroll by a quarter of the delta, against the wheel direction, dropping the
        // fraction. For example, 120 moves -30, -5 moves +1 (1.25 truncated) and 3 moves 0. Events
        // sent to the window itself scroll the page as well.
        const struct {
            QWidget* target;
            int delta;
            int moved;
        } cases[] = {
            {w.ScrollBox1->viewport(), 120, -30},
            {w.ScrollBox1->viewport(), -5, 1},
            {&w, -120, 30},
            {&w, 3, 0},
        };
        for (const auto& c : cases) {
            bar->setValue(200);
            QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(c.target, &e);
            EXPECT_EQ(bar->value(), 200 + c.moved) << c.delta;
            // Every wheel event is accepted, including the one that moves nothing.
            EXPECT_TRUE(e.isAccepted());
        }
    });
}

TEST_F(PreviewTest, ProposedPdfNames)
{
    open(1, [&](TPreviewExt& w) {
        // The proposal is the selected inspection's name plus ".pdf".
        EXPECT_EQ(w.proposedPdfName(), QStringLiteral("Lager 2024.pdf"));
        exec(QStringLiteral("UPDATE PRUEFUNGEN SET BEZEICHNUNG = 'Süd/Nord: 2024' WHERE ID = 4"));
        w.fillLbPruefungen();
        // Characters not allowed in file names become underscores: "Süd/Nord: 2024" gives
        // "Süd_Nord_ 2024" because both '/' and ':' are replaced.
        EXPECT_EQ(w.proposedPdfName(), QStringLiteral("Süd_Nord_ 2024.pdf"));
        w.lbPruefungen->clear();
        // With no inspection in the list the name falls back to "Ohmvista.pdf".
        EXPECT_EQ(w.proposedPdfName(), QStringLiteral("Ohmvista.pdf"));
    });
}

TEST_F(PreviewTest, SingleProtocolOfTheCurrentMeasurement)
{
    // Mode 0 reads the measurement from the main window, so one is set here, and TearDown clears
    // it.
    dm->setFrmMain(&mainWindow);
    choose(10, 3);
    // Moves the measurements dataset to the record with ID 1005. The report's single protocol is
    // built from that record.
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1005));
    ASSERT_FALSE(dm->dsetPruefschritte->isEmpty());
    open(0, [&](TPreviewExt& w) {
        EXPECT_TRUE(w.panelLeft->isHidden());
        EXPECT_EQ(connections.get(QStringLiteral("rvDsetPruefschritte")), dm->dsetReportEinzel);
        ASSERT_EQ(w.ScrollBox1->pageCount(), 1);
        // the lists come up on the main window's inspection, the measurement's, which names the file
        EXPECT_EQ(w.proposedPdfName(), QStringLiteral("Wiederholungsprüfung 2024.pdf"));
        const QString pdf = testenv::freshPath(QStringLiteral("einzel.pdf"));
        // The dialog seam answers the next file request with this path, so clicking save writes
        // the PDF without a real dialog.
        dialogs.answerPath(pdf);
        w.btnSavePDF->click();
        const IDialogs::FileRequest& req = dialogs.lastFileRequest;
        EXPECT_EQ(req.title, QStringLiteral("Sichern als PDF-Dokument"));
        EXPECT_EQ(req.filter, QStringLiteral("PDF-Dokumente (*.pdf)"));
        EXPECT_EQ(req.defaultSuffix, QStringLiteral("pdf"));
        EXPECT_EQ(req.proposedName, QStringLiteral("Wiederholungsprüfung 2024.pdf"));
        // The save dialog opens in the window's PDF folder and asks before overwriting an existing
        // file.
        EXPECT_EQ(req.directory, w.pdfFolder());
        EXPECT_TRUE(req.confirmOverwrite);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Schreibtischleuchte")));
        EXPECT_TRUE(text.contains(QStringLiteral("5-3")));
        EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1")));
        // No message means the save succeeded; a failed write adds one, as the next test shows.
        EXPECT_TRUE(dialogs.messages().isEmpty());
    });
}

TEST_F(PreviewTest, APdfThatCannotBeWrittenIsReported)
{
    open(1, [&](TPreviewExt& w) {
        // The folder "fehlt" does not exist under the test root, so writing the PDF there fails.
        const QString pdf = QDir(testenv::root()).filePath(QStringLiteral("fehlt/bericht.pdf"));
        dialogs.answerPath(pdf);
        w.ExportPDF1->trigger();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("kann nicht gespeichert werden")));
        EXPECT_FALSE(QFileInfo::exists(pdf));
        // cancelled: nothing
        dialogs.clear();
        // An empty path stands for a cancelled dialog: nothing is written and no message is shown.
        dialogs.answerPath(QString());
        w.btnSavePDF->click();
        EXPECT_TRUE(dialogs.messages().isEmpty());
    });
}

// With the layout file missing, showBericht reports the path and never reaches the modal runner.
TEST_F(PreviewTest, MissingLayoutFileIsShownAndNoWindow)
{
    const QString missing = QDir(testenv::root()).filePath(QStringLiteral("ohmvista.rav"));
    report::setLayoutFileOverride(missing);
    bool ran = false;
    TPreviewExt::setModalRunner([&](TPreviewExt&) { ran = true; });
    showBericht(nullptr, connections, 1);
    EXPECT_FALSE(ran);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(missing));
}

// Runs every check with an empty database: no customers, objects or inspections.
class EmptyPreviewTest : public PreviewTest {
protected:
    int items() const override { return 0; }
};

TEST_F(EmptyPreviewTest, NoCustomerGivesEmptyListsAndNoRows)
{
    open(1, [&](TPreviewExt& w) {
        EXPECT_EQ(w.cbKunden->count(), 0);
        EXPECT_EQ(w.lbObjekte->count(), 0);
        EXPECT_EQ(w.lbPruefungen->count(), 0);
        // With no inspection chosen, the query parameter is -1 and the dataset is empty. The
        // report stays "Pruefungen".
        EXPECT_EQ(dm->dsetReportGesamt->param(0).toInt64(), -1);
        EXPECT_TRUE(dm->dsetReportGesamt->isEmpty());
        EXPECT_EQ(w.engine().currentReport(), QStringLiteral("Pruefungen"));
        EXPECT_EQ(w.proposedPdfName(), QStringLiteral("Ohmvista.pdf"));
        // a choice with nothing selected leaves an empty preview
        w.rbInventar->click();
        // Unlike the failed filter above, which still gave one page, the inventory with nothing
        // selected gives no page at all.
        EXPECT_EQ(w.ScrollBox1->pageCount(), 0);
    });
}

// Five items give a five-page protocol, small enough to check each printed page.
class FivePagePreviewTest : public PreviewTest {
protected:
    int items() const override { return 5; }
};

TEST_F(FivePagePreviewTest, PrintsARangeWithCopiesFromTheGeneratedPages)
{
    open(1, [&](TPreviewExt& w) {
        clickRow(w.lbObjekte, QStringLiteral("Verwaltungsgebäude Süd"));
        ASSERT_EQ(w.ScrollBox1->pageCount(), 5);
        // The generation count lets the test prove that printing reuses the pages already made
        // instead of running the report again.
        const int generations = w.generations();
        // changed after the preview was made: the printout must not see it
        exec(QStringLiteral("UPDATE KUNDEN SET NAME = 'Später umbenannt' WHERE ID = 1"));

        // cancelled: nothing printed
        w.btnPrint->click();
        // No print answer is queued yet, so this request counts as cancelled.
        ASSERT_EQ(dialogs.count(QStringLiteral("print")), 1);

        // Pages 2 to 3 with 2 copies give 4 printed pages. They come out collated, 2, 3, 2, 3,
        // which the page checks below expect.
        IDialogs::PrintRequest answer;
        answer.fromPage = 2;
        answer.toPage = 3;
        answer.copies = 2;
        answer.outputFile = testenv::freshPath(QStringLiteral("druck.pdf"));
        dialogs.answerPrint(answer);
        w.Drucken1->trigger();
        EXPECT_EQ(w.generations(), generations);
        ASSERT_EQ(pdfPages(answer.outputFile), 4);
        for (int page : {1, 3})
            EXPECT_TRUE(pdfText(answer.outputFile, page).contains(QStringLiteral("Seite 2 von 5")));
        for (int page : {2, 4})
            EXPECT_TRUE(pdfText(answer.outputFile, page).contains(QStringLiteral("Seite 3 von 5")));
        const QString all = pdfText(answer.outputFile);
        EXPECT_TRUE(all.contains(QStringLiteral("Großküchenausstattung")));
        // The customer was renamed after generation; the old name present and the new one absent
        // show the printout used the stored pages.
        EXPECT_FALSE(all.contains(QStringLiteral("Später umbenannt")));
        EXPECT_TRUE(dialogs.messages().isEmpty());
    });
}

} // namespace

namespace {

// The preview really shows the page: white paper with printed marks on it, the shadow
// beside it. With OHMVISTA_SCREENSHOT_DIR set, pictures of both modes are kept.
TEST_F(PreviewTest, PreviewPaintsThePage)
{
    // Pictures are saved only when the directory variable is set; the pixel checks run either way.
    const QString dir = qEnvironmentVariable("OHMVISTA_SCREENSHOT_DIR");
    open(1, [&](TPreviewExt& w) {
        w.resize(1100, 800);
        w.show();
        QCoreApplication::processEvents();
        // The grabbed widget holds the paper plus its border and shadow, so positions are scaled
        // from its size.
        const QImage page = w.ScrollBox1->widget()->grab().toImage();
        ASSERT_FALSE(page.isNull());
        // the paper, 2 percent in from the corner, is white; the text area has dark marks
        const QPoint paper(page.width() / 50 + 5, page.height() / 50 + 5);
        EXPECT_EQ(page.pixelColor(paper), QColor(Qt::white));
        int dark = 0;
        // Samples every second pixel in the upper part of the text area and counts those darker
        // than half lightness.
        for (int y = page.height() / 10; y < page.height() / 2; y += 2)
            for (int x = page.width() / 10; x < page.width() * 9 / 10; x += 2)
                dark += page.pixelColor(x, y).lightness() < 128;
        EXPECT_GT(dark, 200);
        // the first text of the page, the big title at the top left, is there too
        const double mm = page.width() / 1.04 / 210.0;
        int title = 0;
        // Looks 12 to 19 mm below the top of the paper and 20 to 60 mm in from the left, where the
        // title is expected.
        for (int y = int(page.height() * 0.02 / 1.04 + 12 * mm); y < int(page.height() * 0.02 / 1.04 + 19 * mm); ++y)
            for (int x = int(paper.x() + 20 * mm); x < int(paper.x() + 60 * mm); ++x)
                title += page.pixelColor(x, y).lightness() < 128;
        EXPECT_GT(title, 100);
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            w.grab().save(QDir(dir).filePath(QStringLiteral("report-window-mode1.png")));
            // The inventory picture is taken after rbInventar, in landscape, so both layouts are
            // kept.
            w.rbInventar->click();
            QCoreApplication::processEvents();
            w.grab().save(QDir(dir).filePath(QStringLiteral("report-window-inventory.png")));
        }
    });
}

} // namespace
