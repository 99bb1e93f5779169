// Spreadsheet export of an object's test items and an inspection's results, read back as
// CSV and as workbook; the import's check of every row, its all-or-nothing write and a
// list saved in Windows-1252.
#include "app/core/umisc.h"
#include "common/dm_fixture.h"
#include "common/test_env.h"
#include "export/csvwriter.h"
#include "export/prueflingimport.h"
#include "export/sheetreader.h"
#include "export/tables.h"
#include "export/workbookwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <clocale>
#include <string>

using namespace exporter;

namespace {

class ExportTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        load(QStringLiteral("mainwindow.sql"));
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qint64 count(int objekt) { return scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE OBJEKTE_ID = %1").arg(objekt)); }
};

TEST_F(ExportTest, TestItemsAsCsvReadBack)
{
    const Table t = prueflingeTable(*dm, 10);
    ASSERT_EQ(t.rows.size(), 5u);
    const QString file = testenv::freshPath(QStringLiteral("werkstatt.csv"));
    writeTable(t, file, QStringLiteral("Werkstatt"));
    const QByteArray bytes = fileBytes(file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Nummer;Bezeichnung;Ort;Serien-Nr.;Hersteller;Schutzklasse;Intervall (Monate);Leitungslänge (m);"
                                       "Bemerkung;Letzte Prüfung;Nächste Prüfung"));
    // in number order; the drill's last test is the autumn one, 12 months on
    EXPECT_EQ(lines[1], QStringLiteral("1;Bohrmaschine;Halle;SN-100;;I;12;;;02.09.2024;02.09.2025"));
    EXPECT_EQ(lines[3], QStringLiteral("3;Verlängerung;lager Ost;;;III;12;;;;")) << "never measured";
    EXPECT_EQ(lines[4], QStringLiteral("12;Akkuschrauber;Halle 2;;;I;24;;;01.03.2024;01.03.2026"));

    // and the import reads it as it was written
    const Sheet s = readSheet(file);
    EXPECT_EQ(s.encoding, QStringLiteral("UTF-8"));
    ASSERT_EQ(s.rows.size(), 6u);
    EXPECT_EQ(s.rows[2][1].toString(), QStringLiteral("Kaffeemaschine"));
    EXPECT_EQ(s.rows[2][2].toString(), QStringLiteral("Küche"));
}

TEST_F(ExportTest, WorkbookKeepsNumbersAndDatesWithHeaderAndPanes)
{
    exec(QStringLiteral("UPDATE PRUEFLINGE SET VARIABEL = 1, LAENGE = 12.5 WHERE ID = 1000"));
    const QString file = testenv::freshPath(QStringLiteral("werkstatt.xlsx"));
    writeTable(prueflingeTable(*dm, 10), file, QStringLiteral("Werkstatt"));
    const Sheet s = readWorkbook(file);
    ASSERT_EQ(s.rows.size(), 6u);
    EXPECT_EQ(s.rows[0][0].toString(), QStringLiteral("Nummer"));
    const auto& drill = s.rows[1];
    EXPECT_EQ(drill[0].typeId(), QMetaType::LongLong) << "a whole number stays one";
    EXPECT_EQ(drill[0].toLongLong(), 1);
    EXPECT_EQ(drill[1].toString(), QStringLiteral("Bohrmaschine"));
    EXPECT_EQ(drill[6].toDouble(), 12.0);
    EXPECT_EQ(drill[7].toDouble(), 12.5);
    EXPECT_EQ(drill[9].typeId(), QMetaType::QDate);
    EXPECT_EQ(drill[9].toDate(), QDate(2024, 9, 2));
    EXPECT_EQ(drill[10].toDate(), QDate(2025, 9, 2));

    const QString xml = testenv::unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(xml.contains(QStringLiteral("ySplit=\"1\""))) << "header row frozen";
    EXPECT_TRUE(xml.contains(QStringLiteral("<col "))) << "column widths";
    EXPECT_TRUE(testenv::unzipEntry(file, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"Werkstatt\"")));
    EXPECT_TRUE(testenv::unzipEntry(file, QStringLiteral("xl/styles.xml")).contains(QStringLiteral("dd.mm.yyyy")));

    // a file that exists is replaced whole; a missing folder is named
    writeTable(prueflingeTable(*dm, 11), file, QStringLiteral("Büro"));
    EXPECT_EQ(readWorkbook(file).rows.size(), 2u);
    EXPECT_THROW(writeTable(Table{}, testenv::root() + QStringLiteral("/fehlt/x.xlsx"), QStringLiteral("x")), ExportError);
}

