// The spreadsheet exports on the command line run as an office's script runs them: the
// real program without a display, in the user's German locale, the files read back.
#include "common/schema_db.h"
#include "common/smalldisk.h"
#include "common/test_env.h"
#include "export/sheetreader.h"
#include "report/engine/batchexport.h"
#include "program_run.h"
#include "report_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class BatchSheetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = reportfixture::filledDatabase(8); }
    void SetUp() override { testenv::clearSettings(); }

    // As a German desktop starts it, whatever the suite's own locale.
    static ProgramRun run(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_NUMERIC"));
        return runProgram(QStringLiteral(OHMVISTA_EXE), args, env);
    }
    static QStringList items(const QString& file) { return {QStringLiteral("--export-items"), file, QStringLiteral("--object"), QStringLiteral("10"), QStringLiteral("--database"), db}; }
    static QStringList results(const QString& file, const QString& inspection = QStringLiteral("3"))
    {
        return {QStringLiteral("--export-results"), file, QStringLiteral("--inspection"), inspection, QStringLiteral("--database"), db};
    }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString db;
};
QString BatchSheetsTest::db;

TEST_F(BatchSheetsTest, ItemsAndResultsAsCsvOrWorkbook)
{
    const int failed = reportfixture::failedCount(8);
    const struct {
        const char* name;
        bool items;
        QStringList extra;
        size_t rows; // without the header
        int checkColumn;
        const char* everyRow; // the text of checkColumn in every row, if any
    } cases[] = {
        {"items.csv", true, {}, 8, 1, nullptr},
        {"items.xlsx", true, {}, 8, 1, nullptr},
        {"ergebnis.csv", false, {}, 8, 13, nullptr},
        {"ergebnis.xlsx", false, {QStringLiteral("--report"), QStringLiteral("all")}, 8, 13, nullptr},
        {"bestanden.csv", false, {QStringLiteral("--report=passed")}, size_t(8 - failed), 13, "Bestanden"},
        {"fehler.XLSX", false, {QStringLiteral("--report"), QStringLiteral("failed")}, size_t(failed), 13, "Nicht bestanden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = testenv::freshPath(QString::fromLatin1(c.name));
        const ProgramRun r = run((c.items ? items(file) : results(file)) + c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        const bool workbook = file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
        EXPECT_EQ(bytes(file).startsWith("PK"), workbook) << "the ending decides the format";
        const exporter::Sheet s = exporter::readSheet(file, {});
        ASSERT_EQ(s.rows.size(), c.rows + 1);
        EXPECT_EQ(s.rows[0][0].toString(), QStringLiteral("Nummer"));
        if (c.items) {
            EXPECT_EQ(s.rows[0][7].toString(), QStringLiteral("Leitungslänge (m)"));
            EXPECT_EQ(s.rows[1][1].toString(), QStringLiteral("Kaffeemaschine"));
            // item 3 has the variable cable of 12.5 m
            EXPECT_EQ(s.rows[3][7].toString(), workbook ? QStringLiteral("12.5") : QStringLiteral("12,5"));
        }
        // the results' verdict stands in the column headed "Ergebnis"
        size_t check = size_t(c.checkColumn);
        if (!c.items) {
            const auto& h = s.rows[0];
            check = size_t(std::find(h.begin(), h.end(), QVariant(QStringLiteral("Ergebnis"))) - h.begin());
            ASSERT_LT(check, h.size());
        }
        if (c.everyRow) {
            for (size_t i = 1; i < s.rows.size(); ++i)
                EXPECT_EQ(s.rows[i][check].toString(), QString::fromUtf8(c.everyRow)) << "row " << i;
        }
    }
}

// On a German desktop the C library would write "12,5" into the sheet XML, which spreadsheet
// programs read as 12 or 0.
TEST_F(BatchSheetsTest, WorkbookNumbersKeepTheDotInTheGermanLocale)
{
    for (const bool itemList : {true, false}) {
        SCOPED_TRACE(itemList ? "items" : "results");
        const QString file = testenv::freshPath(QStringLiteral("zahlen.xlsx"));
        const ProgramRun r = run(itemList ? items(file) : results(file));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString xml = testenv::unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        // the cable length, or an insulation resistance of 250.5 MΩ
        EXPECT_TRUE(xml.contains(itemList ? QStringLiteral("<v>12.5</v>") : QStringLiteral("<v>250.5</v>"))) << qPrintable(xml);
        static const QRegularExpression commaNumber(QStringLiteral("<v>[0-9]+,[0-9]+</v>|width=\"[0-9]+,"));
        EXPECT_FALSE(xml.contains(commaNumber)) << qPrintable(xml);
    }
}

TEST_F(BatchSheetsTest, EachFailureHasItsMessageAndExitCodeAndKeepsTheOldFile)
{
    const QString foreign = testenv::freshPath(QStringLiteral("fremd.fdb"));
    {
        fb::Connection conn;
        conn.setDatabaseName(foreign);
        conn.createDatabase();
    }
    execSql(foreign, {QStringLiteral("CREATE TABLE LAGER (ID INTEGER NOT NULL PRIMARY KEY)")});
    const QString missingDb = QDir(testenv::root()).filePath(QStringLiteral("nirgends/OHMVISTA.FDB"));
    const QString old = testenv::freshPath(QStringLiteral("alt.csv"));
    const QString noFolder = QDir(testenv::root()).filePath(QStringLiteral("fehlt/x.xlsx"));
    const QString items = QStringLiteral("--export-items"), results = QStringLiteral("--export-results");
    const QString object = QStringLiteral("--object"), inspection = QStringLiteral("--inspection"), database = QStringLiteral("--database");
    const struct {
        QStringList args;
        int code;
        QString expected;
    } cases[] = {
        {{items, old, object, QStringLiteral("99"), database, db}, report::ExitInspection,
         QStringLiteral("Ein Objekt mit der ID 99 gibt es in der Datenbank nicht.")},
        {{results, old, inspection, QStringLiteral("99"), database, db}, report::ExitInspection,
         QStringLiteral("Eine Prüfung mit der ID 99 gibt es in der Datenbank nicht.")},
        {{items, old, object, QStringLiteral("10"), database, missingDb}, report::ExitDatabase,
         QStringLiteral("Die Datenbank „%1“ ist nicht erreichbar").arg(missingDb)},
        {{results, old, inspection, QStringLiteral("3"), database, foreign}, report::ExitDatabase,
         QStringLiteral("Die Datenbank „%1“ ist keine Ohmvista-Datenbank.").arg(foreign)},
        {{items, noFolder, object, QStringLiteral("10"), database, db}, report::ExitFile, QStringLiteral("kann nicht gespeichert werden")},
        {{items, old, object, QStringLiteral("zehn"), database, db}, report::ExitUsage, QStringLiteral("„zehn“ ist keine Objektnummer.")},
        {{results, old, inspection, QStringLiteral("drei")}, report::ExitUsage, QStringLiteral("„drei“ ist keine Prüfungsnummer.")},
        {{items, old, database, db}, report::ExitUsage, QStringLiteral("Das Objekt (--object) fehlt.")},
        {{results, old}, report::ExitUsage, QStringLiteral("Die Prüfung (--inspection) fehlt.")},
        {{results, old, inspection, QStringLiteral("3"), QStringLiteral("--report"), QStringLiteral("inventory")}, report::ExitUsage,
         QStringLiteral("Unbekannte Auswahl „inventory“ (all, passed oder failed).")},
        {{items, old, object, QStringLiteral("10"), QStringLiteral("--report"), QStringLiteral("all")}, report::ExitUsage,
         QStringLiteral("Unbekannte Angabe „--report“.")},
        {{items, old, object, QStringLiteral("10"), object, QStringLiteral("11")}, report::ExitUsage,
         QStringLiteral("„--object“ ist mehrfach angegeben.")},
        {{items + QStringLiteral("="), object, QStringLiteral("10")}, report::ExitUsage, QStringLiteral("Zu „--export-items“ fehlt der Wert.")},
        {{items, testenv::freshPath(QStringLiteral("liste.ods")), object, QStringLiteral("10")}, report::ExitUsage,
         QStringLiteral("muss auf .csv oder .xlsx enden")},
        {{items, old, results, old, object, QStringLiteral("10")}, report::ExitUsage, QStringLiteral("Unbekannte Angabe „--export-results“.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QFile before(old);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly | QIODevice::Truncate));
        before.write("alte Liste\n");
        before.close();
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Fehler: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.expected)) << r.err.toStdString();
        if (c.code == report::ExitUsage) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("Aufruf: ohmvista --export-items DATEI --object ID"))) << r.err.toStdString();
        }
        EXPECT_EQ(bytes(old), QByteArray("alte Liste\n"));
        EXPECT_FALSE(QFileInfo::exists(noFolder));
    }
}

