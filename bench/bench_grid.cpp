// The data grid over 10,000 rows x 13 columns: opening with the first paint, and moving
// the current record through the list as a user paging through it would.
#include "data/dataset/dataset.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbgrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kRows = 10000;

// Members are destroyed in reverse order of declaration: the grid goes first, then the source, the
// data set, the transaction, the connection and the folder.
struct Fixture {
    QTemporaryDir dir;
    fb::Connection conn;
    std::unique_ptr<fb::Transaction> tra;
    std::unique_ptr<ds::DataSet> set;
    std::unique_ptr<ds::DataSource> src;
    std::unique_ptr<DBGrid> grid;

    Fixture()
    {
        conn.setDatabaseName(dir.path() + QStringLiteral("/grid.fdb"));
        conn.createDatabase();
        tra = std::make_unique<fb::Transaction>(&conn);
        fb::Statement ddl(&conn, tra.get());
        ddl.prepare(QStringLiteral("CREATE TABLE PRUEFLINGE (ID INTEGER NOT NULL PRIMARY KEY, BEZEICHNUNG VARCHAR(50),"
                                   " NUMMER DECIMAL(18,0), SCHUTZKLASSE VARCHAR(10), ORT VARCHAR(50), PRUEFINTERVAL INTEGER NOT NULL,"
                                   " OBJEKTE_ID INTEGER NOT NULL, GRENZWERT0 DECIMAL(18,4), SERIENNR VARCHAR(80),"
                                   " HERSTELLER VARCHAR(80), BEMERKUNG VARCHAR(80), VARIABEL SMALLINT, LAENGE DECIMAL(18,4))"));
        ddl.execute();
        tra->commit();
        fb::Statement ins(&conn, tra.get());
        // Columns without a parameter are constants: SCHUTZKLASSE 'II', OBJEKTE_ID 1, BEMERKUNG
        // NULL, VARIABEL 1 and LAENGE 12.5.
        ins.prepare(QStringLiteral("INSERT INTO PRUEFLINGE VALUES (:ID,:B,:N,'II',:O,12,1,0.3,:S,'Hersteller GmbH',NULL,1,12.5)"));
        for (int i = 1; i <= kRows; ++i) {
            ins.setParam(0, i);
            // The same shuffle as the data set benchmark. The values are distinct and zero-padded,
            // so ORDER BY BEZEICHNUNG gives one fixed order that differs from ID order.
            ins.setParam(1, QStringLiteral("Gerät %1").arg((i * 7919) % 10007, 5, 10, QLatin1Char('0')));
            ins.setParam(2, fb::Decimal(i, 0));
            ins.setParam(3, QStringLiteral("Raum %1").arg(i % 97));
            ins.setParam(4, QStringLiteral("SN-%1").arg(i));
            ins.execute();
        }
        tra->commit();

        using ds::FieldType;
        set = std::make_unique<ds::DataSet>(QStringLiteral("bench"), &conn, tra.get());
        set->setSelectSQL(QStringLiteral("SELECT ID,BEZEICHNUNG,NUMMER,SCHUTZKLASSE,ORT,PRUEFINTERVAL,OBJEKTE_ID,GRENZWERT0,"
                                         "SERIENNR,HERSTELLER,BEMERKUNG,VARIABEL,LAENGE FROM PRUEFLINGE ORDER BY BEZEICHNUNG"));
        set->setTableStatements(QStringLiteral("PRUEFLINGE"),
                                {"ID", "BEZEICHNUNG", "NUMMER", "SCHUTZKLASSE", "ORT", "PRUEFINTERVAL", "OBJEKTE_ID",
                                 "GRENZWERT0", "SERIENNR", "HERSTELLER", "BEMERKUNG", "VARIABEL", "LAENGE"});
        set->addField(QStringLiteral("ID"), FieldType::Integer).setVisible(false);
        set->addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(50).setLabel(QStringLiteral("Bezeichnung"));
        set->addField(QStringLiteral("NUMMER"), FieldType::Decimal).setScale(0).setLabel(QStringLiteral("Nummer"));
        set->addField(QStringLiteral("SCHUTZKLASSE"), FieldType::Text).setSize(10).setLabel(QStringLiteral("Schutzklasse"));
        set->addField(QStringLiteral("ORT"), FieldType::Text).setSize(50).setLabel(QStringLiteral("Ort"));
        set->addField(QStringLiteral("PRUEFINTERVAL"), FieldType::Integer).setLabel(QStringLiteral("Intervall"));
        set->addField(QStringLiteral("OBJEKTE_ID"), FieldType::Integer);
        set->addField(QStringLiteral("GRENZWERT0"), FieldType::Decimal).setDisplayFormat(QStringLiteral("#,##0.00"));
        set->addField(QStringLiteral("SERIENNR"), FieldType::Text).setSize(80).setLabel(QStringLiteral("Serien-Nr."));
        set->addField(QStringLiteral("HERSTELLER"), FieldType::Text).setSize(80);
        set->addField(QStringLiteral("BEMERKUNG"), FieldType::Text).setSize(80);
        set->addField(QStringLiteral("VARIABEL"), FieldType::Boolean).setBoolTexts(QStringLiteral("Ja"), QStringLiteral("Nein"));
        set->addField(QStringLiteral("LAENGE"), FieldType::Decimal).setDisplayFormat(QStringLiteral("#,##0.0"));
        // The grid is bound to this source, not to the data set directly.
        src = std::make_unique<ds::DataSource>(set.get());

        grid = std::make_unique<DBGrid>();
        // A fixed size means every paint covers the same number of visible rows and columns.
        grid->resize(1000, 400);
        grid->setDataSource(src.get());
        // The grid is shown on the offscreen platform, so grab() and the queued repaints have a
        // visible widget to work on.
        grid->show();
    }
};

