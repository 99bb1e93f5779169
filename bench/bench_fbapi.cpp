// The Firebird access layer against its floor (a bare OO API fetch loop) and against isql,
// over the same 100,000 rows x 13 columns; plus attaching and detaching a file, warm and as
// the first attach of a new process.
#include "db/fb/fbapi.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRows = 100000;
const char* kSelect = "SELECT ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID, GRENZWERT0,"
                      " SERIENNR, HERSTELLER, GEPRUEFT, VARIABEL, LAENGE FROM PRUEFLINGE ORDER BY ID";

struct Db {
    QTemporaryDir dir;
    QString path;
    fb::Connection conn;
    std::unique_ptr<fb::Transaction> tra;

    Db() : path(dir.path() + QStringLiteral("/bench.fdb"))
    {
        conn.setDatabaseName(path);
        conn.createDatabase();
        tra = std::make_unique<fb::Transaction>(&conn);
        fb::Statement ddl(&conn, tra.get());
        ddl.prepare(QStringLiteral(
            "CREATE TABLE PRUEFLINGE (ID INTEGER NOT NULL PRIMARY KEY, BEZEICHNUNG VARCHAR(50), NUMMER DECIMAL(18,0),"
            " SCHUTZKLASSE VARCHAR(10), ORT VARCHAR(50), PRUEFINTERVAL INTEGER NOT NULL, OBJEKTE_ID INTEGER NOT NULL,"
            " GRENZWERT0 DECIMAL(18,4) NOT NULL, SERIENNR VARCHAR(80), HERSTELLER VARCHAR(80), GEPRUEFT TIMESTAMP,"
            " VARIABEL SMALLINT NOT NULL, LAENGE DECIMAL(18,4))"));
        ddl.execute();
        tra->commit();
        fb::Statement ins(&conn, tra.get());
        ins.prepare(QStringLiteral("INSERT INTO PRUEFLINGE VALUES (:ID, :B, :N, :K, :O, 12, :OBJ, :G, :S, :H, :T, :V, :L)"));
        const QDateTime t0 = fb::wallClock(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 1; i <= kRows; ++i) {
            ins.setParam(0, i);
            ins.setParam(1, QStringLiteral("Gerät %1").arg((i * 7919) % 100003, 6, 10, QLatin1Char('0')));
            ins.setParam(2, fb::Decimal(i, 0));
            ins.setParam(3, QString::fromLatin1(i % 3 == 0 ? "I" : i % 3 == 1 ? "II" : "III"));
            ins.setParam(4, QStringLiteral("Raum %1").arg(i % 97));
            ins.setParam(5, i % 50 + 1);
            ins.setParam(6, fb::Decimal(3000 + i % 7, 4));
            ins.setParam(7, QStringLiteral("SN-%1").arg(i));
            ins.setParam(8, QStringLiteral("Hersteller GmbH & Co. KG"));
            ins.setParam(9, t0.addSecs(qint64(i) * 60));
            ins.setParam(10, i % 2);
            ins.setParam(11, i % 2 ? fb::Value(fb::Decimal(25000 + i % 100, 4)) : fb::Value());
            ins.execute();
        }
        tra->commit();
    }
};

Db& db()
{
    static Db d;
    return d;
}

void AttachDetach(benchmark::State& state)
{
    Db& d = db();
    d.conn.close();
    fb::Connection c;
    c.setDatabaseName(d.path);
    for (auto _ : state) {
        c.open();
        c.close();
    }
    d.conn.open();
}
BENCHMARK(AttachDetach)->Unit(benchmark::kMillisecond);

