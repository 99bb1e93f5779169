// The main window with an object of 10,000 test items: picking the object until the window
// is painted again, a click on a column title until the re-sorted list is painted, and the
// Down key in the list until the next item and its measurements are painted, beside
// painting the window alone as the floor.
#include "mainwindow_data.h"

#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbgrid.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

using benchdata::fill;
using benchdata::kItems;

struct Fixture {
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> win;
    Fixture()
    {
        const QString path = benchdb::newDatabase();
        fill(path, true);
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->Settings().setDBName(path);
        win = std::make_unique<TfrmMain>();
        if (!dm->Database.isOpen())
            throw std::runtime_error("connect failed");
        win->show();
        QApplication::processEvents();
    }
    ~Fixture()
    {
        win.reset();
        dm.reset();
        frmDM = nullptr;
    }
    void pick(int index)
    {
        win->cbObjekte->setCurrentIndex(index);
        emit win->cbObjekte->activated(index);
    }
};

std::unique_ptr<Fixture> g_fixture;

// Entries of cbObjekte: 0 the large object, 1 the small one.
void PickObjectUntilPainted(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        state.PauseTiming();
        f.pick(1);
        QApplication::processEvents();
        state.ResumeTiming();
        f.pick(0);
        const QPixmap shot = f.win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    if (f.win->gridPrueflinge->model()->rowCount() != kItems)
        state.SkipWithError("wrong number of test items");
}
BENCHMARK(PickObjectUntilPainted)->Unit(benchmark::kMillisecond);

// Each click sorts by another column: description, location, number, serial number.
void TitleClickUntilPainted(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    f.pick(0);
    DBGrid* grid = f.win->gridPrueflinge;
    const QStringList fields = {QStringLiteral("ORT"), QStringLiteral("NUMMER"), QStringLiteral("SERIENNR"),
                                QStringLiteral("BEZEICHNUNG")};
    int next = 0;
    for (auto _ : state) {
        const int column = grid->fieldColumn(fields.at(next++ % fields.size()));
        emit grid->horizontalHeader()->sectionClicked(column);
        const QPixmap shot = f.win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    if (grid->model()->rowCount() != kItems || frmDM->dsetPrueflinge->recNo() != 0)
        state.SkipWithError("list not sorted");
}
BENCHMARK(TitleClickUntilPainted)->Unit(benchmark::kMillisecond);

// Growth with the size of the object: entry of cbObjekte for 1,000, 10,000, 100,000 items.
int entryOfSize(int items)
{
    return items == 1000 ? 3 : items == 100000 ? 2 : 0;
}

void PickObjectOfSize(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    const int items = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.pick(1);
        QApplication::processEvents();
        state.ResumeTiming();
        f.pick(entryOfSize(items));
        const QPixmap shot = f.win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    if (f.win->gridPrueflinge->model()->rowCount() != items)
        state.SkipWithError("wrong number of test items");
    state.counters["time_per_item"] = benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PickObjectOfSize)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void TitleClickOfSize(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    const int items = int(state.range(0));
    f.pick(entryOfSize(items));
    DBGrid* grid = f.win->gridPrueflinge;
    const QStringList fields = {QStringLiteral("ORT"), QStringLiteral("NUMMER"), QStringLiteral("SERIENNR"),
                                QStringLiteral("BEZEICHNUNG")};
    int next = 0;
    for (auto _ : state) {
        const int column = grid->fieldColumn(fields.at(next++ % fields.size()));
        emit grid->horizontalHeader()->sectionClicked(column);
        const QPixmap shot = f.win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    if (grid->model()->rowCount() != items)
        state.SkipWithError("list not sorted");
    state.counters["time_per_item"] = benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(TitleClickOfSize)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor of the next two: painting the whole window with nothing changed.
void PaintWindowOnly(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    f.pick(0);
    for (auto _ : state) {
        const QPixmap shot = f.win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(PaintWindowOnly)->Unit(benchmark::kMillisecond);

// The Down key in the list: the next item becomes current, its measurements and the
// comparison records are read, the item's fields and both grids are painted. Leaves out
// the event loop's own delay before painting.
void MoveToNextItemUntilPainted(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    f.pick(0);
    DBGrid* grid = f.win->gridPrueflinge;
    grid->setFocus();
    for (auto _ : state) {
        if (frmDM->dsetPrueflinge->recNo() >= kItems - 1) {
            state.PauseTiming();
            frmDM->dsetPrueflinge->first();
            state.ResumeTiming();
        }
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid, &down);
        const QPixmap shot = f.win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    if (frmDM->dsetPruefschritte->recordCount() != 1
        || frmDM->dsetPruefschritte->fieldByName(QStringLiteral("PRUEFLINGE_ID")).asInteger()
               != frmDM->dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger())
        state.SkipWithError("measurements of the current item not shown");
}
BENCHMARK(MoveToNextItemUntilPainted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchdb::runBenchmarks<QApplication>(argc, argv, g_fixture);
}
