// The reader of customers' and instruments' lists against hostile and oversized files:
// cell references that lie, limits on what a file may hold (the same in CSV, xlsx and ods),
// formats a user has (ods, old xls, UTF-16 without mark, binary files), progress and cancel,
// and CSV fields split between the pieces the text is decoded in.
#include "common/test_env.h"
#include "common/zipparts.h"
#include "export/sheetreader.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace exporter;

namespace {

using Grid = std::vector<QStringList>;

QByteArray csvOf(const Grid& g)
{
    QByteArray out;
    for (const QStringList& row : g)
        out += row.join(QLatin1Char(';')).toUtf8() + "\r\n";
    return out;
}

QByteArray xlsxOf(const Grid& g)
{
    QByteArray rows;
    for (size_t r = 0; r < g.size(); ++r) {
        rows += "<row r=\"" + QByteArray::number(qulonglong(r + 1)) + "\">";
        for (int c = 0; c < g[r].size(); ++c)
            if (!g[r][c].isEmpty())
                rows += "<c r=\"" + (columnName(c) + QString::number(r + 1)).toUtf8() + "\" t=\"inlineStr\"><is><t>" + g[r][c].toUtf8()
                        + "</t></is></c>";
        rows += "</row>";
    }
    return zipparts::xlsx(rows);
}

QByteArray odsOf(const Grid& g)
{
    QByteArray rows;
    for (const QStringList& row : g) {
        rows += "<table:table-row>";
        for (const QString& cell : row)
            rows += cell.isEmpty() ? QByteArray("<table:table-cell/>")
                                   : "<table:table-cell office:value-type=\"string\"><text:p>" + cell.toUtf8() + "</text:p></table:table-cell>";
        rows += "</table:table-row>";
    }
    // what LibreOffice writes after the last row
    rows += "<table:table-row table:number-rows-repeated=\"1048500\"><table:table-cell table:number-columns-repeated=\"16384\"/>"
            "</table:table-row>";
    return zipparts::ods(rows);
}

struct Format {
    const char* name;
    QByteArray (*make)(const Grid&);
};
const Format kFormats[] = {{"liste.csv", csvOf}, {"liste.xlsx", xlsxOf}, {"liste.ods", odsOf}};

// The text of the error reading bytes as the file name says, or "" when they are read.
QString failure(const QByteArray& bytes, const QString& name = QStringLiteral("liste.xlsx"), const ReadOptions& o = {})
{
    try {
        readSheetData(bytes, name, o);
        return QString();
    } catch (const ExportError& e) {
        return e.text();
    }
}

QString text(const Sheet& s, size_t row, size_t col)
{
    return row < s.rows.size() && col < s.rows[row].size() ? s.rows[row][col].toString() : QString();
}

TEST(SheetReader, CellReferencesThatLieAreRefusedNamingTheCell)
{
    struct Case {
        const char* sheet;
        const char* message; // empty: read
    };
    const Case cases[] = {
        {R"(<row r="2"><c r="A40" t="inlineStr"><is><t>x</t></is></c></row>)", "Die Zelle „A40“ steht in Zeile 2."},
        {R"(<row r="1"><c r="A0"><v>1</v></c></row>)", "„A0“ ist keine Zellangabe."},
        {R"(<row><c r="ZZZZZZZZZZ1"><v>1</v></c></row>)", "„ZZZZZZZZZZ1“ ist keine Zellangabe."},
        {R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)", "„XFE1“ ist keine Zellangabe."},
        {R"(<row r="1"><c r="A1048577"><v>1</v></c></row>)", "„A1048577“ ist keine Zellangabe."},
        {R"(<row r="1"><c r="1A"><v>1</v></c></row>)", "„1A“ ist keine Zellangabe."},
        {R"(<row r="1"><c r="Ä1"><v>1</v></c></row>)", "„Ä1“ ist keine Zellangabe."},
        {R"(<row r="0"><c><v>1</v></c></row>)", "„0“ ist keine Zeilennummer."},
        {R"(<row r="-1"><c><v>1</v></c></row>)", "„-1“ ist keine Zeilennummer."},
        {R"(<row r="99999999999999999999"><c><v>1</v></c></row>)", "„99999999999999999999“ ist keine Zeilennummer."},
        {R"(<row r="5"><c><v>1</v></c></row><row r="3"><c><v>1</v></c></row>)", "Zeile 3 folgt auf Zeile 5."},
        {R"(<row r="1048576"/><row><c><v>1</v></c></row>)", "Es hat mehr als 1.048.576 Zeilen."},
        {R"(<row r="1"><c r="A1"><v>1</v></c>)", "ist beschädigt (Zeile"},
        // rows and cells without a reference follow the one before
        {R"(<row r="3"><c r="B3"><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const QString got = failure(zipparts::xlsx(c.sheet));
        if (*c.message == 0) {
            EXPECT_EQ(got, QString());
        } else {
            EXPECT_TRUE(got.contains(QString::fromUtf8(c.message))) << got.toStdString();
            EXPECT_TRUE(got.startsWith(QStringLiteral("Die Datei „liste.xlsx“ kann nicht gelesen werden.\n"))) << got.toStdString();
        }
    }
    const Sheet s = readSheetData(zipparts::xlsx(R"(<row r="3"><c r="B3"><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>)"),
                                  QStringLiteral("x.xlsx"));
    ASSERT_EQ(s.rows.size(), 4u);
    EXPECT_EQ(s.rows[2].size(), 3u);
    EXPECT_EQ(s.rows[2][2].toLongLong(), 2);
    EXPECT_EQ(s.rows[3][0].toLongLong(), 3);
}

TEST(SheetReader, WorkbookCellsKeepTheirTypesAndOnlyTheUsedRange)
{
    const QByteArray styles = R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts>)"
                              R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs>)";
    const QByteArray shared = "<si><t>Bohr_x001B_maschine</t></si><si><r><t>Kaffee</t></r><r><t>maschine</t></r><rPh><t>x</t></rPh></si>";
    const Sheet s = readSheetData(zipparts::xlsx(R"(<row r="1"><c r="A1"><v>123456789012345678</v></c><c r="B1"><v>12.5</v></c>)"
                                                 R"(<c r="C1" s="1"><v>45000</v></c><c r="D1" t="s"><v>0</v></c><c r="E1" t="s"><v>1</v></c>)"
                                                 R"(<c r="F1" t="b"><v>1</v></c><c r="G1" t="s"><v>7</v></c><c r="XFD1" s="1"/></row>)"
                                                 R"(<row r="2"><c r="A2" t="d"><v>2024-09-02T00:00:00</v></c><c r="B2"><f>A1*2</f><v>1E+300</v></c></row>)"
                                                 R"(<row r="4000"><c r="XFD4000" s="1"/></row>)",
                                                 shared, styles),
                                  QStringLiteral("x.xlsx"));
    ASSERT_EQ(s.rows.size(), 2u) << "the empty formatted cells are no part of the list";
    ASSERT_EQ(s.rows[0].size(), 6u);
    EXPECT_EQ(s.rows[0][0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(s.rows[0][0].toLongLong(), 123456789012345678) << "no digit lost through a double";
    EXPECT_EQ(s.rows[0][1].typeId(), QMetaType::Double);
    EXPECT_EQ(s.rows[0][2].toDate(), QDate(2023, 3, 15));
    EXPECT_EQ(s.rows[0][3].toString(), QStringLiteral("Bohr\x1B" "maschine"));
    EXPECT_EQ(s.rows[0][4].toString(), QStringLiteral("Kaffeemaschine"));
    EXPECT_EQ(s.rows[0][5].toString(), QStringLiteral("WAHR"));
    EXPECT_EQ(s.rows[1][0].toDate(), QDate(2024, 9, 2));
    EXPECT_EQ(s.rows[1][1].toDouble(), 1e300);
}

TEST(SheetReader, OpenDocumentSpreadsheet)
{
    const QByteArray rows =
        R"(<table:table-header-rows><table:table-row><table:table-cell office:value-type="string"><text:p>Gerät</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="string"><text:p>Nr.</text:p></table:table-cell></table:table-row></table:table-header-rows>)"
        R"(<table:table-row><table:table-cell office:value-type="string"><text:p>Kühl<text:span>schrank</text:span><text:s text:c="2"/>A</text:p>)"
        R"(<office:annotation><text:p>Notiz</text:p></office:annotation></table:table-cell>)"
        R"(<table:table-cell office:value-type="float" office:value="123456789012345678" ><text:p>1,23E+17</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="float" office:value="12.5"><text:p>12,5</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="date" office:date-value="2024-09-02T10:00:00"><text:p>02.09.24</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>FALSCH</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="2"/>)"
        R"(<table:table-cell office:value-type="string" table:number-columns-repeated="2"><text:p>x</text:p><text:p>y</text:p></table:table-cell>)"
        R"(<table:covered-table-cell table:number-columns-repeated="1000"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)";
    const Sheet s = readSheetData(zipparts::ods(rows), QStringLiteral("liste.ods"));
    ASSERT_EQ(s.rows.size(), 4u) << "the first table only, without the empty rows after the list";
    EXPECT_EQ(text(s, 0, 0), QStringLiteral("Gerät"));
    EXPECT_EQ(text(s, 1, 0), QStringLiteral("Kühlschrank  A")) << "the note is no part of the text";
    EXPECT_EQ(s.rows[1][1].toLongLong(), 123456789012345678);
    EXPECT_EQ(s.rows[1][2].toDouble(), 12.5);
    EXPECT_EQ(s.rows[1][3].toDate(), QDate(2024, 9, 2));
    EXPECT_EQ(text(s, 1, 4), QStringLiteral("FALSCH"));
    for (size_t r : {2u, 3u}) {
        ASSERT_EQ(s.rows[r].size(), 4u);
        EXPECT_FALSE(s.rows[r][1].isValid());
        EXPECT_EQ(text(s, r, 2), QStringLiteral("x\ny"));
        EXPECT_EQ(text(s, r, 3), QStringLiteral("x\ny"));
    }
    // a text document is no table
    const QByteArray odt = zipparts::zip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                                          {QStringLiteral("content.xml"), "<x/>"}});
    EXPECT_TRUE(failure(odt, QStringLiteral("brief.odt")).contains(QStringLiteral("Bitte als .xlsx, .ods oder .csv speichern.")));
}

