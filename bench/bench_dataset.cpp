// Data set layer against the raw access layer over the same 10,000 rows x 13 columns and
// the same statement (the test item list's order: German collation, then number).
#include "data/dataset/dataset.h"
#include "db/fb/fbapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Every query here appends its own order clause after the trailing ORDER BY. The 13 columns match
// the 13 fields in addFields and the loop bound in RawFetch. Every inserted row has OBJEKTE_ID 1,
// so with :ID set to 1 all 10,000 rows come back.
const char* kSelect = "SELECT ID,BEZEICHNUNG,NUMMER,SCHUTZKLASSE,ORT,PRUEFINTERVAL,OBJEKTE_ID,GRENZWERT0,SERIENNR,"
                      "HERSTELLER,BEMERKUNG,VARIABEL,LAENGE FROM PRUEFLINGE WHERE OBJEKTE_ID = :ID ORDER BY ";
const char* kListOrder = "BEZEICHNUNG COLLATE DE_DE ASC ,NUMMER ASC";

// Holds the scratch database, its connection and one transaction. It is built once by db() and
// shared by all four benchmarks.
struct Db {
    QTemporaryDir dir;
    fb::Connection conn;
    std::unique_ptr<fb::Transaction> tra;
    Db()
    {
        conn.setDatabaseName(dir.path() + QStringLiteral("/bench.fdb"));
        conn.createDatabase();
        // The transaction is made after createDatabase, on the same connection.
        tra = std::make_unique<fb::Transaction>(&conn);
        fb::Statement ddl(&conn, tra.get());
        ddl.prepare(QStringLiteral("CREATE TABLE PRUEFLINGE (ID INTEGER NOT NULL PRIMARY KEY, BEZEICHNUNG VARCHAR(50),"
                                   " NUMMER DECIMAL(18,0), SCHUTZKLASSE VARCHAR(10), ORT VARCHAR(50), PRUEFINTERVAL INTEGER NOT NULL,"
                                   " OBJEKTE_ID INTEGER NOT NULL, GRENZWERT0 DECIMAL(18,4) DEFAULT 0.3 NOT NULL, SERIENNR VARCHAR(80),"
                                   " HERSTELLER VARCHAR(80), BEMERKUNG VARCHAR(80), VARIABEL SMALLINT DEFAULT 0 NOT NULL, LAENGE DECIMAL(18,4))"));
        ddl.execute();
        // The table's creation is committed before the insert is prepared, because the engine only
        // lets data statements use a new table once its DDL is committed.
        tra->commit();
        fb::Statement ins(&conn, tra.get());
        // Parameters 0 to 5 fill :ID, :B, :N, :K, :O and :S in that order. Every other column gets
        // a constant, so OBJEKTE_ID is 1 and BEMERKUNG is NULL in every row.
        ins.prepare(QStringLiteral("INSERT INTO PRUEFLINGE VALUES (:ID,:B,:N,:K,:O,12,1,0.3,:S,'Hersteller GmbH',NULL,0,NULL)"));
        for (int i = 1; i <= 10000; ++i) {
            ins.setParam(0, i);
            // The names are shuffled so the sort has real work to do. For i = 2, 15838 % 10007 =
            // 5831 gives "Gerät 05831". Because 10007 is prime, i from 1 to 10000 gives distinct
            // nonzero values, and zero padding to five digits keeps text order equal to numeric
            // order.
            ins.setParam(1, QStringLiteral("Gerät %1").arg((i * 7919) % 10007, 5, 10, QLatin1Char('0')));
            ins.setParam(2, fb::Decimal(i, 0));
            ins.setParam(3, QStringLiteral("I"));
            // Gives 97 distinct places, which the ORT order in ResortByReopen sorts on.
            ins.setParam(4, QStringLiteral("Raum %1").arg(i % 97));
            ins.setParam(5, QStringLiteral("SN-%1").arg(i));
            ins.execute();
        }
        // All 10,000 inserts are committed in this single commit.
        tra->commit();
    }
};

// The function-local static is built on the first call, before that benchmark's timed loop starts.
Db& db()
{
    static Db d;
    return d;
}