// As the program runs on a German desktop: the application object took de_DE for the C
// library, then kept its numbers in "C". The sheet XML must hold "12.5", never "12,5".
TEST_F(ExportTest, WorkbookNumbersKeepTheDotOnAGermanDesktop)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not generated here";
    keepCNumericLocale();
    exec(QStringLiteral("UPDATE PRUEFLINGE SET VARIABEL = 1, LAENGE = 12.5 WHERE ID = 1000"));
    const QString file = testenv::freshPath(QStringLiteral("deutsch.xlsx"));
    writeTable(prueflingeTable(*dm, 10), file, QStringLiteral("Werkstatt"));
    std::setlocale(LC_ALL, before.c_str());

    const QString xml = testenv::unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>12.5</v>"))) << qPrintable(xml);
    static const QRegularExpression commaNumber(QStringLiteral("<v>[0-9]+,[0-9]+</v>|width=\"[0-9]+,"));
    EXPECT_FALSE(xml.contains(commaNumber)) << qPrintable(xml);
}

TEST_F(ExportTest, InspectionResultsFollowTheReportChoice)
{
    dm->openGrenzwertDataSets();
    ds::DataSet& rows = *dm->dsetReportGesamt;
    rows.close();
    rows.setParam(0, fb::Value(100));
    rows.open();
    Table t = ergebnisTable(*dm, rows);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.headers[7], QStringLiteral("Schutzleiterwiderstand (Ohm)"));
    EXPECT_EQ(t.rows[0][1].text, QStringLiteral("Bohrmaschine"));
    EXPECT_EQ(t.rows[0][7].kind, Cell::Decimal);
    EXPECT_DOUBLE_EQ(t.rows[0][7].number, 0.12);
    EXPECT_EQ(t.headers[8], QStringLiteral("Grenzwert Schutzleiterwiderstand"));
    EXPECT_EQ(t.rows[0][8].text, QStringLiteral("Max. 0,30 Ohm")) << "the limit it was judged by";
    const int ergebnis = int(t.headers.indexOf(QStringLiteral("Ergebnis")));
    EXPECT_EQ(t.rows[0][size_t(ergebnis)].text, QStringLiteral("Bestanden"));
    EXPECT_EQ(t.rows[1][6].text, QStringLiteral("Fehler")) << "the coffee machine's visual check";
    EXPECT_EQ(t.rows[1][size_t(ergebnis)].text, QStringLiteral("Nicht bestanden"));
    EXPECT_EQ(t.rows[1][5].kind, Cell::Empty) << "a failed item has no next date";
    // "Fehlerhafte Prüfungen" chosen: only that one
    rows.tag = 2;
    rows.setFiltered(true);
    t = ergebnisTable(*dm, rows);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0][1].text, QStringLiteral("Kaffeemaschine"));
    rows.setFiltered(false);
    rows.tag = 0;
    CsvWriter w;
    w.addTable(ergebnisTable(*dm, rows));
    EXPECT_TRUE(QString::fromUtf8(w.data()).contains(QStringLiteral("\r\n1;Bohrmaschine;Halle;I;01.03.2024;01.03.2025;Bestanden;0,12;Max. 0,30 Ohm;1234,5;Min. 1,00 MOhm;")));
}

Sheet csv(const char* text)
{
    return readCsv(QByteArray(text));
}

