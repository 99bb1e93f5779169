// The command-line export run as a user runs it: the real program in its own process,
// without a display, with each failure's message and exit code.
#include "app/core/settings.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "report/engine/batchexport.h"
#include "program_run.h"
#include "report_fixture.h"
#include "report_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using reportfixture::pdfPages;
using reportfixture::pdfText;

namespace {

using Result = ProgramRun;

class BatchExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = reportfixture::filledDatabase(8); }
    void SetUp() override { testenv::clearSettings(); }

    static Result run(const QStringList& args, const QString& exe = QStringLiteral(OHMVISTA_EXE))
    {
        return runProgram(exe, args);
    }
    static QString out(const QString& name) { return testenv::freshPath(name); }
    static QString settingsFile()
    {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Morlex.conf"));
    }

    static QString db;
};
QString BatchExportTest::db;

TEST_F(BatchExportTest, EachReportIsWrittenWithoutADisplay)
{
    const int failed = reportfixture::failedCount(8);
    const struct {
        QStringList extra;
        int pages;
        const char* expected;
    } cases[] = {
        {{}, 8, "Die Prüfung wurde bestanden"},
        {{QStringLiteral("--report"), QStringLiteral("all")}, 8, "Seite 8 von 8"},
        {{QStringLiteral("--report"), QStringLiteral("passed")}, 8 - failed, "Keine Mängel"},
        {{QStringLiteral("--report"), QStringLiteral("failed")}, failed, "Die Prüfung wurde nicht bestanden"},
        {{QStringLiteral("--report"), QStringLiteral("inventory")}, 1, "Inventarliste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.join(QLatin1Char(' ')).toStdString());
        const QString pdf = out(QStringLiteral("export.pdf"));
        const Result r = run(QStringList{QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("3"),
                                         QStringLiteral("--database"), db}
                             + c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(pdfPages(pdf), c.pages);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected)));
        EXPECT_TRUE(text.contains(QStringLiteral("Großküchenausstattung")));
    }
    // nothing stored on the way
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
}