// The access layer: every column of every row as a typed value.
void StatementFetchValues(benchmark::State& state)
{
    Db& d = db();
    fb::Statement st(&d.conn, d.tra.get());
    st.prepare(QString::fromLatin1(kSelect));
    for (auto _ : state) {
        st.execute();
        int rows = 0;
        while (st.fetch()) {
            for (int i = 0; i < 13; ++i)
                benchmark::DoNotOptimize(st.value(i));
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(StatementFetchValues)->Unit(benchmark::kMillisecond);

// The floor: the OO API's own fetch loop over the same select, values left in the buffer.
void BareFetchNext(benchmark::State& state)
{
    using namespace Firebird;
    Db& d = db();
    d.tra->start();
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper status(master->getStatus());
    IAttachment* att = d.conn.attachment();
    ITransaction* tra = d.tra->handle();
    try {
        IStatement* stmt = att->prepare(&status, tra, 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&status);
        std::vector<unsigned char> buffer(meta->getMessageLength(&status));
        for (auto _ : state) {
            IResultSet* rs = stmt->openCursor(&status, tra, nullptr, nullptr, meta, 0);
            int rows = 0;
            while (rs->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK)
                ++rows;
            rs->close(&status);
            benchmark::DoNotOptimize(buffer.data());
            if (rows != kRows)
                state.SkipWithError("wrong row count");
        }
        meta->release();
        stmt->free(&status);
    } catch (const FbException&) {
        state.SkipWithError("Firebird error");
    }
    status.dispose();
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BareFetchNext)->Unit(benchmark::kMillisecond);

// The same select run by isql, output thrown away; includes starting the process and
// attaching, as a user running it would see.
void IsqlToDevNull(benchmark::State& state)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) {
        state.SkipWithError("isql-fb not installed");
        return;
    }
    Db& d = db();
    const QString script = d.dir.path() + QStringLiteral("/select.sql");
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(kSelect) + ";\n");
    }
    const QStringList args = {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("ISO8859_1"),
                              QStringLiteral("-user"), d.conn.params().user, QStringLiteral("-i"), script, d.path};
    // The embedded engine holds the file while we are attached.
    d.conn.close();
    {
        // Once with the output kept: isql must really print every row.
        QProcess p;
        p.start(isql, args);
        p.waitForFinished(120000);
        if (p.readAllStandardOutput().count("SN-") != kRows) {
            state.SkipWithError("isql did not print every row");
            d.conn.open();
            return;
        }
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(isql, args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("isql failed: ") + QString::fromLocal8Bit(p.readAllStandardError())));
            break;
        }
    }
    d.conn.open();
}
BENCHMARK(IsqlToDevNull)->Unit(benchmark::kMillisecond);


// The first attach of a process loads the engine and its plugins, which a warm re-attach
// does not. Measured as a child process of this program that attaches once, against the
// same child that exits without attaching (the floor). CPU time of the child is reported
// as the counter child_cpu_ms (the benchmark's own CPU column is this process's only).
// A file of its own: the one the other benchmarks keep attached is locked for other processes.
const QString& childDatabase()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/child.fdb");
        fb::Connection conn;
        conn.setDatabaseName(p);
        conn.createDatabase();
        conn.close();
        return p;
    }();
    return path;
}

void runChild(benchmark::State& state, const char* mode)
{
    const QString self = QCoreApplication::applicationFilePath();
    double childCpu = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        QProcess child;
        child.start(self, {QString::fromLatin1(mode), childDatabase()});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("child failed");
            break;
        }
        getrusage(RUSAGE_CHILDREN, &after);
        auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        childCpu += ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(childCpu, benchmark::Counter::kAvgIterations);
}

void ProcessWithoutAttach(benchmark::State& state)
{
    runChild(state, "--child-noop");
}
BENCHMARK(ProcessWithoutAttach)->Unit(benchmark::kMillisecond)->UseRealTime();

void FirstAttachOfAProcess(benchmark::State& state)
{
    runChild(state, "--child-attach");
}
BENCHMARK(FirstAttachOfAProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    fb::ensureEmbeddedEnvironment();
    if (argc == 3 && (qstrcmp(argv[1], "--child-attach") == 0 || qstrcmp(argv[1], "--child-noop") == 0)) {
        QCoreApplication child(argc, argv);
        if (qstrcmp(argv[1], "--child-attach") == 0) {
            fb::Connection conn;
            conn.setDatabaseName(QString::fromLocal8Bit(argv[2]));
            conn.open();
            conn.close();
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    db();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
