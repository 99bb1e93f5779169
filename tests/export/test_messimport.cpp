// Measured values from a test instrument's file: how values, units, range marks and
// checks are read and judged, which item a row finds, the disagreement with the
// instrument, re-imports, two rows for one item and the all-or-nothing write.
#include "app/core/clock.h"
#include "common/dm_fixture.h"
#include "data/dataset/query.h"
#include "db/fb/value.h"
#include "export/cells.h"
#include "export/messimport.h"

#include <QFile>
#include <QTextStream>
#include <functional>

using namespace exporter;

namespace {

// The limits of a new database.
TRecGrenzwert limits(Messwert m)
{
    TRecGrenzwert g;
    switch (m) {
    case Messwert::Schutzleiter:
        g.Wert = 0.3, g.Wert_I = 0.3;
        break;
    case Messwert::Isolation:
        g.Wert = 2.0, g.Wert_I = 1.0, g.Wert_II = 2.0, g.Wert_III = 0.25;
        break;
    case Messwert::Ersatzableit:
        g.Wert = 0.5, g.Wert_I = 3.5, g.Wert_II = 0.5;
        break;
    case Messwert::Differenz:
        g.Wert = 3.5, g.Wert_I = 3.5, g.Wert_II = 0.5;
        break;
    case Messwert::Beruehrung:
        g.Wert = 0.5, g.Wert_I = 0.5;
        break;
    }
    return g;
}

enum class V { Pass, Fail, NotJudged, Unknown };

struct SpellingCase {
    QVariant cell;
    Messwert m;
    const char* unit; // of numbers without one
    const char* klasse;
    const char* stored; // four places; nullptr: not measured; "!" a fault
    V verdict;
};

TEST(MessImportValues, SpellingsGiveStoredValueAndVerdict)
{
    using M = Messwert;
    const SpellingCase cases[] = {
        {QStringLiteral("0,12"), M::Schutzleiter, "", "I", "0.1200", V::Pass},
        {QStringLiteral("0.12 Ω"), M::Schutzleiter, "", "I", "0.1200", V::Pass},
        {QStringLiteral("0,31Ohm"), M::Schutzleiter, "", "I", "0.3100", V::Fail},
        {QStringLiteral("120 mΩ"), M::Schutzleiter, "", "I", "0.1200", V::Pass},
        {QStringLiteral("<0,01 Ω"), M::Schutzleiter, "", "I", "0.0100", V::Pass},
        {QStringLiteral("250 MΩ"), M::Isolation, "", "I", "250.0000", V::Pass},
        {QStringLiteral("250 kOhm"), M::Isolation, "", "I", "0.2500", V::Fail},
        {QStringLiteral("1,5 GΩ"), M::Isolation, "", "II", "1500.0000", V::Pass},
        {QStringLiteral(">500 MΩ"), M::Isolation, "", "II", "500.0000", V::Pass},
        {QStringLiteral(">500 MOhm"), M::Isolation, "", "I", "500.0000", V::Pass},
        {QStringLiteral("<0,5 MOhm"), M::Isolation, "", "I", "0.5000", V::Fail},
        {QStringLiteral("<1 MOhm"), M::Isolation, "", "I", "1.0000", V::Fail}, // below the limit itself
        {QStringLiteral("<2 MOhm"), M::Isolation, "", "I", "!", V::Unknown},   // 0,5 or 1,9?
        {QStringLiteral("1.234,5"), M::Isolation, "", "I", "1234.5000", V::Pass},
        {QStringLiteral("0,99"), M::Isolation, "", "I", "0.9900", V::Fail},
        {QStringLiteral("0,25"), M::Isolation, "", "III", "0.2500", V::Pass},
        {QStringLiteral("1,99"), M::Isolation, "", "", "1.9900", V::Fail}, // no class: the general limit
        {QStringLiteral("<0,01 mA"), M::Ersatzableit, "", "II", "0.0100", V::Pass},
        {QStringLiteral("50 µA"), M::Ersatzableit, "", "II", "0.0500", V::Pass},
        {QStringLiteral("0,0005 A"), M::Ersatzableit, "", "II", "0.5000", V::Pass},
        {QStringLiteral(">0,2 mA"), M::Ersatzableit, "", "II", "!", V::Unknown},
        {QStringLiteral(">0,5 mA"), M::Ersatzableit, "", "II", "0.5000", V::Fail},
        {QStringLiteral(">20 mA"), M::Ersatzableit, "", "I", "20.0000", V::Fail},
        {QStringLiteral("3,5"), M::Ersatzableit, "", "I", "3.5000", V::Pass},
        {QStringLiteral("1,0 mA"), M::Differenz, "", "III", "1.0000", V::NotJudged},
        {QStringLiteral("0,51"), M::Beruehrung, "", "II", "0.5100", V::Fail},
        {QStringLiteral("0,50"), M::Beruehrung, "", "II", "0.5000", V::Pass},
        // spreadsheet numbers, in the heading's unit
        {QVariant(120.0), M::Schutzleiter, "mOhm", "I", "0.1200", V::Pass},
        {QVariant(qint64(3)), M::Isolation, "", "I", "3.0000", V::Pass},
        {QVariant(0.25), M::Isolation, "GΩ", "I", "250.0000", V::Pass},
        {QVariant(40.0), M::Beruehrung, "µA", "I", "0.0400", V::Pass},
        {QStringLiteral("0,12 Ω"), M::Schutzleiter, "mOhm", "I", "0.1200", V::Pass}, // beside the value wins
        // not measured, and what is no value
        {QVariant(), M::Isolation, "", "I", nullptr, V::NotJudged},
        {QStringLiteral("   "), M::Isolation, "", "I", nullptr, V::NotJudged},
        {QStringLiteral("abc"), M::Isolation, "", "I", "!", V::Unknown},
        {QStringLiteral("0,5 mA"), M::Schutzleiter, "", "I", "!", V::Unknown},
        {QStringLiteral("5 MA"), M::Ersatzableit, "", "I", "!", V::Unknown},
        {QStringLiteral("-0,1"), M::Schutzleiter, "", "I", "!", V::Unknown},
        {QStringLiteral("1,2,3"), M::Schutzleiter, "", "I", "!", V::Unknown},
        {QStringLiteral("123456789012"), M::Isolation, "", "I", "!", V::Unknown},
        {QStringLiteral("1e5"), M::Isolation, "", "I", "!", V::Unknown},
        // few digits, but beyond any instrument once in the stored unit
        {QStringLiteral("1844674,4073709552 GOhm"), M::Schutzleiter, "", "I", "!", V::Unknown},
        {QStringLiteral("1000000 GOhm"), M::Schutzleiter, "", "I", "!", V::Unknown},
        {QStringLiteral("0,1 GΩ"), M::Schutzleiter, "", "I", "!", V::Unknown},
        {QVariant(99999999.0), M::Isolation, "GOhm", "I", "!", V::Unknown},
        {QStringLiteral("99999999 A"), M::Ersatzableit, "", "I", "!", V::Unknown},
        {QStringLiteral("0,099999999 GΩ"), M::Schutzleiter, "", "I", "99999999.0000", V::Fail},
        {QStringLiteral("99999,9 kOhm"), M::Isolation, "", "I", "99.9999", V::Pass},
    };
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.cell.toString().toStdString() + " / " + messFieldCaption(messField(c.m)).toStdString() + " / SK " + c.klasse);
        QString error;
        const std::optional<MesswertCell> read = readMesswert(c.cell, c.m, QString::fromUtf8(c.unit), &error);
        PrueflingDaten item;
        item.schutzklasse = QString::fromLatin1(c.klasse);
        std::optional<Urteil> b;
        if (read && read->value)
            b = bewerteZelle(c.m, *read, item, limits(c.m));
        if (c.stored && QByteArray(c.stored) == "!") {
            EXPECT_TRUE(!read || b->art == Urteil::Unbestimmt) << "a fault";
            EXPECT_TRUE(read || !error.isEmpty());
            continue;
        }
        ASSERT_TRUE(read) << error.toStdString();
        if (!c.stored) {
            EXPECT_FALSE(read->value);
            continue;
        }
        ASSERT_TRUE(read->value);
        EXPECT_EQ(read->value->toString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(read->value->scale(), 4);
        ASSERT_TRUE(b);
        switch (c.verdict) {
        case V::Pass:
            EXPECT_EQ(b->art, Urteil::Bestanden);
            break;
        case V::Fail:
            EXPECT_EQ(b->art, Urteil::NichtBestanden);
            break;
        case V::NotJudged:
            EXPECT_EQ(b->art, Urteil::NichtAnwendbar);
            break;
        case V::Unknown:
            ADD_FAILURE();
        }
    }
}