// A date cell with a time of day keeps the time; at midnight it is a date as before.
TEST(SheetReader, DateCellsKeepTheirTimeOfDay)
{
    const QByteArray styles = R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="22"/></cellXfs>)";
    const Sheet x = readSheetData(zipparts::xlsx(R"(<row r="1"><c r="A1" s="1"><v>46000.5</v></c><c r="B1" s="1"><v>46000</v></c>)"
                                                 R"(<c r="C1" s="1"><v>45538.999999</v></c><c r="D1" t="d"><v>2024-09-03T07:15:30</v></c>)"
                                                 R"(<c r="E1" t="d"><v>2024-09-03T00:00:00</v></c><c r="F1"><v>46000.5</v></c></row>)",
                                                 QByteArray(), styles),
                                  QStringLiteral("x.xlsx"));
    const QDateTime noon = QDateTime(QDate(2025, 12, 9), QTime(12, 0), Qt::UTC);
    ASSERT_EQ(x.rows.size(), 1u);
    const std::vector<QVariant>& r = x.rows[0];
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].typeId(), QMetaType::QDateTime);
    EXPECT_EQ(r[0].toDateTime(), noon);
    EXPECT_EQ(r[1].typeId(), QMetaType::QDate);
    EXPECT_EQ(r[1].toDate(), QDate(2025, 12, 9));
    EXPECT_EQ(r[2].typeId(), QMetaType::QDate) << "a fraction of a second before midnight is the next day";
    EXPECT_EQ(r[2].toDate(), QDate(2024, 9, 4));
    EXPECT_EQ(r[3].toDateTime(), QDateTime(QDate(2024, 9, 3), QTime(7, 15, 30), Qt::UTC));
    EXPECT_EQ(r[4].typeId(), QMetaType::QDate);
    EXPECT_EQ(r[5].typeId(), QMetaType::Double) << "a number not formatted as a date stays a number";

    const Sheet o = readSheetData(
        zipparts::ods(R"(<table:table-row><table:table-cell office:value-type="date" office:date-value="2024-09-03T10:15:00"><text:p>x</text:p></table:table-cell>)"
                      R"(<table:table-cell office:value-type="date" office:date-value="2024-09-03"><text:p>x</text:p></table:table-cell>)"
                      R"(<table:table-cell office:value-type="date" office:date-value="2024-09-03T10:15:09.5"><text:p>x</text:p></table:table-cell>)"
                      R"(<table:table-cell office:value-type="date" office:date-value="2024-09-03T99:00"><text:p>x</text:p></table:table-cell>)"
                      R"(</table:table-row>)"),
        QStringLiteral("x.ods"));
    ASSERT_EQ(o.rows.size(), 1u);
    ASSERT_EQ(o.rows[0].size(), 4u);
    EXPECT_EQ(o.rows[0][0].toDateTime(), QDateTime(QDate(2024, 9, 3), QTime(10, 15), Qt::UTC));
    EXPECT_EQ(o.rows[0][1].typeId(), QMetaType::QDate);
    EXPECT_EQ(o.rows[0][2].toDateTime(), QDateTime(QDate(2024, 9, 3), QTime(10, 15, 9), Qt::UTC));
    EXPECT_EQ(o.rows[0][3].typeId(), QMetaType::QDate) << "a time that is none leaves the date";
    EXPECT_EQ(o.rows[0][3].toDate(), QDate(2024, 9, 3));
}