TEST_F(ExportTest, EveryBadRowIsNamedWithRowAndColumn)
{
    const Sheet s = csv("Gerät;Nr.;SK;Intervall;Länge;Standort\r\n"
                        "Toaster;30;I;12;;Küche\r\n"          // 2 fine
                        "Wasserkocher;;II;;;Küche\r\n"         // 3 fine, number given
                        "Lüfter;2;I;12;;\r\n"                  // 4 number taken in the object
                        "Radio;31;IV;12;;\r\n"                 // 5 class
                        "Lampe;32;;12;;\r\n"                   // 6 no class
                        "Kabel;drei;I;12;;\r\n"                // 7 number not a number
                        "Heizlüfter;40;I;12;;\r\n"             // 8 duplicate in the file
                        "Föhn;40;II;12;;\r\n"                  // 9 duplicate in the file
                        "Zähler €;33;I;12;;\r\n"               // 10 not Latin-1
                        "Säge;34;i;200;-3;\r\n"                // 11 interval, length (class i is taken as I)
                        ";;;;;\r\n"                            // 12 empty
                        "Beamer;;3;;12,5;Raum 1\r\n");         // 13 fine
    const ImportMapping m = guessMapping(s);
    EXPECT_EQ(m[ImportField::Bezeichnung], 0);
    EXPECT_EQ(m[ImportField::Nummer], 1);
    EXPECT_EQ(m[ImportField::Schutzklasse], 2);
    EXPECT_EQ(m[ImportField::Ort], 5);
    EXPECT_EQ(m[ImportField::Seriennr], -1);
    const ImportPlan plan = planImport(s, m, importContext(*dm, 10));
    struct Expect {
        int row;
        const char* column;
        const char* text;
    };
    const Expect expected[] = {
        {4, "Spalte B (Nummer)", "Die Nummer 2 ist in diesem Objekt schon vergeben."},
        {5, "Spalte C (Schutzklasse)", "„IV“ ist keine Schutzklasse (I, II oder III)."},
        {6, "Spalte C (Schutzklasse)", "Die Schutzklasse fehlt (I, II oder III)."},
        {7, "Spalte B (Nummer)", "„drei“ ist keine Nummer (eine ganze Zahl)."},
        {8, "Spalte B (Nummer)", "Die Nummer 40 steht mehrmals in der Datei (Zeilen 8, 9)."},
        {9, "Spalte B (Nummer)", "Die Nummer 40 steht mehrmals in der Datei (Zeilen 8, 9)."},
        {10, "Spalte A (Bezeichnung)", "„Zähler €“ enthält Zeichen, die die Datenbank nicht speichern kann: €"},
        {11, "Spalte D (Intervall)", "„200“ ist kein Prüfintervall (1 bis 120 Monate)."},
        {11, "Spalte E (Leitungslänge)", "„-3“ ist keine Leitungslänge in Metern."},
    };
    ASSERT_EQ(plan.problems.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.problems[i].fileRow, expected[i].row);
        EXPECT_EQ(plan.problems[i].column, QString::fromUtf8(expected[i].column));
        EXPECT_EQ(plan.problems[i].text, QString::fromUtf8(expected[i].text));
    }
    EXPECT_EQ(plan.emptyRows, 1);
    // rows without number continue after the highest of object (21) and file (40)
    ASSERT_EQ(plan.rows.size(), 3u);
    EXPECT_EQ(plan.rows[0].nummer, 30);
    EXPECT_EQ(plan.rows[1].nummer, 41);
    EXPECT_EQ(plan.rows[1].intervall, dm->Settings().DefaultIntervallPruefling() >= 1 && dm->Settings().DefaultIntervallPruefling() <= 120
                                          ? dm->Settings().DefaultIntervallPruefling()
                                          : 3);
    EXPECT_EQ(plan.rows[2].nummer, 42);
    EXPECT_EQ(plan.rows[2].schutzklasse, QStringLiteral("III"));
    EXPECT_EQ(plan.rows[2].laenge, 12.5);

    // without numbering a missing number is a fault
    ImportContext strict = importContext(*dm, 10);
    strict.autoNumber = false;
    const ImportPlan p2 = planImport(s, m, strict);
    EXPECT_TRUE(p2.badRows.contains(3));
    EXPECT_TRUE(p2.badRows.contains(13));

    // the good rows are written together
    const qint64 before = count(10);
    EXPECT_EQ(writeImport(*dm, 10, plan.rows), 3);
    EXPECT_EQ(count(10), before + 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT GRENZWERT0 * 100 FROM PRUEFLINGE WHERE OBJEKTE_ID = 10 AND NUMMER = 42")), 40)
        << "the cable length's limit: 12,5 m give 0,40 Ohm";
    EXPECT_EQ(scalar(QStringLiteral("SELECT VARIABEL FROM PRUEFLINGE WHERE OBJEKTE_ID = 10 AND NUMMER = 42")), 1);
}