TEST(MessImportValues, ChecksAndVerdicts)
{
    for (const char* t : {"OK", "ok", "i.O.", "I.O.", "bestanden", "Bestanden", "ja", "P"}) {
        bool understood = false;
        EXPECT_EQ(readCheck(QString::fromUtf8(t), &understood), std::optional<bool>(true)) << t;
        EXPECT_TRUE(understood);
    }
    for (const char* t : {"n.i.O.", "N.I.O.", "Fehler", "nein", "F", "nicht bestanden"}) {
        bool understood = false;
        EXPECT_EQ(readCheck(QString::fromUtf8(t), &understood), std::optional<bool>(false)) << t;
        EXPECT_TRUE(understood);
    }
    bool understood = false;
    EXPECT_EQ(readCheck(QVariant(), &understood), std::nullopt);
    EXPECT_TRUE(understood) << "empty: not checked";
    EXPECT_EQ(readCheck(QStringLiteral("vielleicht"), &understood), std::nullopt);
    EXPECT_FALSE(understood);
}

Sheet sheetOf(const QString& csv)
{
    return readCsv(csv.toUtf8());
}

TEST(MessImportHeadings, CommonHeadingsAreAssignedAndTheRestIsShown)
{
    const MessGuess g = guessMessMapping(sheetOf(QStringLiteral(
        "Datum;Uhrzeit;Ident-Nr.;Sichtprüfung;R-PE [mΩ];RISO (MΩ);I-EA/mA;IDI;IB in µA;Funktion;Ergebnis;Bemerkung;Temperatur;Prüfer\n"
        "01.03.2024;10:00;1;OK;120;>500;0,1;;40;OK;OK;;21;Meier\n")));
    const MessMapping& m = g.mapping;
    EXPECT_EQ(m.headerRows, 1);
    const int expected[kMessFields] = {0, 1, 2, -1, -1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int f = 0; f < kMessFields; ++f)
        EXPECT_EQ(m.column[size_t(f)], expected[f]) << messFieldCaption(MessField(f)).toStdString();
    EXPECT_EQ(m.unit[0], QStringLiteral("mOhm"));
    EXPECT_EQ(m.unit[1], QStringLiteral("MOhm"));
    EXPECT_EQ(m.unit[2], QStringLiteral("mA"));
    EXPECT_EQ(m.unit[3], QString());
    EXPECT_EQ(m.unit[4], QStringLiteral("uA"));
    EXPECT_EQ(m.match, MessMatch::Nummer);
    EXPECT_EQ(g.unassigned, (QStringList{QStringLiteral("Spalte M: „Temperatur“"), QStringLiteral("Spalte N: „Prüfer“")}));

    // other spellings; a second column for a field taken is shown, not used
    const MessGuess h = guessMessMapping(sheetOf(QStringLiteral("Inventarnummer;RSL;R-ISO;IPE;I-Diff;IT;Schutzleiterstrom;Riso\nOV-1000;0,1;;;;;;\n")));
    EXPECT_EQ(h.mapping[MessField::Pruefling], 0);
    EXPECT_EQ(h.mapping.match, MessMatch::Code) << "the key column holds label codes";
    EXPECT_EQ(h.mapping[MessField::Schutzleiter], 1);
    EXPECT_EQ(h.mapping[MessField::Isolation], 2);
    EXPECT_EQ(h.mapping[MessField::Ersatzableit], 3);
    EXPECT_EQ(h.mapping[MessField::Differenz], 4);
    EXPECT_EQ(h.mapping[MessField::Beruehrung], 5);
    ASSERT_EQ(h.unassigned.size(), 2);
    EXPECT_EQ(h.unassigned[0], QStringLiteral("Spalte G: „Schutzleiterstrom“ (Ersatzableitstrom ist schon Spalte D)"));
    EXPECT_TRUE(h.unassigned[1].startsWith(QStringLiteral("Spalte H: „Riso“")));

    // a serial number column is the key when no other column is
    const MessGuess s = guessMessMapping(sheetOf(QStringLiteral("Seriennummer;RPE\nSN-100;0,1\n")));
    EXPECT_EQ(s.mapping[MessField::Pruefling], 0);
    EXPECT_EQ(s.mapping.match, MessMatch::Seriennr);

    // no heading recognised: no heading row, nothing assigned
    const MessGuess none = guessMessMapping(sheetOf(QStringLiteral("1;0,1\n2;0,2\n")));
    EXPECT_EQ(none.mapping.headerRows, 0);
    EXPECT_EQ(none.mapping[MessField::Pruefling], -1);
}

class MessImportTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        load(QStringLiteral("mainwindow.sql"));
        Clock::setSource([] { return fb::wallClock(QDate(2024, 9, 3), QTime(8, 0)); });
    }
    void TearDown() override
    {
        Clock::setSource(nullptr);
        DataModuleTest::TearDown();
    }
    MessPlan plan(const QString& csv, int pruefung = 101, MessMatch match = MessMatch::Nummer, bool replace = false, bool create = false)
    {
        context = messContext(*dm, pruefung);
        context.replace = replace;
        context.createUnknown = create;
        sheet = sheetOf(csv);
        MessMapping m = guessMessMapping(sheet).mapping;
        m.match = match;
        return planMessImport(sheet, m, context);
    }
    qint64 measurements(int pruefung = 101)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = %1").arg(pruefung));
    }
    QString column(int item, const char* name, int pruefung = 101)
    {
        ds::Query q(&dm->Database, &dm->Transaction);
        q.setSQL(QStringLiteral("SELECT %1 FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = %2 AND PRUEFUNGEN_ID = %3").arg(QString::fromLatin1(name)).arg(item).arg(pruefung));
        q.exec();
        return q.eof() ? QStringLiteral("(keine)") : q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString();
    }
    static QStringList texts(const MessPlan& p)
    {
        QStringList out;
        for (const MessProblem& x : p.problems)
            out << QStringLiteral("%1|%2|%3").arg(x.fileRow).arg(x.column, x.text);
        return out;
    }
    MessContext context;
    Sheet sheet;
};