// A full disk under a workbook: the German reason alone, without libxlsxwriter's own
// English "[ERROR]" lines before it, and nothing left in the folder.
TEST_F(BatchSheetsTest, AWorkbookOnAFullDiskSaysSoInGermanOnly)
{
    const QString folder = QDir(testenv::root()).filePath(QStringLiteral("voll"));
    SmallDisk disk(folder, 128);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    {
        QFile filler(QDir(folder).filePath(QStringLiteral("fueller")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(128 * 1024 - 4096, 'x'));
    }
    const QString target = QDir(folder).filePath(QStringLiteral("liste.xlsx"));
    const ProgramRun r = run(results(target));
    EXPECT_EQ(r.exitCode, report::ExitFile);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Fehler: Die Datei „%1“ kann nicht gespeichert werden.\n").arg(target))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei."))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("[ERROR]"))) << r.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fueller")});
}

TEST_F(BatchSheetsTest, ATargetThatIsNoRegularFileIsRefused)
{
    const QString fifo = testenv::freshPath(QStringLiteral("pipe.xlsx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const ProgramRun r = run(results(fifo));
    EXPECT_EQ(r.exitCode, report::ExitFile);
    EXPECT_TRUE(r.err.contains(QStringLiteral("keine gewöhnliche Datei"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

TEST_F(BatchSheetsTest, HelpNamesBothExports)
{
    const ProgramRun r = run({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("ohmvista --export-items DATEI --object ID [--database PFAD]"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ohmvista --export-results DATEI --inspection ID [--report all|passed|failed] [--database PFAD]")))
        << r.out.toStdString();
}

} // namespace
