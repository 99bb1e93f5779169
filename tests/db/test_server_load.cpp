// Ten inspectors with their own logins on a database of the private server made as "Neu"
// makes it (forced writes on): two writers on each of four objects save test items and
// measurements and now and then count up the same item of their object; two readers beside
// them read the lists again ("Aktualisieren") and an inspection's protocol.
// What fails the test is the data: every save that reported success is in the database,
// none twice, no test item number twice in an object, every counted-up item holds exactly
// the number of counts reported (a lost update shows as too few), every refusal a conflict
// message, no inspector crashed or hung. The figures (saves per second, median and 99th
// percentile of a save and of a read) are reported, not judged: a busy machine must not
// fail it. OHMVISTA_LOAD_SECONDS sets the length (default 60).
#include "common/fb_server.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/dbroles.h"
#include "db/core/useradmin.h"
#include "db/fb/fbapi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

namespace {

QList<QStringList> query(fb::Connection& c, const QString& sql)
{
    fb::Transaction t(&c);
    fb::Statement s(&c, &t);
    s.prepare(sql);
    s.execute();
    QList<QStringList> out;
    while (s.fetch()) {
        QStringList r;
        for (int i = 0; i < s.columnCount(); ++i)
            r << (s.isNull(i) ? QString() : s.value(i).toString().trimmed());
        out << r;
    }
    s.closeCursor();
    t.commit();
    return out;
}

double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return double(v[i]);
}

using ServerLoad = ServerTest;

