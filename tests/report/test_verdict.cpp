// One verdict on every path: a table of measurements (each class, values at and just past
// each limit, values that do not apply to a class, missing checks, bounds) entered through
// the measurement rules as the window enters them and through the instrument import, then
// read back through the stored flags, the status column, the due list, the labels, the
// protocol data and the results export. Every path must say the same.
#include "common/dm_fixture.h"
#include "data/faelligkeiten.h"
#include "export/messimport.h"
#include "export/tables.h"
#include "report/engine/labels.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* klasse;
    double grenzwert0;
    const char* werte[kMesswerte]; // as an instrument writes them; nullptr: not measured
    const char* sicht;             // "OK", "n.i.O." or nullptr: not recorded
    const char* funktion;
    bool bestanden;
};

// The limits of a new database: class I RPE by the item, RISO 1, IEA 3,5, IDI 3,5, IB 0,5;
// class II RISO 2, IEA 0,5, IDI 0,5, IB 0,5; class III RISO 0,25, IEA 0,5, IB 0,5; any other
// class RPE by the item, RISO 2, IEA 0,5, IB 0,5.
const Case kCases[] = {
    {"I", 0.3, {"0,30", "1,00", "3,50", "3,50", "0,50"}, "OK", "OK", true},
    {"I", 0.3, {"0,31", nullptr, nullptr, nullptr, nullptr}, "OK", "OK", false},
    {"I", 0.3, {nullptr, "0,99", nullptr, nullptr, nullptr}, "OK", "OK", false},
    {"I", 0.3, {nullptr, nullptr, "3,51", nullptr, nullptr}, "OK", "OK", false},
    {"I", 0.3, {nullptr, nullptr, nullptr, "3,51", nullptr}, "OK", "OK", false},
    {"I", 0.3, {nullptr, nullptr, nullptr, nullptr, "0,51"}, "OK", "OK", false},
    {"I", 0.5, {"0,45", nullptr, nullptr, nullptr, nullptr}, "OK", "OK", true}, // a 20 m cable
    {"II", 0.3, {"0,50", "2,00", "0,50", "0,50", "0,50"}, "OK", "OK", true},    // no protective conductor
    {"II", 0.3, {nullptr, "1,99", nullptr, nullptr, nullptr}, "OK", "OK", false},
    {"II", 0.3, {nullptr, nullptr, "0,51", nullptr, nullptr}, "OK", "OK", false},
    {"II", 0.3, {nullptr, nullptr, nullptr, nullptr, "0,51"}, "OK", "OK", false},
    {"III", 0.3, {"5", "0,25", "0,50", "9", "0,50"}, "OK", "OK", true},         // no PE, no differential current
    {"III", 0.3, {nullptr, "0,24", nullptr, nullptr, nullptr}, "OK", "OK", false},
    {"III", 0.3, {nullptr, nullptr, "0,51", nullptr, nullptr}, "OK", "OK", false},
    {"", 0.3, {"0,31", nullptr, nullptr, nullptr, nullptr}, "OK", "OK", false},
    {"", 0.3, {nullptr, "1,99", nullptr, "9", nullptr}, "OK", "OK", false},
    {"I", 0.3, {nullptr, nullptr, nullptr, nullptr, nullptr}, "OK", "OK", true},
    {"I", 0.3, {"0,10", nullptr, nullptr, nullptr, nullptr}, "OK", nullptr, false}, // no functional check
    {"I", 0.3, {"0,10", nullptr, nullptr, nullptr, nullptr}, nullptr, "OK", false},
    {"I", 0.3, {"0,10", nullptr, nullptr, nullptr, nullptr}, "n.i.O.", "OK", false},
    // bounds, as only an instrument writes them
    {"I", 0.3, {nullptr, ">500", nullptr, nullptr, nullptr}, "OK", "OK", true},
    {"II", 0.3, {nullptr, nullptr, "<0,01", nullptr, nullptr}, "OK", "OK", true},
    {"I", 0.3, {nullptr, "<0,5", nullptr, nullptr, nullptr}, "OK", "OK", false},
    {"I", 0.3, {"<0,31", nullptr, nullptr, nullptr, nullptr}, "OK", "OK", false},
};
constexpr int kRows = int(std::size(kCases));
constexpr int kWindow = 3; // the inspection the rules enter, as the window does
constexpr int kImport = 4; // the inspection the instrument's file goes into (later)

