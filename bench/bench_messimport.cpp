// A test instrument's file of 10,000 measurements into an inspection: read, items found by
// number, values and units read, judged, written in one transaction. The floor reads the
// same file and inserts its rows with one prepared statement through the Firebird API,
// the numbers read with QLocale and the item's ID known beforehand: no lookup, no units,
// no verdict, no duplicate or re-import check.
// Left out of both: the window and its preview, and the disk (forced writes are off).
// The measurements are deleted after each run outside the timing, so each run meets the
// same database.
#include "bench_db.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "export/messimport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

constexpr int kItems = 10000;
constexpr int kPruefung = 1;

void fill(const QString& path)
{
    benchdb::Filler db(path);
    db.run(QStringLiteral("INSERT INTO KUNDEN (ID, NAME) VALUES (1, 'Kunde')"));
    db.run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (1, 'Objekt', 1)"));
    db.run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                       "VALUES (1, 'Prüfung', '2024-03-01', '2025-03-01', 'Meier', 'S', 'G', 1)"));
    const char* classes[] = {"I", "II", "III"};
    fb::Statement item(&db.conn, &db.tra);
    item.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID) "
                                "VALUES (?, ?, ?, ?, 12, 1)"));
    for (int i = 1; i <= kItems; ++i) {
        item.setParam(0, i);
        item.setParam(1, QStringLiteral("Gerät %1").arg(i));
        item.setParam(2, fb::Decimal(i, 0));
        item.setParam(3, QString::fromLatin1(classes[i % 3]));
        item.execute();
    }
    db.commit();
}

QString writeFile()
{
    QByteArray csv = "Datum;Uhrzeit;Nr.;Sicht;RPE [Ohm];RISO [MOhm];IEA [mA];IB [mA];Funktion;Ergebnis\n";
    for (int i = 1; i <= kItems; ++i) {
        const QTime t = QTime(7, 0).addSecs(i);
        csv += QStringLiteral("03.09.2024;%1;%2;i.O.;0,%3;%4;0,%5;<0,01;i.O.;%6\n")
                   .arg(t.toString(QStringLiteral("HH:mm:ss")))
                   .arg(kItems + 1 - i) // not in the items' order
                   .arg(10 + i % 30)
                   .arg(i % 50 ? QStringLiteral("%1").arg(100 + i % 400) : QStringLiteral(">500"))
                   .arg(i % 90, 2, 10, QLatin1Char('0'))
                   .arg(i % 17 ? QStringLiteral("OK") : QStringLiteral("n.i.O."))
                   .toUtf8();
    }
    const QString path = testenv::freshPath(QStringLiteral("messwerte.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
        throw std::runtime_error("file not written");
    return path;
}

struct Fixture {
    std::unique_ptr<TfrmDM> dm;
    QString file;
    Fixture()
    {
        const QString path = benchdb::newDatabase();
        fill(path);
        file = writeFile();
        dm = std::make_unique<TfrmDM>();
        dm->Settings().setDBName(path);
        if (!dm->Connect())
            throw std::runtime_error("connect failed");
    }
    qint64 count()
    {
        fb::Statement st(&dm->Database, &dm->Transaction);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE"));
        st.execute();
        st.fetch();
        return st.value(0).toInt64();
    }
    void clear()
    {
        fb::Transaction tra(&dm->Database);
        tra.start();
        fb::Statement st(&dm->Database, &tra);
        st.prepare(QStringLiteral("DELETE FROM PRUEFSCHRITTE"));
        st.execute();
        tra.commit();
        // garbage collection of the deleted rows now, not inside the next timed run
        count();
    }
};

std::unique_ptr<Fixture> g_fixture;

void ImportMeasurements(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    int written = 0;
    for (auto _ : state) {
        const exporter::Sheet sheet = exporter::readSheet(f.file);
        const exporter::MessContext context = exporter::messContext(*f.dm, kPruefung);
        const exporter::MessPlan plan = exporter::planMessImport(sheet, exporter::guessMessMapping(sheet).mapping, context);
        written = exporter::writeMessImport(*f.dm, context, plan);
        state.PauseTiming();
        if (written != kItems || f.count() != kItems)
            state.SkipWithError("not every row written");
        f.clear();
        state.ResumeTiming();
    }
    state.counters["rows"] = written;
}
BENCHMARK(ImportMeasurements)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The floor: the same file read, one prepared insert per row, one transaction.
void FloorReadAndInsert(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    const QLocale german(QLocale::German, QLocale::Germany);
    for (auto _ : state) {
        const exporter::Sheet sheet = exporter::readSheet(f.file);
        fb::Transaction tra(&f.dm->Database);
        tra.start();
        fb::Statement st(&f.dm->Database, &tra);
        // the same sixteen columns the import writes, flags as constants
        st.prepare(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                                  "SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, ISOLATIONSPRUEFUNG, ISOLATIONSPRUEFUNG_BESTANDEN, "
                                  "ERSATZABLEITSTROM, ERSATZABLEITSTROM_BESTANDEN, DIFFERENZSTROM, DIFFERENZSTROM_BESTANDEN, "
                                  "BERUEHRUNGSTROM, BERUEHRUNGSTROM_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN, BEMERKUNG) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate day(2024, 9, 3);
        for (size_t r = 1; r < sheet.rows.size(); ++r) {
            const auto& row = sheet.rows[r];
            auto number = [&](int c) {
                QString t = row[size_t(c)].toString();
                if (t.startsWith(QLatin1Char('>')) || t.startsWith(QLatin1Char('<')))
                    t.remove(0, 1);
                return fb::Value(fb::Decimal::fromDouble(german.toDouble(t), 4));
            };
            st.setParam(0, int(row[2].toLongLong()));
            st.setParam(1, kPruefung);
            st.setParam(2, fb::wallClock(day, QTime::fromString(row[1].toString(), QStringLiteral("HH:mm:ss"))));
            st.setParam(3, 1);
            st.setParam(4, number(4));
            st.setParam(5, 1);
            st.setParam(6, number(5));
            st.setParam(7, 1);
            st.setParam(8, number(6));
            st.setParam(9, 1);
            st.setParam(10, fb::Value());
            st.setParam(11, fb::Value());
            st.setParam(12, number(7));
            st.setParam(13, 1);
            st.setParam(14, 1);
            st.setParam(15, fb::Value());
            st.execute();
        }
        tra.commit();
        state.PauseTiming();
        if (f.count() != kItems)
            state.SkipWithError("not every row written");
        f.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(FloorReadAndInsert)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchdb::runBenchmarks<QCoreApplication>(argc, argv, g_fixture);
}
