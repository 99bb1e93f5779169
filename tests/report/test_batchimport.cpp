// The command-line import of measurements run as an office's script runs it: the real
// program in its own process, without a display, with its exit codes, the faults on
// standard error and the database checked afterwards.
#include "app/core/settings.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/fb/fbapi.h"
#include "export/messimport.h"
#include "program_run.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Result = ProgramRun;

class BatchImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::clearSettings();
        db = createSchemaDatabase();
        disableForcedWrites(db);
        fb::Connection conn;
        conn.setDatabaseName(db);
        conn.open();
        fb::Transaction tra(&conn);
        loadSqlScript(conn, tra, QStringLiteral("mainwindow.sql"));
    }

    static Result run(const QStringList& args)
    {
        return runProgram(QStringLiteral(OHMVISTA_EXE), args);
    }
    Result import(const QString& file, const QStringList& extra = {}, const QString& inspection = QStringLiteral("101"))
    {
        return run(QStringList{QStringLiteral("--import-measurements"), file, QStringLiteral("--inspection"), inspection,
                               QStringLiteral("--database"), db}
                   + extra);
    }
    static QString file(const QString& name, const QString& text)
    {
        const QString path = testenv::freshPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    QString measured() { return querySql(db, QStringLiteral("SELECT PRUEFLINGE_ID, SCHUTZLEITWIDERSTAND FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = 101 ORDER BY 1")); }

    QString db;
};

const char* const kGood = "Datum;Uhrzeit;Nr.;Sicht;RPE [Ω];RISO [MΩ];Ergebnis\n"
                          "03.09.2024;09:15;21;i.O.;0,12;>500;OK\n"
                          "03.09.2024;09:20;2;i.O.;;250;OK\n";

TEST_F(BatchImportTest, ImportsOnceAndAddsNothingTheSecondTime)
{
    const QString csv = file(QStringLiteral("geraet.csv"), QString::fromUtf8(kGood));
    const QString before = measured();
    Result r = import(csv, {QStringLiteral("--dry-run")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Probelauf: 2 Messungen würden importiert.\n"));
    EXPECT_EQ(measured(), before) << "a dry run writes nothing";

    r = import(csv);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 Messungen wurden importiert.\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QString after = measured();
    EXPECT_EQ(after, QStringLiteral("1000|0.2500\n1001|\n1003|0.1200"));

    r = import(csv);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("0 Messungen wurden importiert.\n"));
    EXPECT_EQ(r.err, QStringLiteral("Hinweis: Zeile 2: schon importiert\nHinweis: Zeile 3: schon importiert\n"));
    EXPECT_EQ(measured(), after);
}

TEST_F(BatchImportTest, FaultyRowsWriteNothingUnlessSkipped)
{
    const QString csv = file(QStringLiteral("fehler.csv"), QStringLiteral("Nr.;Sicht;RPE;Temperatur\n"
                                                                          "21;OK;0,12;20\n"
                                                                          "3;OK;abc;20\n"
                                                                          "77;OK;0,1;20\n"));
    const QString before = measured();
    Result r = import(csv);
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.err, QStringLiteral("Hinweis: Spalte D: „Temperatur“ wird nicht gelesen.\n"
                                    "Zeile 3, Spalte C (Schutzleiterwiderstand): „abc“ ist kein Messwert.\n"
                                    "Zeile 4, Spalte A (Prüfling): Einen Prüfling mit Nummer „77“ gibt es im Objekt dieser Prüfung nicht.\n"
                                    "Fehler: 2 Zeilen sind fehlerhaft; es wurde nichts importiert.\n"));
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(measured(), before);

    r = import(csv, {QStringLiteral("--dry-run")});
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.out, QStringLiteral("Probelauf: 1 Messung würde importiert, 2 Zeilen sind fehlerhaft.\n"));
    EXPECT_EQ(measured(), before);

    r = import(csv, {QStringLiteral("--skip-faulty")});
    EXPECT_EQ(r.exitCode, 9) << "the faults are still reported";
    EXPECT_EQ(r.out, QStringLiteral("1 Messung wurde importiert.\n"));
    EXPECT_EQ(measured(), QStringLiteral("1000|0.2500\n1003|0.1200"));
}