bool hasBound(const Case& c)
{
    for (const char* w : c.werte)
        if (w && (w[0] == '<' || w[0] == '>'))
            return true;
    return false;
}

class VerdictPaths : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        exec(QStringLiteral("INSERT INTO KUNDEN (ID, AKTIV, NAME) VALUES (1, 1, 'Kunde')"));
        exec(QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, KUNDEN_ID) VALUES (10, 1, 'Halle', 1)"));
        const QString pruefung = QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, "
                                                "PRUEFGERAET, OBJEKTE_ID) VALUES (%1, '%2', '%3', '%3', 'Meier', 'S', 'G', 10)");
        exec(pruefung.arg(kWindow).arg(QStringLiteral("Frühjahr"), QStringLiteral("2025-03-01")));
        exec(pruefung.arg(kImport).arg(QStringLiteral("Herbst"), QStringLiteral("2025-09-01")));
        for (int i = 0; i < kRows; ++i)
            exec(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID, GRENZWERT0) "
                                "VALUES (%1, 'Gerät %2', %2, %3, 12, 10, %4)")
                     .arg(id(i))
                     .arg(i + 1)
                     .arg(*kCases[i].klasse ? QStringLiteral("'%1'").arg(QString::fromLatin1(kCases[i].klasse)) : QStringLiteral("NULL"))
                     .arg(kCases[i].grenzwert0));
    }
    static int id(int row) { return 2000 + row; }

    // Each row typed into a new measurement, as the measurement window enters it.
    void enterByRules()
    {
        choose(10, kWindow);
        ds::DataSet& m = *dm->dsetPruefschritte;
        for (int i = 0; i < kRows; ++i) {
            const Case& c = kCases[i];
            if (hasBound(c))
                continue;
            SCOPED_TRACE(i);
            ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), id(i)));
            m.append();
            auto check = [&m](const char* flag, const char* text) {
                ds::Field& f = m.fieldByName(QString::fromLatin1(flag));
                if (text)
                    f.setAsBoolean(QByteArray(text) == "OK");
                else
                    f.clear();
            };
            check(kSichtFlag, c.sicht);
            check(kFunktionFlag, c.funktion);
            for (const MesswertInfo& w : messwerte())
                if (const char* v = c.werte[size_t(w.id)])
                    m.fieldByName(QString::fromLatin1(w.spalte)).setAsString(QString::fromUtf8(v));
            m.post();
        }
    }

    // All rows from an instrument's file, with every column present.
    void importFile()
    {
        exporter::Sheet sheet;
        sheet.rows.push_back({QStringLiteral("Nr."), QStringLiteral("Datum"), QStringLiteral("Sicht"), QStringLiteral("RPE"),
                              QStringLiteral("RISO"), QStringLiteral("IEA"), QStringLiteral("IDI"), QStringLiteral("IB"),
                              QStringLiteral("Funktion")});
        for (int i = 0; i < kRows; ++i) {
            const Case& c = kCases[i];
            auto cell = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
            std::vector<QVariant> row{QString::number(i + 1), QStringLiteral("01.09.2025"), cell(c.sicht)};
            for (const char* w : c.werte)
                row.push_back(cell(w));
            row.push_back(cell(c.funktion));
            sheet.rows.push_back(row);
        }
        const exporter::MessGuess guess = exporter::guessMessMapping(sheet);
        ASSERT_TRUE(guess.unassigned.isEmpty()) << guess.unassigned.join(QLatin1Char('\n')).toStdString();
        const exporter::MessContext context = exporter::messContext(*dm, kImport);
        const exporter::MessPlan plan = exporter::planMessImport(sheet, guess.mapping, context);
        ASSERT_EQ(plan.toWrite(), kRows);
        ASSERT_EQ(exporter::writeMessImport(*dm, context, plan), kRows);
    }

    // What each path says of each row of an inspection: -1 where the row is not there.
    struct Verdicts {
        std::vector<int> flags, status, labels, protocol, exported;
    };
    Verdicts read(int pruefung)
    {
        Verdicts v;
        for (auto* list : {&v.flags, &v.status, &v.labels, &v.protocol, &v.exported})
            list->assign(size_t(kRows), -1);
        auto row = [](int itemId) { return size_t(itemId - 2000); };

        dm->refreshPrueflingeGemessen(pruefung);
        for (int i = 0; i < kRows; ++i) {
            const TPrueflingStatus::Status s = dm->PrueflingStatus().status(id(i));
            if (s != TPrueflingStatus::Offen)
                v.status[size_t(i)] = s == TPrueflingStatus::Bestanden;
        }
        for (const report::LabelItem& l : report::readLabelItems(*dm, pruefung, true))
            v.labels[row(l.id)] = l.bestanden;
        ds::DataSet& d = *dm->dsetReportGesamt;
        d.close();
        d.setFiltered(false);
        d.tag = 0;
        d.setParam(0, pruefung);
        d.open();
        for (d.first(); !d.eof(); d.next()) {
            const size_t r = row(int(d.fieldByName(QStringLiteral("PRUEFLING_ID")).asInteger()));
            v.protocol[r] = d.fieldByName(QStringLiteral("PruefungBestanden")).asString() == QStringLiteral("Die Prüfung wurde bestanden");
            v.flags[r] = dm->calcPruefungBestanden(d);
        }
        const exporter::Table t = exporter::ergebnisTable(*dm, d);
        const int nr = int(t.headers.indexOf(QStringLiteral("Nummer")));
        const int ergebnis = int(t.headers.indexOf(QStringLiteral("Ergebnis")));
        for (const auto& cells : t.rows)
            v.exported[size_t(cells[size_t(nr)].whole - 1)] = cells[size_t(ergebnis)].text == QStringLiteral("Bestanden");
        d.close();
        return v;
    }

    void expectSame(const Verdicts& v, bool withBounds)
    {
        for (int i = 0; i < kRows; ++i) {
            if (!withBounds && hasBound(kCases[i]))
                continue;
            SCOPED_TRACE(testing::Message() << "row " << i + 1 << ", class '" << kCases[i].klasse << "'");
            const int expected = kCases[i].bestanden;
            EXPECT_EQ(v.flags[size_t(i)], expected) << "stored flags";
            EXPECT_EQ(v.status[size_t(i)], expected) << "status column";
            EXPECT_EQ(v.labels[size_t(i)], expected) << "labels";
            EXPECT_EQ(v.protocol[size_t(i)], expected) << "protocol";
            EXPECT_EQ(v.exported[size_t(i)], expected) << "results export";
        }
    }
};

