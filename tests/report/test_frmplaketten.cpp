// "Prüfplaketten drucken" from the report window: only for whole inspections, the choice
// of format and items, saving and printing, and an inspection without measurements.
#include "common/dm_fixture.h"
#include "common/test_env.h"
#include "data/reportconnections.h"
#include "export/sheetreader.h"
#include "report/tfrmplaketten.h"
#include "report/tpreviewext.h"
#include "report_fixture.h"
#include "report_helpers.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

using reportfixture::pdfPages;
using reportfixture::pdfText;

namespace {

class PlakettenTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        reportfixture::fill(dm->Database, dm->Transaction, 10);
        setupReportConnections(connections, *dm);
        report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
    }
    void TearDown() override
    {
        TPreviewExt::setModalRunner(nullptr);
        TfrmPlaketten::setModalRunner(nullptr);
        report::setLayoutFileOverride(QString());
        DataModuleTest::TearDown();
    }
    // Opens the report window in `mode` and runs `check` in it.
    void inReportWindow(int mode, const std::function<void(TPreviewExt&)>& check)
    {
        bool ran = false;
        TPreviewExt::setModalRunner([&](TPreviewExt& w) {
            ran = true;
            check(w);
        });
        showBericht(nullptr, connections, mode);
        EXPECT_TRUE(ran);
    }
    static void pick(QListWidget* lb, const QString& text)
    {
        const auto found = lb->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        lb->setCurrentItem(found.front());
        emit lb->itemClicked(found.front());
    }

    ReportConnections connections;
};

TEST_F(PlakettenTest, OnlyForWholeInspections)
{
    inReportWindow(0, [](TPreviewExt& w) {
        EXPECT_FALSE(w.Pruefplaketten1->isVisible());
        EXPECT_TRUE(w.btnPlaketten->isHidden());
        EXPECT_FALSE(w.Exportieren1->isVisible());
    });
    inReportWindow(1, [](TPreviewExt& w) {
        EXPECT_TRUE(w.Pruefplaketten1->isVisible());
        EXPECT_FALSE(w.btnPlaketten->isHidden());
        EXPECT_EQ(w.Pruefplaketten1->text(), QStringLiteral("Prüfplaketten drucken"));
        EXPECT_EQ(w.btnPlaketten->toolTip(), QStringLiteral("Prüfplaketten drucken"));
    });
}

TEST_F(PlakettenTest, PassedByDefaultAllOnRequestSavedAndPrinted)
{
    const int passed = 10 - reportfixture::failedCount(10);
    inReportWindow(1, [&](TPreviewExt& w) {
        pick(w.lbObjekte, QStringLiteral("Verwaltungsgebäude Süd"));
        bool shown = false;
        TfrmPlaketten::setModalRunner([&](TfrmPlaketten& p) {
            shown = true;
            EXPECT_EQ(p.windowTitle(), QStringLiteral("Prüfplaketten drucken"));
            EXPECT_TRUE(p.rbBogen->isChecked());
            EXPECT_TRUE(p.rbBestanden->isChecked());
            EXPECT_EQ(int(p.items().size()), passed);
            EXPECT_EQ(p.lbAnzahl->text(), QStringLiteral("%1 Plaketten auf 1 Bogen").arg(passed));

            // a sheet used in part: start at label 20, the rest goes to a second sheet
            p.editStart->setValue(20);
            EXPECT_EQ(p.pages().count(), 2);
            const QString bogen = testenv::freshPath(QStringLiteral("bogen.pdf"));
            dialogs.answerPath(bogen);
            p.btnPdf->click();
            EXPECT_EQ(dialogs.lastFileRequest.proposedName, QStringLiteral("Prüfplaketten Wiederholungsprüfung 2024.pdf"));
            EXPECT_EQ(dialogs.lastFileRequest.title, QStringLiteral("Sichern als PDF-Dokument"));
            EXPECT_EQ(pdfPages(bogen), 2);
            EXPECT_EQ(pdfText(bogen).count(QStringLiteral("Geprüft nach DIN VDE 0701-0702")), passed);

            // every measured item on the roll, one per page, printed to a file
            p.rbAlle->click();
            p.rbRolle->click();
            EXPECT_FALSE(p.editStart->isEnabled());
            EXPECT_EQ(p.lbAnzahl->text(), QStringLiteral("10 Plaketten auf 10 Etiketten der Rolle"));
            IDialogs::PrintRequest answer;
            answer.fromPage = 1;
            answer.toPage = 10;
            answer.outputFile = testenv::freshPath(QStringLiteral("rolle.pdf"));
            dialogs.answerPrint(answer);
            p.btnDrucken->click();
            ASSERT_EQ(pdfPages(answer.outputFile), 10);
            EXPECT_TRUE(reportfixture::pdfInfo(answer.outputFile, QStringLiteral("Page size")).startsWith(QStringLiteral("176 x 113 pts")));
            EXPECT_TRUE(pdfText(answer.outputFile).simplified().contains(QStringLiteral("NICHT BESTANDEN")));
        });
        w.Pruefplaketten1->trigger();
        EXPECT_TRUE(shown);
    });
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PlakettenTest, ExportWritesTheReportsRowsAsWorkbook)
{
    inReportWindow(1, [&](TPreviewExt& w) {
        pick(w.lbObjekte, QStringLiteral("Verwaltungsgebäude Süd"));
        w.rbFail->click();
        const QString out = testenv::freshPath(QStringLiteral("maengel.xlsx"));
        dialogs.answerPath(out);
        w.Exportieren1->trigger();
        EXPECT_EQ(dialogs.lastFileRequest.proposedName, QStringLiteral("Wiederholungsprüfung 2024.csv"));
        const exporter::Sheet s = exporter::readWorkbook(out);
        ASSERT_EQ(int(s.rows.size()), 1 + reportfixture::failedCount(10)) << "the failed items chosen";
        const auto& headings = s.rows[0];
        const auto ergebnis = std::find(headings.begin(), headings.end(), QVariant(QStringLiteral("Ergebnis"))) - headings.begin();
        ASSERT_LT(size_t(ergebnis), headings.size());
        EXPECT_EQ(s.rows[1][size_t(ergebnis)].toString(), QStringLiteral("Nicht bestanden"));
        EXPECT_EQ(s.rows[1][4].toDate(), QDate(2024, 3, 4));
    });
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PlakettenTest, InspectionWithoutMeasurementsSaysSo)
{
    exec(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                        "VALUES (8, 'Ärger 2025', '2025-01-01', '2026-01-01', 'X', 'X', 'X', 10)"));
    inReportWindow(1, [&](TPreviewExt& w) {
        pick(w.lbObjekte, QStringLiteral("Verwaltungsgebäude Süd"));
        pick(w.lbPruefungen, QStringLiteral("Ärger 2025"));
        TfrmPlaketten::setModalRunner([](TfrmPlaketten&) { ADD_FAILURE() << "no window for nothing"; });
        w.btnPlaketten->click();
    });
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("In der Prüfung „Ärger 2025“ ist noch kein Prüfling gemessen.")});
}

} // namespace