TEST(SheetReader, LimitsHoldAlikeInEveryFormat)
{
    const Grid grid = {{"Gerät", "Nr.", "SK", "Ort"}, {"Bohrmaschine", "1", "I", "Halle"}, {"Radio", "2", "II", "Büro"}};
    struct Case {
        const char* what;
        void (*set)(SheetLimits&);
        Grid grid;
        const char* message;
    };
    const Case cases[] = {
        {"rows", [](SheetLimits& l) { l.rows = 3; }, grid, ""},
        {"rows", [](SheetLimits& l) { l.rows = 2; }, grid, "Die Tabelle hat mehr als 2 Zeilen."},
        {"trailing empty rows", [](SheetLimits& l) { l.rows = 3; }, Grid{grid[0], grid[1], grid[2], {"", ""}, {""}}, ""},
        {"columns", [](SheetLimits& l) { l.columns = 4; }, grid, ""},
        {"columns", [](SheetLimits& l) { l.columns = 3; }, grid, "Die Tabelle hat mehr als 3 Spalten (Zelle D1)."},
        {"trailing empty cells", [](SheetLimits& l) { l.columns = 4; }, Grid{grid[0], {"a", "b", "c", "d", "", ""}}, ""},
        {"cells", [](SheetLimits& l) { l.cells = 12; }, grid, ""},
        {"cells", [](SheetLimits& l) { l.cells = 11; }, grid, "Die Tabelle hat mehr als 11 Zellen."},
        {"text", [](SheetLimits& l) { l.textChars = 44; }, grid, ""},
        {"text", [](SheetLimits& l) { l.textChars = 43; }, grid, "Sie enthält mehr als 43 Zeichen Text."},
        {"long text", [](SheetLimits& l) { l.textChars = 1000; }, Grid{{QString(2000, QLatin1Char('x'))}}, "Sie enthält mehr als 1.000 Zeichen Text."},
    };
    for (const Format& f : kFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.what + " " + c.message);
            ReadOptions o;
            c.set(o.limits);
            const QString got = failure(f.make(c.grid), QString::fromLatin1(f.name), o);
            if (*c.message == 0)
                EXPECT_EQ(got, QString());
            else
                EXPECT_TRUE(got.endsWith(QString::fromUtf8(c.message))) << got.toStdString();
        }
    }
    // the bytes: as the file has them, unpacked for a workbook
    ReadOptions small;
    small.limits.bytes = 100;
    EXPECT_TRUE(failure(csvOf(Grid(10, grid[1])), QStringLiteral("l.csv"), small).endsWith(QStringLiteral("Sie ist größer als 100 Bytes.")));
    small.limits.bytes = 2000;
    EXPECT_EQ(failure(csvOf(Grid(10, grid[1])), QStringLiteral("l.csv"), small), QString());
    EXPECT_TRUE(failure(xlsxOf(Grid(100, grid[1])), QStringLiteral("l.xlsx"), small).endsWith(QStringLiteral("Sie ist entpackt größer als 2.000 Bytes.")));
    EXPECT_TRUE(failure(odsOf(Grid(100, grid[1])), QStringLiteral("l.ods"), small).endsWith(QStringLiteral("Sie ist entpackt größer als 2.000 Bytes.")));
}

