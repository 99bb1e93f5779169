// One simulated inspector of the load test: the program's data module without windows, on
// its own attachment with its own login, on one object and inspection.
//   load_inspector DATABASE USER SECONDS SEED OBJECT INSPECTION SHARED write|read
// (the password comes on standard input). A writer creates test items and measurements and
// now and then counts up the place (ORT, a number) of the item SHARED that the other
// inspector of the object counts up too: a lost update shows as a count too small. A reader
// reads the lists again as "Aktualisieren" does and the inspection's protocol rows.
// Every save or read is reported on standard output, one line each:
//   ITEM <id> <number> <token> <ms> | MESS <item id> <ms> | EDIT <id> <token> <ms> | READ <ms>
//   REFUSED <ms> <first line of the message> | ERROR <text>
// A refused save is tried again as a user would: another number when it is taken, the same
// input a moment later when another inspector is saving.
#include "app/core/silentdialogs.h"
#include "app/core/umisc.h"
#include "common/dm_fixture.h"
#include "common/test_env.h"
#include "data/dataset/errors.h"
#include "data/frmdm.h"
#include "db/core/serverlogin.h"
#include "db/fb/connstring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

// Answers every message with its default and keeps the last one.
class RecordingDialogs : public SilentDialogs {
public:
    QString last;
    int message(QObject*, const QString& text, const QString&, Icon, int buttons, int defaultButton) override
    {
        last = text;
        return (buttons & defaultButton) ? defaultButton : Ok;
    }
};

void out(const QString& line)
{
    std::cout << line.toStdString() << '\n' << std::flush;
}