TEST_F(ExportTest, AFailingRowWritesNothing)
{
    std::vector<ImportRow> rows(3);
    for (int i = 0; i < 3; ++i) {
        rows[size_t(i)].fileRow = i + 2;
        rows[size_t(i)].bezeichnung = QStringLiteral("Gerät %1").arg(i);
        rows[size_t(i)].schutzklasse = QStringLiteral("I");
        rows[size_t(i)].nummer = 100 + i;
    }
    // longer than the column holds: the database refuses the last row
    rows[2].bezeichnung = QString(51, QLatin1Char('x'));
    const qint64 before = count(11);
    EXPECT_ANY_THROW(writeImport(*dm, 11, rows));
    EXPECT_EQ(count(11), before);
    // the data module's own transaction still works
    exec(QStringLiteral("UPDATE PRUEFLINGE SET ORT = 'Flur' WHERE ID = 1100"));
    EXPECT_EQ(count(11), before);
}

TEST_F(ExportTest, Windows1252ListAsSpreadsheetsSaveIt)
{
    // "Kühlschrank", "Heißwasserbereiter", "Büro 3" and the euro sign in Windows-1252, comma separated
    const QByteArray bytes("Bezeichnung,Nummer,Schutzklasse,Ort\r\n"
                           "K\xFChlschrank,50,I,B\xFCro 3\r\n"
                           "Hei\xDFwasserbereiter,51,II,\"K\xFC\x63he, hinten\"\r\n"
                           "Kasse 5 \x80,52,I,Laden\r\n");
    const Sheet s = readCsv(bytes);
    EXPECT_EQ(s.encoding, QStringLiteral("Windows-1252"));
    ASSERT_EQ(s.rows.size(), 4u);
    EXPECT_EQ(s.rows[1][0].toString(), QStringLiteral("Kühlschrank"));
    EXPECT_EQ(s.rows[2][0].toString(), QStringLiteral("Heißwasserbereiter"));
    EXPECT_EQ(s.rows[2][3].toString(), QStringLiteral("Küche, hinten"));
    EXPECT_EQ(s.rows[3][0].toString(), QStringLiteral("Kasse 5 €"));
    const ImportPlan plan = planImport(s, guessMapping(s), importContext(*dm, 11));
    ASSERT_EQ(plan.rows.size(), 2u);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].fileRow, 4);
    EXPECT_EQ(writeImport(*dm, 11, plan.rows), 2);
    ds::Query q(&dm->Database, &dm->Transaction);
    q.setSQL(QStringLiteral("SELECT BEZEICHNUNG, ORT FROM PRUEFLINGE WHERE OBJEKTE_ID = 11 AND NUMMER = 50"));
    q.exec();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Kühlschrank"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Büro 3"));
}

