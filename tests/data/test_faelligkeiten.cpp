// The due-date list: which test items it selects, the next date as the database computes
// it (month ends included), grouping and filters, and the CSV document it is exported as.
#include "app/core/clock.h"
#include "common/dm_fixture.h"
#include "data/faelligkeiten.h"

#include <QDir>

namespace {

class Faelligkeiten : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        Clock::setSource([] { return fb::wallClock(QDate(2026, 12, 13), QTime(9, 30)); });
        list = std::make_unique<TFaelligkeiten>(&dm->Database, &dm->Transaction);
    }
    void TearDown() override
    {
        list.reset();
        Clock::setSource({});
        DataModuleTest::TearDown();
    }

    void kunde(int id, const char* name, int aktiv = 1)
    {
        exec(QStringLiteral("INSERT INTO KUNDEN (ID, AKTIV, NAME, STRASSE, PLZ, ORT) VALUES (%1, %2, '%3', 'Hauptstr. 1', '12345', 'Musterstadt')")
                 .arg(id)
                 .arg(aktiv)
                 .arg(QString::fromUtf8(name)));
    }
    void objekt(int id, int kundeId, const char* name, int aktiv = 1)
    {
        exec(QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, KUNDEN_ID) VALUES (%1, %2, '%3', %4)")
                 .arg(id)
                 .arg(aktiv)
                 .arg(QString::fromUtf8(name))
                 .arg(kundeId));
    }
    // An inspection of the object for each measurement, so several can be dated freely.
    void item(int id, int objektId, int interval, const char* bez = "Gerät")
    {
        exec(QStringLiteral("INSERT INTO PRUEFLINGE (ID, NUMMER, BEZEICHNUNG, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                            "VALUES (%1, %1, '%2', 'I', 'Büro', %3, %4)")
                 .arg(id)
                 .arg(QString::fromUtf8(bez))
                 .arg(interval)
                 .arg(objektId));
    }
    void messung(int itemId, const char* when, bool passed)
    {
        const int p = ++m_pruefung;
        exec(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                            "SELECT %1, 'P%1', '%2', '%2', 'Meier', 'S', 'G', OBJEKTE_ID FROM PRUEFLINGE WHERE ID = %3")
                 .arg(p)
                 .arg(QString::fromLatin1(when))
                 .arg(itemId));
        exec(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                            "SCHUTZLEITWIDERSTAND_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) VALUES (%1, %2, '%3', 1, %4, 1)")
                 .arg(itemId)
                 .arg(p)
                 .arg(QString::fromLatin1(when))
                 .arg(passed ? 1 : 0));
    }

    struct Row {
        int id;
        QString next, ergebnis, status;
    };
    std::vector<Row> rows(const TFaelligkeiten::Filter& f)
    {
        list->open(f);
        std::vector<Row> out;
        ds::DataSet& d = list->dataSet();
        for (d.first(); !d.eof(); d.next())
            out.push_back({int(d.field(TFaelligkeiten::PRUEFLING_ID).asInteger()), d.field(TFaelligkeiten::NAECHSTE_ANZEIGE).asString(),
                           d.field(TFaelligkeiten::ERGEBNIS).asString(), d.field(TFaelligkeiten::STATUS).asString()});
        return out;
    }
    std::vector<Row> rows(const QDate& bis) { return rows(TFaelligkeiten::Filter{bis, std::nullopt, false}); }

    std::unique_ptr<TFaelligkeiten> list;
    int m_pruefung = 100;
};

TEST_F(Faelligkeiten, ProposesTheLastDayOfTheNextMonth)
{
    const struct {
        QDate today, bis;
    } cases[] = {
        {QDate(2026, 12, 13), QDate(2027, 1, 31)},
        {QDate(2027, 1, 31), QDate(2027, 2, 28)},
        {QDate(2028, 1, 1), QDate(2028, 2, 29)},
        {QDate(2026, 3, 31), QDate(2026, 4, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFaelligkeiten::defaultBis(c.today), c.bis) << c.today.toString(Qt::ISODate).toStdString();
}

// Overdue, due within the range, not yet due, never measured, and the latest measurement
// counting, whatever the earlier ones said.
TEST_F(Faelligkeiten, SelectsOverdueDueAndNeverTestedItems)
{
    kunde(1, "Müller GmbH");
    objekt(10, 1, "Werk Nord");
    item(1, 10, 12, "überfällig");
    messung(1, "2025-12-01 10:00", true); // next 01.12.2026, before today
    item(2, 10, 12, "fällig im Zeitraum");
    messung(2, "2026-01-20 08:00", true); // next 20.01.2027
    item(3, 10, 12, "noch nicht fällig");
    messung(3, "2026-06-01 08:00", true); // next 01.06.2027
    item(4, 10, 12, "nie geprüft");
    item(5, 10, 12, "nachgeprüft");
    messung(5, "2025-11-01 08:00", false);
    messung(5, "2026-10-01 08:00", true); // the retest counts: next 01.10.2027
    item(6, 10, 12, "zuletzt durchgefallen");
    messung(6, "2025-01-01 08:00", true);
    messung(6, "2026-01-10 08:00", false); // failed last: due at once, whatever the interval
    item(7, 10, 24, "Grenze");
    messung(7, "2025-01-31 16:45", true); // next 31.01.2027, the last day of the range: included
    item(8, 10, 24, "einen Tag danach");
    messung(8, "2025-02-01 07:00", true); // next 01.02.2027: not

    const std::vector<Row> got = rows(QDate(2027, 1, 31));
    const std::vector<Row> want = {
        {4, "nie geprüft", "", "nie geprüft"},
        {6, "sofort", "Nicht bestanden", "nicht bestanden"},
        {1, "01.12.2026", "Bestanden", "überfällig"},
        {2, "20.01.2027", "Bestanden", "fällig"},
        {7, "31.01.2027", "Bestanden", "fällig"},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].next, want[i].next);
        EXPECT_EQ(got[i].ergebnis, want[i].ergebnis);
        EXPECT_EQ(got[i].status, want[i].status);
    }
}

