#include "common/dm_fixture.h"
#include "data/reportconnections.h"

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

class ReportData : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        load(QStringLiteral("reportdata.sql"));
        // the limit entries of a new database
        setLimit(0, "Max.", "Ohm", 0.3, 0.3, 0, 0);
        setLimit(1, "Min.", "MOhm", 2.0, 1.0, 2.0, 0.25);
        setLimit(2, "Max.", "mA", 0.5, 3.5, 0.5, 0);
        setLimit(3, "Max.", "mA", 3.5, 3.5, 0.5, 0);
        setLimit(4, "Max.", "mA", 0.5, 0.5, 0, 0);
    }
    void setLimit(int k, const char* bez1, const char* bez2, double wert, double wertI, double wertII, double wertIII)
    {
        TRecGrenzwert e = dm->GetGrenzwert(k);
        e.Bez1 = s(bez1);
        e.Bez2 = s(bez2);
        e.Wert = wert;
        e.Wert_I = wertI;
        e.Wert_II = wertII;
        e.Wert_III = wertIII;
        dm->Grenzwerte().SetGrenzwert(k, e);
    }
    ds::DataSet& einzel(int pruefung, int pruefling)
    {
        ds::DataSet& d = *dm->dsetReportEinzel;
        d.close();
        d.setParam(0, pruefung);
        d.setParam(1, pruefling);
        d.open();
        return d;
    }
    ds::DataSet& gesamt(int pruefung, bool filtered = false, int mode = 0)
    {
        ds::DataSet& d = *dm->dsetReportGesamt;
        d.close();
        d.setFiltered(filtered);
        d.tag = mode;
        d.setParam(0, pruefung);
        d.open();
        return d;
    }
    static QString text(const ds::DataSet& d, const char* field) { return d.fieldByName(s(field)).displayText(); }
    // The display texts of one field over all visible rows.
    static QStringList column(const ds::DataSet& d, const char* field)
    {
        QStringList out;
        const ds::Field& f = d.fieldByName(s(field));
        for (int i = 0; i < d.recordCount(); ++i)
            out << f.formatValue(d.rowValue(i, f.index()), false);
        return out;
    }
    static QStringList fields(const ds::DataSet& d, const QStringList& names)
    {
        QStringList out;
        for (const QString& n : names)
            out << d.fieldByName(n).displayText();
        return out;
    }
};

TEST_F(ReportData, RowsHoldTheViewColumnsInTheViewsOrderThenTheComputedFields)
{
    QStringList viewColumns;
    {
        fb::Statement st(&dm->Database, &dm->Transaction);
        st.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'PRUEFPROTOKOLL' "
                                  "ORDER BY RDB$FIELD_POSITION"));
        st.execute();
        while (st.fetch())
            viewColumns << st.value(0).toString();
    }
    ASSERT_EQ(viewColumns.size(), 46);
    // read beside the view: the bound marks, then item, inspection and measurement columns of
    // today's standards and the record
    const QStringList beside = {"SCHUTZLEITWIDERSTAND_VZ", "ISOLATIONSPRUEFUNG_VZ", "ERSATZABLEITSTROM_VZ", "DIFFERENZSTROM_VZ",
                                "BERUEHRUNGSTROM_VZ", "PRUEFLING_QUERSCHNITT", "PRUEFLING_HEIZLEISTUNG",
                                "PRUEFLING_EIGENE_GRENZE_FUER", "PRUEFLING_EIGENE_GRENZE", "PRUEFLING_EIGENE_GRENZE_GRUND",
                                "PRUEFUNG_PRUEFGRUNDLAGE", "PRUEFUNG_PRUEFANLASS", "PRUEFUNG_KALIBRIERUNG_BIS",
                                "SCHUTZLEITERSTROM_VERFAHREN", "ISOLATION_PRUEFSPANNUNG"};
    const QStringList computed = {"PruefgrundlageZeile", "KalibrierungZeile", "EigenerGrenzwertHinweis", "TitelIsolation",
                                  "TitelSchutzleiterstrom", "PruefungBestanden", "Ergebnis", "Bez0", "Bez1", "Bez2", "Bez3", "Bez4",
                                  "Pruefling_Laenge_Anzeige", "Pruefberichtsnummer", "Grenzwert1", "Grenzwert2",
                                  "Grenzwert3", "Grenzwert4", "Grenzwert5", "Pruefling_Grenzwert3", "NaechstePruefung",
                                  "Verwendungshinweis"};
    for (ds::DataSet* d : {dm->dsetReportEinzel, dm->dsetReportGesamt}) {
        QStringList names;
        for (int i = 0; i < d->fieldCount(); ++i)
            names << d->field(i).name();
        EXPECT_EQ(names, viewColumns + beside + computed) << d->name().toStdString();
    }
}