TEST_F(VerdictPaths, EveryPathGivesTheSameVerdict)
{
    enterByRules();
    importFile();
    expectSame(read(kWindow), false);
    expectSame(read(kImport), true);

    // typed and imported, a row without a bound is stored with the same flags
    for (int i = 0; i < kRows; ++i) {
        if (hasBound(kCases[i]))
            continue;
        for (const MesswertInfo& w : messwerte()) {
            const QString sql = QStringLiteral("SELECT COALESCE(%1, -1) FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = %2 AND PRUEFUNGEN_ID = %3")
                                    .arg(QString::fromLatin1(w.flag))
                                    .arg(id(i));
            EXPECT_EQ(scalar(sql.arg(kWindow)), scalar(sql.arg(kImport))) << "row " << i + 1 << " " << w.flag;
        }
    }

    // the due list judges each item by its latest measurement, the imported one
    TFaelligkeiten due(&dm->Database, &dm->Transaction);
    due.open(TFaelligkeiten::Filter{QDate(2099, 12, 31), std::nullopt, true});
    std::vector<int> dueVerdict(size_t(kRows), -1);
    ds::DataSet& d = due.dataSet();
    for (d.first(); !d.eof(); d.next())
        dueVerdict[size_t(d.field(TFaelligkeiten::PRUEFLING_ID).asInteger() - 2000)] =
            d.field(TFaelligkeiten::ERGEBNIS).asString() == QStringLiteral("Bestanden");
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(dueVerdict[size_t(i)], int(kCases[i].bestanden)) << "due list, row " << i + 1;
}