// Fields are added in the select's column order. Text sizes match the VARCHAR lengths, and the
// SMALLINT VARIABEL is read as Boolean.
void addFields(ds::DataSet& d)
{
    using ds::FieldType;
    d.addField(QStringLiteral("ID"), FieldType::Integer);
    d.addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(50);
    d.addField(QStringLiteral("NUMMER"), FieldType::Decimal).setScale(0);
    d.addField(QStringLiteral("SCHUTZKLASSE"), FieldType::Text).setSize(10);
    d.addField(QStringLiteral("ORT"), FieldType::Text).setSize(50);
    d.addField(QStringLiteral("PRUEFINTERVAL"), FieldType::Integer);
    d.addField(QStringLiteral("OBJEKTE_ID"), FieldType::Integer);
    d.addField(QStringLiteral("GRENZWERT0"), FieldType::Decimal).setDisplayFormat(QStringLiteral("#,##0.00"));
    d.addField(QStringLiteral("SERIENNR"), FieldType::Text).setSize(80);
    d.addField(QStringLiteral("HERSTELLER"), FieldType::Text).setSize(80);
    d.addField(QStringLiteral("BEMERKUNG"), FieldType::Text).setSize(80);
    d.addField(QStringLiteral("VARIABEL"), FieldType::Boolean);
    d.addField(QStringLiteral("LAENGE"), FieldType::Decimal).setDisplayFormat(QStringLiteral("#,##0.0"));
}

// The floor: the access layer reading every value of every row.
void RawFetch(benchmark::State& state)
{
    Db& d = db();
    fb::Statement st(&d.conn, d.tra.get());
    // Prepared once outside the loop, so only execute and fetch are timed.
    st.prepare(QString::fromLatin1(kSelect) + QString::fromLatin1(kListOrder));
    for (auto _ : state) {
        st.setParam(0, 1);
        st.execute();
        int rows = 0;
        while (st.fetch()) {
            for (int c = 0; c < 13; ++c)
                benchmark::DoNotOptimize(st.value(c));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(RawFetch)->Unit(benchmark::kMillisecond);

// Each pass closes and reopens the set, so all rows are read again, then walks from first() until
// eof().
void OpenAndWalk(benchmark::State& state)
{
    Db& d = db();
    ds::DataSet set(QStringLiteral("bench"), &d.conn, d.tra.get());
    set.setSelectSQL(QString::fromLatin1(kSelect) + QString::fromLatin1(kListOrder));
    addFields(set);
    // The select text never changes in this benchmark, so the parameter is set only once, before
    // the loop.
    set.setParam(0, 1);
    for (auto _ : state) {
        set.close();
        set.open();
        set.first();
        while (!set.eof())
            set.next();
        benchmark::DoNotOptimize(set.recNo());
    }
}
BENCHMARK(OpenAndWalk)->Unit(benchmark::kMillisecond);

void LocateLastByPrefix(benchmark::State& state)
{
    Db& d = db();
    ds::DataSet set(QStringLiteral("bench"), &d.conn, d.tra.get());
    // Ordered by NUMMER, the row holding SN-10000 is the last one. A search that starts at the
    // first row therefore passes all 10,000 rows.
    set.setSelectSQL(QString::fromLatin1(kSelect) + QStringLiteral("NUMMER"));
    addFields(set);
    set.setParam(0, 1);
    set.open();
    const QString last = QStringLiteral("SN-10000");
    for (auto _ : state) {
        // Going back to the first record before each search keeps every pass as long as the first.
        set.first();
        const bool found = set.locate(QStringLiteral("SERIENNR"), last, {true, true});
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(LocateLastByPrefix)->Unit(benchmark::kMillisecond);

void ResortByReopen(benchmark::State& state)
{
    Db& d = db();
    ds::DataSet set(QStringLiteral("bench"), &d.conn, d.tra.get());
    addFields(set);
    // Alternates between two different orders, so no open repeats the sort of the open before it.
    bool flip = false;
    for (auto _ : state) {
        set.close();
        // The select text is replaced only while the set is closed.
        set.setSelectSQL(QString::fromLatin1(kSelect) + (flip ? QStringLiteral("ORT COLLATE DE_DE DESC ,NUMMER DESC") : QStringLiteral("NUMMER ASC")));
        // The parameter is set again after each new select text, before open().
        set.setParam(0, 1);
        set.open();
        flip = !flip;
    }
}
BENCHMARK(ResortByReopen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