TEST_F(ExportTest, ControlCharactersRefuseTheRowAndNumbersKeepEveryDigit)
{
    QByteArray bytes("Bezeichnung;Nummer;Schutzklasse;Ort\r\n"
                     "Bohr\x1B" "er;801;I;Halle\r\n"                 // 2
                     "Radio;802;II;\"Flur\nOst\"\r\n"                // 3
                     "Null");
    bytes += '\0';
    bytes += "Byte;803;I;\r\n"                                  // 4
             "Gro\xC3\x9F" "er Schrank;9007199254740993;I;\r\n"  // 5
             "Zu lang;1234567890123456789;I;\r\n"                // 6
             "Kessel;999999999999999999;I;\r\n";                 // 7
    const Sheet s = readCsv(bytes);
    const ImportPlan plan = planImport(s, guessMapping(s), importContext(*dm, 11));
    struct Expect {
        int row;
        const char* column;
        const char* text;
    };
    const Expect expected[] = {
        {2, "Spalte A (Bezeichnung)", "„Bohr\u241Ber“ enthält ein Steuerzeichen (U+001B)."},
        {3, "Spalte D (Ort)", "„Flur\u240AOst“ enthält einen Zeilenumbruch; das Feld ist einzeilig."},
        {4, "Spalte A (Bezeichnung)", "„Null\u2400Byte“ enthält ein Steuerzeichen (U+0000)."},
        {6, "Spalte B (Nummer)", "Die Nummer 1234567890123456789 hat mehr als 18 Stellen."},
    };
    ASSERT_EQ(plan.problems.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.problems[i].fileRow, expected[i].row);
        EXPECT_EQ(plan.problems[i].column, QString::fromUtf8(expected[i].column));
        EXPECT_EQ(plan.problems[i].text, QString::fromUtf8(expected[i].text));
    }
    ASSERT_EQ(plan.rows.size(), 2u);
    EXPECT_EQ(plan.rows[0].nummer, 9007199254740993) << "2^53 + 1 as written, not rounded through a double";
    EXPECT_EQ(plan.rows[1].nummer, 999999999999999999);
    EXPECT_EQ(writeImport(*dm, 11, plan.rows), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUMMER FROM PRUEFLINGE WHERE OBJEKTE_ID = 11 AND BEZEICHNUNG = 'Kessel'")), 999999999999999999);

    // a workbook that keeps the number as text
    const QString file = testenv::freshPath(QStringLiteral("gross.xlsx"));
    Table t;
    t.headers = QStringList{QStringLiteral("Bezeichnung"), QStringLiteral("Nummer"), QStringLiteral("Schutzklasse")};
    t.rows.push_back({Cell::of(QStringLiteral("Lüfter")), Cell::of(QStringLiteral("9007199254740995")), Cell::of(QStringLiteral("II"))});
    writeTable(t, file, QStringLiteral("Liste"));
    const Sheet w = readSheet(file);
    const ImportPlan p2 = planImport(w, guessMapping(w), importContext(*dm, 12));
    ASSERT_EQ(p2.rows.size(), 1u);
    EXPECT_EQ(p2.rows[0].nummer, 9007199254740995);
}

TEST_F(ExportTest, EighteenDigitNumbersSurviveExportAndImport)
{
    exec(QStringLiteral("UPDATE PRUEFLINGE SET NUMMER = 9007199254740993 WHERE ID = 1000"));
    exec(QStringLiteral("UPDATE PRUEFLINGE SET NUMMER = 999999999999999999 WHERE ID = 1001"));
    for (const char* name : {"gross.csv", "gross.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = testenv::freshPath(QString::fromLatin1(name));
        writeTable(prueflingeTable(*dm, 10), file, QStringLiteral("Werkstatt"));
        const Sheet s = readSheet(file);
        const ImportPlan plan = planImport(s, guessMapping(s), importContext(*dm, 12));
        QSet<qint64> numbers;
        for (const ImportRow& r : plan.rows)
            numbers.insert(r.nummer.value_or(-1));
        EXPECT_TRUE(numbers.contains(9007199254740993));
        EXPECT_TRUE(numbers.contains(999999999999999999));
    }
    // after the largest number no automatic one has 18 places: the row says so instead of a
    // 19-digit number
    const Sheet s = readCsv(QStringLiteral("Bezeichnung;Schutzklasse;Nummer\nLampe;II;\nKabel;I;5\n").toUtf8());
    const ImportPlan plan = planImport(s, guessMapping(s), importContext(*dm, 10));
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].nummer, 5);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].fileRow, 2);
    EXPECT_EQ(plan.problems[0].column, QStringLiteral("Spalte C (Nummer)"));
    EXPECT_TRUE(plan.problems[0].text.contains(QStringLiteral("keine Nummer mit höchstens 18 Stellen mehr frei"))) << plan.problems[0].text.toStdString();
}

TEST_F(ExportTest, ExportedWorkbookImportsIntoAnotherObject)
{
    const QString file = testenv::freshPath(QStringLiteral("umzug.xlsx"));
    writeTable(prueflingeTable(*dm, 10), file, QStringLiteral("Werkstatt"));
    const Sheet s = readSheet(file);
    const ImportPlan plan = planImport(s, guessMapping(s), importContext(*dm, 12));
    EXPECT_TRUE(plan.problems.empty());
    ASSERT_EQ(plan.rows.size(), 5u);
    EXPECT_EQ(writeImport(*dm, 12, plan.rows), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE A JOIN PRUEFLINGE B ON A.NUMMER = B.NUMMER AND "
                                    "A.BEZEICHNUNG = B.BEZEICHNUNG AND A.SCHUTZKLASSE = B.SCHUTZKLASSE AND A.PRUEFINTERVAL = B.PRUEFINTERVAL "
                                    "WHERE A.OBJEKTE_ID = 10 AND B.OBJEKTE_ID = 12")),
              5);
}

