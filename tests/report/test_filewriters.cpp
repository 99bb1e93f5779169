// Every file the program writes (CSV, workbook, PDF, backup copy, online backup) under the
// faults a user meets: a full disk, a device or pipe as target, a read-only file. The old
// file stays as it was, no temporary file is left behind, the reason is German; a new
// file gets the mode the umask gives.
#include "common/filesizelimit.h"
#include "common/schema_db.h"
#include "common/smalldisk.h"
#include "common/test_env.h"
#include "db/core/filebackup.h"
#include "db/core/onlinebackup.h"
#include "export/csvwriter.h"
#include "export/workbookwriter.h"
#include "report/engine/reportengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPainter>
#include <QPicture>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Writes the file; the German error text, or empty on success.
using Writer = std::function<QString(const QString& path)>;

exporter::Table bigTable()
{
    exporter::Table t;
    t.headers = QStringList{QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Wert")};
    for (int i = 0; i < 2000; ++i)
        t.rows.push_back({exporter::Cell::integer(i), exporter::Cell::of(QStringLiteral("Prüfling Nummer %1 im Lager Süd").arg(i * 7919)),
                          exporter::Cell::decimal(i / 7.0, 2)});
    return t;
}

report::PageStream pages()
{
    report::PageStream s;
    s.title = QStringLiteral("Prüfprotokoll");
    for (int p = 0; p < 3; ++p) {
        QPicture pic;
        QPainter painter(&pic);
        for (int line = 0; line < 60; ++line)
            painter.drawText(40, 40 + line * 16, QStringLiteral("Seite %1, Zeile %2: Schutzleiterwiderstand 0,12 Ohm").arg(p).arg(line));
        painter.end();
        s.pages.push_back(pic);
    }
    return s;
}

struct NamedWriter {
    const char* name;
    Writer write;
};

class FileWriters : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        database = new QString(createSchemaDatabase());
        table = new exporter::Table(bigTable());
        stream = new report::PageStream(pages());
    }
    static void TearDownTestSuite()
    {
        delete database;
        delete table;
        delete stream;
    }

    static std::vector<NamedWriter> writers()
    {
        return {
            {"CSV",
             [](const QString& path) {
                 try {
                     exporter::CsvWriter w;
                     w.addTable(*table);
                     w.save(path);
                 } catch (const exporter::ExportError& e) {
                     return e.text();
                 }
                 return QString();
             }},
            {"xlsx",
             [](const QString& path) {
                 try {
                     exporter::writeWorkbook(*table, path, QStringLiteral("Prüflinge"));
                 } catch (const exporter::ExportError& e) {
                     return e.text();
                 }
                 return QString();
             }},
            {"PDF",
             [](const QString& path) {
                 try {
                     report::savePdf(*stream, path);
                 } catch (const report::ReportError& e) {
                     return e.text();
                 }
                 return QString();
             }},
            {"backup copy", [](const QString& path) { return filebackup::copyFile(*database, path).message; }},
            {"online backup", [](const QString& path) { return onlinebackup::createBackup(*database, {}, path).message; }},
        };
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static QString* database;
    static exporter::Table* table;
    static report::PageStream* stream;
};
QString* FileWriters::database = nullptr;
exporter::Table* FileWriters::table = nullptr;
report::PageStream* FileWriters::stream = nullptr;

