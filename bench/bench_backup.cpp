// The backup copy (temporary file, flush to disk, rename) against the floor of a plain
// QFile::copy followed by the same flush, over a 64 MiB file in the temp folder. Leaves out
// disconnecting and reconnecting the database and the window's progress painting.
#include "db/core/filebackup.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kSize = 64 << 20;

struct Files {
    QTemporaryDir dir;
    QString source = dir.path() + QStringLiteral("/quelle.fdb");
    QString target = dir.path() + QStringLiteral("/ziel.fdb");
    Files()
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\x5a');
        for (qint64 i = 0; i < kSize; i += block.size())
            f.write(block);
    }
};

Files& files()
{
    static Files f;
    return f;
}

void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
}

void BM_Floor_QFileCopyAndSync(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state) {
        QFile::remove(f.target);
        QFile::copy(f.source, f.target);
        syncFile(f.target);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_BackupCopy(benchmark::State& state)
{
    Files& f = files();
    qint64 calls = 0;
    for (auto _ : state) {
        const filebackup::Result r = filebackup::copyFile(f.source, f.target, [&](qint64, qint64) { ++calls; });
        if (!r.ok)
            state.SkipWithError(r.message.toUtf8().constData());
    }
    benchmark::DoNotOptimize(calls);
    state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(BM_Floor_QFileCopyAndSync)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BackupCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