TEST(SheetReader, OneValueFarOutIsRefusedWithoutTakingMemory)
{
    // 4,000 rows each with a value at column XFD: refused by the column limit at the first
    QByteArray rows;
    for (int r = 1; r <= 4000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c><c r=\"XFD"
                + QByteArray::number(r) + "\"><v>1</v></c></row>";
    EXPECT_TRUE(failure(zipparts::xlsx(rows)).endsWith(QStringLiteral("Die Tabelle hat mehr als 1.000 Spalten (Zelle XFD1).")));
    // a repeated value in an ods row or column is as many values
    EXPECT_TRUE(failure(zipparts::ods(R"(<table:table-row><table:table-cell table:number-columns-repeated="16384" office:value-type="float" office:value="1"/></table:table-row>)"),
                        QStringLiteral("l.ods"))
                    .endsWith(QStringLiteral("Die Tabelle hat mehr als 1.000 Spalten (Zelle ALM1).")));
    EXPECT_TRUE(failure(zipparts::ods(R"(<table:table-row table:number-rows-repeated="16777216"><table:table-cell office:value-type="float" office:value="1"/></table:table-row>)"),
                        QStringLiteral("l.ods"))
                    .endsWith(QStringLiteral("Die Tabelle hat mehr als 200.000 Zeilen.")));
    // a huge shared-strings part: the unpacked size, before anything is kept
    ReadOptions o;
    o.limits.bytes = 1024 * 1024;
    const QByteArray many = QByteArray("<si><t>") + QByteArray(2 * 1024 * 1024, 'x') + "</t></si>";
    EXPECT_TRUE(failure(zipparts::xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", many), QStringLiteral("l.xlsx"), o)
                    .endsWith(QStringLiteral("Sie ist entpackt größer als 1 MB.")));
}

TEST(SheetReader, ProgressIsReportedAndCancelStopsTheRead)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QByteArray file = f.make(Grid(20000, QStringList{"Bohrmaschine", "1", "I", "Halle"}));
        std::vector<std::pair<qint64, qint64>> seen;
        ReadOptions o;
        o.progress = [&](qint64 done, qint64 total) {
            seen.emplace_back(done, total);
            return true;
        };
        EXPECT_EQ(readSheetData(file, QString::fromLatin1(f.name), o).rows.size(), 20000u);
        ASSERT_GE(seen.size(), 2u);
        for (size_t i = 1; i < seen.size(); ++i) {
            EXPECT_GE(seen[i].first, seen[i - 1].first);
            EXPECT_LE(seen[i].first, seen[i].second);
        }
        EXPECT_EQ(seen.back().first, seen.back().second) << "done at the end";
        int calls = 0;
        o.progress = [&](qint64, qint64) { return ++calls < 2; };
        EXPECT_THROW(readSheetData(file, QString::fromLatin1(f.name), o), ReadCancelled);
        EXPECT_EQ(calls, 2);
    }
}