TEST_F(ReportData, ColumnsArePresentedAsTheLayoutsPrintThem)
{
    ds::DataSet& d = einzel(3, 101);
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(fields(d, {"KUNDE_NAME", "STRASSE", "KUNDE_PLZORT", "OBJEKT_NAME", "PRUEFUNG_BEZEICHNUNG", "PRUEFLING_NUMMER",
                         "PRUEFLING_SCHUTZKLASSE", "PRUEFLING_PRUEFINTERVAL", "BEMERKUNG", "PRUEFLING_HERSTELLER"}),
              (QStringList{"Zimmerei Holz", "Hauptstr. 1", "12345 Berlin", "Werkstatt", s("Frühjahr 2024"), "17", "I", "12",
                           "Stecker erneuert", "Bosch"}));
    EXPECT_EQ(fields(d, {"PRUEFUNG_DATUM", "PRUEFUNG_NEXTDATUM", "PRUEFDATUM", "PRUEFDATUM_NEXT"}),
              (QStringList{"01.03.2024", "01.03.2025", "01.03.2024", "01.03.2025"}));
    EXPECT_EQ(fields(d, {"SCHUTZLEITWIDERSTAND", "ISOLATIONSPRUEFUNG", "BERUEHRUNGSTROM", "PRUEFLING_GRENZWERT0", "PRUEFLING_LAENGE"}),
              (QStringList{"0,12", "1.250,50", "0,05", "0,30", "12,5"}));
    // flags: "Ja", "Nein", and nothing for a check that was not judged
    ds::DataSet& l = einzel(3, 102);
    EXPECT_EQ(fields(l, {"SICHTPRUEFUNG_BESTANDEN", "DIFFERENZSTROM_BESTANDEN", "BERUEHRUNGSTROM_BESTANDEN", "BERUEHRUNGSTROM"}),
              (QStringList{"Ja", "Nein", "", ""}));
}

