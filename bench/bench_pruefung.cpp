// Test items and measurements at size: one object with 10,000 test items, measured in five
// inspections (50,000 measurements), and a sixth inspection that the new measurements go to.
#include "bench_db.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "data/windows.h"
#include "db/fb/fbapi.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// Each of inspections 1 to 5 gets one measurement per item, 5 × 10,000 = 50,000 rows in all, while
// inspection 6 gets none, so new measurements land in an empty inspection.
constexpr int kItems = 10000;
constexpr int kInspections = 5;
constexpr int kNewInspection = kInspections + 1;

// Its status-text method does nothing; the data module is given this object as its main window, so
// its status texts go nowhere and no real window is needed.
class BenchMainWindow : public IMainWindow {
public:
    void setStatusText(int, const QString&) override {}
};

void fill(const QString& path)
{
    benchdb::Filler db(path);
    db.run(QStringLiteral("INSERT INTO KUNDEN (ID, NAME) VALUES (1, 'Kunde')"));
    db.run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (1, 'Objekt', 1)"));
    // Six inspections are created, each dated one year after the one before, but only the first
    // five are measured below.
    for (int p = 1; p <= kNewInspection; ++p)
        db.run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                           "VALUES (%1, 'Prüfung %1', '%2-03-01', '%3-03-01', 'Meier', 'S', 'G', 1)")
                .arg(p)
                .arg(2018 + p)
                .arg(2019 + p));
    const char* classes[] = {"I", "II", "III"};
    fb::Statement item(&db.conn, &db.tra);
    item.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                                "VALUES (:ID, :B, :N, :K, :O, 12, 1)"));
    for (int i = 1; i <= kItems; ++i) {
        item.setParam(0, i);
        // Since 10007 is prime, (i * 7919) % 10007 differs for every i up to 10,000, so the names
        // are unique but out of ID order: i = 1 gives "Gerät 07919", i = 2 gives "Gerät 05831".
        // Padding to five digits makes text order match number order.
        item.setParam(1, QStringLiteral("Gerät %1").arg((i * 7919) % 10007, 5, 10, QLatin1Char('0')));
        item.setParam(2, fb::Decimal(i, 0));
        item.setParam(3, QString::fromLatin1(classes[i % 3]));
        // Locations repeat over 97 rooms (i % 97), so many items share a value.
        item.setParam(4, QStringLiteral("Raum %1").arg(i % 97));
        item.execute();
    }
    fb::Statement step(&db.conn, &db.tra);
    step.prepare(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                                "SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, ISOLATIONSPRUEFUNG, ISOLATIONSPRUEFUNG_BESTANDEN, "
                                "FUNKTIONSPRUEFUNG_BESTANDEN, BEMERKUNG) VALUES (:L, :P, :D, 1, 0.1, :OK, 250, 1, 1, 'in Ordnung')"));
    for (int p = 1; p <= kInspections; ++p) {
        for (int i = 1; i <= kItems; ++i) {
            step.setParam(0, i);
            step.setParam(1, p);
            step.setParam(2, fb::wallClock(QDate(2018 + p, 3, 1), QTime(8, 0).addSecs(i)));
            // The :OK parameter is 0 for every tenth item (i = 10, 20, …) and 1 otherwise, so
            // about 10% of the rows hold a failed protective-conductor check.
            step.setParam(3, i % 10 ? 1 : 0);
            step.execute();
        }
    }
    // Everything is written in one transaction and committed once at the end.
    db.commit();
}