TEST_F(MessImportTest, RowsFindTheirItemByNumberCodeOrSerial)
{
    struct Case {
        MessMatch match;
        const char* key;
        int item;            // 0: a fault
        const char* message; // part of the fault
    } cases[] = {
        {MessMatch::Nummer, "2", 1001, ""},
        {MessMatch::Nummer, "21", 1003, ""},
        {MessMatch::Nummer, "99", 0, "Einen Prüfling mit Nummer „99“ gibt es im Objekt dieser Prüfung nicht."},
        {MessMatch::Nummer, "zwei", 0, "„zwei“ ist keine Prüflingsnummer."},
        {MessMatch::Code, "OV-1001", 1001, ""},
        {MessMatch::Code, " ov-1003 ", 1003, ""},
        {MessMatch::Code, "OV-1100", 0, "Den Prüfling OV-1100 gibt es im Objekt dieser Prüfung nicht."}, // another object's item
        {MessMatch::Code, "1001", 0, "„1001“ ist kein Etikett-Code (OV-…)."},
        {MessMatch::Seriennr, "SN-100", 1000, ""},
        {MessMatch::Seriennr, "SN-999", 0, "Einen Prüfling mit Seriennummer „SN-999“ gibt es im Objekt dieser Prüfung nicht."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // into the spring inspection's twin without measurements of these items
        const MessPlan p = plan(QStringLiteral("ID;RPE\n%1;0,1\n").arg(QString::fromUtf8(c.key)), 101, c.match);
        ASSERT_EQ(p.rows.size(), 1u);
        if (c.item) {
            if (c.item == 1000) {
                // measured in this inspection at another time
                EXPECT_EQ(p.rows[0].item.id, 1000);
                continue;
            }
            EXPECT_EQ(p.rows[0].status, MessStatus::Ok) << texts(p).join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(p.rows[0].item.id, c.item);
        } else {
            EXPECT_EQ(p.rows[0].status, MessStatus::Fault);
            ASSERT_EQ(p.problems.size(), 1u);
            EXPECT_EQ(p.problems[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(p.problems[0].column, QStringLiteral("Spalte A (Prüfling)"));
        }
    }
    // two items with one serial number: neither is guessed
    exec(QStringLiteral("UPDATE PRUEFLINGE SET SERIENNR = 'SN-7' WHERE ID IN (1003, 1004)"));
    const MessPlan twice = plan(QStringLiteral("SN;RPE\nSN-7;0,1\n"), 101, MessMatch::Seriennr);
    EXPECT_EQ(texts(twice), QStringList{QStringLiteral("2|Spalte A (Prüfling)|Die Seriennummer „SN-7“ haben 2 Prüflinge dieses Objekts.")});

    // numbers beyond 2^53 stay apart: read as whole numbers, never through a double
    exec(QStringLiteral("UPDATE PRUEFLINGE SET NUMMER = 9007199254740993 WHERE ID = 1003"));
    exec(QStringLiteral("UPDATE PRUEFLINGE SET NUMMER = 9007199254740992 WHERE ID = 1004"));
    const MessPlan big = plan(QStringLiteral("ID;RPE\n9007199254740993;0,1\n"));
    ASSERT_EQ(big.rows.size(), 1u);
    EXPECT_EQ(big.rows[0].item.id, 1003) << texts(big).join(QLatin1Char('\n')).toStdString();
}

TEST_F(MessImportTest, DatesAndTimesAsInstrumentsWriteThem)
{
    const QDateTime noonCell = fb::wallClock(QDate(2024, 9, 2), QTime(12, 0)); // a date cell with a time
    struct Case {
        QVariant datum, uhrzeit;
        const char* expected; // the measurement's date and time, or the fault
    } cases[] = {
        {QStringLiteral("03.09.2024"), QStringLiteral("07:15"), "2024-09-03 07:15:00"},
        {QStringLiteral("3.9.2024"), QStringLiteral("7:15:30"), "2024-09-03 07:15:30"},
        {QStringLiteral("02.09.24"), QString(), "2024-09-02 00:00:00"},
        {QStringLiteral("2024-09-02"), QStringLiteral("7.05"), "2024-09-02 07:05:00"},
        {QStringLiteral("02/09/2024"), QString(), "2024-09-02 00:00:00"},
        {QStringLiteral("02.09.2024  07:15"), QString(), "2024-09-02 07:15:00"},
        {QStringLiteral("02.09.2024 07:15:09"), QStringLiteral("08:00"), "2024-09-02 07:15:09"}, // the date cell's time counts
        {QString(), QStringLiteral("07:15"), "2024-09-03 08:00:00"},                              // no date: the import's time
        {QDate(2024, 9, 2), 0.3125, "2024-09-02 07:30:00"},
        {noonCell, QString(), "2024-09-02 12:00:00"},
        {noonCell, QStringLiteral("09:00"), "2024-09-02 12:00:00"},
        {QStringLiteral("31.02.2024"), QString(), "„31.02.2024“ ist kein Datum (TT.MM.JJJJ)."},
        {QStringLiteral("2.9.202"), QString(), "„2.9.202“ ist kein Datum (TT.MM.JJJJ)."},
        {QStringLiteral("2024-9-2"), QString(), "„2024-9-2“ ist kein Datum (TT.MM.JJJJ)."},
        {QStringLiteral("2/9/2024"), QString(), "„2/9/2024“ ist kein Datum (TT.MM.JJJJ)."},
        {QStringLiteral("02.09.2024 25:00"), QString(), "„02.09.2024 25:00“ ist kein Datum (TT.MM.JJJJ)."},
        {QStringLiteral("02.09.2024 7:5"), QString(), "„02.09.2024 7:5“ ist kein Datum (TT.MM.JJJJ)."},
        {QStringLiteral("02.09.2024"), QStringLiteral("7:5"), "„7:5“ ist keine Uhrzeit (HH:MM)."},
        {QStringLiteral("02.09.2024"), QStringLiteral("24:00"), "„24:00“ ist keine Uhrzeit (HH:MM)."},
        {QStringLiteral("02.09.2024"), QStringLiteral("7:15 Uhr"), "„7:15 Uhr“ ist keine Uhrzeit (HH:MM)."},
        {QStringLiteral("02.09.2024"), QStringLiteral("7:15:"), "„7:15:“ ist keine Uhrzeit (HH:MM)."},
        // misread cells: no measurement is that old
        {QStringLiteral("01.01.0001"), QString(), "Das Datum 01.01.0001 liegt vor 1990; so alt ist keine Messung."},
        {QDate(1899, 12, 30), QString(), "Das Datum 30.12.1899 liegt vor 1990; so alt ist keine Messung."}, // spreadsheet day 0
        {QDate(257, 3, 1), QString(), "Das Datum 01.03.0257 liegt vor 1990; so alt ist keine Messung."},
        {QStringLiteral("31.12.1989"), QString(), "Das Datum 31.12.1989 liegt vor 1990; so alt ist keine Messung."},
        {QStringLiteral("01.01.1990"), QStringLiteral("08:00"), "1990-01-01 08:00:00"},
    };
    context = messContext(*dm, 101);
    for (const Case& c : cases) {
        SCOPED_TRACE(exporter::cellText(c.datum).toStdString() + " / " + exporter::cellText(c.uhrzeit).toStdString());
        Sheet s;
        s.rows = {{QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), QStringLiteral("Nr."), QStringLiteral("RPE")},
                  {c.datum, c.uhrzeit, QVariant(qint64(2)), QStringLiteral("0,1")}};
        const MessPlan p = planMessImport(s, guessMessMapping(s).mapping, context);
        ASSERT_EQ(p.rows.size(), 1u);
        if (p.rows[0].status == MessStatus::Ok)
            EXPECT_EQ(p.rows[0].pruefdatum.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString::fromUtf8(c.expected));
        else
            EXPECT_EQ(texts(p).join(QLatin1Char('\n')).section(QLatin1Char('|'), 2), QString::fromUtf8(c.expected));
    }
}

TEST_F(MessImportTest, WritesJudgedByTheItemsClassAndOwnLimitAndMarksDisagreement)
{
    // the band saw has a 20 m cable: its own limit 0,50 Ohm
    exec(QStringLiteral("UPDATE PRUEFLINGE SET VARIABEL = 1, LAENGE = 20, GRENZWERT0 = 0.5 WHERE ID = 1003"));
    const MessPlan p = plan(QStringLiteral(
        "Datum;Uhrzeit;Nr.;Sicht;RPE/Ohm;RISO/MOhm;IEA/mA;Funktion;Ergebnis;Bemerkung\n"
        "03.09.2024;09:15;21;i.O.;0,45;>500;<0,01;i.O.;bestanden;\n"       // 0,45 within its own limit
        "03.09.2024;09:20;2;OK;;1,5;0,1;OK;bestanden;Gehäuse geklebt\n"    // class II: 1,5 MOhm fails
        "03.09.2024;09:25;3;n.i.O.;;;;OK;n.i.O.;\n"                        // visual check failed, agreed
        "03.09.2024;09:30;12;OK;0,12;;;;;\n"));                            // functional check not done
    ASSERT_EQ(p.rows.size(), 4u);
    EXPECT_EQ(p.toWrite(), 4) << texts(p).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(p.rows[0].bestanden);
    EXPECT_FALSE(p.rows[0].abweichung());
    EXPECT_FALSE(p.rows[1].bestanden);
    EXPECT_TRUE(p.rows[1].abweichung()) << "the instrument passed what fails here";
    EXPECT_FALSE(p.rows[2].bestanden);
    EXPECT_FALSE(p.rows[2].abweichung());
    EXPECT_FALSE(p.rows[3].bestanden) << "an empty check is not measured, so not passed";
    EXPECT_FALSE(p.rows[3].geraet.has_value());

    const qint64 before = measurements();
    EXPECT_EQ(writeMessImport(*dm, context, p), 4);
    EXPECT_EQ(measurements(), before + 4);
    EXPECT_EQ(column(1003, "PRUEFDATUM"), QStringLiteral("2024-09-03 09:15:00.000"));
    EXPECT_EQ(column(1003, "SCHUTZLEITWIDERSTAND"), QStringLiteral("0.4500"));
    EXPECT_EQ(column(1003, "SCHUTZLEITWIDERSTAND_BESTANDEN"), QStringLiteral("1"));
    EXPECT_EQ(column(1003, "ISOLATIONSPRUEFUNG"), QStringLiteral("500.0000"));
    EXPECT_EQ(column(1003, "ERSATZABLEITSTROM_BESTANDEN"), QStringLiteral("1"));
    EXPECT_EQ(column(1003, "DIFFERENZSTROM"), QStringLiteral("NULL"));
    EXPECT_EQ(column(1003, "DIFFERENZSTROM_BESTANDEN"), QStringLiteral("NULL"));
    EXPECT_EQ(column(1003, "BEMERKUNG"), QStringLiteral("NULL"));
    EXPECT_EQ(column(1001, "ISOLATIONSPRUEFUNG_BESTANDEN"), QStringLiteral("0"));
    EXPECT_EQ(column(1001, "BEMERKUNG"), QStringLiteral("Gehäuse geklebt\nPrüfgerät: bestanden"));
    EXPECT_EQ(column(1004, "SICHTPRUEFUNG_BESTANDEN"), QStringLiteral("0"));
    EXPECT_EQ(column(1004, "BEMERKUNG"), QStringLiteral("NULL")) << "agreement is not noted";
    EXPECT_EQ(column(1002, "FUNKTIONSPRUEFUNG_BESTANDEN"), QStringLiteral("NULL"));

    // without a date: the import time; without check columns: the checks are not recorded,
    // never passed, and the measurement is not passed until someone records them
    const MessPlan q = plan(QStringLiteral("Nr.;RPE\n1;0,2\n"), 100, MessMatch::Nummer, true);
    ASSERT_EQ(q.toWrite(), 1) << texts(q).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(q.rows[0].pruefdatum, fb::wallClock(QDate(2024, 9, 3), QTime(8, 0)));
    EXPECT_FALSE(q.rows[0].sicht.has_value());
    EXPECT_FALSE(q.rows[0].funktion.has_value());
    EXPECT_FALSE(q.rows[0].bestanden);
}

TEST_F(MessImportTest, ABoundIsStoredWithItsMark)
{
    const MessPlan p = plan(QStringLiteral("Nr.;Sicht;RPE;RISO;IEA;Funktion\n21;OK;0,1;>500 MOhm;<0,01 mA;OK\n"));
    ASSERT_EQ(p.toWrite(), 1) << texts(p).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(writeMessImport(*dm, context, p), 1);
    EXPECT_EQ(column(1003, "ISOLATIONSPRUEFUNG"), QStringLiteral("500.0000"));
    EXPECT_EQ(column(1003, "ISOLATIONSPRUEFUNG_VZ"), QStringLiteral(">"));
    EXPECT_EQ(column(1003, "ERSATZABLEITSTROM_VZ"), QStringLiteral("<"));
    EXPECT_EQ(column(1003, "SCHUTZLEITWIDERSTAND_VZ"), QStringLiteral("NULL"));
}

TEST(MessImportHeadings, EachCurrentHeadingNamesItsMethod)
{
    struct Case {
        const char* heading;
        const char* verfahren;
    } cases[] = {
        {"IPE", "direkt"},          {"IPE [mA]", "direkt"},     {"Schutzleiterstrom (mA)", "direkt"},
        {"IEA", "Ersatzableitstrom"}, {"IEA/mA", "Ersatzableitstrom"}, {"Ersatzableitstrom", "Ersatzableitstrom"},
        {"IDI", "Differenzstrom"},  {"Differenzstrom mA", "Differenzstrom"},
        {"IB", ""},                 {"RISO", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verfahrenDerUeberschrift(QString::fromUtf8(c.heading)), QString::fromUtf8(c.verfahren)) << c.heading;
}

TEST_F(MessImportTest, TheMethodOfTheProtectiveConductorCurrentIsStoredBesideItsValue)
{
    struct Case {
        const char* heading;
        const char* stored;
    } cases[] = {{"IPE", "direkt"}, {"IEA", "Ersatzableitstrom"}, {"Schutzleiterstrom", "direkt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        exec(QStringLiteral("DELETE FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = 101"));
        const MessPlan p = plan(QStringLiteral("Nr.;Sicht;RPE;%1;Funktion\n21;OK;0,1;0,4 mA;OK\n2;OK;0,1;;OK\n").arg(QString::fromUtf8(c.heading)));
        ASSERT_EQ(p.toWrite(), 2) << texts(p).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(writeMessImport(*dm, context, p), 2);
        EXPECT_EQ(column(1003, "ERSATZABLEITSTROM"), QStringLiteral("0.4000"));
        EXPECT_EQ(column(1003, "SCHUTZLEITERSTROM_VERFAHREN"), QString::fromUtf8(c.stored));
        EXPECT_EQ(column(1001, "SCHUTZLEITERSTROM_VERFAHREN"), QStringLiteral("NULL")); // no current measured
    }
}

TEST_F(MessImportTest, ReimportAddsNothingAndAnotherTimeIsAFaultUnlessReplacing)
{
    const QString csv = QStringLiteral("Datum;Uhrzeit;Nr.;RPE;RISO\n"
                                       "03.09.2024;09:15;21;0,1;100\n"
                                       "03.09.2024;09:20;2;;5\n"
                                       "02.09.2024;14:30;1;0,2;\n"    // the drill: as stored
                                       "03.09.2024;07:00;1;0,2;\n");  // ...and a later re-test
    MessPlan first = plan(csv);
    // the drill's later row counts, the earlier is replaced by it; the later one meets the
    // stored autumn measurement of another time
    EXPECT_EQ(texts(first), (QStringList{QStringLiteral("4||Ersetzt durch Zeile 5 (spätere Messung desselben Prüflings)."),
                                         QStringLiteral("5|Spalte C (Prüfling)|Prüfling wurde in dieser Prüfung schon gemessen")}));
    EXPECT_EQ(first.rows[2].status, MessStatus::Replaced);
    EXPECT_EQ(first.rows[3].status, MessStatus::Fault);
    EXPECT_EQ(first.toWrite(), 2);
    EXPECT_EQ(first.faultyRows(), 1);
    const qint64 before = measurements();
    EXPECT_EQ(writeMessImport(*dm, context, first), 2);
    EXPECT_EQ(measurements(), before + 2);

    // the same file again: nothing new
    const MessPlan again = plan(csv);
    EXPECT_EQ(again.toWrite(), 0);
    EXPECT_EQ(again.rows[0].status, MessStatus::Imported);
    EXPECT_EQ(again.rows[1].status, MessStatus::Imported);
    EXPECT_TRUE(texts(again).contains(QStringLiteral("2||schon importiert")));
    EXPECT_EQ(writeMessImport(*dm, context, again), 0);
    EXPECT_EQ(measurements(), before + 2);

    // "Vorhandene Messungen ersetzen": the drill's stored measurement takes the re-test
    const MessPlan replacing = plan(csv, 101, MessMatch::Nummer, true);
    EXPECT_EQ(replacing.toWrite(), 1);
    EXPECT_TRUE(replacing.rows[3].ersetzt);
    EXPECT_EQ(writeMessImport(*dm, context, replacing), 1);
    EXPECT_EQ(measurements(), before + 2);
    EXPECT_EQ(column(1000, "PRUEFDATUM"), QStringLiteral("2024-09-03 07:00:00.000"));
    EXPECT_EQ(column(1000, "SCHUTZLEITWIDERSTAND"), QStringLiteral("0.2000"));
}

TEST_F(MessImportTest, FaultsNameRowAndColumn)
{
    const MessPlan p = plan(QStringLiteral("Datum;Uhrzeit;Nr.;Sicht;RPE;RISO;Ergebnis\n"
                                           "31.02.2024;;21;OK;0,1;;OK\n"
                                           "03.09.2024;25:00;3;vielleicht;0,1 mA;;OK\n"
                                           "04.09.2024;;12;OK;;;gut\n"
                                           "03.09.2024;;2;OK;;<5;OK\n"));
    EXPECT_EQ(texts(p), (QStringList{
                            QStringLiteral("2|Spalte A (Datum)|„31.02.2024“ ist kein Datum (TT.MM.JJJJ)."),
                            QStringLiteral("3|Spalte B (Uhrzeit)|„25:00“ ist keine Uhrzeit (HH:MM)."),
                            QStringLiteral("3|Spalte D (Sichtprüfung)|„vielleicht“ ist kein Prüfergebnis (z. B. OK, i.O., bestanden / n.i.O., Fehler)."),
                            QStringLiteral("3|Spalte E (Schutzleiterwiderstand)|„0,1 mA“: die Einheit „mA“ passt nicht zum Schutzleiterwiderstand (gespeichert in Ohm)."),
                            QStringLiteral("4|Spalte A (Datum)|Das Datum 04.09.2024 liegt in der Zukunft."),
                            QStringLiteral("4|Spalte G (Ergebnis des Prüfgeräts)|„gut“ ist kein Prüfergebnis (z. B. OK, bestanden / n.i.O., Fehler)."),
                            QStringLiteral("5|Spalte F (Isolationswiderstand)|„<5“ sagt nicht, ob der Grenzwert eingehalten ist."),
                        }));
    EXPECT_EQ(p.toWrite(), 0);
    EXPECT_EQ(p.faultyRows(), 4);
}

TEST_F(MessImportTest, ValuesBeyondRangeInTheStoredUnitAreRefusedByRowAndColumn)
{
    QFile f(QStringLiteral(OHMVISTA_FIXTURES "/hostile/messwerte_ueberlauf.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const MessPlan p = plan(QString::fromUtf8(f.readAll()));
    EXPECT_EQ(texts(p), (QStringList{
                            QStringLiteral("2|Spalte C (Schutzleiterwiderstand)|„1844674,4073709552 GOhm“ ist als Messwert zu groß (höchstens 99.999.999 Ohm)."),
                            QStringLiteral("3|Spalte C (Schutzleiterwiderstand)|„1000000 GOhm“ ist als Messwert zu groß (höchstens 99.999.999 Ohm)."),
                            QStringLiteral("4|Spalte D (Isolationswiderstand)|„99999999 GOhm“ ist als Messwert zu groß (höchstens 99.999.999 MOhm)."),
                            QStringLiteral("5|Spalte C (Schutzleiterwiderstand)|„0,1 GΩ“ ist als Messwert zu groß (höchstens 99.999.999 Ohm)."),
                        }));
    EXPECT_EQ(p.toWrite(), 0);
}

// A message quotes a cell as a short excerpt without control characters: no 10,000
// characters again, no NUL on standard error.
TEST_F(MessImportTest, MessagesQuoteAShortCleanedExcerpt)
{
    context = messContext(*dm, 101);
    Sheet s;
    const QString huge = QString(10000, QLatin1Char('x'));
    s.rows = {{QStringLiteral("SN"), QStringLiteral("RPE")},
              {QStringLiteral("SN-100"), huge},
              {QString::fromUtf8("A\0B", 3), QStringLiteral("0,1")}};
    MessMapping m = guessMessMapping(s).mapping;
    m.match = MessMatch::Seriennr;
    const MessPlan p = planMessImport(s, m, context);
    const QStringList t = texts(p);
    ASSERT_EQ(t.size(), 2) << t.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t[0], QStringLiteral("2|Spalte B (Schutzleiterwiderstand)|„") + QString(59, QLatin1Char('x')) + QStringLiteral("…“ ist kein Messwert."));
    EXPECT_EQ(t[1], QStringLiteral("3|Spalte A (Prüfling)|Einen Prüfling mit Seriennummer „A␀B“ gibt es im Objekt dieser Prüfung nicht."));
}

TEST_F(MessImportTest, UnknownItemsAreMadeFromTheRowWhenAsked)
{
    const QString csv = QStringLiteral("Nr.;Bezeichnung;SK;RISO\n40;Wasserkocher;2;1,5\n40;Wasserkocher;2;2,5\n");
    EXPECT_EQ(plan(csv).faultyRows(), 2) << "off by default";
    const MessPlan p = plan(csv, 101, MessMatch::Nummer, false, true);
    ASSERT_EQ(p.toWrite(), 1) << texts(p).join(QLatin1Char('\n')).toStdString();
    const MessRow& r = p.rows[1];
    EXPECT_TRUE(r.neu);
    EXPECT_EQ(r.item.schutzklasse, QStringLiteral("II"));
    EXPECT_EQ(r.flags[size_t(Messwert::Isolation)], std::optional<bool>(true)) << "2,5 MOhm passes class II";
    EXPECT_FALSE(r.bestanden) << "the file has no visual and functional check";
    EXPECT_EQ(writeMessImport(*dm, context, p), 1);
    const qint64 id = scalar(QStringLiteral("SELECT ID FROM PRUEFLINGE WHERE OBJEKTE_ID = 10 AND NUMMER = 40"));
    EXPECT_GE(id, 5000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PRUEFINTERVAL FROM PRUEFLINGE WHERE ID = %1").arg(id)), context.defaultIntervall);
    EXPECT_EQ(column(int(id), "ISOLATIONSPRUEFUNG"), QStringLiteral("2.5000"));

    // by serial number: the next free number of the object
    const MessPlan s = plan(QStringLiteral("SN;RPE\nNEU-1;0,1\n"), 101, MessMatch::Seriennr, false, true);
    ASSERT_EQ(s.toWrite(), 1);
    EXPECT_EQ(s.rows[0].item.nummer, std::optional<qint64>(41));
    // a label code names an ID that cannot be made
    EXPECT_EQ(plan(QStringLiteral("ID;RPE\nOV-77;0,1\n"), 101, MessMatch::Code, false, true).faultyRows(), 1);
}

TEST_F(MessImportTest, ADatabaseErrorWritesNothing)
{
    // the database refuses the third row
    exec(QStringLiteral("CREATE EXCEPTION E_TEST 'abgelehnt'"));
    exec(QStringLiteral("CREATE TRIGGER T_TEST FOR PRUEFSCHRITTE BEFORE INSERT AS BEGIN "
                        "IF (NEW.PRUEFLINGE_ID = 1004) THEN EXCEPTION E_TEST; END"));
    const MessPlan p = plan(QStringLiteral("Nr.;RPE\n21;0,1\n40;0,1\n3;0,1\n"), 101, MessMatch::Nummer, false, true);
    ASSERT_EQ(p.toWrite(), 3);
    const qint64 before = measurements();
    const qint64 items = scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE"));
    EXPECT_ANY_THROW(writeMessImport(*dm, context, p));
    EXPECT_EQ(measurements(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE")), items) << "the new item went with it";
    // the data module's own transaction still works
    exec(QStringLiteral("UPDATE PRUEFLINGE SET ORT = 'Flur' WHERE ID = 1003"));
}

TEST_F(MessImportTest, ProfilesAreKeptByName)
{
    MessMapping m;
    m[MessField::Pruefling] = 2;
    m[MessField::Isolation] = 5;
    m.unit[1] = QStringLiteral("kOhm");
    m.headerRows = 0;
    m.match = MessMatch::Seriennr;
    saveMessProfile(dm->Settings(), QStringLiteral("Secutest/Pro [alt]"), m);
    saveMessProfile(dm->Settings(), QStringLiteral("Benning"), MessMapping());
    EXPECT_EQ(messProfileNames(dm->Settings()), (QStringList{QStringLiteral("Benning"), QStringLiteral("Secutest/Pro [alt]")}));
    const std::optional<MessMapping> back = loadMessProfile(dm->Settings(), QStringLiteral("Secutest/Pro [alt]"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->column, m.column);
    EXPECT_EQ(back->unit, m.unit);
    EXPECT_EQ(back->headerRows, 0);
    EXPECT_EQ(back->match, MessMatch::Seriennr);
    removeMessProfile(dm->Settings(), QStringLiteral("Benning"));
    EXPECT_EQ(messProfileNames(dm->Settings()), QStringList{QStringLiteral("Secutest/Pro [alt]")});
    EXPECT_FALSE(loadMessProfile(dm->Settings(), QStringLiteral("Benning")));
    // stored by the fields' names, not by their position
    const QString stored = dm->Settings().readString(QStringLiteral("MessimportProfile"), QString());
    EXPECT_TRUE(stored.contains(QStringLiteral("\"isolation\":5"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("\"pruefling\":2"))) << stored.toStdString();

    // the columns a file lacks
    Sheet narrow;
    narrow.rows = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("d")}};
    EXPECT_EQ(missingMessColumns(narrow, m), QStringList{QStringLiteral("Spalte F (Isolationswiderstand)")});
    narrow.rows[1].resize(6);
    EXPECT_EQ(missingMessColumns(narrow, m), QStringList());

    // damaged: said so, and nothing saved over it
    const QString damaged = QStringLiteral("{\"Benning\": [");
    dm->Settings().writeString(QStringLiteral("MessimportProfile"), damaged);
    for (const std::function<void()>& f : std::vector<std::function<void()>>{
             [&] { messProfileNames(dm->Settings()); }, [&] { loadMessProfile(dm->Settings(), QStringLiteral("Benning")); },
             [&] { saveMessProfile(dm->Settings(), QStringLiteral("Neu"), m); }}) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const ExportError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die gespeicherten Profile der Messwert-Zuordnung sind beschädigt"))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(dm->Settings().readString(QStringLiteral("MessimportProfile"), QString()), damaged);
}

TEST_F(MessImportTest, AProfileSavedByPositionIsReadAndSavedAgainByName)
{
    // as profiles were saved before: fourteen columns by position, five units by position
    dm->Settings().writeString(QStringLiteral("MessimportProfile"),
                               QStringLiteral("{\"Alt\":{\"spalten\":[0,1,2,-1,-1,3,4,5,6,-1,7,8,9,10],"
                                              "\"einheiten\":[\"mOhm\",\"\",\"uA\",\"\",\"\"],\"ueberschrift\":true,\"zuordnung\":\"code\"}}"));
    const std::optional<MessMapping> m = loadMessProfile(dm->Settings(), QStringLiteral("Alt"));
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[MessField::Datum], 0);
    EXPECT_EQ((*m)[MessField::Pruefling], 2);
    EXPECT_EQ((*m)[MessField::Bezeichnung], -1);
    EXPECT_EQ((*m)[MessField::Sicht], 3);
    EXPECT_EQ((*m)[MessField::Schutzleiter], 4);
    EXPECT_EQ((*m)[MessField::Differenz], -1);
    EXPECT_EQ((*m)[MessField::Beruehrung], 7);
    EXPECT_EQ((*m)[MessField::Funktion], 8);
    EXPECT_EQ((*m)[MessField::Bemerkung], 10);
    EXPECT_EQ(m->unit[size_t(Messwert::Schutzleiter)], QStringLiteral("mOhm"));
    EXPECT_EQ(m->unit[size_t(Messwert::Ersatzableit)], QStringLiteral("uA"));
    EXPECT_EQ(m->match, MessMatch::Code);
    const QString stored = dm->Settings().readString(QStringLiteral("MessimportProfile"), QString());
    EXPECT_FALSE(stored.contains(QLatin1Char('['))) << stored.toStdString();
    const std::optional<MessMapping> again = loadMessProfile(dm->Settings(), QStringLiteral("Alt"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->column, m->column);
    EXPECT_EQ(again->unit, m->unit);
}

} // namespace
