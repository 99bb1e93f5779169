// The main window with an object of 10,000 test items: picking the object until the window
// is painted again, and a click on a column title until the re-sorted list is painted.
#include "common/schema_db.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbgrid.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

constexpr int kItems = 10000;

void fill(const QString& path)
{
    fb::Connection conn;
    conn.setDatabaseName(path);
    conn.open();
    fb::Transaction tra(&conn);
    auto run = [&](const QString& sql) {
        fb::Statement st(&conn, &tra);
        st.prepare(sql);
        st.execute();
    };
    tra.start();
    run(QStringLiteral("INSERT INTO KUNDEN (ID, NAME) VALUES (1, 'Kunde')"));
    run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (1, 'Großes Objekt', 1)"));
    run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (2, 'Kleines Objekt', 1)"));
    run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                       "VALUES (1, 'Prüfung 2024', '2024-03-01', '2025-03-01', 'Meier', 'S', 'G', 1)"));
    const char* classes[] = {"I", "II", "III"};
    fb::Statement item(&conn, &tra);
    item.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SERIENNR, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                                "VALUES (:ID, :B, :N, :S, :K, :O, 12, :OBJ)"));
    for (int i = 1; i <= kItems + 10; ++i) {
        item.setParam(0, i);
        item.setParam(1, QStringLiteral("Gerät %1").arg((i * 7919) % 10007, 5, 10, QLatin1Char('0')));
        item.setParam(2, fb::Decimal(i, 0));
        item.setParam(3, QStringLiteral("SN-%1").arg(i * 37));
        item.setParam(4, QString::fromLatin1(classes[i % 3]));
        item.setParam(5, QStringLiteral("Raum %1").arg(i % 97));
        item.setParam(6, i <= kItems ? 1 : 2);
        item.execute();
    }
    fb::Statement step(&conn, &tra);
    step.prepare(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                                "SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) "
                                "VALUES (:L, 1, :D, 1, 0.1, :OK, 1)"));
    for (int i = 1; i <= kItems; ++i) {
        step.setParam(0, i);
        step.setParam(1, fb::wallClock(QDate(2024, 3, 1), QTime(8, 0).addSecs(i)));
        step.setParam(2, i % 10 ? 1 : 0);
        step.execute();
    }
    tra.commit();
    conn.close();
}

struct Fixture {
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> win;
    Fixture()
    {
        const QString path = createSchemaDatabase();
        disableForcedWrites(path);
        fill(path);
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

} // namespace

int main(int argc, char** argv)
{
    testenv::isolate();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_fixture = std::make_unique<Fixture>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // windows and data module go before the application object, as in the program
    g_fixture.reset();
    return 0;
}