QString firstLine(const QString& s)
{
    return s.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

int main(int argc, char** argv)
{
    testenv::isolate();
    QCoreApplication app(argc, argv);
    keepCNumericLocale();
    if (argc != 9) {
        std::fprintf(stderr, "usage: load_inspector DATABASE USER SECONDS SEED OBJECT INSPECTION SHARED write|read\n");
        return 2;
    }
    const int objekt = QString::fromLatin1(argv[5]).toInt(), pruefung = QString::fromLatin1(argv[6]).toInt();
    const int sharedItem = QString::fromLatin1(argv[7]).toInt();
    const bool reader = QString::fromLatin1(argv[8]) == QLatin1String("read");
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString user = QString::fromLocal8Bit(argv[2]);
    const int seconds = QString::fromLatin1(argv[3]).toInt();
    QRandomGenerator rng(QString::fromLatin1(argv[4]).toUInt());
    std::string password;
    std::getline(std::cin, password);

    RecordingDialogs dlg;
    setDialogs(&dlg);
    {
        TSettings settings;
        settings.setDBName(database);
        serverlogin::keep(settings, fb::parseDatabaseName(database), {user, QString::fromStdString(password)}, false, nullptr);
    }
    FakeMainWindow window;
    TfrmDM dm;
    frmDM = &dm;
    dm.setFrmMain(&window);
    if (!dm.Connect()) {
        out(QStringLiteral("ERROR connect: ") + dlg.last.simplified());
        return 3;
    }
    dm.Selection().select({1, objekt, pruefung, std::nullopt});
    ds::DataSet& items = *dm.dsetPrueflinge;
    ds::DataSet& mess = *dm.dsetPruefschritte;
    const auto field = [](ds::DataSet& d, const char* n) -> ds::Field& { return d.fieldByName(QString::fromLatin1(n)); };
    const auto nextNumber = [&] {
        fb::Statement st(&dm.Database, &dm.Transaction);
        st.prepare(QStringLiteral("SELECT COALESCE(MAX(NUMMER), 0) + 1 FROM PRUEFLINGE WHERE OBJEKTE_ID = %1").arg(objekt));
        st.execute();
        const qint64 n = st.fetch() ? st.value(0).toInt64() : 1;
        st.closeCursor();
        return n;
    };
    // Saves d, trying again after a refusal; `retry` prepares the next try (false: give up).
    // True when saved.
    const auto save = [&](ds::DataSet& d, const std::function<bool(const QString&)>& retry, qint64* ms) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            dlg.last.clear();
            QElapsedTimer t;
            t.start();
            try {
                d.post();
                *ms = t.elapsed();
                return true;
            } catch (const ds::Abort&) {
                out(QStringLiteral("REFUSED %1 %2").arg(t.elapsed()).arg(firstLine(dlg.last)));
            } catch (const std::exception& e) {
                out(QStringLiteral("ERROR ") + ds::errorText(e).simplified());
                return false;
            }
            if (!retry(dlg.last))
                break;
            QThread::msleep(rng.bounded(2, 20));
        }
        d.cancel();
        return false;
    };

    QElapsedTimer clock;
    clock.start();
    int n = 0;
    if (reader) {
        // the lists again, as "Aktualisieren" reads them, and the protocol of the inspection
        while (clock.elapsed() < seconds * 1000LL) {
            QElapsedTimer t;
            t.start();
            try {
                for (ds::DataSet* d : {dm.dsetKunden, dm.dsetObjekte, dm.dsetPruefungen, dm.dsetPrueflinge})
                    d->reopen();
                fb::Statement st(&dm.Database, &dm.Transaction);
                st.prepare(QStringLiteral("SELECT * FROM PRUEFPROTOKOLL WHERE PRUEFUNG_ID = ? ORDER BY PRUEFLING_NUMMER"));
                st.setParam(0, fb::Value(pruefung));
                st.execute();
                while (st.fetch())
                    ;
                st.closeCursor();
                out(QStringLiteral("READ %1").arg(t.elapsed()));
            } catch (const std::exception& e) {
                out(QStringLiteral("ERROR ") + ds::errorText(e).simplified());
            }
            QThread::msleep(rng.bounded(0, 10));
        }
        dm.Database.close();
        frmDM = nullptr;
        setDialogs(nullptr);
        return 0;
    }
    while (clock.elapsed() < seconds * 1000LL) {
        ++n;
        const QString token = QStringLiteral("%1-%2").arg(user.right(3)).arg(n);
        qint64 ms = 0;
        try {
            if (rng.bounded(5) == 0) {
                // count up the item both inspectors of the object work on
                if (!items.locate(QStringLiteral("ID"), sharedItem)) {
                    out(QStringLiteral("ERROR item %1 not found").arg(sharedItem));
                    continue;
                }
                items.refresh();
                items.edit();
                field(items, "ORT").setAsString(QString::number(field(items, "ORT").asString().toInt() + 1));
                // someone else's newer change: read again and leave it
                if (save(items, [](const QString&) { return false; }, &ms))
                    out(QStringLiteral("EDIT %1 %2 %3").arg(sharedItem).arg(token).arg(ms));
                items.refresh();
                continue;
            }
            items.append();
            field(items, "BEZEICHNUNG").setAsString(token);
            field(items, "NUMMER").setAsString(QString::number(nextNumber()));
            const bool saved = save(items,
                                    [&](const QString& why) {
                                        if (why.startsWith(QStringLiteral("Nummer '")))
                                            field(items, "NUMMER").setAsString(QString::number(nextNumber()));
                                        return true;
                                    },
                                    &ms);
            if (!saved)
                continue;
            const int id = int(field(items, "ID").asInteger());
            out(QStringLiteral("ITEM %1 %2 %3 %4").arg(id).arg(field(items, "NUMMER").asString(), token).arg(ms));
            mess.insert();
            field(mess, "SCHUTZLEITWIDERSTAND").setAsString(QStringLiteral("0,1"));
            if (save(mess, [](const QString&) { return true; }, &ms))
                out(QStringLiteral("MESS %1 %2").arg(id).arg(ms));
        } catch (const ds::Abort&) {
            out(QStringLiteral("REFUSED 0 ") + firstLine(dlg.last));
            items.cancel();
            mess.cancel();
        } catch (const std::exception& e) {
            out(QStringLiteral("ERROR ") + ds::errorText(e).simplified());
            items.cancel();
            mess.cancel();
        }
        QThread::msleep(rng.bounded(0, 10));
    }
    dm.Database.close();
    frmDM = nullptr;
    setDialogs(nullptr);
    return 0;
}
