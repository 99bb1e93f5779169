// Inspection labels: the code they carry, which items get one, and what a scanner and a
// reader find on the printed page (rendered at 300 dpi, decoded with zbarimg).
#include "common/dm_fixture.h"
#include "common/test_env.h"
#include "report/engine/labels.h"
#include "report_fixture.h"
#include "report_helpers.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report;
using reportfixture::decodeQr;
using reportfixture::pdfPagePng;
using reportfixture::pdfPages;
using reportfixture::pdfText;

namespace {

TEST(LabelCode, ScannedTextToItemId)
{
    EXPECT_EQ(labelCode(1234), QStringLiteral("OV-1234"));
    const struct {
        const char* text;
        std::optional<int> id;
    } cases[] = {
        {"OV-1234", 1234},      {"ov-7", 7},           {"  OV-42\r\n", 42},        {"OV-", std::nullopt},
        {"OV-12a", std::nullopt}, {"OV 12", std::nullopt}, {"Bohrmaschine", std::nullopt}, {"XOV-12", std::nullopt},
        {"OV-99999999999", std::nullopt}, {"OV-2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseLabelCode(QString::fromUtf8(c.text)), c.id);
    }
}

// A label's words in PDF points, as pdftotext -bbox reports them.
struct Word {
    QString text;
    QRectF box;
};

std::vector<Word> words(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Word> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

constexpr double kPt = 72 / 25.4;

QRectF inPoints(const QRectF& mm)
{
    return QRectF(mm.topLeft() * kPt, mm.size() * kPt);
}

class LabelTest : public ::testing::Test {
protected:
    static std::vector<LabelItem> items(int n, int firstId = 1001)
    {
        std::vector<LabelItem> v;
        for (int i = 0; i < n; ++i) {
            LabelItem it;
            it.id = firstId + i * 37;
            it.nummer = QString::number(100000 + i);
            // the longest description the field holds, and umlauts
            it.bezeichnung = i % 2 ? QStringLiteral("Gefrierschrank Küche Südflügel Ebene 3 Raum 317 ÄÖÜ") : QStringLiteral("Föhn");
            it.pruefdatum = QDate(2026, 3, 4);
            it.naechstePruefung = QDate(2027, 3, 4);
            it.bestanden = i != 5;
            v.push_back(it);
        }
        return v;
    }
    static QString contractor() { return QStringLiteral("Elektro Schäfer Prüfservice für Betriebsmittel GmbH & Co. KG"); }
    static QString pdfOf(const std::vector<LabelItem>& v, const LabelOptions& o, const QString& name)
    {
        PageStream s;
        renderLabels(s, contractor(), v, o);
        const QString pdf = testenv::freshPath(name);
        savePdf(s, pdf);
        return pdf;
    }
};

TEST_F(LabelTest, SheetCodesScanAndTextStaysOnItsLabel)
{
    // 26 labels from position 3: 22 on the first sheet, 4 on the second
    const auto v = items(26);
    LabelOptions o;
    o.startPosition = 3;
    const QString pdf = pdfOf(v, o, QStringLiteral("bogen.pdf"));
    ASSERT_EQ(pdfPages(pdf), 2);
    EXPECT_TRUE(reportfixture::pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842 pts (A4)")));

    // each label's code scans back to its item; skipped and unused places stay empty
    size_t next = 0;
    for (int page = 1; page <= 2; ++page) {
        const QString png = pdfPagePng(pdf, page, 300, QDir(testenv::root()).filePath(QStringLiteral("bogen%1").arg(page)));
        ASSERT_FALSE(png.isEmpty());
        for (int s = 0; s < kLabelsPerSheet; ++s) {
            SCOPED_TRACE(QStringLiteral("Seite %1, Etikett %2").arg(page).arg(s + 1).toStdString());
            const QRectF mm = labelRectMM(LabelFormat::SheetA4, s);
            const double px = 300 / 25.4;
            const QString code = reportfixture::decodeQrIn(png, QRectF(mm.topLeft() * px, mm.size() * px).toRect());
            const bool used = (page == 1 && s >= 2) || (page == 2 && next < v.size());
            EXPECT_EQ(code, used ? labelCode(v[next++].id) : QString());
        }
    }
    EXPECT_EQ(next, v.size());

    // every word lies inside one label, none in the two skipped ones
    const auto w = words(pdf, 1);
    ASSERT_FALSE(w.empty());
    for (const Word& word : w) {
        int slot = -1;
        for (int s = 0; s < kLabelsPerSheet; ++s)
            if (inPoints(labelRectMM(LabelFormat::SheetA4, s)).adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box))
                slot = s;
        EXPECT_GE(slot, 2) << word.text.toStdString();
    }
    const QString text = pdfText(pdf, 1);
    EXPECT_EQ(text.count(QStringLiteral("Geprüft nach DIN VDE 0701-0702")), 22);
    EXPECT_TRUE(text.contains(QStringLiteral("03/2027")));
    EXPECT_TRUE(text.contains(QStringLiteral("Geprüft am 04.03.2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Nr. 100001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Föhn")));
    EXPECT_TRUE(text.contains(QStringLiteral("NICHT BESTANDEN"))) << "the failed item among all";
    EXPECT_TRUE(text.contains(QStringLiteral("Elektro Schäfer"))) << "the contractor, cut to the label";
}

TEST_F(LabelTest, RollHasOneLabelPerPageThatScans)
{
    const auto v = items(3);
    LabelOptions o;
    o.format = LabelFormat::Roll62;
    const QString pdf = pdfOf(v, o, QStringLiteral("rolle.pdf"));
    ASSERT_EQ(pdfPages(pdf), 3);
    EXPECT_TRUE(reportfixture::pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("176 x 113 pts")));
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString png = pdfPagePng(pdf, page, 300, QDir(testenv::root()).filePath(QStringLiteral("rolle%1").arg(page)));
        EXPECT_EQ(decodeQr(png), QStringList{labelCode(v[size_t(page - 1)].id)});
        const QRectF label = inPoints(labelRectMM(LabelFormat::Roll62, 0)).adjusted(-0.5, -0.5, 0.5, 0.5);
        for (const Word& word : words(pdf, page))
            EXPECT_TRUE(label.contains(word.box)) << word.text.toStdString();
    }
}

TEST_F(LabelTest, ACompanyNameOfThirtyTwoLettersIsSetSmallerNotCut)
{
    const QString name = QStringLiteral("Elektrotechnik Müller-Schäfer KG");
    ASSERT_EQ(name.size(), 32);
    auto v = items(2);
    v[0].bezeichnung = QStringLiteral("Kaffeemaschine");
    for (LabelFormat format : {LabelFormat::SheetA4, LabelFormat::Roll62}) {
        SCOPED_TRACE(int(format));
        LabelOptions o;
        o.format = format;
        o.inspection = QStringLiteral("Frühjahr 2026");
        PageStream s;
        renderLabels(s, name, v, o);
        const QString pdf = testenv::freshPath(QStringLiteral("name.pdf"));
        savePdf(s, pdf);
        const QString text = pdfText(pdf, 1);
        EXPECT_TRUE(text.contains(name)) << text.toStdString();
        // no ligature: "ff" stays two letters a search finds
        EXPECT_TRUE(text.contains(QStringLiteral("Kaffeemaschine"))) << text.toStdString();
        // still on its label
        for (const Word& word : words(pdf, 1)) {
            bool inside = false;
            for (int slot = 0; slot < (format == LabelFormat::SheetA4 ? 2 : 1); ++slot)
                inside = inside || inPoints(labelRectMM(format, slot)).adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box);
            EXPECT_TRUE(inside) << word.text.toStdString();
        }
        EXPECT_EQ(reportfixture::pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Prüfplaketten Frühjahr 2026"));
    }
}

class LabelDataTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        reportfixture::fill(dm->Database, dm->Transaction, 10);
    }
};

