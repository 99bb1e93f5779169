// The main window with an object of 10,000 test items: picking the object until the window
// is painted again, a click on a column title until the re-sorted list is painted, and the
// Down key in the list until the next item and its measurements are painted, beside
// painting the window alone as the floor. Then each item's status in the chosen inspection
// (a second one that has measured every second item): the pick and the click with the
// status column, with "Nur offene" on, and in the shape before the status (no column, no
// filter); the status read beside the bare query, the pick's data beside the bare queries.
// Wall and CPU time of the whole process (the embedded engine's threads included) for those.
// Leaves out: the event loop's own delay before painting, a server connection (embedded
// engine only), screens with a device pixel ratio other than 1.
#include "mainwindow_data.h"

#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbgrid.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QCheckBox>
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
    void paint()
    {
        QApplication::processEvents(); // a filter after a save is applied from the event loop
        const QPixmap shot = win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    int rows() const { return win->gridPrueflinge->model()->rowCount(); }
};

std::unique_ptr<Fixture> g_fixture;

// Entries of cbObjekte: 0 the large object, 1 the small one, 4 the second hall.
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

// -- each item's status in the chosen inspection

constexpr int kPruefung = 2;
constexpr int kZweiteHalle = 4; // its entry in cbObjekte
// the statement the status is read with
const QString kStatusSql = QStringLiteral(
    "SELECT PRUEFLINGE_ID, SICHTPRUEFUNG_BESTANDEN, SCHUTZLEITWIDERSTAND_BESTANDEN, ISOLATIONSPRUEFUNG_BESTANDEN, "
    "ERSATZABLEITSTROM_BESTANDEN, DIFFERENZSTROM_BESTANDEN, BERUEHRUNGSTROM_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN "
    "FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = ?");

enum Shape { WithStatus = 0, NurOffene = 1, Today = 2 };

// Today's shape: no status column, the list unfiltered (the status is still read with
// the statistics; its read is measured below).
void setShape(Fixture& f, Shape shape)
{
    f.win->cbNurOffene->setChecked(shape == NurOffene);
    if (shape == Today) {
        f.win->gridPrueflinge->setExtraColumns({});
        f.dm->dsetPrueflinge->setFiltered(false);
    }
}

int wantRows(Shape shape)
{
    return shape == NurOffene ? kItems / 2 : kItems;
}

void PickObjectWithStatus(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    const auto shape = Shape(state.range(0));
    setShape(f, shape);
    for (auto _ : state) {
        state.PauseTiming();
        f.pick(1);
        QApplication::processEvents();
        state.ResumeTiming();
        f.pick(kZweiteHalle);
        f.paint();
    }
    if (f.rows() != wantRows(shape) || f.dm->Selection().pruefungId() != kPruefung)
        state.SkipWithError("wrong test items");
}

void TitleClickWithStatus(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    const auto shape = Shape(state.range(0));
    setShape(f, shape);
    f.pick(kZweiteHalle);
    DBGrid* grid = f.win->gridPrueflinge;
    const QStringList fields = {QStringLiteral("ORT"), QStringLiteral("NUMMER"), QStringLiteral("SERIENNR"),
                                QStringLiteral("BEZEICHNUNG")};
    int next = 0;
    for (auto _ : state) {
        emit grid->horizontalHeader()->sectionClicked(grid->fieldColumn(fields.at(next++ % fields.size())));
        f.paint();
    }
    if (f.rows() != wantRows(shape))
        state.SkipWithError("list not sorted");
}

// The one query per selection change, into the status the list asks.
void StatusRead(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    TPrueflingStatus status;
    for (auto _ : state)
        status.read(&f.dm->Database, &f.dm->Transaction, kPruefung);
    const int first = benchdata::kZweiteHalleFirst;
    if (status.status(first + 2) != TPrueflingStatus::Bestanden || status.status(first + 1) != TPrueflingStatus::Offen
        || status.status(first) != TPrueflingStatus::NichtBestanden)
        state.SkipWithError("wrong status");
}

// Floor: the same statement on the same connection, every row fetched, nothing kept.
void FloorStatusQuery(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    fb::Statement st(&f.dm->Database, &f.dm->Transaction);
    st.prepare(kStatusSql);
    int n = 0;
    for (auto _ : state) {
        st.setParam(0, kPruefung);
        st.execute();
        n = 0;
        while (st.fetch())
            ++n;
        st.closeCursor();
    }
    if (n != kItems / 2)
        state.SkipWithError("wrong row count");
}

// Floor of the pick: the bare queries it runs for the data (the items in list order, their
// count, the status), every row fetched, no data set, no window.
void FloorPickQueries(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    fb::Statement items(&f.dm->Database, &f.dm->Transaction);
    items.prepare(QStringLiteral("SELECT ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID, GRENZWERT0, "
                                 "SERIENNR, HERSTELLER, BEMERKUNG, VARIABEL, LAENGE FROM PRUEFLINGE WHERE OBJEKTE_ID = ? "
                                 "ORDER BY BEZEICHNUNG"));
    fb::Statement count(&f.dm->Database, &f.dm->Transaction);
    count.prepare(QStringLiteral("SELECT COUNT(ID) FROM PRUEFLINGE WHERE OBJEKTE_ID = ?"));
    fb::Statement status(&f.dm->Database, &f.dm->Transaction);
    status.prepare(kStatusSql);
    int n = 0;
    for (auto _ : state) {
        n = 0;
        for (auto [st, param] : {std::pair{&items, 5}, {&count, 5}, {&status, kPruefung}}) {
            st->setParam(0, param);
            st->execute();
            while (st->fetch())
                ++n;
            st->closeCursor();
        }
    }
    if (n != kItems + 1 + kItems / 2)
        state.SkipWithError("wrong row count");
}

void shapes(benchmark::internal::Benchmark* b)
{
    b->ArgName("shape")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

// Today's shape removes the column for good, so it runs last.
BENCHMARK(StatusRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(FloorStatusQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(FloorPickQueries)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PickObjectWithStatus)->Arg(WithStatus)->Arg(NurOffene)->Apply(shapes);
BENCHMARK(TitleClickWithStatus)->Arg(WithStatus)->Arg(NurOffene)->Apply(shapes);
BENCHMARK(PickObjectWithStatus)->Arg(Today)->Apply(shapes);
BENCHMARK(TitleClickWithStatus)->Arg(Today)->Apply(shapes);

} // namespace

int main(int argc, char** argv)
{
    return benchdb::runBenchmarks<QApplication>(argc, argv, g_fixture);
}