struct Fixture {
    std::unique_ptr<TfrmDM> dm;
    BenchMainWindow mainWindow;
    Fixture()
    {
        const QString path = benchdb::newDatabase();
        fill(path);
        dm = std::make_unique<TfrmDM>();
        dm->Settings().setDBName(path);
        dm->setFrmMain(&mainWindow);
        if (!dm->Connect())
            throw std::runtime_error("connect failed");
        // Selects object 1 and the unmeasured sixth inspection; the check after it throws if the
        // selection did not land on it.
        dm->Selection().select({std::nullopt, 1, kNewInspection, std::nullopt});
        if (dm->Selection().pruefungId() != kNewInspection)
            throw std::runtime_error("inspection not found");
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    return *g_fixture;
}

// The next test item, back to the first after the last.
void step(ds::DataSet& items)
{
    // Wrapping to the first item at the end lets a benchmark run more iterations than there are
    // items.
    items.next();
    if (items.eof())
        items.first();
}

void OpenItemsSortedByName(benchmark::State& state)
{
    TfrmDM& dm = *fixture().dm;
    // The sort is set once outside the loop, so each iteration only re-runs the statement and
    // reads the list.
    dm.setPrueflingeSortField(QStringLiteral("BEZEICHNUNG"));
    dm.setPrueflingeSortDir(QStringLiteral("ASC"));
    for (auto _ : state) {
        dm.setPrueflingeSQL();
        benchmark::DoNotOptimize(dm.dsetPrueflinge->recordCount());
    }
    if (dm.dsetPrueflinge->recordCount() != kItems)
        state.SkipWithError("wrong number of test items");
}
BENCHMARK(OpenItemsSortedByName)->Unit(benchmark::kMillisecond);

// Each move reads the item's measurements and both comparison records again.
void MoveToNextItem(benchmark::State& state)
{
    TfrmDM& dm = *fixture().dm;
    // Each step moves to the next item; the checks after the loop expect five measurement rows,
    // one per measured inspection, all for the current item.
    for (auto _ : state)
        step(*dm.dsetPrueflinge);
    const qint64 item = dm.dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger();
    if (dm.dsetPruefschritte->recordCount() != kInspections
        || dm.dsetPruefschritte->fieldByName(QStringLiteral("PRUEFLINGE_ID")).asInteger() != item
        || dm.dsetPruefschrittLetzter->fieldByName(QStringLiteral("PRUEFLINGE_ID")).asInteger() != item)
        state.SkipWithError("measurements of the current item not read");
}
BENCHMARK(MoveToNextItem)->Iterations(1000)->Unit(benchmark::kMillisecond);

// A new measurement in the sixth inspection: checks, defaults, two judged values, post,
// commit and the statistics read again. The measurement is deleted again outside the
// timing, so every post meets the same data: a steady state, not a growing inspection.
void PostNewMeasurement(benchmark::State& state)
{
    TfrmDM& dm = *fixture().dm;
    ds::DataSet& s = *dm.dsetPruefschritte;
    bool posted = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The move to the next item is untimed, so only the insert, the field values and the post
        // are measured.
        step(*dm.dsetPrueflinge);
        state.ResumeTiming();
        s.insert();
        // The values are given as German-format strings, as a user would type them, so the string
        // parsing is part of the timing.
        s.fieldByName(QStringLiteral("SCHUTZLEITWIDERSTAND")).setAsString(QStringLiteral("0,12"));
        s.fieldByName(QStringLiteral("ISOLATIONSPRUEFUNG")).setAsString(QStringLiteral("300"));
        s.post();
        state.PauseTiming();
        // After the post the item should show six rows: its five older ones plus the new one.
        posted = posted && s.recordCount() == kInspections + 1;
        // The new row is found by its inspection ID and deleted outside the timing, so every post
        // starts from the same data.
        if (s.locate(QStringLiteral("PRUEFUNGEN_ID"), fb::Value(kNewInspection)))
            s.remove();
        state.ResumeTiming();
    }
    if (!posted)
        state.SkipWithError("measurement not posted");
}
BENCHMARK(PostNewMeasurement)->Iterations(1000)->Unit(benchmark::kMillisecond);

// The statistics of an inspection with 10,000 measurements.
void RefreshStatistics(benchmark::State& state)
{
    TfrmDM& dm = *fixture().dm;
    // If the data set is null the benchmark is skipped instead of crashing.
    if (!dm.dsetPrueflingeGemessen) {
        state.SkipWithError("no statistics data sets in this build");
        return;
    }
    for (auto _ : state) {
        // Closing and reopening on every pass makes each iteration read the statistics again.
        dm.dsetPrueflingeGemessen->close();
        dm.dsetPrueflingeGemessen->setParam(0, 1);
        dm.dsetPrueflingeGemessen->open();
        benchmark::DoNotOptimize(dm.dsetPrueflingeGemessen->field(0).asInteger());
    }
}
BENCHMARK(RefreshStatistics)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchdb::runBenchmarks<QCoreApplication>(argc, argv, g_fixture);
}