TEST_F(BatchExportTest, LabelsOfPassedOrAllItemsOnSheetOrRoll)
{
    const int failed = reportfixture::failedCount(8);
    const struct {
        QStringList extra;
        int pages;
        QRect firstLabel; // pixels at 300 dpi
    } cases[] = {
        {{}, 1, QRect(0, 6, 827, 437)},
        {{QStringLiteral("--label-items"), QStringLiteral("all"), QStringLiteral("--label-start"), QStringLiteral("20")}, 2,
         QRect(827, 6 + 6 * 437, 827, 437)},
        {{QStringLiteral("--label-format"), QStringLiteral("roll")}, 8 - failed, QRect(0, 0, 732, 472)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.join(QLatin1Char(' ')).toStdString());
        const QString pdf = out(QStringLiteral("etiketten.pdf"));
        const Result r = run(QStringList{QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("3"),
                                         QStringLiteral("--report"), QStringLiteral("labels"), QStringLiteral("--database"), db}
                             + c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(pdfPages(pdf), c.pages);
        const QString png = reportfixture::pdfPagePng(pdf, 1, 300, out(QStringLiteral("seite1")));
        EXPECT_EQ(reportfixture::decodeQrIn(png, c.firstLabel), QStringLiteral("OV-1001"));
    }

    // an inspection without passed items, and label options for a protocol
    {
        const QString pdf = out(QStringLiteral("leer.pdf"));
        fb::Connection conn;
        conn.setDatabaseName(db);
        conn.open();
        fb::Transaction tra(&conn);
        tra.start();
        {
            fb::Statement st(&conn, &tra);
            st.prepare(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) VALUES (7, 'Leer', '2024-06-01', '2025-06-01', 'X', 'X', 'X', 10)"));
            st.execute();
        }
        tra.commit();
        conn.close();
        Result r = run({QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("7"), QStringLiteral("--report"),
                        QStringLiteral("labels"), QStringLiteral("--database"), db});
        EXPECT_EQ(r.exitCode, report::ExitNoLabels);
        EXPECT_TRUE(r.err.contains(QStringLiteral("keine bestandenen Prüflinge"))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
        r = run({QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--label-format"),
                 QStringLiteral("roll"), QStringLiteral("--database"), db});
        EXPECT_EQ(r.exitCode, report::ExitUsage);
        EXPECT_TRUE(r.err.contains(QStringLiteral("nur für --report labels"))) << r.err.toStdString();
        r = run({QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--report"),
                 QStringLiteral("labels"), QStringLiteral("--label-start"), QStringLiteral("25")});
        EXPECT_EQ(r.exitCode, report::ExitUsage);
        EXPECT_TRUE(r.err.contains(QStringLiteral("keine Etikettenposition"))) << r.err.toStdString();
    }
}

TEST_F(BatchExportTest, WithoutDatabaseTheStoredOneIsUsedAndNoSettingChanges)
{
    {
        TSettings s;
        s.setDBName(db);
        s.setPruefungID(4);
    }
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    const QString pdf = out(QStringLiteral("gespeichert.pdf"));
    const Result r = run({QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--export-pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(pdfPages(pdf), 8);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(BatchExportTest, EachFailureHasItsMessageAndExitCode)
{
    const QString missingDb = QDir(testenv::root()).filePath(QStringLiteral("nirgends/OHMVISTA.FDB"));
    const QString okPdf = out(QStringLiteral("x.pdf"));
    const QString noFolder = QDir(testenv::root()).filePath(QStringLiteral("fehlt/x.pdf"));
    const struct {
        QStringList args;
        int code;
        QString expected;
        QString notCreated;
    } cases[] = {
        {{QStringLiteral("--export-pdf"), okPdf, QStringLiteral("--inspection"), QStringLiteral("99"), QStringLiteral("--database"), db},
         report::ExitInspection, QStringLiteral("ID 99"), okPdf},
        {{QStringLiteral("--export-pdf"), okPdf, QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--database"), missingDb},
         report::ExitDatabase, QStringLiteral("Die Datenbank „%1“ ist nicht erreichbar").arg(missingDb), okPdf},
        {{QStringLiteral("--export-pdf"), noFolder, QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--database"), db},
         report::ExitFile, QStringLiteral("existiert nicht"), noFolder},
        {{QStringLiteral("--export-pdf"), okPdf, QStringLiteral("--database"), db}, report::ExitUsage, QStringLiteral("--inspection"), okPdf},
        {{QStringLiteral("--export-pdf"), okPdf, QStringLiteral("--inspection"), QStringLiteral("drei")}, report::ExitUsage,
         QStringLiteral("keine Prüfungsnummer"), okPdf},
        {{QStringLiteral("--export-pdf"), okPdf, QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--report"), QStringLiteral("alle")},
         report::ExitUsage, QStringLiteral("Unbekannter Bericht „alle“"), okPdf},
        {{QStringLiteral("--export-pdf"), okPdf, QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--verbose")},
         report::ExitUsage, QStringLiteral("Unbekannte Angabe „--verbose“"), okPdf},
        {{QStringLiteral("--export-pdf")}, report::ExitUsage, QStringLiteral("Zu „--export-pdf“ fehlt der Wert"), okPdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Fehler: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.expected)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.notCreated));
    }
}

TEST_F(BatchExportTest, AnUnreachableDatabaseIsToldByItsTrueCauseOnly)
{
    const QString missingDb = QDir(testenv::root()).filePath(QStringLiteral("nirgends/OHMVISTA.FDB"));
    const QString noDb = out(QStringLiteral("text.fdb"));
    {
        QFile f(noDb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    const QString pdf = out(QStringLiteral("y.pdf"));
    const struct {
        QString database;
        QString cause;
    } cases[] = {
        {missingDb, QStringLiteral("Die Datei existiert nicht: ") + missingDb},
        {noDb, QStringLiteral("Die Datei ist keine Firebird-Datenbank oder sie ist beschädigt.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        const Result r = run({QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("3"),
                              QStringLiteral("--database"), c.database});
        EXPECT_EQ(r.exitCode, report::ExitDatabase);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Fehler: Die Datenbank „%1“ ist nicht erreichbar.\n%2").arg(c.database, c.cause)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("bereits von einem Programm"))) << "no other program holds it";
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    EXPECT_FALSE(QFileInfo::exists(missingDb)) << "nothing created";
}

TEST_F(BatchExportTest, OptionsWithEqualsHelpVersionAndUnknownArgumentsNeedNoDisplay)
{
    auto settingsNow = [] {
        QFile f(settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray settingsBefore = settingsNow();
    const QString pdf = out(QStringLiteral("gnu.pdf"));
    Result r = run({QStringLiteral("--export-pdf=") + pdf, QStringLiteral("--inspection=3"), QStringLiteral("--database=") + db,
                    QStringLiteral("--report=failed")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(pdfPages(pdf), reportfixture::failedCount(8));

    const struct {
        QStringList args;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "ohmvista --export-pdf DATEI --inspection ID", ""},
        {{QStringLiteral("--version")}, 0, "Ohmvista ", ""},
        {{QStringLiteral("--bunt")}, report::ExitUsage, "", "Fehler: Unbekannte Angabe „--bunt“."},
        {{QStringLiteral("--farbe=rot")}, report::ExitUsage, "", "Fehler: Unbekannte Angabe „--farbe“."},
        {{QStringLiteral("pruefung.fdb")}, report::ExitUsage, "", "Fehler: Unbekannte Angabe „pruefung.fdb“."},
        {{QStringLiteral("--export-pdf=") + pdf, QStringLiteral("--inspection"), QStringLiteral("3"), QStringLiteral("--farbe=rot")},
         report::ExitUsage, "", "Fehler: Unbekannte Angabe „--farbe“."},
        {{QStringLiteral("--export-pdf="), QStringLiteral("--inspection=3")}, report::ExitUsage, "", "Fehler: Zu „--export-pdf“ fehlt der Wert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        r = run(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
        if (*c.err)
            EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.err))) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        if (c.code == report::ExitUsage) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("Aufruf: ohmvista"))) << r.err.toStdString();
        }
    }
    EXPECT_EQ(settingsNow(), settingsBefore);
}

TEST_F(BatchExportTest, AnotherProgramsDatabaseIsRefusedAndLeftAsItWas)
{
    const QString foreign = out(QStringLiteral("fremd.fdb"));
    {
        fb::Connection conn;
        conn.setDatabaseName(foreign);
        conn.createDatabase();
    }
    execSql(foreign, {QStringLiteral("CREATE TABLE LAGER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))")});
    execSql(foreign, {QStringLiteral("INSERT INTO LAGER VALUES (1, 'Regal')")});
    const QString tables = QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1");
    const QString before = querySql(foreign, tables);

    const QString pdf = out(QStringLiteral("fremd.pdf"));
    const Result r = run({QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("3"),
                          QStringLiteral("--database"), foreign});
    EXPECT_EQ(r.exitCode, report::ExitDatabase);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Fehler: Die Datenbank „%1“ ist keine Ohmvista-Datenbank.").arg(foreign)))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(querySql(foreign, tables), before);
    EXPECT_EQ(before, QStringLiteral("LAGER"));
}

TEST_F(BatchExportTest, ATargetThatIsNoRegularFileIsRefused)
{
    const QString fifo = out(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const Result r = run({QStringLiteral("--export-pdf"), fifo, QStringLiteral("--inspection"), QStringLiteral("3"),
                          QStringLiteral("--database"), db});
    EXPECT_EQ(r.exitCode, report::ExitFile);
    EXPECT_TRUE(r.err.contains(QStringLiteral("keine gewöhnliche Datei"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

TEST_F(BatchExportTest, MissingOrBrokenLayoutBesideTheProgram)
{
    // a copy of the program in a folder of its own, so its layout file can be taken away
    const QString dir = QDir(testenv::root()).filePath(QStringLiteral("programm"));
    QDir().mkpath(dir);
    const QString exe = QDir(dir).filePath(QStringLiteral("ohmvista"));
    QFile::remove(exe);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OHMVISTA_EXE), exe));
    const QString layout = QDir(dir).filePath(QStringLiteral("ohmvista.rav"));
    const QString pdf = out(QStringLiteral("layout.pdf"));
    const QStringList args{QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"), QStringLiteral("3"),
                           QStringLiteral("--database"), db};

    QFile::remove(layout);
    Result r = run(args, exe);
    EXPECT_EQ(r.exitCode, report::ExitLayout);
    EXPECT_TRUE(r.err.contains(QStringLiteral("„%1“ wurde nicht gefunden").arg(layout))) << r.err.toStdString();

    QFile broken(layout);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<reports>\n<report name=\"Pruefungen\">\n<detail height=\"10\">\n</report>\n");
    broken.close();
    r = run(args, exe);
    EXPECT_EQ(r.exitCode, report::ExitLayout);
    EXPECT_TRUE(r.err.contains(QStringLiteral("„%1“ ist fehlerhaft (Zeile 3)").arg(layout))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // sizes that are no number and bands that leave no room: refused, never laid out forever
    for (const char* damaged : {"layout_nan.rav", "layout_kein_platz.rav"}) {
        SCOPED_TRACE(damaged);
        QFile::remove(layout);
        ASSERT_TRUE(QFile::copy(QStringLiteral(OHMVISTA_FIXTURES "/hostile/") + QString::fromLatin1(damaged), layout));
        r = run(args, exe);
        EXPECT_EQ(r.exitCode, report::ExitLayout);
        EXPECT_TRUE(r.err.contains(QStringLiteral("„%1“ ist fehlerhaft").arg(layout))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

} // namespace