TEST_F(ReportData, ComputedTextsOfEachRow)
{
    struct Case {
        int item;
        bool passed;
        const char* units;       // Bez0|...|Bez4
        const char* laenge;
        const char* nummer;
        const char* limits;      // Grenzwert1|...|Grenzwert5
        const char* grenzwert3;  // Pruefling_Grenzwert3 shown
    } cases[] = {
        {101, true, "Ohm|MOhm|mA|mA|mA", "Leitungslänge 12,5 m", "17-3",
         "Max. 0,30 Ohm|Min. 1,00 MOhm|Max 3,50 mA|Max. 3,50 mA|Max. 0,50 mA", ""},
        // differential current failed: not passed, whatever the class; class II has no
        // protective conductor and is judged against the touch current's 0,50 mA
        {102, false, "|MOhm|mA|mA|", "", "-3", "|Min. 2,00 MOhm|Max. 0,50 mA|Max. 0,50 mA|Max. 0,50 mA", ""},
        {103, true, "|MOhm|||", "Leitungslänge 10 m", "5-3", "|Min. 0,25 MOhm|Max. 0,50 mA||Max. 0,50 mA", ""},
        // nothing measured: passed, no unit at all; without a known class every limit that
        // judges is shown (the leakage current's through its number field)
        {104, true, "||||", "", "8-3", "Max. 0,30 Ohm|Min. 2,00 MOhm|||Max. 0,50 mA", "0,50"},
        {105, false, "|MOhm|||", "", "9-3", "Max. 0,30 Ohm|Min. 2,00 MOhm|||Max. 0,50 mA", "0,50"},
        {106, false, "||||", "", "3-3", "Max. 0,30 Ohm|Min. 2,00 MOhm|||Max. 0,50 mA", "0,50"},
        {107, false, "Ohm||||", "Leitungslänge 0,5 m", "4-3", "Max. 1,00 Ohm|Min. 1,00 MOhm|Max 3,50 mA|Max. 3,50 mA|Max. 0,50 mA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ds::DataSet& d = einzel(3, c.item);
        ASSERT_EQ(d.recordCount(), 1);
        EXPECT_EQ(text(d, "PruefungBestanden"), c.passed ? s("Die Prüfung wurde bestanden") : s("Die Prüfung wurde nicht bestanden"));
        EXPECT_EQ(text(d, "Ergebnis"), c.passed ? s("Keine Mängel") : s("Defekt"));
        EXPECT_EQ(fields(d, {"Bez0", "Bez1", "Bez2", "Bez3", "Bez4"}).join(QLatin1Char('|')), s(c.units));
        EXPECT_EQ(text(d, "Pruefling_Laenge_Anzeige"), s(c.laenge));
        EXPECT_EQ(text(d, "Pruefberichtsnummer"), s(c.nummer));
        EXPECT_EQ(fields(d, {"Grenzwert1", "Grenzwert2", "Grenzwert3", "Grenzwert4", "Grenzwert5"}).join(QLatin1Char('|')), s(c.limits));
        EXPECT_EQ(text(d, "Pruefling_Grenzwert3"), s(c.grenzwert3));
        // the same row read with the whole inspection computes the same texts
        ds::DataSet& g = gesamt(3);
        ASSERT_TRUE(g.locate(QStringLiteral("PRUEFLING_ID"), c.item));
        EXPECT_EQ(text(g, "Pruefberichtsnummer"), s(c.nummer));
        EXPECT_EQ(fields(g, {"Grenzwert1", "Grenzwert2", "Grenzwert3", "Grenzwert4", "Grenzwert5"}).join(QLatin1Char('|')), s(c.limits));
    }
}

TEST_F(ReportData, UnitsShowEvenWhenTheLimitRowsAreOpenedAfterTheReport)
{
    // the report window opens the report rows first and the limit rows after them
    for (ds::DataSet* g : {dm->dsetGrenzwert2, dm->dsetGrenzwert3, dm->dsetGrenzwert4, dm->dsetGrenzwert5})
        ASSERT_FALSE(g->isActive());
    ds::DataSet& d = gesamt(3);
    ASSERT_TRUE(d.locate(QStringLiteral("PRUEFLING_ID"), 101));
    EXPECT_EQ(fields(d, {"Bez0", "Bez1", "Bez2", "Bez3", "Bez4"}), (QStringList{"Ohm", "MOhm", "mA", "mA", "mA"}));
}

TEST_F(ReportData, UnitsAreThoseOfTheLimitsTheValuesWereJudgedBy)
{
    // a limit row gone after the connect: the protocol keeps the limits loaded with it
    exec(QStringLiteral("DELETE FROM GRENZWERTE WHERE ID = 3"));
    ds::DataSet& d = einzel(3, 102);
    EXPECT_TRUE(dm->dsetGrenzwert4->isEmpty());
    EXPECT_EQ(fields(d, {"Bez1", "Bez2", "Bez3"}), (QStringList{"MOhm", "mA", "mA"}));
}

TEST_F(ReportData, LongLimitTextsAreCutToTheirFields)
{
    setLimit(0, "Maximal zulässig", "Ohm", 0.3, 0.3, 0, 0);
    setLimit(1, "Mindestens gefordert", "Megaohm", 2.0, 1.0, 2.0, 0.25);
    setLimit(2, "Höchstens", "Milliampere", 0.5, 3.5, 0.5, 0);
    struct Case {
        int item;
        bool einzelReport;
        const char* limits;
    } cases[] = {
        // the single protocol has room for 30 characters in the insulation limit
        {101, true, "Maximal zulässig 0,3|Mindestens gefordert 1,00 Mega|Max 3,50 mA|Max. 3,50 mA|Max. 0,50 mA"},
        {101, false, "Maximal zulässig 0,3|Mindestens gefordert|Max 3,50 mA|Max. 3,50 mA|Max. 0,50 mA"},
        {102, true, "|Mindestens gefordert 2,00 Mega|Höchstens 0,50 Milli|Max. 0,50 mA|Max. 0,50 mA"},
        {102, false, "|Mindestens gefordert|Höchstens 0,50 Milli|Max. 0,50 mA|Max. 0,50 mA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << (c.einzelReport ? " einzel" : " gesamt"));
        ds::DataSet* d = &einzel(3, c.item);
        if (!c.einzelReport) {
            d = &gesamt(3);
            ASSERT_TRUE(d->locate(QStringLiteral("PRUEFLING_ID"), c.item));
        }
        EXPECT_EQ(fields(*d, {"Grenzwert1", "Grenzwert2", "Grenzwert3", "Grenzwert4", "Grenzwert5"}).join(QLatin1Char('|')),
                  s(c.limits));
    }
}

TEST_F(ReportData, ResultFilterAndOrder)
{
    // by item number (none first); the filter follows each protocol's verdict: the class II
    // item with the failed differential current and the cleared visual check both fail
    const QStringList all = {"-3", "3-3", "4-3", "5-3", "8-3", "9-3", "12-3", "17-3"};
    struct Case {
        bool filtered;
        int mode;
        QStringList shown;
    } cases[] = {
        {false, 0, all},
        {false, 1, all},
        {true, 0, all},
        {true, 1, {"5-3", "8-3", "17-3"}},
        {true, 2, {"-3", "3-3", "4-3", "9-3", "12-3"}},
        {true, 7, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filtered " << c.filtered << " mode " << c.mode);
        EXPECT_EQ(column(gesamt(3, c.filtered, c.mode), "Pruefberichtsnummer"), c.shown);
    }
    ds::DataSet& d = gesamt(3, true, 2);
    ASSERT_TRUE(d.locate(QStringLiteral("PRUEFLING_ID"), 102));
    EXPECT_EQ(text(d, "Ergebnis"), QStringLiteral("Defekt"));
    // switch and mode stay with the data set
    d.close();
    d.open();
    EXPECT_TRUE(d.filtered());
    EXPECT_EQ(d.tag, 2);
    EXPECT_EQ(d.recordCount(), 5);
}

TEST_F(ReportData, ResultFilterAgreesWithTheVerdictForEveryCheckAndClass)
{
    // inspection 20: per class one item that passed everything and one item per check that
    // failed only that check; every value is measured
    exec(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                        "VALUES (20, 'Alle Fälle', '2024-06-01', '2025-06-01', 'Meier', 'S-77', 'Secutest', 11)"));
    const char* const checks[] = {"SICHTPRUEFUNG_BESTANDEN",   "SCHUTZLEITWIDERSTAND_BESTANDEN", "ISOLATIONSPRUEFUNG_BESTANDEN",
                                  "ERSATZABLEITSTROM_BESTANDEN", "DIFFERENZSTROM_BESTANDEN",       "BERUEHRUNGSTROM_BESTANDEN",
                                  "FUNKTIONSPRUEFUNG_BESTANDEN"};
    const char* const classes[] = {"'I'", "'II'", "'III'", "'X'", "NULL"};
    QStringList columns;
    for (const char* c : checks)
        columns << s(c);
    QStringList passed, failed;
    int id = 2000;
    for (const char* klasse : classes)
        for (int failing = -1; failing < 7; ++failing) {
            ++id;
            exec(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID) VALUES (%1, 'Gerät', %1, %2, 12, 11)")
                     .arg(id)
                     .arg(QLatin1String(klasse)));
            QStringList flags;
            for (int c = 0; c < 7; ++c)
                flags << (c == failing ? QStringLiteral("0") : QStringLiteral("1"));
            exec(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SCHUTZLEITWIDERSTAND, ISOLATIONSPRUEFUNG, "
                                "ERSATZABLEITSTROM, DIFFERENZSTROM, BERUEHRUNGSTROM, %1) VALUES (%2, 20, '2024-06-01 10:00', 0.1, 5, 0.1, 0.1, 0.1, %3)")
                     .arg(columns.join(QStringLiteral(", ")))
                     .arg(id)
                     .arg(flags.join(QStringLiteral(", "))));
            (failing < 0 ? passed : failed) << QStringLiteral("%1-20").arg(id);
        }
    EXPECT_EQ(column(gesamt(20, true, 1), "Pruefberichtsnummer"), passed);
    EXPECT_EQ(column(gesamt(20, true, 2), "Pruefberichtsnummer"), failed);
    // and each listed protocol says what the list promises
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        QStringList verdicts = column(gesamt(20, true, mode), "PruefungBestanden");
        verdicts.removeDuplicates();
        EXPECT_EQ(verdicts, QStringList{mode == 1 ? QStringLiteral("Die Prüfung wurde bestanden") : QStringLiteral("Die Prüfung wurde nicht bestanden")});
    }
}

