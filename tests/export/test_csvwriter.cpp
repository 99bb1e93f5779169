// The CSV writer: what a German spreadsheet reads back from its bytes.
#include "common/test_env.h"
#include "export/csvwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using exporter::Cell;
using exporter::CsvWriter;

namespace {

QString body(const CsvWriter& w)
{
    const QByteArray d = w.data();
    EXPECT_TRUE(d.startsWith("\xEF\xBB\xBF")) << "byte order mark";
    return QString::fromUtf8(d.mid(3));
}

TEST(CsvWriter, FieldsAreQuotedOnlyWhereNeededAndFormulasGuarded)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Bohrmaschine", "Bohrmaschine"},
        {"Kühlschrank Küche", "Kühlschrank Küche"},
        {"a;b", "\"a;b\""},
        {"17\" Monitor", "\"17\"\" Monitor\""},
        {"zwei\nZeilen", "\"zwei\nZeilen\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+49 30", "'+49 30"},
        {"-", "'-"},
        {"@A1", "'@A1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CsvWriter::cellField(Cell::of(QString::fromUtf8(c.in))), QString::fromUtf8(c.out));
    }
}

TEST(CsvWriter, NumbersAndDatesInGermanForm)
{
    EXPECT_EQ(CsvWriter::cellField(Cell::decimal(1234.5, 2)), QStringLiteral("1234,5"));
    EXPECT_EQ(CsvWriter::cellField(Cell::decimal(0.0321, 2)), QStringLiteral("0,0321")) << "nothing of the value is lost";
    EXPECT_EQ(CsvWriter::cellField(Cell::decimal(-0.25, 2)), QStringLiteral("-0,25")) << "a negative number is no formula";
    EXPECT_EQ(CsvWriter::cellField(Cell::decimal(10, 1)), QStringLiteral("10"));
    EXPECT_EQ(CsvWriter::cellField(Cell::integer(4711)), QStringLiteral("4711"));
    EXPECT_EQ(CsvWriter::cellField(Cell::dateOf(QDate(2026, 3, 5))), QStringLiteral("05.03.2026"));
    EXPECT_EQ(CsvWriter::cellField(Cell::dateOf(QDate())), QString());
}

TEST(CsvWriter, TableWithBomSemicolonsAndCrLf)
{
    exporter::Table t;
    t.headers = QStringList{QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Prüfdatum"), QStringLiteral("Wert")};
    t.rows.push_back({Cell::integer(1), Cell::of(QStringLiteral("Wasserkocher")), Cell::dateOf(QDate(2026, 12, 1)), Cell::decimal(0.12, 2)});
    t.rows.push_back({Cell::integer(2), Cell::of(QString()), Cell(), Cell()});
    CsvWriter w;
    w.addTable(t);
    EXPECT_EQ(body(w), QStringLiteral("Nummer;Bezeichnung;Prüfdatum;Wert\r\n1;Wasserkocher;01.12.2026;0,12\r\n2;;;\r\n"));
}

TEST(CsvWriter, SaveWritesTheFileOrNothing)
{
    CsvWriter w;
    w.addRow(QStringList{QStringLiteral("Ärger")});
    const QString path = testenv::freshPath(QStringLiteral("liste.csv"));
    w.save(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ärger\r\n").toUtf8());

    const QString missing = QDir(testenv::root()).filePath(QStringLiteral("fehlt/liste.csv"));
    try {
        w.save(missing);
        FAIL() << "no error";
    } catch (const exporter::ExportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("existiert nicht"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(missing))) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
