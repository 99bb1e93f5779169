// The same work through the engine inside the process and through a Firebird server on the
// loopback (a private instance started for this run): picking the object of 10,000 test
// items in the main window until it is painted, and reading 100,000 rows into a data set,
// each beside the bare access layer fetching the same rows as the floor. The server's own
// CPU time is counted beside the program's (server_cpu_ms per iteration). Leaves out the
// network of a real office (latency, bandwidth): loopback shows the protocol's own cost.
#include "mainwindow_data.h"

#include "common/fb_server.h"
#include "common/test_env.h"
#include "data/dataset/dataset.h"
#include "data/frmdm.h"
#include "db/core/serverlogin.h"
#include "db/fb/connstring.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbgrid.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

using benchdata::kItems;

OwnServer* g_server = nullptr;
QString g_embeddedPath, g_serverPath;

// utime + stime of the server process in milliseconds.
double serverCpuMs()
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(g_server->server().pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // after the name: state is field 3, utime 14 and stime 15 (1-based)
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QString databaseName(bool server)
{
    return server ? g_server->server().name(g_serverPath) : g_embeddedPath;
}

fb::ConnectParams login(bool server)
{
    fb::ConnectParams p;
    if (server) {
        p.user = g_server->server().user;
        p.password = g_server->server().password;
    }
    return p;
}

// The main window over one of the two copies; one at a time, as the program has one.
struct Window {
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> win;
    explicit Window(bool server)
    {
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        const QString name = databaseName(server);
        dm->Settings().setDBName(name);
        if (server)
            serverlogin::keep(dm->Settings(), fb::parseDatabaseName(name), {login(true).user, login(true).password}, false, nullptr);
        win = std::make_unique<TfrmMain>();
        if (!dm->Database.isOpen())
            throw std::runtime_error("connect failed");
        win->show();
        QApplication::processEvents();
    }
    ~Window()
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

// Entries of cbObjekte: 0 the object of 10,000 items, 1 the small one.
void PickObjectUntilPainted(benchmark::State& state)
{
    const bool server = state.range(0) != 0;
    Window w(server);
    const double cpuBefore = server ? serverCpuMs() : 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.pick(1);
        QApplication::processEvents();
        state.ResumeTiming();
        w.pick(0);
        const QPixmap shot = w.win->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    if (w.win->gridPrueflinge->model()->rowCount() != kItems)
        state.SkipWithError("wrong number of test items");
    // includes the small object's reads in the paused part
    state.counters["server_cpu_ms"] = benchmark::Counter(server ? serverCpuMs() - cpuBefore : 0, benchmark::Counter::kAvgIterations);
    state.SetLabel(server ? "server (loopback)" : "embedded");
}
BENCHMARK(PickObjectUntilPainted)->Arg(0)->Arg(1)->ArgName("server")->Unit(benchmark::kMillisecond)->UseRealTime();

const char* kSelect100k = "SELECT ID, BEZEICHNUNG, NUMMER, SERIENNR, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID "
                          "FROM PRUEFLINGE WHERE OBJEKTE_ID = 3 ORDER BY ID";

// The floor: the access layer fetching every value of the 100,000 rows.
void RawFetch100k(benchmark::State& state)
{
    const bool server = state.range(0) != 0;
    fb::Connection conn;
    conn.setParams(login(server));
    conn.setDatabaseName(databaseName(server));
    conn.open();
    fb::Transaction tra(&conn);
    tra.start();
    fb::Statement st(&conn, &tra);
    st.prepare(QString::fromLatin1(kSelect100k));
    const double cpuBefore = server ? serverCpuMs() : 0;
    int rows = 0;
    for (auto _ : state) {
        st.execute();
        rows = 0;
        while (st.fetch()) {
            for (int c = 0; c < 8; ++c)
                benchmark::DoNotOptimize(st.value(c));
            ++rows;
        }
    }
    if (rows != 100000)
        state.SkipWithError("wrong number of rows");
    state.counters["server_cpu_ms"] = benchmark::Counter(server ? serverCpuMs() - cpuBefore : 0, benchmark::Counter::kAvgIterations);
    state.SetLabel(server ? "server (loopback)" : "embedded");
}
BENCHMARK(RawFetch100k)->Arg(0)->Arg(1)->ArgName("server")->Unit(benchmark::kMillisecond)->UseRealTime();

// The data set reading the same rows into its buffer, as a list does.
void DataSetOpen100k(benchmark::State& state)
{
    const bool server = state.range(0) != 0;
    fb::Connection conn;
    conn.setParams(login(server));
    conn.setDatabaseName(databaseName(server));
    conn.open();
    fb::Transaction tra(&conn);
    tra.start();
    ds::DataSet set(QStringLiteral("bench"), &conn, &tra);
    set.setSelectSQL(QString::fromLatin1(kSelect100k));
    using ds::FieldType;
    set.addField(QStringLiteral("ID"), FieldType::Integer);
    set.addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(50);
    set.addField(QStringLiteral("NUMMER"), FieldType::Decimal).setScale(0);
    set.addField(QStringLiteral("SERIENNR"), FieldType::Text).setSize(80);
    set.addField(QStringLiteral("SCHUTZKLASSE"), FieldType::Text).setSize(10);
    set.addField(QStringLiteral("ORT"), FieldType::Text).setSize(50);
    set.addField(QStringLiteral("PRUEFINTERVAL"), FieldType::Integer);
    set.addField(QStringLiteral("OBJEKTE_ID"), FieldType::Integer);
    const double cpuBefore = server ? serverCpuMs() : 0;
    for (auto _ : state) {
        set.close();
        set.open();
        benchmark::DoNotOptimize(set.recordCount());
    }
    if (set.recordCount() != 100000)
        state.SkipWithError("wrong number of rows");
    state.counters["server_cpu_ms"] = benchmark::Counter(server ? serverCpuMs() - cpuBefore : 0, benchmark::Counter::kAvgIterations);
    state.SetLabel(server ? "server (loopback)" : "embedded");
}
BENCHMARK(DataSetOpen100k)->Arg(0)->Arg(1)->ArgName("server")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    testenv::isolate();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    OwnServer server;
    QString output;
    if (!server.start(QString(), &output)) {
        fprintf(stderr, "the private Firebird server did not start:\n%s\n", qPrintable(output));
        return 1;
    }
    g_server = &server;
    // the client finds the server's configuration as the server tests do
    qputenv("FIREBIRD", server.server().folder.toLocal8Bit());
    // two copies of the same data: the engine inside the process holds its file
    g_embeddedPath = benchdb::newDatabase();
    benchdata::fill(g_embeddedPath, true);
    g_serverPath = testenv::freshPath(QStringLiteral("server.fdb"));
    if (!QFile::copy(g_embeddedPath, g_serverPath)) {
        fprintf(stderr, "copy failed\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_server = nullptr;
    return 0;
}