TEST_F(FileWriters, AFullDiskKeepsTheOldFileAndSaysSo)
{
    const QByteArray old("die ältere Fassung, die erhalten bleiben muss\n");
    const QString folder = QDir(testenv::root()).filePath(QStringLiteral("klein"));
    SmallDisk disk(folder, 256);
    if (disk.mounted()) {
        // little room left beside the old file
        put(QDir(folder).filePath(QStringLiteral("fueller")), QByteArray(256 * 1024 - 8 * 1024, 'x'));
    }
    for (const NamedWriter& w : writers()) {
        SCOPED_TRACE(w.name);
        const QString target = QDir(folder).filePath(QStringLiteral("ziel"));
        put(target, old);
        const QStringList before = entries(folder);
        QString error;
        if (disk.mounted()) {
            error = w.write(target);
        } else {
            // the engine inside maps its lock files: a size limit on the process stops it too
            if (std::string(w.name) == "online backup")
                continue;
            FileSizeLimit limit(4096);
            error = w.write(target);
        }
        EXPECT_TRUE(error.contains(QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei."))) << error.toStdString();
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(target))) << error.toStdString();
        EXPECT_EQ(read(target), old);
        EXPECT_EQ(entries(folder), before);
    }
}

TEST_F(FileWriters, APdfStopsDrawingAtTheFirstWriteError)
{
    const QString target = QDir(testenv::root()).filePath(QStringLiteral("gross.pdf"));
    int drawn = 0;
    QString error;
    {
        FileSizeLimit limit(64 * 1024);
        try {
            report::writePdf(target, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), {}, [&](QPdfWriter& writer, const std::function<bool()>& writeFailed) {
                QPainter p(&writer);
                // pages that do not compress: a few fill the file's first megabyte
                for (int page = 0; page < 60 && !writeFailed(); ++page) {
                    if (page > 0)
                        writer.newPage();
                    QImage noise(300, 300, QImage::Format_RGB32);
                    quint32 x = 2463534242u + quint32(page);
                    for (int y = 0; y < noise.height(); ++y) {
                        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
                        for (int i = 0; i < noise.width(); ++i) {
                            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                            line[i] = x;
                        }
                    }
                    p.drawImage(QRectF(0, 0, 2000, 2000), noise);
                    ++drawn;
                }
                return p.end();
            });
        } catch (const report::ReportError& e) {
            error = e.text();
        }
    }
    EXPECT_TRUE(error.contains(QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei."))) << error.toStdString();
    EXPECT_LT(drawn, 20) << "pages were drawn after the file could take no more";
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(FileWriters, DevicesPipesAndReadOnlyFilesAreRefused)
{
    const QString folder = QDir(testenv::root()).filePath(QStringLiteral("ziele"));
    QDir().mkpath(folder);
    const QString fifo = QDir(folder).filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString link = QDir(folder).filePath(QStringLiteral("verweis-auf-pipe"));
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString readOnly = QDir(folder).filePath(QStringLiteral("schreibgeschuetzt"));
    const QByteArray old("alter Inhalt");
    put(readOnly, old);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    const struct {
        QString target;
        const char* reason;
    } cases[] = {
        {fifo, "keine gewöhnliche Datei"},
        {link, "keine gewöhnliche Datei"},
        {QStringLiteral("/dev/null"), "keine gewöhnliche Datei"},
        {readOnly, "Die vorhandene Datei ist schreibgeschützt."},
    };
    for (const NamedWriter& w : writers()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + " → " + c.target.toStdString());
            const QStringList before = entries(folder);
            const QString error = w.write(c.target);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
            EXPECT_EQ(entries(folder), before);
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(read(readOnly), old);
    }
}

TEST_F(FileWriters, ANewFileGetsTheModeOfTheUmaskAnExistingOneKeepsItsMode)
{
    const mode_t oldMask = ::umask(027);
    for (const NamedWriter& w : writers()) {
        SCOPED_TRACE(w.name);
        const QString fresh = testenv::freshPath(QStringLiteral("neu"));
        const QString error = w.write(fresh);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);

        const QString existing = testenv::freshPath(QStringLiteral("alt"));
        put(existing, "alt");
        ::chmod(QFile::encodeName(existing).constData(), 0604);
        ASSERT_TRUE(w.write(existing).isEmpty());
        ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0604u);
        EXPECT_NE(read(existing), QByteArray("alt"));
    }
    ::umask(oldMask);
}

} // namespace