TEST_F(BatchImportTest, ProfileAndMatchChooseTheColumnsAndTheKey)
{
    // no headings at all: only a saved profile knows the columns
    const QString csv = file(QStringLiteral("ohne.csv"), QStringLiteral("OV-1003;0,5 Ohm;x\nOV-1004;;y\n"));
    exporter::MessMapping m;
    m[exporter::MessField::Pruefling] = 0;
    m[exporter::MessField::Schutzleiter] = 1;
    m[exporter::MessField::Bemerkung] = 2;
    m.headerRows = 0;
    TSettings settings;
    exporter::saveMessProfile(settings, QStringLiteral("Gerät A"), m);

    Result r = import(csv, {QStringLiteral("--profile"), QStringLiteral("Gerät B")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, QStringLiteral("Fehler: Ein Profil „Gerät B“ gibt es nicht. Gespeichert: Gerät A\n"));
    r = import(csv, {QStringLiteral("--profile"), QStringLiteral("Gerät A")});
    EXPECT_EQ(r.exitCode, 9) << "matched by number, OV-1003 is no number";
    r = import(csv, {QStringLiteral("--profile=Gerät A"), QStringLiteral("--match"), QStringLiteral("code")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(querySql(db, QStringLiteral("SELECT SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, BEMERKUNG FROM PRUEFSCHRITTE "
                                          "WHERE PRUEFUNGEN_ID = 101 AND PRUEFLINGE_ID = 1003")),
              QStringLiteral("0.5000|0|x"));

    // a profile of another instrument: its columns beyond the file are named, nothing is read
    exporter::MessMapping wide = m;
    wide[exporter::MessField::Isolation] = 10;
    exporter::saveMessProfile(settings, QStringLiteral("Gerät C"), wide);
    r = import(csv, {QStringLiteral("--profile=Gerät C"), QStringLiteral("--match=code"), QStringLiteral("--dry-run")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, QStringLiteral("Fehler: Das Profil „Gerät C“ passt nicht zur Datei: sie hat Spalte K (Isolationswiderstand) nicht.\n"));
    EXPECT_TRUE(r.out.isEmpty());
    // damaged profiles are no "no profile yet"
    settings.writeString(QStringLiteral("MessimportProfile"), QStringLiteral("{\"Gerät A\": {\"spalten\": [0, 1"));
    r = import(csv, {QStringLiteral("--profile=Gerät A")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Die gespeicherten Profile der Messwert-Zuordnung sind beschädigt"))) << r.err.toStdString();
}

TEST_F(BatchImportTest, EachFailureHasItsExitCode)
{
    const QString csv = file(QStringLiteral("geraet.csv"), QString::fromUtf8(kGood));
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--import-measurements"), csv}, 2, "Die Prüfung (--inspection) fehlt."},
        {{QStringLiteral("--import-measurements"), csv, QStringLiteral("--inspection"), QStringLiteral("101"), QStringLiteral("--match"),
          QStringLiteral("inventar")},
         2, "Unbekannte Zuordnung „inventar“ (number, code oder serial)."},
        {{QStringLiteral("--import-measurements"), csv, QStringLiteral("--inspection"), QStringLiteral("101"), QStringLiteral("--dry-run"),
          QStringLiteral("--dry-run")},
         2, "„--dry-run“ ist mehrfach angegeben."},
        {{QStringLiteral("--import-measurements"), csv, QStringLiteral("--inspection"), QStringLiteral("101"), QStringLiteral("--database"),
          testenv::freshPath(QStringLiteral("fehlt.fdb"))},
         3, "ist nicht erreichbar"},
        {{QStringLiteral("--import-measurements"), csv, QStringLiteral("--inspection"), QStringLiteral("999"), QStringLiteral("--database"), db},
         4, "Eine Prüfung mit der ID 999 gibt es in der Datenbank nicht."},
        {{QStringLiteral("--import-measurements"), testenv::freshPath(QStringLiteral("weg.csv")), QStringLiteral("--inspection"),
          QStringLiteral("101"), QStringLiteral("--database"), db},
         6, "weg.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Fehler: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // a file name in another character set is refused, not looked for under another name
    const QString script = QStringLiteral("exec \"$0\" --import-measurements \"$(printf 'Pr\\374fung.csv')\" --inspection 101 --database \"$1\"");
    const Result latin1 = runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(OHMVISTA_EXE), db});
    EXPECT_EQ(latin1.exitCode, 2) << latin1.err.toStdString();
    EXPECT_TRUE(latin1.err.startsWith(QStringLiteral("Fehler: Die Angabe „Pr\uFFFDfung.csv“ ist kein UTF-8-Text"))) << latin1.err.toStdString();
    // the help names the import and its exit code
    const Result help = run({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(QStringLiteral("--import-measurements DATEI --inspection ID")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("9 fehlerhafte Zeilen")));
}

} // namespace