TEST_F(LabelDataTest, PassedItemsByDefaultAllOnRequest)
{
    const auto passed = readLabelItems(*dm, 3, false);
    const auto all = readLabelItems(*dm, 3, true);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(passed.size(), size_t(10 - reportfixture::failedCount(10)));
    for (const LabelItem& it : passed)
        EXPECT_TRUE(it.bestanden) << it.nummer.toStdString();
    // in number order, with the dates of the measurement and the item's interval
    const LabelItem& first = all.front();
    EXPECT_EQ(first.id, 1001);
    EXPECT_EQ(first.nummer, QStringLiteral("1"));
    EXPECT_EQ(first.bezeichnung, QStringLiteral("Kaffeemaschine"));
    EXPECT_EQ(first.pruefdatum, QDate(2024, 3, 4));
    EXPECT_EQ(first.naechstePruefung, QDate(2026, 3, 4)) << "24 months";
    EXPECT_EQ(all[1].naechstePruefung, QDate(2025, 3, 4)) << "12 months";
    EXPECT_FALSE(all[1].bestanden) << "item 2 fails";
    EXPECT_EQ(readContractorName(*dm), QStringLiteral("Elektro Schäfer GmbH"));
    EXPECT_TRUE(readLabelItems(*dm, 99, true).empty());
}

} // namespace
