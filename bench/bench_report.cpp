// Reports of an inspection of 1,000 measured test items: "Pruefungen" (1,000 protocol
// pages) the way the report window makes it (page stream, then the PDF) and the way the
// command line makes it (each page drawn straight into the PDF), and "Inventarliste";
// beside them the floor: the same rows read from the database and every item of each
// page (header, texts with their values, lines, boxes, footer) drawn straight into a
// QPdfWriter with the bare library, without layout engine, page stream, conditions'
// fields looked up per page, cutting, growing texts or the save-file checks.
// Measured: reading the report rows from the database, laying out, drawing, writing the
// PDF. Left out: creating and filling the database, connecting, loading the layout file.
// Wall time beside CPU time; pages per second are per wall second.
//
// BM_BatchExportPeakRss runs the real command line (`ohmvista --export-pdf`) on 100 and
// on 10,000 protocols in child processes and reports each one's peak resident memory,
// their ratio, and each run's CPU (user + system) and wall time; it leaves out filling
// the two databases. What grew with the rows before was not the PDF writer (its heap
// stays at the same peak for 100 and 10,000 pages) but the view's DISTINCT sorting every
// row of the inspection at full width for each part of rows read.
#include "common/test_env.h"
#include "data/frmdm.h"
#include "data/reportconnections.h"
#include "db/fb/fbapi.h"
#include "report/engine/batchexport.h"
#include "report/engine/reportengine.h"
#include "report/report_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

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
        dbPath = reportfixture::filledDatabase(kItems);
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

// The command line's way: no page stream, the rows read a part at a time, each page
// drawn into the PDF as it is laid out.
void BM_PruefungenDirect(benchmark::State& state)
{
    World& w = world();
    int pages = 0;
    w.engine.onPage = [&](int page) { pages = page; };
    for (auto _ : state) {
        w.openRows();
        w.engine.selectReport(QStringLiteral("Pruefungen"));
        w.engine.setOrientation(QPageLayout::Portrait);
        w.engine.generatePdf(w.pdf, report::reportRowParts(*w.dm, 3));
    }
    w.engine.onPage = nullptr;
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pdf_kB"] = double(QFile(w.pdf).size()) / 1024.0;
}

void BM_Inventarliste(benchmark::State& state)
{
    runReport(state, QStringLiteral("Inventarliste"), QPageLayout::Landscape);
}

// The floor: the rows read again, then for each row every item of the protocol page
// drawn at its place straight into a QPdfWriter written as the program writes its PDFs.
void BM_FloorPruefungen(benchmark::State& state)
{
    World& w = world();
    const report::Report* r = w.engine.layout().find(QStringLiteral("Pruefungen"));
    const double footerTop = 297 - r->margins.bottom() - r->pageFooter.height;
    const struct {
        const report::Band* band;
        double top;
    } bands[] = {{&r->pageHeader, r->margins.top()}, {&r->detail, r->margins.top() + r->pageHeader.height}, {&r->pageFooter, footerTop}};
    int pages = 0;
    for (auto _ : state) {
        w.openRows();
        ds::DataSet& rows = *w.dm->dsetReportGesamt;
        pages = rows.recordCount();
        auto value = [&](const report::Segment& s, const report::Band& band, int page) -> QString {
            switch (s.kind) {
            case report::Segment::Literal:
                return s.text;
            case report::Segment::PageNumber:
                return QString::number(page);
            case report::Segment::PageCount:
                return QString::number(pages);
            case report::Segment::FieldRef: {
                const QString conn = !s.connection.isEmpty() ? s.connection : !band.connection.isEmpty() ? band.connection : r->detail.connection;
                return w.connections.get(conn)->fieldByName(s.field).displayText();
            }
            default:
                return QString();
            }
        };
        QPdfWriter writer(w.pdf);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        const double k = writer.resolution() / 25.4;
        int page = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            if (++page > 1)
                writer.newPage();
            for (const auto& b : bands) {
                const QPointF origin(r->margins.left(), b.top);
                for (const report::Item& it : b.band->items) {
                    if (it.hasCondition && value(it.condition, *b.band, page).trimmed().isEmpty() != it.conditionNegated)
                        continue;
                    switch (it.kind) {
                    case report::Item::Line:
                        p.setPen(QPen(it.color, it.penWidth * k));
                        p.drawLine(QLineF((origin + it.line.p1()) * k, (origin + it.line.p2()) * k));
                        break;
                    case report::Item::Box:
                        p.setPen(it.penWidth > 0 ? QPen(it.color, it.penWidth * k) : QPen(Qt::NoPen));
                        p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush());
                        p.drawRect(QRectF((origin + it.rect.topLeft()) * k, it.rect.size() * k));
                        p.setBrush(QBrush());
                        break;
                    case report::Item::Image:
                        p.drawImage(QRectF((origin + it.rect.topLeft()) * k, it.rect.size() * k), it.image);
                        break;
                    case report::Item::Text: {
                        QString text;
                        for (const report::Segment& s : it.segments)
                            text += value(s, *b.band, page);
                        QFont f(r->family);
                        f.setPointSizeF(it.size > 0 ? it.size : r->size);
                        f.setBold(it.bold);
                        p.setFont(f);
                        p.setPen(it.color);
                        const int flags = int(it.align) | (it.wrap || it.lines ? Qt::TextWordWrap : Qt::TextSingleLine);
                        p.drawText(QRectF((origin + it.rect.topLeft()) * k, it.rect.size() * k), flags, text);
                        break;
                    }
                    }
                }
            }
        }
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