// Names and texts from the database as Excel would refuse them: the sheet name is made
// valid (an apostrophe at either end made libxlsxwriter return no sheet), a text longer
// than a cell is cut with a note instead of leaving the cell empty, and nothing is left
// beside the target or in the temporary folder.
TEST(Workbook, HostileNamesAndLongTextsAreWrittenValid)
{
    const QString longName = QString(30, QLatin1Char('x')) + QStringLiteral("' Rest");
    const QString plug = QString::fromUtf8("\xF0\x9F\x94\x8C");
    const QString emoji = QString(30, QLatin1Char('y')) + plug + QStringLiteral("z");
    const struct {
        QString wanted;
        QString sheet;
    } cases[] = {
        {QStringLiteral("'Prüfung 2024'"), QStringLiteral("Prüfung 2024")},
        {QStringLiteral("Halle 3'"), QStringLiteral("Halle 3")},
        {QStringLiteral("' '"), QStringLiteral("Tabelle1")},
        {QStringLiteral("''''"), QStringLiteral("Tabelle1")},
        {QStringLiteral("Meier's Halle"), QStringLiteral("Meier's Halle")},
        {QStringLiteral("a[b]:c*d?e/f\\g"), QStringLiteral("a_b__c_d_e_f_g")},
        {QStringLiteral("Zeile\nzwei\t"), QStringLiteral("Zeile_zwei")},
        {longName, QString(30, QLatin1Char('x'))}, // the cut leaves the apostrophe last
        {emoji, QString(30, QLatin1Char('y')) + plug},
        {QStringLiteral("history"), QStringLiteral("history_")},
        {QString(), QStringLiteral("Tabelle1")},
    };
    const QString folder = QDir(testenv::root()).filePath(QStringLiteral("mappen"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("liste.xlsx"));
    const QStringList tempBefore = QDir::temp().entryList({QStringLiteral("ohmvista-??????.xlsx")});
    Table t;
    t.headers = QStringList{QStringLiteral("Bemerkung")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        writeWorkbook(t, file, c.wanted);
        const QString xml = testenv::unzipEntry(file, QStringLiteral("xl/workbook.xml"));
        EXPECT_TRUE(xml.contains(QStringLiteral("<sheet name=\"%1\"").arg(c.sheet))) << xml.toStdString();
    }

    // 40,504 characters: the first ones and a note, filling the cell to its limit
    QString remark;
    while (remark.size() < 40504)
        remark += QStringLiteral("Isolierung beschädigt, Gehäuse gerissen. ");
    remark.truncate(40504);
    t.rows.push_back({Cell::of(remark)});
    writeWorkbook(t, file, QStringLiteral("Bemerkungen"));
    const Sheet s = readWorkbook(file);
    ASSERT_EQ(s.rows.size(), 2u);
    const QString cell = s.rows[1][0].toString();
    EXPECT_EQ(cell.size(), 32767);
    EXPECT_TRUE(remark.startsWith(cell.left(32000)));
    EXPECT_TRUE(cell.endsWith(QStringLiteral(" … [gekürzt: 40.504 Zeichen, eine Zelle fasst 32.767]"))) << cell.right(80).toStdString();

    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("liste.xlsx")});
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("ohmvista-??????.xlsx")}), tempBefore);
}

// A workbook left by a run that was killed is cleared by the next run into that folder
// once it is old; a young one may still be written.
TEST(Workbook, TheRestOfAKilledRunIsClearedByTheNext)
{
    const QString folder = QDir(testenv::root()).filePath(QStringLiteral("abgebrochen"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("liste.xlsx"));
    const QString old = file + QStringLiteral(".ohmvista-aB3dE9");
    const QString young = file + QStringLiteral(".ohmvista-Zz0011");
    const QString other = QDir(folder).filePath(QStringLiteral("andere.xlsx.ohmvista-aB3dE9"));
    for (const QString& p : {old, young, other}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
        f.close();
    }
    for (const QString& p : {old, other}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    }
    Table t;
    t.headers = QStringList{QStringLiteral("Nummer")};
    writeWorkbook(t, file, QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(other)) << "another target's";
}

} // namespace
