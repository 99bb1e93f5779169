#pragma once
// A realistic inspection for the report tests and the benchmark: one customer with long
// names and umlauts, one object, inspection 3 with `items` measured test items of
// classes I, II, III and none, mixed results and remarks; and inspection 4 where every
// item passed.
#include "common/schema_db.h"
#include "db/fb/fbapi.h"

#include <QString>
#include <QStringList>

namespace reportfixture {

inline QString q(const QString& s)
{
    return s.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The longest names the fields hold, with umlauts.
inline QString longCustomer()
{
    return QStringLiteral("Großküchenausstattung Müller-Lüdenscheidt & Söhne GmbH & Co.").left(60);
}
inline QString longItem()
{
    return QStringLiteral("Gefrierschrank Küche Südflügel Ebene 3 Raum 317 ÄÖÜ").left(50);
}

inline void fill(fb::Connection& conn, fb::Transaction& tra, int items)
{
    fb::Statement s(&conn, &tra);
    auto run = [&](const QString& sql) {
        s.prepare(sql);
        s.execute();
    };
    run(QStringLiteral("UPDATE AUFTRAGNEHMER SET NAME = 'Elektro Schäfer GmbH', NAME2 = 'Prüfservice', "
                       "STRASSE = 'Industriestraße 12', PLZ = '70565', ORT = 'Stuttgart' WHERE ID = 1"));
    run(QStringLiteral("INSERT INTO KUNDEN (ID, AKTIV, NAME, NAME2, STRASSE, PLZ, ORT) VALUES (1, 1, %1, "
                       "'Niederlassung Württemberg', 'Königsträßle 147', '70597', 'Stuttgart-Degerloch')")
            .arg(q(longCustomer())));
    run(QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, STRASSE, PLZ, ORT, KUNDEN_ID) VALUES "
                       "(10, 1, 'Verwaltungsgebäude Süd', 'Königsträßle 147', '70597', 'Stuttgart', 1)"));
    run(QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, KUNDEN_ID) VALUES (11, 1, 'Lager', 1)"));
    run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                       "VALUES (3, 'Wiederholungsprüfung 2024', '2024-03-04', '2025-03-04', 'Jürgen Weiß', 'SN 4471-0815', "
                       "'Gossen Metrawatt Secutest Pro', 10)"));
    run(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                       "VALUES (4, 'Lager 2024', '2024-05-02', '2025-05-02', 'Jürgen Weiß', 'SN 4471-0815', 'Secutest', 11)"));

    const QStringList names{QStringLiteral("Bohrmaschine"), QStringLiteral("Kaffeemaschine"), QStringLiteral("Verlängerungskabel 25 m"),
                            QStringLiteral("Wasserkocher"), QStringLiteral("Monitor"), QStringLiteral("Schreibtischleuchte"),
                            QStringLiteral("Kühlschrank"), longItem(), QStringLiteral("Akkuladegerät"), QStringLiteral("Föhn")};
    const char* const classes[] = {"'I'", "'II'", "'III'", "NULL"};
    for (int i = 1; i <= items; ++i) {
        const int id = 1000 + i;
        const QString klasse = QLatin1String(classes[i % 4]);
        const bool variabel = i % 3 == 0;
        run(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID, "
                           "GRENZWERT0, SERIENNR, HERSTELLER, BEMERKUNG, VARIABEL, LAENGE) VALUES (%1, %2, %3, %4, %5, %6, 10, 0.3, %7, %8, %9, %10, %11)")
                .arg(id)
                .arg(q(names[i % names.size()]))
                .arg(i)
                .arg(klasse)
                .arg(q(i % 5 == 0 ? QStringLiteral("Büro 2.%1 - Südflügel, Großraumbüro hinter der Tür").arg(i).left(50) : QStringLiteral("Werkstatt %1").arg(i % 7)))
                .arg(i % 2 ? 24 : 12)
                .arg(q(QStringLiteral("SN-%1-ÄÖÜ").arg(i * 7919)))
                .arg(q(i % 4 ? QStringLiteral("Bosch") : QStringLiteral("Siemens Hausgeräte GmbH")))
                .arg(q(i % 6 == 0 ? QStringLiteral("Gehäuse leicht beschädigt, Zugentlastung geprüft") : QString()))
                .arg(variabel ? 1 : 0)
                .arg(variabel ? QStringLiteral("12.5") : QStringLiteral("NULL")));
        // every fifth fails: the visual check, the insulation or the function in turn
        const bool fail = i % 5 == 2;
        // (an item without class fails its visual check instead: insulation does not count for it)
        const bool ohneKlasse = i % 4 == 3;
        const int sicht = fail && (i % 3 == 0 || (i % 3 == 1 && ohneKlasse)) ? 0 : 1;
        const int iso = fail && i % 3 == 1 && !ohneKlasse ? 0 : 1;
        const int funktion = fail && i % 3 == 2 ? 0 : 1;
        run(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                           "SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, ISOLATIONSPRUEFUNG, ISOLATIONSPRUEFUNG_BESTANDEN, "
                           "ERSATZABLEITSTROM, ERSATZABLEITSTROM_BESTANDEN, BERUEHRUNGSTROM, BERUEHRUNGSTROM_BESTANDEN, "
                           "FUNKTIONSPRUEFUNG_BESTANDEN, BEMERKUNG) VALUES (%1, 3, '2024-03-04 09:%2', %3, %4, %5, %6, %7, 0.25, 1, 0.05, 1, %8, %9)")
                .arg(id)
                .arg(i % 60, 2, 10, QLatin1Char('0'))
                .arg(sicht)
                .arg(klasse == QLatin1String("'I'") ? QStringLiteral("0.12") : QStringLiteral("NULL"))
                .arg(klasse == QLatin1String("'I'") ? QStringLiteral("1") : QStringLiteral("NULL"))
                .arg(iso ? QStringLiteral("250.5") : QStringLiteral("0.4"))
                .arg(iso)
                .arg(funktion)
                .arg(q(i % 4 == 1 ? QStringLiteral("Netzstecker erneuert, Anschlussleitung auf ganzer Länge geprüft; "
                                                   "Schutzleiterverbindung zum Gehäuse über die Schraube am Sockel hergestellt.")
                                  : QString())));
        // the same item passed in the all-passed inspection 4
        if (i <= 3)
            run(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID) "
                               "VALUES (%1, 'Regalleuchte', %2, 'II', 12, 11)").arg(900 + i).arg(i));
        if (i <= 3)
            run(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                               "ISOLATIONSPRUEFUNG, ISOLATIONSPRUEFUNG_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) VALUES (%1, 4, '2024-05-02', 1, 300, 1, 1)")
                    .arg(900 + i));
    }
    tra.commitRetaining();
}

// A new database file holding fill(items).
inline QString filledDatabase(int items)
{
    const QString db = createSchemaDatabase();
    disableForcedWrites(db);
    fb::Connection conn;
    conn.setDatabaseName(db);
    conn.open();
    fb::Transaction tra(&conn);
    tra.start();
    fill(conn, tra, items);
    tra.commit();
    return db;
}

// Items of fill() that fail, for counts in tests.
inline int failedCount(int items)
{
    int n = 0;
    for (int i = 1; i <= items; ++i)
        n += i % 5 == 2;
    return n;
}

} // namespace reportfixture