TEST(SheetReader, FormatsAUserHas)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message; // empty: read, first cell "Gerät"
        const char* encoding;
    };
    const QByteArray utf16le = QByteArray("G\0e\0r\0\xE4\0t\0;\0N\0r\0\r\0\n\0B\0o\0h\0r\0e\0r\0;\0" "1\0\r\0\n\0", 40);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2)
        std::swap(utf16be[i], utf16be[i + 1]);
    const Case cases[] = {
        {"liste.csv", utf16le, "", "UTF-16"},
        {"liste.csv", utf16be, "", "UTF-16"},
        {"liste.csv", QByteArray("\xFF\xFE", 2) + utf16le, "", "UTF-16"},
        {"liste.csv", "Ger\xE4t;Nr.\r\n", "", "Windows-1252"},
        {"liste.csv", utf16le.left(39), "ungerade Zahl von Bytes", ""},
        {"liste.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'),
         "Sie ist eine Excel-Arbeitsmappe im alten Format (.xls) oder mit einem Kennwort geschützt. Bitte als .xlsx, .ods oder .csv speichern.", ""},
        {"liste.csv", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'), "im alten Format (.xls)", ""},
        {"liste.xls", "Gerät;Nr.\r\n", "Sie ist eine Excel-Arbeitsmappe im alten Format (.xls). Bitte als .xlsx, .ods oder .csv speichern.", ""},
        {"bild.csv", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(100, '\0'), "Sie ist keine Tabelle. Bitte als", ""},
        {"liste.csv", QByteArray("ab\0\0\0\0\x01\x02\x03xyz", 13), "Sie ist keine Textdatei (CSV) und keine Arbeitsmappe.", ""},
        {"liste.xlsx", "Gerät;Nr.\r\n", "Sie ist keine Arbeitsmappe (.xlsx oder .ods).", ""},
        {"liste.xlsx", "PK\x03\x04kaputt", "das Zip-Archiv ist beschädigt", ""},
        {"liste.xlsx", zipparts::zip({{QStringLiteral("word/document.xml"), "<x/>"}}), "Sie ist weder eine Excel-Arbeitsmappe (.xlsx) noch eine OpenDocument-Tabelle (.ods).", ""},
        {"liste.xlsx", zipparts::zip({{QStringLiteral("xl/workbook.xml"), "<!DOCTYPE workbook [<!ENTITY a \"aaaa\">]><workbook>&a;</workbook>"}}),
         "unerwartete Dokumenttypdefinition", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.message);
        if (*c.message == 0) {
            const Sheet s = readSheetData(c.bytes, QString::fromLatin1(c.name));
            EXPECT_EQ(text(s, 0, 0), QStringLiteral("Gerät"));
            EXPECT_EQ(s.encoding, QString::fromLatin1(c.encoding));
        } else {
            const QString got = failure(c.bytes, QString::fromLatin1(c.name));
            EXPECT_TRUE(got.contains(QString::fromUtf8(c.message))) << got.toStdString();
        }
    }
    // a single control character is a fault of its row, not of the file
    const Sheet s = readCsv(QByteArray("Ger\xC3\xA4t;Nr.\r\nBohr\x1B" "er;1\r\nNull\0Byte;2\r\n", 32));
    EXPECT_EQ(text(s, 1, 0), QStringLiteral("Bohr\x1B" "er"));
    EXPECT_EQ(text(s, 2, 0), QString::fromUtf8("Null\0Byte", 9));
    // bytes Windows-1252 leaves undefined come through as control characters
    EXPECT_EQ(text(readCsv("Kasse \x81;1\r\n"), 0, 0), QStringLiteral("Kasse \u0081"));
}

