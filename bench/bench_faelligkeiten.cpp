// The due-date list over a large office: C customers x 10 objects x 100 test items, each
// measured in 3 inspections (C = 100: 100,000 items, 300,000 measurements; C = 10: 10,000
// items, to see how the cost grows). Two days: one that takes about half the items, one
// that takes all of them.
//
// Measured, wall and process CPU (the embedded engine works in this process):
//   BareFetch      the floor: the same select through the bare Firebird OO API, rows left
//                  in the message buffer
//   DataSetOpen    TFaelligkeiten::open: the select, every value converted and the computed
//                  texts of each row
//   ListOpens      what "the list opens" costs: DataSetOpen plus the list model taking the
//                  rows and sorting them by the next date (the window's order)
// Left out: painting (a view paints only its visible rows), the summary line, building the
// database.
#include "app/core/clock.h"
#include "data/faelligkeiten.h"
#include "db/core/tfirebird.h"
#include "db/core/tupdatedb.h"
#include "db/fb/fbapi.h"
#include "ui/frmfaelligkeiten.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kObjekte = 10;
constexpr int kItems = 100;
constexpr int kMessungen = 3;
const QDate kToday(2025, 6, 15);
// about half of the items are due by then; by the later day all are
const QDate kBisHalb(2026, 1, 31);
const QDate kBisAlle(2030, 12, 31);

struct Db {
    QTemporaryDir dir;
    fb::Connection conn;
    std::unique_ptr<fb::Transaction> tra;

    explicit Db(int kunden)
    {
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("OHMVISTA_BENCH_KEEP"));
        conn.setDatabaseName(dir.path() + QStringLiteral("/bench.fdb"));
        conn.createDatabase();
        tra = std::make_unique<fb::Transaction>(&conn);
        {
            TFirebird schema(&conn, tra.get());
            schema.doTables();
            schema.doDefaults();
        }
        TUpdateDB(&conn, tra.get()).CheckAndUpdate();
        tra->start();
        fb::Statement kunde(&conn, tra.get()), objekt(&conn, tra.get()), pruefung(&conn, tra.get()), item(&conn, tra.get()),
            mess(&conn, tra.get());
        kunde.prepare(QStringLiteral("INSERT INTO KUNDEN (ID, NAME, STRASSE, PLZ, ORT) VALUES (?, ?, 'Hauptstraße 1', '70565', 'Stuttgart')"));
        objekt.prepare(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (?, ?, ?)"));
        pruefung.prepare(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                                        "VALUES (?, 'Prüfung', ?, ?, 'Meier', 'S', 'G', ?)"));
        item.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                                    "VALUES (?, ?, ?, 'I', 'Werkstatt', 12, ?)"));
        mess.prepare(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                                    "SCHUTZLEITWIDERSTAND_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) VALUES (?, ?, ?, 1, ?, 1)"));
        const char* names[] = {"Bohrmaschine", "Kaffeemaschine", "Wasserkocher", "Monitor", "Kühlschrank", "Verlängerung"};
        int objektId = 0, itemId = 0, pruefungId = 0;
        for (int k = 1; k <= kunden; ++k) {
            kunde.setParam(0, k);
            kunde.setParam(1, QStringLiteral("Kunde %1 GmbH").arg(k, 3, 10, QLatin1Char('0')));
            kunde.execute();
            for (int o = 0; o < kObjekte; ++o) {
                objekt.setParam(0, ++objektId);
                objekt.setParam(1, QStringLiteral("Objekt %1").arg(o));
                objekt.setParam(2, k);
                objekt.execute();
                // three yearly visits, the last between June 2024 and November 2025
                const QDate last = QDate(2024, 6, 1).addDays((objektId * 53) % 540);
                const int first = pruefungId + 1;
                for (int m = kMessungen - 1; m >= 0; --m) {
                    pruefung.setParam(0, ++pruefungId);
                    pruefung.setParam(1, fb::wallClock(last.addYears(-m)));
                    pruefung.setParam(2, fb::wallClock(last.addYears(1 - m)));
                    pruefung.setParam(3, objektId);
                    pruefung.execute();
                }
                for (int i = 1; i <= kItems; ++i) {
                    item.setParam(0, ++itemId);
                    item.setParam(1, QString::fromUtf8(names[itemId % 6]));
                    item.setParam(2, fb::Decimal(i, 0));
                    item.setParam(3, objektId);
                    item.execute();
                    if (i == kItems)
                        continue; // one item in a hundred was never tested
                    for (int m = 0; m < kMessungen; ++m) {
                        mess.setParam(0, itemId);
                        mess.setParam(1, first + m);
                        mess.setParam(2, fb::wallClock(last.addYears(m + 1 - kMessungen), QTime(8, 0).addSecs(i * 60)));
                        mess.setParam(3, (itemId + m) % 17 ? 1 : 0);
                        mess.execute();
                    }
                }
            }
        }
        tra->commit();
        tra->start();
    }
};

