// Reports of an inspection of 1,000 measured test items: "Pruefungen" (1,000 protocol
// pages) and "Inventarliste", each generated into the page stream and written as PDF; and
// the floor, the same texts drawn straight into a QPdfWriter. Measured: reading the report
// rows from the database, generating, writing the PDF. Left out: creating and filling the
// database, connecting, loading the layout file. Wall time beside CPU time; pages per
// second are per wall second.
#include "common/schema_db.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "data/reportconnections.h"
#include "db/fb/fbapi.h"
#include "report/engine/reportengine.h"
#include "report/report_fixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kItems = 1000;

struct World {
    QString dbPath;
    std::unique_ptr<TfrmDM> dm;
    ReportConnections connections;
    report::ReportEngine engine;
    QString pdf;

    World()
    {
        dbPath = createSchemaDatabase();
        disableForcedWrites(dbPath);
        {
            fb::Connection conn;
            conn.setDatabaseName(dbPath);
            conn.open();
            fb::Transaction tra(&conn);
            tra.start();
            reportfixture::fill(conn, tra, kItems);
            tra.commit();
        }
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->FDBNameOverride = dbPath;
        if (!dm->Connect())
            throw std::runtime_error("no database");
        setupReportConnections(connections, *dm);
        engine.loadFromFile(QStringLiteral(OHMVISTA_LAYOUT_FILE));
        engine.setConnections(&connections);
        pdf = testenv::freshPath(QStringLiteral("bench.pdf"));
    }
    ~World() { frmDM = nullptr; }

    void openRows()
    {
        ds::DataSet& rows = *dm->dsetReportGesamt;
        rows.close();
        rows.setParam(0, fb::Value(3));
        rows.open();
        dm->openGrenzwertDataSets();
    }
};

World& world()
{
    static World w;
    return w;
}

void runReport(benchmark::State& state, const QString& name, QPageLayout::Orientation o)
{
    World& w = world();
    int pages = 0;
    for (auto _ : state) {
        w.openRows();
        w.engine.selectReport(name);
        w.engine.setOrientation(o);
        report::PageStream stream;
        w.engine.generate(stream);
        report::savePdf(stream, w.pdf);
        pages = stream.count();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pdf_kB"] = double(QFile(w.pdf).size()) / 1024.0;
}

void BM_Pruefungen(benchmark::State& state)
{
    runReport(state, QStringLiteral("Pruefungen"), QPageLayout::Portrait);
}

void BM_Inventarliste(benchmark::State& state)
{
    runReport(state, QStringLiteral("Inventarliste"), QPageLayout::Landscape);
}

// The floor: every text of the "Pruefungen" detail band with its row's values already
// in memory, drawn at its place straight into a QPdfWriter: no data set, no layout
// engine, no page stream, no cutting of long texts.
void BM_FloorPruefungen(benchmark::State& state)
{
    World& w = world();
    w.openRows();
    const report::Report* r = w.engine.layout().find(QStringLiteral("Pruefungen"));
    struct Text {
        QRectF rect;
        QFont font;
        int flags;
        QString text;
    };
    std::vector<std::vector<Text>> pages;
    ds::DataSet& rows = *w.dm->dsetReportGesamt;
    for (rows.first(); !rows.eof(); rows.next()) {
        std::vector<Text> page;
        for (const report::Item& it : r->detail.items) {
            if (it.kind != report::Item::Text)
                continue;
            QString text;
            for (const report::Segment& s : it.segments) {
                if (s.kind == report::Segment::Literal)
                    text += s.text;
                else if (s.kind == report::Segment::FieldRef) {
                    ds::DataSet* d = w.connections.get(s.connection.isEmpty() ? r->detail.connection : s.connection);
                    text += d->fieldByName(s.field).displayText();
                }
            }
            QFont f(r->family);
            f.setPointSizeF(it.size > 0 ? it.size : r->size);
            f.setBold(it.bold);
            const QRectF mm(it.rect.translated(r->margins.left(), r->margins.top()));
            page.push_back({mm, f, int(it.align), text});
        }
        pages.push_back(std::move(page));
    }
    for (auto _ : state) {
        QPdfWriter writer(w.pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        const double k = writer.resolution() / 25.4;
        bool first = true;
        for (const auto& page : pages) {
            if (!first)
                writer.newPage();
            first = false;
            for (const Text& t : page) {
                p.setFont(t.font);
                p.drawText(QRectF(t.rect.topLeft() * k, t.rect.size() * k), t.flags, t.text);
            }
        }
    }
    state.counters["pages"] = double(pages.size());
    state.counters["pages_per_s"] = benchmark::Counter(double(pages.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FloorPruefungen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Pruefungen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Inventarliste)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv)
{
    testenv::isolate();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