struct ChildRun {
    double peakRssMB = -1; // negative when it failed
    double cpuSeconds = 0; // user and system
    double wallSeconds = 0;
};

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// A child started straight from this process counts this process's peak memory as its
// own (the kernel carries it over the exec), so the command line is started by a small
// copy of this program that does nothing else: `--measure FILE program args…` runs the
// program and writes its peak memory in kB and its CPU seconds into FILE.
int measureChild(char** argv)
{
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0)
        return 1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    FILE* f = std::fopen(argv[0], "w");
    if (!f)
        return 1;
    std::fprintf(f, "%ld %.6f\n", long(usage.ru_maxrss), seconds(usage.ru_utime) + seconds(usage.ru_stime));
    return std::fclose(f) == 0 ? 0 : 1;
}

// One run of the command line in a child process.
ChildRun batchRun(const QString& database, const QString& pdf)
{
    ChildRun run;
    QElapsedTimer t;
    t.start();
    const QString resultFile = testenv::freshPath(QStringLiteral("measured.txt"));
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath()), result = QFile::encodeName(resultFile);
    const QByteArray exe = QByteArrayLiteral(OHMVISTA_EXE), out = QFile::encodeName(pdf), db = QFile::encodeName(database);
    const char* argv[] = {self.constData(), "--measure", result.constData(), exe.constData(), "--export-pdf", out.constData(),
                          "--inspection", "3", "--database", db.constData(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.constData(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.wallSeconds = double(t.nsecsElapsed()) / 1e9;
    QFile f(resultFile);
    if (!f.open(QIODevice::ReadOnly))
        return run;
    const QList<QByteArray> fields = f.readAll().trimmed().split(' ');
    if (fields.size() != 2)
        return run;
    run.cpuSeconds = fields[1].toDouble();
    run.peakRssMB = fields[0].toDouble() / 1024.0;
    return run;
}

void BM_BatchExportPeakRss(benchmark::State& state)
{
    static const QString small = reportfixture::filledDatabase(100), large = reportfixture::filledDatabase(10000);
    const QString pdf = testenv::freshPath(QStringLiteral("batch.pdf"));
    ChildRun runSmall, runLarge;
    for (auto _ : state) {
        runSmall = batchRun(small, pdf);
        runLarge = batchRun(large, pdf);
    }
    if (runSmall.peakRssMB <= 0 || runLarge.peakRssMB <= 0)
        state.SkipWithError("the command line failed");
    state.counters["rss_100_MB"] = runSmall.peakRssMB;
    state.counters["rss_10000_MB"] = runLarge.peakRssMB;
    state.counters["rss_ratio"] = runLarge.peakRssMB / runSmall.peakRssMB;
    state.counters["cpu_100_s"] = runSmall.cpuSeconds;
    state.counters["wall_100_s"] = runSmall.wallSeconds;
    state.counters["cpu_10000_s"] = runLarge.cpuSeconds;
    state.counters["wall_10000_s"] = runLarge.wallSeconds;
    state.counters["pdf_10000_MB"] = double(QFile(pdf).size()) / 1048576.0;
}

} // namespace

BENCHMARK(BM_FloorPruefungen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PruefungenDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Pruefungen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Inventarliste)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BatchExportPeakRss)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--measure") == 0)
        return measureChild(argv + 2);
    testenv::isolate();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
