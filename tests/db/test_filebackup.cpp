#include "common/filesizelimit.h"
#include "common/holder.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/filebackup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray randomBytes(qint64 n)
{
    QByteArray b(int(n), Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (qint64 i = 0; i < n; ++i)
        b[int(i)] = char(gen.generate() & 0xff);
    return b;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(BackupName, StampAndFileName)
{
    struct Case {
        QDateTime stamp;
        QString db;
        QString name;
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 15), QTime(9, 30, 59)), QStringLiteral("/daten/OHMVISTA.FDB"),
         QStringLiteral("20240315_0930_OHMVISTA.FDB")},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59)), QStringLiteral("/a b/Kunde 1.fdb"),
         QStringLiteral("20231231_2359_Kunde 1.fdb")},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 1)), QStringLiteral("relativ.fdb"),
         QStringLiteral("20240101_0001_relativ.fdb")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filebackup::backupName(c.stamp, c.db), c.name) << c.db.toStdString();
}

class FileBackup : public ::testing::Test {
public:
    void SetUp() override
    {
        folder = testenv::freshPath(QStringLiteral("ziel"));
        ASSERT_TRUE(QDir().mkpath(folder));
        source = testenv::freshPath(QStringLiteral("quelle.fdb"));
        // several chunks and a partial one
        bytes = randomBytes(3 * (1 << 20) + 12345);
        writeFile(source, bytes);
        target = folder + QStringLiteral("/20240315_0930_quelle.fdb");
    }

    QString folder, source, target;
    QByteArray bytes;
};

TEST_F(FileBackup, CopiesByteForByteWithProgress)
{
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replacing an older copy" : "new file");
        if (replace)
            writeFile(target, QByteArray("alte Sicherung"));
        qint64 last = -1, total = -1;
        bool monotonic = true;
        const filebackup::Result r = filebackup::copyFile(source, target, [&](qint64 done, qint64 all) {
            monotonic = monotonic && done >= last;
            last = done;
            total = all;
        });
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_TRUE(r.message.isEmpty());
        EXPECT_TRUE(readFile(target) == bytes);
        EXPECT_TRUE(monotonic);
        EXPECT_EQ(last, bytes.size());
        EXPECT_EQ(total, bytes.size());
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("20240315_0930_quelle.fdb")});
    }
}

// Every failure names the target, says why in German, leaves an older file under the
// target name as it was and no temporary file behind.
TEST_F(FileBackup, FailuresLoseNothing)
{
    enum Kind { Plain, DiskFull, Held };
    struct Case {
        const char* name;
        Kind kind;
        std::function<QString(FileBackup&)> prepare; // returns the target to use
        QString reason;
    };
    const auto oldBackup = [](FileBackup& t) {
        writeFile(t.target, QByteArray("alte Sicherung"));
        return t.target;
    };
    const Case cases[] = {
        {"target folder missing", Plain, [](FileBackup& t) { return t.folder + QStringLiteral("/fehlt/x.fdb"); },
         QStringLiteral("Zielordner existiert nicht")},
        {"no permission", Plain,
         [](FileBackup& t) {
             if (geteuid() == 0) // root writes anywhere but in the kernel's folders
                 return QStringLiteral("/sys/ohmvista-sicherung.fdb");
             QFile::setPermissions(t.folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return t.target;
         },
         QStringLiteral("Keine Berechtigung")},
        {"disk full", DiskFull, oldBackup, QStringLiteral("nicht genug Platz")},
        {"target attached by another program", Held,
         [](FileBackup& t) { return createSchemaDatabase(t.target); },
         QStringLiteral("von einem anderen Programm verwendet")},
        {"target is the database itself", Plain, [](FileBackup& t) { return t.source; },
         QStringLiteral("Datenbankdatei selbst")},
        {"target is a folder", Plain, [](FileBackup& t) { return t.folder; }, QStringLiteral("Ordner")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString to = c.prepare(*this);
        const QByteArray before = readFile(to);
        const QStringList listed = entries(folder);

        filebackup::Result r;
        if (c.kind == DiskFull) {
            FileSizeLimit limit(1 << 20);
            r = filebackup::copyFile(source, to);
        } else if (c.kind == Held) {
            Holder holder(to);
            r = filebackup::copyFile(source, to);
        } else {
            r = filebackup::copyFile(source, to);
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(to))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.reason)) << r.message.toStdString();
        if (c.kind == Held) // the engine writes its header while attached: only check nothing replaced it
            EXPECT_FALSE(readFile(to) == bytes);
        else
            EXPECT_TRUE(readFile(to) == before);
        EXPECT_EQ(entries(folder), listed);
        EXPECT_TRUE(readFile(source) == bytes);
    }
}

} // namespace