// Built on first use, gone before the application object (widgets must not outlive it).
std::unique_ptr<Fixture> g_fixture;

// Built inside whichever benchmark runs first, but before that benchmark's timed loop.
Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Reading the rows and painting the first screen of them.
void GridOpenAndFirstPaint(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Reopening each pass puts the fetch of all rows into the timing, together with the paint.
        f.set->close();
        f.set->open();
        // grab() renders the widget into a pixmap, which forces a full paint. Keeping the cache
        // key stops the result from being dropped.
        const QPixmap shot = f.grid->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    state.counters["rows"] = f.set->recordCount();
}
BENCHMARK(GridOpenAndFirstPaint)->Unit(benchmark::kMillisecond);

// The grid's own share: binding to an open data set and painting, without the fetch.
void GridBindAndFirstPaint(benchmark::State& state)
{
    Fixture& f = fixture();
    // Opened outside the loop, so no fetch is timed here.
    f.set->open();
    for (auto _ : state) {
        // Unbinding and rebinding makes the grid redo its binding on every pass.
        f.grid->setDataSource(nullptr);
        f.grid->setDataSource(f.src.get());
        const QPixmap shot = f.grid->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(GridBindAndFirstPaint)->Unit(benchmark::kMillisecond);

// 1,000 moves of the current record across the whole list, each followed by the repaint
// the event loop does.
void GridMoveCurrent1000(benchmark::State& state)
{
    Fixture& f = fixture();
    f.set->open();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Each move jumps across the list: i = 1 goes to row 7919 and i = 2 to 15838 % 10000 =
            // 5838. Every target stays between 0 and kRows − 1.
            f.set->moveTo((i * 7919) % kRows);
            // Runs the event loop so the repaint the move queued happens inside the timing.
            QApplication::processEvents();
        }
        benchmark::DoNotOptimize(f.grid->currentIndex().row());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(GridMoveCurrent1000)->Unit(benchmark::kMillisecond);

// 1,000 steps of the cursor key in the grid, which move the data set.
void GridKeyDown1000(benchmark::State& state)
{
    Fixture& f = fixture();
    f.set->open();
    for (auto _ : state) {
        // Starting at the first record each pass keeps the 1,000 steps well inside the 10,000
        // rows.
        f.set->first();
        for (int i = 0; i < 1000; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            // The key press is delivered to the grid synchronously, as if typed. The grid then
            // moves the data set.
            QApplication::sendEvent(f.grid.get(), &down);
            QApplication::processEvents();
        }
        benchmark::DoNotOptimize(f.set->recNo());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(GridKeyDown1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform must be set before QApplication exists. The last argument 1
    // overwrites any value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fb::ensureEmbeddedEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixture's widgets are destroyed here, before app goes out of scope at the end of main.
    g_fixture.reset();
    return 0;
}