TEST(SheetReader, CsvFieldsSplitBetweenPieces)
{
    // the text is decoded in pieces of 256 KiB: put a quote pair, a line end and a
    // multi-byte character right on the seam
    constexpr qsizetype piece = 256 * 1024;
    for (const QByteArray& seam : {QByteArray("\"\""), QByteArray("\r\n"), QByteArray("\xC3\xA4")}) {
        SCOPED_TRACE(seam.toHex().toStdString());
        QByteArray bytes = "Gerät;Nr.\r\n\"";
        bytes += QByteArray(piece - bytes.size() - 1, 'x');
        bytes += seam;
        bytes += "y\";2\r\nRadio;3\r\n";
        ASSERT_EQ(bytes.mid(piece - 1, 2), seam);
        const Sheet s = readCsv(bytes);
        ASSERT_EQ(s.rows.size(), 3u);
        EXPECT_EQ(text(s, 1, 0), QString(piece - 14, QLatin1Char('x')) + (seam == "\"\"" ? QStringLiteral("\"") : QString::fromUtf8(seam)) + QLatin1Char('y'));
        EXPECT_EQ(text(s, 1, 1), QStringLiteral("2"));
        EXPECT_EQ(text(s, 2, 0), QStringLiteral("Radio"));
    }
    // and outside quotes a line end on the seam is one line end
    QByteArray bytes = "a;b\r\n";
    bytes += QByteArray(piece - bytes.size() - 3, 'x') + ";1\r\nRadio;3\r\n";
    const Sheet s = readCsv(bytes);
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(text(s, 2, 0), QStringLiteral("Radio"));
}

TEST(SheetReader, FilesOnDisk)
{
    const QString xlsx = testenv::freshPath(QStringLiteral("liste.xlsx"));
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xlsxOf({{"Gerät", "Nr."}}));
    f.close();
    EXPECT_EQ(text(readSheet(xlsx), 0, 0), QStringLiteral("Gerät"));
    EXPECT_EQ(text(readWorkbook(xlsx), 0, 0), QStringLiteral("Gerät"));
    const auto message = [](const QString& path) {
        try {
            readSheet(path);
        } catch (const ExportError& e) {
            return e.text();
        }
        return QString();
    };
    EXPECT_TRUE(message(testenv::freshPath(QStringLiteral("fehlt.csv"))).endsWith(QStringLiteral("Die Datei existiert nicht.")));
    EXPECT_TRUE(message(testenv::root()).endsWith(QStringLiteral("Sie ist keine gewöhnliche Datei.")));
    EXPECT_TRUE(message(QStringLiteral("/dev/zero")).endsWith(QStringLiteral("Sie ist keine gewöhnliche Datei.")));
}

} // namespace