TEST_F(ReportData, NoMatchGivesNoRow)
{
    EXPECT_TRUE(einzel(3, 999).isEmpty());
    EXPECT_TRUE(einzel(0, 0).isEmpty());
    EXPECT_TRUE(gesamt(-1).isEmpty());
}

TEST_F(ReportData, LimitRowDataSets)
{
    EXPECT_TRUE(dm->dsetGrenzwert1->isActive()); // opened at connect
    EXPECT_FALSE(dm->dsetGrenzwert5->isActive());
    dm->openGrenzwertDataSets();
    const struct {
        ds::DataSet* d;
        const char* row; // ID|BEZEICHNUNG|BEZ1|WERT|BEZ2
    } cases[] = {
        {dm->dsetGrenzwert1, "0|Schutzleiterwiderstand|Max.|0,30|Ohm"},
        {dm->dsetGrenzwert2, "1|Isolationsprüfung|Min.|2,00|MOhm"},
        {dm->dsetGrenzwert3, "2|Ersatzableitstrom|Max.|0,50|mA"},
        {dm->dsetGrenzwert4, "3|Differenzstrom|Max.|3,50|mA"},
        {dm->dsetGrenzwert5, "4|Berührungsstrom|Max.|0,50|mA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d->name().toStdString());
        EXPECT_EQ(c.d->recordCount(), 1);
        EXPECT_EQ(fields(*c.d, {"ID", "BEZEICHNUNG", "BEZ1", "WERT", "BEZ2"}).join(QLatin1Char('|')), s(c.row));
        EXPECT_EQ(c.d->findField(QStringLiteral("WERT_I")) != nullptr, c.d == dm->dsetGrenzwert3);
    }
    EXPECT_EQ(text(*dm->dsetGrenzwert3, "WERT_I"), QStringLiteral("3,5000"));
    EXPECT_EQ(dm->dsrcGrenzwert1->dataSet(), dm->dsetGrenzwert1);
}

TEST_F(ReportData, NamedConnections)
{
    ReportConnections rc;
    setupReportConnections(rc, *dm);
    EXPECT_EQ(rc.names(), (QStringList{"rvDsetPruefschritte", "rvDsetAuftragnehmer", "rvDsetGrenzwert1", "rvDsetGrenzwert2",
                                       "rvDsetGrenzwert3", "rvDsetGrenzwert4", "rvDsetGrenzwert5", "rvDsetKunde", "rvDsetObjekt"}));
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetPruefschritte")), dm->dsetReportGesamt);
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetAuftragnehmer")), dm->dsetAuftragnehmer);
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetGrenzwert3")), dm->dsetGrenzwert3);
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetKunde")), dm->dsetKunden);
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetObjekt")), dm->dsetObjekte);
    // pointed elsewhere, the connection keeps its place and its new data set
    rc.set(QStringLiteral("rvDsetPruefschritte"), dm->dsetReportEinzel);
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetPruefschritte")), dm->dsetReportEinzel);
    EXPECT_EQ(rc.names().size(), 9);
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetUnbekannt")), nullptr);
    EXPECT_FALSE(rc.contains(QStringLiteral("rvdsetkunde")));
    // a data set that is gone leaves an empty connection, not a dangling one
    dm.reset();
    frmDM = nullptr;
    EXPECT_EQ(rc.get(QStringLiteral("rvDsetKunde")), nullptr);
}

TEST_F(ReportData, TheRulesReasonAndCalibrationArePrintedOnlyWhereTheInspectionNamesThem)
{
    // a stored inspection: judged and printed as it always was
    ds::DataSet& d = einzel(3, 101);
    EXPECT_EQ(text(d, "PruefgrundlageZeile"), QString());
    EXPECT_EQ(text(d, "KalibrierungZeile"), QString());
    EXPECT_EQ(text(d, "Grenzwert1"), s("Max. 0,30 Ohm"));
    EXPECT_EQ(fields(d, {"TitelIsolation", "TitelSchutzleiterstrom"}), (QStringList{"Isolationswiderstand", "Ersatzableitstrom"}));
    // method and voltage recorded: the captions name them
    exec(QStringLiteral("UPDATE PRUEFSCHRITTE SET SCHUTZLEITERSTROM_VERFAHREN = 'direkt', ISOLATION_PRUEFSPANNUNG = 500 "
                        "WHERE PRUEFLINGE_ID = 101 AND PRUEFUNGEN_ID = 3"));
    EXPECT_EQ(fields(einzel(3, 101), {"TitelIsolation", "TitelSchutzleiterstrom"}),
              (QStringList{"Isolationswiderstand 500 V", "Schutzleiterstrom, direkt"}));

    exec(QStringLiteral("UPDATE PRUEFUNGEN SET PRUEFGRUNDLAGE = '%1', PRUEFANLASS = '%2', KALIBRIERUNG_BIS = '2027-03-31' WHERE ID = 3")
             .arg(pruefgrundlageText(Pruefgrundlage::En2021), s("Wiederholungsprüfung")));
    // a 12,5 m cord of 2,5 mm² and a 6 kW heater by today's standards
    exec(QStringLiteral("UPDATE PRUEFLINGE SET QUERSCHNITT = 2.5, HEIZLEISTUNG = 6 WHERE ID = 101"));
    ds::DataSet& e = einzel(3, 101);
    EXPECT_EQ(text(e, "PruefgrundlageZeile"),
              s("Prüfgrundlage: DIN EN 50678 / DIN EN 50699 (VDE 0701 / VDE 0702):2021 · Prüfanlass: Wiederholungsprüfung"));
    EXPECT_EQ(text(e, "KalibrierungZeile"), s("Nächste Kalibrierung des Prüfgeräts: 31.03.2027"));
    EXPECT_EQ(fields(e, {"Grenzwert1", "Grenzwert2", "Grenzwert3", "Grenzwert4"}).join(QLatin1Char('|')),
              s("Max. 0,10 Ohm|Min. 0,30 MOhm|Max 6,00 mA|Max. 6,00 mA"));
}

} // namespace
