// Start until the main window is shown with its lists filled: the data module, the main
// window (connect, schema check, data sets, restoring the stored customer, object and
// inspection) and its first painting. The floor, measured in the same run, is a bare Qt
// window of the same size, shown and painted, plus one attach and detach of the same
// database file. Leaves out: the process start, the first attach of the process (see
// bench_fbapi FirstAttachOfAProcess), the hidden record windows and the event loop.
// Two further floors show the engine's own share of the 10,000-item start: its sort of the
// list with the German collation, fetching the first screen or every row.
#include "mainwindow_data.h"

#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbgrid.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

struct Databases {
    QString fresh;  // no customers at all
    QString filled; // first object 10,000 items, second object 10
    Databases()
    {
        fresh = benchdb::newDatabase();
        filled = benchdb::newDatabase();
        benchdata::fill(filled);
    }
};

Databases& dbs()
{
    static Databases d;
    return d;
}


// The floor: a bare window shown and painted plus one attach. With fetchRows, also what the
// engine alone needs for the 10,000-item list of the start: the list's statement (sorted by
// description with the German collation) with the first 30 rows fetched (a list that read
// only its first screen could not be faster), or with all rows (-1).
void floorWith(benchmark::State& state, int fetchRows)
{
    const QString path = dbs().filled;
    for (auto _ : state) {
        fb::Connection conn;
        conn.setDatabaseName(path);
        conn.open();
        QMainWindow w;
        w.resize(1000, 620);
        w.show();
        if (fetchRows != 0) {
            fb::Transaction tra(&conn);
            fb::Statement st(&conn, &tra);
            st.prepare(QStringLiteral("SELECT * FROM PRUEFLINGE WHERE OBJEKTE_ID = 1 ORDER BY BEZEICHNUNG COLLATE DE_DE ASC, NUMMER ASC"));
            st.execute();
            int n = 0;
            while ((fetchRows < 0 || n < fetchRows) && st.fetch()) {
                benchmark::DoNotOptimize(st.value(0));
                ++n;
            }
            tra.commit();
        }
        const QPixmap shot = w.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        conn.close();
    }
}
void BareWindowAndAttach(benchmark::State& state)
{
    floorWith(state, 0);
}
BENCHMARK(BareWindowAndAttach)->Unit(benchmark::kMillisecond);
void FloorWithFirstScreenOfSortedItems(benchmark::State& state)
{
    floorWith(state, 30);
}
BENCHMARK(FloorWithFirstScreenOfSortedItems)->Unit(benchmark::kMillisecond);
void FloorWithAllSortedItems(benchmark::State& state)
{
    floorWith(state, -1);
}
BENCHMARK(FloorWithAllSortedItems)->Unit(benchmark::kMillisecond);

// objekt: the stored object (0: none stored); rows: the test items the list must show.
void start(benchmark::State& state, const QString& path, int objekt, int rows)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            TSettings settings;
            settings.setDBName(path);
            settings.setKundeID(objekt ? 1 : 0);
            settings.setObjektId(objekt);
            settings.setPruefungID(objekt == 1 ? 1 : 0);
        }
        state.ResumeTiming();
        auto dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        auto win = std::make_unique<TfrmMain>();
        win->show();
        const QPixmap shot = win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        state.PauseTiming();
        const int shown = win->gridPrueflinge->model()->rowCount();
        win.reset();
        dm.reset();
        frmDM = nullptr;
        state.ResumeTiming();
        if (shown != rows) {
            state.SkipWithError("wrong test items shown");
            break;
        }
    }
}

void StartFreshDatabase(benchmark::State& state)
{
    start(state, dbs().fresh, 0, 0);
}
BENCHMARK(StartFreshDatabase)->Unit(benchmark::kMillisecond);

void StartStoredObjectOf10000Items(benchmark::State& state)
{
    start(state, dbs().filled, 1, benchdata::kItems);
}
BENCHMARK(StartStoredObjectOf10000Items)->Unit(benchmark::kMillisecond);

// The stored object has 10 items, the customer's first object 10,000.
void StartStoredSmallObjectBehindALargeOne(benchmark::State& state)
{
    start(state, dbs().filled, 2, 10);
}
BENCHMARK(StartStoredSmallObjectBehindALargeOne)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    testenv::isolate();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dbs();
    // the process's first attach happens here, outside the measured runs
    {
        fb::Connection warm;
        warm.setDatabaseName(dbs().fresh);
        warm.open();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
