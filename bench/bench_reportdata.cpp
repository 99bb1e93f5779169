// Report rows of an inspection of 1,000 measured test items: reading them with their
// computed texts, and the result filter over them.
#include "data/frmdm.h"
#include "db/core/tfirebird.h"
#include "db/core/tupdatedb.h"
#include "db/fb/fbapi.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 1000;

// Builds a database file in a temporary folder, creates the schema, fills it, then connects the
// data module to it; `dir` is declared before `dm`, so the data module is destroyed before the
// folder is removed.
struct Db {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    Db()
    {
        const QString path = dir.path() + QStringLiteral("/bench.fdb");
        dm = std::make_unique<TfrmDM>();
        {
            // The connection lives only in this block, so it is closed before the data module
            // connects to the same file.
            fb::Connection conn;
            conn.setParams(dm->Database.params());
            conn.setDatabaseName(path);
            conn.createDatabase();
            fb::Transaction tra(&conn);
            {
                // The inner scope ends the schema object before the update check runs on the same
                // connection and transaction.
                TFirebird schema(&conn, &tra);
                schema.doTables();
                schema.doDefaults();
            }
            TUpdateDB(&conn, &tra).CheckAndUpdate();
            auto run = [&](const QString& sql) {
                fb::Statement st(&conn, &tra);
                st.prepare(sql);
                st.execute();
            };
            tra.start();
            run(QStringLiteral("INSERT INTO KUNDEN (ID, NAME, PLZ, ORT) VALUES (1, 'Kunde', '12345', 'Berlin')"));
            run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (1, 'Objekt', 1)"));
            run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                               "VALUES (1, 'Prüfung', '2024-03-01', '2025-03-01', 'Meier', 'S', 'G', 1)"));
            fb::Statement item(&conn, &tra);
            item.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID, VARIABEL, LAENGE) "
                                        "VALUES (:ID, :B, :N, :K, 12, 1, 1, 12.5)"));
            fb::Statement step(&conn, &tra);
            step.prepare(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, SICHTPRUEFUNG_BESTANDEN, SCHUTZLEITWIDERSTAND, "
                                        "SCHUTZLEITWIDERSTAND_BESTANDEN, ISOLATIONSPRUEFUNG, ISOLATIONSPRUEFUNG_BESTANDEN, "
                                        "FUNKTIONSPRUEFUNG_BESTANDEN, BEMERKUNG) VALUES (:P, 1, 1, 0.1, :OK, 250, 1, 1, 'ok')"));
            const char* classes[] = {"I", "II", "III"};
            for (int i = 1; i <= kItems; ++i) {
                item.setParam(0, i);
                item.setParam(1, QStringLiteral("Gerät %1").arg(i));
                // Scatters the numbers: for i = 2, 2 × 7919 = 15838, and 15838 % 10007 = 5831.
                item.setParam(2, fb::Decimal((i * 7919) % 10007, 0));
                // Cycles the protection classes: i = 1 gives "II", i = 3 gives "I".
                item.setParam(3, QString::fromLatin1(classes[i % 3]));
                item.execute();
                step.setParam(0, i);
                // Every tenth item (i % 10 == 0) fails, so 100 of the 1,000 steps fail.
                step.setParam(1, i % 10 ? 1 : 0);
                step.execute();
            }
            tra.commit();
            conn.close();
        }
        dm->Settings().setDBName(path);
        // Any connect failure aborts setup with an exception.
        if (!dm->Connect())
            throw std::runtime_error("connect failed");
    }
};

// The function-local static builds the database once, on first use, and every run shares it.
Db& db()
{
    static Db d;
    return d;
}

void OpenReportGesamt(benchmark::State& state)
{
    TfrmDM& dm = *db().dm;
    ds::DataSet& d = *dm.dsetReportGesamt;
    // Argument 0 reads unfiltered; 1 turns the filter on with tag 1.
    d.setFiltered(state.range(0) != 0);
    d.tag = int(state.range(0));
    for (auto _ : state) {
        // Each pass closes and reopens, so every iteration reads all rows afresh; the inserted
        // inspection and object both have ID 1.
        d.close();
        d.setParam(0, 1);
        d.open();
        d.first();
        while (!d.eof())
            d.next();
        benchmark::DoNotOptimize(d.recordCount());
    }
}
// Runs once unfiltered and once filtered, timed in milliseconds.
BENCHMARK(OpenReportGesamt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // keep the program's settings of the user untouched
    QTemporaryDir home;
    // Both variables must be set before the application object is built.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