Db& db(int kunden)
{
    static std::map<int, std::unique_ptr<Db>> dbs;
    auto& d = dbs[kunden];
    if (!d)
        d = std::make_unique<Db>(kunden);
    return *d;
}

QDate bisOf(const benchmark::State& state)
{
    return state.range(1) ? kBisAlle : kBisHalb;
}

void BareFetch(benchmark::State& state)
{
    using namespace Firebird;
    Db& d = db(int(state.range(0)));
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper status(master->getStatus());
    IUtil* util = master->getUtilInterface();
    int rows = 0;
    try {
        QStringList names;
        const QByteArray sql = fb::convertNamedParams(TFaelligkeiten::selectSQL(false, false), &names).toLatin1();
        IStatement* stmt = d.conn.attachment()->prepare(&status, d.tra->handle(), 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = stmt->getInputMetadata(&status);
        IMessageMetadata* out = stmt->getOutputMetadata(&status);
        std::vector<unsigned char> inBuf(in->getMessageLength(&status)), outBuf(out->getMessageLength(&status));
        const QDate bis = bisOf(state);
        const ISC_DATE date = util->encodeDate(unsigned(bis.year()), unsigned(bis.month()), unsigned(bis.day()));
        unsigned char* p = inBuf.data() + in->getOffset(&status, 0);
        if ((in->getType(&status, 0) & ~1u) == SQL_TIMESTAMP) {
            ISC_TIMESTAMP ts{date, 0};
            memcpy(p, &ts, sizeof ts);
        } else {
            memcpy(p, &date, sizeof date);
        }
        *reinterpret_cast<short*>(inBuf.data() + in->getNullOffset(&status, 0)) = 0;
        for (auto _ : state) {
            IResultSet* rs = stmt->openCursor(&status, d.tra->handle(), in, inBuf.data(), out, 0);
            rows = 0;
            while (rs->fetchNext(&status, outBuf.data()) == IStatus::RESULT_OK)
                ++rows;
            rs->close(&status);
            benchmark::DoNotOptimize(outBuf.data());
        }
        in->release();
        out->release();
        stmt->free(&status);
    } catch (const FbException& e) {
        char text[512];
        util->formatStatus(text, sizeof text, e.getStatus());
        state.SkipWithError(text);
    }
    status.dispose();
    state.counters["rows"] = rows;
}

void DataSetOpen(benchmark::State& state)
{
    Db& d = db(int(state.range(0)));
    TFaelligkeiten list(&d.conn, d.tra.get());
    for (auto _ : state)
        list.open({bisOf(state), std::nullopt, false});
    state.counters["rows"] = list.dataSet().recordCount();
}

void ListOpens(benchmark::State& state)
{
    Db& d = db(int(state.range(0)));
    TFaelligkeiten list(&d.conn, d.tra.get());
    FaelligkeitenModel model(list);
    for (auto _ : state) {
        list.open({bisOf(state), std::nullopt, false});
        model.reload();
    }
    state.counters["rows"] = model.rowCount();
}

void args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kunden", "alle"});
    for (int kunden : {10, 100})
        for (int alle : {0, 1})
            b->Args({kunden, alle});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
}

BENCHMARK(BareFetch)->Apply(args);
BENCHMARK(DataSetOpen)->Apply(args);
BENCHMARK(ListOpens)->Apply(args);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fb::ensureEmbeddedEnvironment();
    Clock::setSource([] { return fb::wallClock(kToday, QTime(9, 0)); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