TEST_F(VerdictPaths, AFailedItemIsDueNowAndItsProtocolGivesNoNextDate)
{
    importFile();
    // on the last day the items that passed are not due yet, those that failed are
    TFaelligkeiten due(&dm->Database, &dm->Transaction);
    due.open(TFaelligkeiten::Filter{QDate(2025, 9, 2), std::nullopt, true});
    ds::DataSet& d = due.dataSet();
    QList<int> listed;
    for (d.first(); !d.eof(); d.next()) {
        const int row = int(d.field(TFaelligkeiten::PRUEFLING_ID).asInteger() - 2000);
        listed << row;
        EXPECT_FALSE(kCases[row].bestanden) << "row " << row + 1 << " is not due before 2026";
        EXPECT_TRUE(d.field(TFaelligkeiten::UEBERFAELLIG).asBoolean()) << "shown red";
        EXPECT_EQ(d.field(TFaelligkeiten::NAECHSTE_ANZEIGE).asString(), QStringLiteral("sofort"));
    }
    int failed = 0;
    for (const Case& c : kCases)
        failed += !c.bestanden;
    EXPECT_EQ(listed.size(), failed);

    // the protocol: the next date only for a passed item, a failed one says when it may be used
    ds::DataSet& r = *dm->dsetReportGesamt;
    r.close();
    r.setFiltered(false);
    r.setParam(0, kImport);
    r.open();
    for (r.first(); !r.eof(); r.next()) {
        const int row = int(r.fieldByName(QStringLiteral("PRUEFLING_ID")).asInteger() - 2000);
        SCOPED_TRACE(row + 1);
        if (kCases[row].bestanden) {
            EXPECT_EQ(r.fieldByName(QStringLiteral("NaechstePruefung")).asString(), QStringLiteral("01.09.2026"));
            EXPECT_TRUE(r.fieldByName(QStringLiteral("Verwendungshinweis")).asString().isEmpty());
        } else {
            EXPECT_EQ(r.fieldByName(QStringLiteral("NaechstePruefung")).asString(), QStringLiteral("nach Instandsetzung"));
            EXPECT_TRUE(r.fieldByName(QStringLiteral("Verwendungshinweis")).asString().contains(QStringLiteral("Instandsetzung")));
        }
    }
}

TEST_F(VerdictPaths, TheProtocolShowsTheLimitEachValueIsJudgedByAndTheBoundAsMeasured)
{
    importFile();
    ds::DataSet& r = *dm->dsetReportGesamt;
    r.close();
    r.setFiltered(false);
    r.setParam(0, kImport);
    r.open();
    auto f = [&r](int row, const char* field) {
        EXPECT_TRUE(r.locate(QStringLiteral("PRUEFLING_ID"), 2000 + row));
        return r.fieldByName(QString::fromLatin1(field)).asString();
    };
    // class II: no protective conductor limit, the touch current's 0,50 mA shown
    EXPECT_EQ(f(7, "Grenzwert1"), QString());
    EXPECT_EQ(f(7, "Grenzwert2"), QStringLiteral("Min. 2,00 MOhm"));
    EXPECT_EQ(f(7, "Grenzwert5"), QStringLiteral("Max. 0,50 mA"));
    // class III: the equivalent leakage current's and the touch current's limits shown
    EXPECT_EQ(f(11, "Grenzwert3"), QStringLiteral("Max. 0,50 mA"));
    EXPECT_EQ(f(11, "Grenzwert4"), QString());
    EXPECT_EQ(f(11, "Grenzwert5"), QStringLiteral("Max. 0,50 mA"));
    // a 20 m cable: its own limit
    EXPECT_EQ(f(6, "Grenzwert1"), QStringLiteral("Max. 0,50 Ohm"));
    // a bound keeps its mark beside the number
    EXPECT_EQ(f(20, "ISOLATIONSPRUEFUNG_VZ"), QStringLiteral(">"));
    EXPECT_EQ(f(20, "ISOLATIONSPRUEFUNG"), QStringLiteral("500"));

    const exporter::Table t = exporter::ergebnisTable(*dm, r);
    const int riso = int(t.headers.indexOf(QStringLiteral("Isolationswiderstand (MOhm)")));
    const int risoGrenze = int(t.headers.indexOf(QStringLiteral("Grenzwert Isolationswiderstand")));
    ASSERT_GE(riso, 0);
    ASSERT_GE(risoGrenze, 0);
    EXPECT_EQ(t.rows[20][size_t(riso)].text, QStringLiteral("> 500,00"));
    EXPECT_EQ(t.rows[20][size_t(risoGrenze)].text, QStringLiteral("Min. 1,00 MOhm"));
}

} // namespace