// Month ends as the database's DATEADD computes them, the same as the report view.
TEST_F(Faelligkeiten, NextDateFollowsTheDatabaseMonthArithmetic)
{
    kunde(1, "K");
    objekt(10, 1, "O");
    const struct {
        int id, interval;
        const char* measured;
        QDate next;
    } cases[] = {
        {1, 1, "2024-01-31 10:00", QDate(2024, 2, 29)},
        {2, 1, "2025-01-31 10:00", QDate(2025, 2, 28)},
        {3, 12, "2024-02-29 10:00", QDate(2025, 2, 28)},
        {4, 3, "2025-11-30 10:00", QDate(2026, 2, 28)},
        {5, 6, "2025-08-31 10:00", QDate(2026, 2, 28)},
        {6, 1, "2025-12-31 23:59", QDate(2026, 1, 31)},
    };
    for (const auto& c : cases) {
        item(c.id, 10, c.interval);
        messung(c.id, c.measured, true);
    }
    list->open({QDate(2030, 1, 1), std::nullopt, false});
    ds::DataSet& d = list->dataSet();
    ASSERT_EQ(d.recordCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(d.locate(QStringLiteral("PRUEFLING_ID"), c.id));
        EXPECT_EQ(d.field(TFaelligkeiten::NAECHSTE_PRUEFUNG).asDateTime().date(), c.next);
        // the view of the reports agrees
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFPROTOKOLL WHERE PRUEFLING_ID = %1 AND CAST(PRUEFDATUM_NEXT AS DATE) = '%2'")
                             .arg(c.id)
                             .arg(c.next.toString(Qt::ISODate))),
                  1);
    }
}

TEST_F(Faelligkeiten, GroupsByCustomerAndObjectAndFiltersThem)
{
    kunde(1, "Zimmer AG");
    kunde(2, "Ärzte am Markt");
    kunde(3, "Alte Firma", 0);
    objekt(10, 1, "Lager");
    objekt(11, 1, "Büro");
    objekt(20, 2, "Praxis");
    objekt(21, 2, "Stillgelegt", 0);
    objekt(30, 3, "Halle");
    int id = 0;
    for (int o : {10, 11, 20, 21, 30})
        for (int i = 0; i < 2; ++i)
            item(++id, o, 12);

    // customers and objects in German name order; inactive ones left out unless asked for
    ds::DataSet& d = list->dataSet();
    list->open({QDate(2027, 1, 31), std::nullopt, false});
    QStringList order;
    for (d.first(); !d.eof(); d.next())
        order << d.field(TFaelligkeiten::KUNDE_NAME).asString() + QLatin1Char('/') + d.field(TFaelligkeiten::OBJEKT_NAME).asString();
    EXPECT_EQ(order, QStringList({"Ärzte am Markt/Praxis", "Ärzte am Markt/Praxis", "Zimmer AG/Büro", "Zimmer AG/Büro", "Zimmer AG/Lager",
                                  "Zimmer AG/Lager"}));

    // the address on one line, without commas for what is missing
    d.first();
    EXPECT_EQ(d.field(TFaelligkeiten::KUNDE_ANSCHRIFT).asString(), QStringLiteral("Hauptstr. 1, 12345 Musterstadt"));
    EXPECT_EQ(d.field(TFaelligkeiten::OBJEKT_ANSCHRIFT).asString(), QString());
    exec(QStringLiteral("UPDATE OBJEKTE SET ORT = 'Neustadt' WHERE ID = 20"));
    exec(QStringLiteral("UPDATE KUNDEN SET STRASSE = NULL, NAME2 = 'Praxisgemeinschaft', TELEFON = '0711 1234' WHERE ID = 2"));

    list->open({QDate(2027, 1, 31), 2, false});
    EXPECT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d.field(TFaelligkeiten::KUNDE_ANSCHRIFT).asString(), QStringLiteral("Praxisgemeinschaft, 12345 Musterstadt"));
    EXPECT_EQ(d.field(TFaelligkeiten::KUNDE_TELEFON).asString(), QStringLiteral("0711 1234"));
    EXPECT_EQ(d.field(TFaelligkeiten::OBJEKT_ANSCHRIFT).asString(), QStringLiteral("Neustadt"));
    list->open({QDate(2027, 1, 31), 2, true});
    EXPECT_EQ(d.recordCount(), 4);
    list->open({QDate(2027, 1, 31), std::nullopt, true});
    EXPECT_EQ(d.recordCount(), 10);
    list->open({QDate(2027, 1, 31), 99, true});
    EXPECT_TRUE(d.isEmpty());
}

// Two measurements at the same moment (two inspections on one visit) give one row; the
// passed one counts.
TEST_F(Faelligkeiten, OneRowPerItemEvenWithMeasurementsAtTheSameMoment)
{
    kunde(1, "K");
    objekt(10, 1, "O");
    item(1, 10, 12);
    messung(1, "2025-12-01 10:00", false);
    messung(1, "2025-12-01 10:00", true);
    const std::vector<Row> got = rows(QDate(2027, 1, 31));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ergebnis, QStringLiteral("Bestanden")); // the later inspection
}

} // namespace
