#pragma once
// The data of the main window benchmarks: one customer with two objects, the first (by
// name) with 10,000 test items, each measured once in one inspection, the second with 10;
// for the growth of picking and sorting two more objects, with 100,000 and 1,000 items.
#include "bench_db.h"
#include "db/fb/fbapi.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace benchdata {

constexpr int kItems = 10000;
// With the growth objects: entry 4 of the object list, "Zweite Halle", with 10,000 items
// from this ID on and one inspection (ID 2) that has measured every second of them.
constexpr int kZweiteHalleFirst = kItems + 11 + 101000;

inline void fill(const QString& path, bool growthObjects = false)
{
    benchdb::Filler db(path);
    db.run(QStringLiteral("INSERT INTO KUNDEN (ID, NAME) VALUES (1, 'Kunde')"));
    db.run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (1, 'Großes Objekt', 1)"));
    db.run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (2, 'Kleines Objekt', 1)"));
    db.run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                       "VALUES (1, 'Prüfung 2024', '2024-03-01', '2025-03-01', 'Meier', 'S', 'G', 1)"));
    const char* classes[] = {"I", "II", "III"};
    fb::Statement item(&db.conn, &db.tra);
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
    if (growthObjects) {
        // entries 2 to 4 of the object list: "Riesiges Objekt", "Tausender Objekt", "Zweite Halle"
        db.run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (3, 'Riesiges Objekt', 1)"));
        db.run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (4, 'Tausender Objekt', 1)"));
        db.run(QStringLiteral("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (5, 'Zweite Halle', 1)"));
        db.run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                              "VALUES (2, 'Prüfung 2025', '2025-03-01', '2026-03-01', 'Meier', 'S', 'G', 5)"));
        const int first = kItems + 11;
        for (int i = first; i < kZweiteHalleFirst + kItems; ++i) {
            item.setParam(0, i);
            item.setParam(1, QStringLiteral("Gerät %1").arg((i * 7919) % 100003, 6, 10, QLatin1Char('0')));
            item.setParam(2, fb::Decimal(i, 0));
            item.setParam(3, QStringLiteral("SN-%1").arg(i * 37));
            item.setParam(4, QString::fromLatin1(classes[i % 3]));
            item.setParam(5, QStringLiteral("Raum %1").arg(i % 97));
            item.setParam(6, i < first + 100000 ? 3 : i < kZweiteHalleFirst ? 4 : 5);
            item.execute();
        }
        fb::Statement half(&db.conn, &db.tra);
        half.prepare(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                                    "FUNKTIONSPRUEFUNG_BESTANDEN) VALUES (:L, 2, '2025-03-01 08:00', :OK, 1)"));
        for (int i = 0; i < kItems; i += 2) {
            half.setParam(0, kZweiteHalleFirst + i);
            half.setParam(1, i % 10 ? 1 : 0); // every tenth failed
            half.execute();
        }
    }
    fb::Statement step(&db.conn, &db.tra);
    step.prepare(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                                "SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) "
                                "VALUES (:L, 1, :D, 1, 0.1, :OK, 1)"));
    for (int i = 1; i <= kItems; ++i) {
        step.setParam(0, i);
        step.setParam(1, fb::wallClock(QDate(2024, 3, 1), QTime(8, 0).addSecs(i)));
        step.setParam(2, i % 10 ? 1 : 0);
        step.execute();
    }
    db.commit();
}

} // namespace benchdata