TEST_F(ServerLoad, TenInspectorsOnFourObjectsLoseAndDoubleNothing)
{
    const int seconds = qEnvironmentVariableIsSet("OHMVISTA_LOAD_SECONDS") ? qEnvironmentVariableIntValue("OHMVISTA_LOAD_SECONDS") : 60;
    const QString path = createFilledDatabase(QStringLiteral("pruefung.sql"));
    setForcedWrites(path, true);
    const QString name = srv->name(path);
    fb::Connection admin;
    srv->openAsAdmin(admin, path, true);

    // object 10 with inspection 102 of the fixture and three more, each with an item both of
    // its writers count up (its place, from 0)
    struct Place {
        int objekt, pruefung, shared;
    };
    const Place places[] = {{10, 102, 1000}, {31, 311, 3100}, {32, 321, 3200}, {33, 331, 3300}};
    {
        fb::Transaction t(&admin);
        fb::Statement st(&admin, &t);
        for (const Place& p : places) {
            if (p.objekt != 10) {
                st.prepare(QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, KUNDEN_ID) VALUES (%1, 1, 'Halle %1', 1)").arg(p.objekt));
                st.execute();
                st.prepare(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, "
                                          "PRUEFGERAET, OBJEKTE_ID) VALUES (%1, 'Last', '2024-03-01', '2025-03-01', 'Meier', 'S1', "
                                          "'Gerät', %2)")
                               .arg(p.pruefung)
                               .arg(p.objekt));
                st.execute();
                st.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID) "
                                          "VALUES (%1, 'Gemeinsam', 1000, 'I', 12, %2)")
                               .arg(p.shared)
                               .arg(p.objekt));
                st.execute();
            }
            st.prepare(QStringLiteral("UPDATE PRUEFLINGE SET ORT = '0' WHERE ID = %1").arg(p.shared));
            st.execute();
        }
        st.unprepare();
        t.commit();
    }

    const QString password = QStringLiteral("last'test");
    QStringList users;
    for (int i = 0; i < 10; ++i) {
        users << QStringLiteral("T%1_L%2").arg(QCoreApplication::applicationPid()).arg(i, 2, 10, QLatin1Char('0'));
        useradmin::createUser(&admin, users.last(), {}, {}, password);
        useradmin::setRole(&admin, users.last(), dbroles::Role::Pruefer);
    }

    std::vector<std::unique_ptr<QProcess>> procs;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < users.size(); ++i) {
        auto proc = std::make_unique<QProcess>();
        // into files: a full pipe nobody reads would stall an inspector
        proc->setStandardOutputFile(testenv::root() + QStringLiteral("/load-%1.out").arg(i));
        proc->setStandardErrorFile(testenv::root() + QStringLiteral("/load-%1.err").arg(i));
        // writers 0-7 two to an object, readers 8 and 9 on two of them
        const bool reads = i >= 8;
        const Place& p = places[reads ? (i - 8) * 2 : i / 2];
        proc->start(QStringLiteral(OHMVISTA_LOAD_INSPECTOR),
                    {name, users.at(i), QString::number(seconds), QString::number(4711 + i), QString::number(p.objekt),
                     QString::number(p.pruefung), QString::number(p.shared), reads ? QStringLiteral("read") : QStringLiteral("write")});
        ASSERT_TRUE(proc->waitForStarted(30000));
        proc->write((password + QLatin1Char('\n')).toUtf8());
        // all of them start now, not when the loop below comes to them
        ASSERT_TRUE(proc->waitForBytesWritten(30000));
        proc->closeWriteChannel();
        procs.push_back(std::move(proc));
    }

    struct Item {
        QString nummer, token;
    };
    QHash<int, Item> items;        // reported saves of new test items, by ID
    QHash<QString, int> tokens;    // how often each new item's text was reported
    QSet<int> measured;            // items whose measurement was reported saved
    QHash<int, QSet<QString>> edits; // reported counts of the shared items
    std::vector<qint64> times, reads;
    QStringList refusals, errors;
    int refusedSaves = 0;
    const QStringList conflicts = {
        QStringLiteral("Ein anderer Benutzer speichert gerade einen Prüfling dieses Objekts."),
        QStringLiteral("Nummer '"),
        QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer"),
    };
    for (size_t i = 0; i < procs.size(); ++i) {
        QProcess& proc = *procs[i];
        // a hang is a failure: the run is bounded well above its length
        const bool finished = proc.waitForFinished(int(std::max<qint64>(1000, seconds * 1000LL + 120000 - wall.elapsed())));
        EXPECT_TRUE(finished) << qPrintable(users.at(int(i))) << " hangs";
        if (!finished) {
            proc.kill();
            proc.waitForFinished(5000);
        }
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << qPrintable(users.at(int(i))) << " crashed";
        QFile err(testenv::root() + QStringLiteral("/load-%1.err").arg(i));
        QFile out(testenv::root() + QStringLiteral("/load-%1.out").arg(i));
        EXPECT_TRUE(err.open(QIODevice::ReadOnly) && out.open(QIODevice::ReadOnly));
        EXPECT_EQ(proc.exitCode(), 0) << qPrintable(users.at(int(i))) << ": " << err.readAll().toStdString();
        const QStringList lines = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char(' '));
            const QString kind = f.value(0);
            if (kind == QLatin1String("ITEM")) {
                const int id = f.value(1).toInt();
                EXPECT_FALSE(items.contains(id)) << "ID " << id << " reported twice";
                items.insert(id, {f.value(2), f.value(3)});
                ++tokens[f.value(3)];
                times.push_back(f.value(4).toLongLong());
            } else if (kind == QLatin1String("MESS")) {
                measured << f.value(1).toInt();
                times.push_back(f.value(2).toLongLong());
            } else if (kind == QLatin1String("EDIT")) {
                edits[f.value(1).toInt()] << f.value(2);
                times.push_back(f.value(3).toLongLong());
            } else if (kind == QLatin1String("READ")) {
                reads.push_back(f.value(1).toLongLong());
            } else if (kind == QLatin1String("REFUSED")) {
                ++refusedSaves;
                const QString msg = line.section(QLatin1Char(' '), 2);
                if (!std::any_of(conflicts.begin(), conflicts.end(), [&](const QString& c) { return msg.startsWith(c); }))
                    refusals << msg;
            } else {
                errors << line;
            }
        }
    }
    const double elapsed = double(wall.elapsed()) / 1000.0;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(refusals.isEmpty()) << "refusals that are no conflict:\n" << refusals.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(items.size(), 0);

    // every reported new item is there once, with its number; nothing unreported was stored
    const QList<QStringList> stored = query(admin, QStringLiteral("SELECT ID, NUMMER, BEZEICHNUNG FROM PRUEFLINGE WHERE ID >= 5000"));
    QSet<int> storedIds;
    for (const QStringList& r : stored) {
        const int id = r.value(0).toInt();
        storedIds << id;
        ASSERT_TRUE(items.contains(id)) << "stored but never reported: " << qPrintable(r.join(QLatin1Char('|')));
        EXPECT_EQ(r.value(1), items.value(id).nummer) << id;
        EXPECT_EQ(r.value(2), items.value(id).token) << id;
    }
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        EXPECT_TRUE(storedIds.contains(it.key())) << "reported saved but missing: " << it.key();
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << qPrintable(it.key()) << " saved more than once";
    EXPECT_TRUE(query(admin, QStringLiteral("SELECT OBJEKTE_ID, NUMMER FROM PRUEFLINGE GROUP BY OBJEKTE_ID, NUMMER "
                                            "HAVING COUNT(*) > 1"))
                    .isEmpty());

    // every reported measurement is there once; none of an item without one
    const QList<QStringList> mess =
        query(admin, QStringLiteral("SELECT PRUEFLINGE_ID, COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID IN (102, 311, 321, 331) "
                                    "GROUP BY PRUEFLINGE_ID"));
    QSet<int> messIds;
    for (const QStringList& r : mess) {
        messIds << r.value(0).toInt();
        EXPECT_EQ(r.value(1), QStringLiteral("1")) << r.value(0).toStdString();
    }
    EXPECT_EQ(messIds, measured);

    // each shared item counted exactly as often as its counts were reported: none lost
    int counts = 0;
    for (const Place& p : places) {
        const QString now = query(admin, QStringLiteral("SELECT ORT FROM PRUEFLINGE WHERE ID = %1").arg(p.shared)).value(0).value(0);
        EXPECT_EQ(now, QString::number(edits.value(p.shared).size())) << p.shared << ": a count was lost or made twice";
        counts += int(edits.value(p.shared).size());
    }
    EXPECT_GT(counts, 0);
    EXPECT_FALSE(reads.empty());

    const qint64 saves = qint64(times.size());
    const double median = percentile(times, 0.5), p99 = percentile(times, 0.99);
    std::cout << "[ load     ] " << users.size() << " inspectors, " << elapsed << " s: " << saves << " saves ("
              << items.size() << " items, " << measured.size() << " measurements, "
              << counts << " counts), " << refusedSaves << " refused as conflicts; " << double(saves) / elapsed
              << " saves/s, median " << median << " ms, 99th percentile " << p99 << " ms (target <= 100 ms); " << reads.size()
              << " reads, median " << percentile(reads, 0.5) << " ms, 99th percentile " << percentile(reads, 0.99) << " ms"
              << std::endl;
    ::testing::Test::RecordProperty("saves_per_second", QString::number(double(saves) / elapsed, 'f', 1).toStdString());
    ::testing::Test::RecordProperty("median_ms", QString::number(median).toStdString());
    ::testing::Test::RecordProperty("p99_ms", QString::number(p99).toStdString());
    ::testing::Test::RecordProperty("read_p99_ms", QString::number(percentile(reads, 0.99)).toStdString());

    for (const QString& u : users)
        useradmin::dropUser(&admin, u);
}

} // namespace
