#include "export/tables.h"

#include "data/bewertung.h"
#include "data/dataset/formats.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "export/csvwriter.h"
#include "export/workbookwriter.h"

namespace exporter {

namespace {

Cell textCell(const fb::Value& v)
{
    return Cell::of(v.isNull() ? QString() : v.toString().trimmed());
}

Cell dateCell(const fb::Value& v)
{
    return v.isNull() ? Cell() : Cell::dateOf(v.toDateTime().date());
}

Cell decimalCell(const fb::Value& v, int places)
{
    return v.isNull() ? Cell() : Cell::decimal(v.toDouble(), places);
}

Cell wholeCell(const fb::Value& v)
{
    return v.isNull() ? Cell() : Cell::integer(v.toDecimal(0).raw());
}

} // namespace

Table prueflingeTable(TfrmDM& dm, int objektId)
{
    Table t;
    t.headers = QStringList{QStringLiteral("Nummer"),       QStringLiteral("Bezeichnung"),        QStringLiteral("Ort"),
                            QStringLiteral("Serien-Nr."),   QStringLiteral("Hersteller"),         QStringLiteral("Schutzklasse"),
                            QStringLiteral("Intervall (Monate)"), QStringLiteral("Leitungslänge (m)"), QStringLiteral("Bemerkung"),
                            QStringLiteral("Letzte Prüfung"), QStringLiteral("Nächste Prüfung")};
    t.widths = {9, 30, 22, 16, 18, 12, 10, 10, 30, 14, 14};
    ds::Query q(&dm.Database, &dm.Transaction);
    q.setSQL(QStringLiteral(
        "SELECT L.NUMMER, L.BEZEICHNUNG, L.ORT, L.SERIENNR, L.HERSTELLER, L.SCHUTZKLASSE, L.PRUEFINTERVAL, L.VARIABEL, L.LAENGE, "
        "L.BEMERKUNG, M.LETZTE, DATEADD(MONTH, L.PRUEFINTERVAL, M.LETZTE) "
        "FROM PRUEFLINGE L LEFT JOIN (SELECT PRUEFLINGE_ID, MAX(PRUEFDATUM) AS LETZTE FROM PRUEFSCHRITTE GROUP BY PRUEFLINGE_ID) M "
        "ON M.PRUEFLINGE_ID = L.ID WHERE L.OBJEKTE_ID = ? ORDER BY L.NUMMER, L.ID"));
    q.setParam(0, fb::Value(objektId));
    q.exec();
    while (!q.eof()) {
        const bool variabel = q.value(7).toBool();
        t.rows.push_back({wholeCell(q.value(0)), textCell(q.value(1)), textCell(q.value(2)), textCell(q.value(3)), textCell(q.value(4)),
                          textCell(q.value(5)), q.value(6).isNull() ? Cell() : Cell::integer(q.value(6).toInt64()),
                          variabel ? decimalCell(q.value(8), 1) : Cell(), textCell(q.value(9)), dateCell(q.value(10)),
                          dateCell(q.value(11))});
        q.next();
    }
    return t;
}

Table ergebnisTable(TfrmDM& dm, ds::DataSet& rows)
{
    Table t;
    t.headers = QStringList{QStringLiteral("Nummer"),    QStringLiteral("Bezeichnung"),     QStringLiteral("Ort"),
                            QStringLiteral("Schutzklasse"), QStringLiteral("Prüfdatum"), QStringLiteral("Nächste Prüfung"),
                            QStringLiteral("Sichtprüfung")};
    t.widths = {9, 30, 22, 12, 12, 14, 12};
    // each value with the limit it was judged by
    for (const MesswertInfo& m : messwerte()) {
        const QString u = dm.GetGrenzwert(int(m.id)).Bez2.trimmed();
        const QString titel = QString::fromUtf8(m.exportTitel);
        t.headers << titel + (u.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(u)) << QStringLiteral("Grenzwert ") + titel;
        t.widths.insert(t.widths.end(), {14, 16});
    }
    t.headers << QStringLiteral("Funktionsprüfung") << QStringLiteral("Ergebnis") << QStringLiteral("Bemerkung")
              << QStringLiteral("Prüfspannung Isolation (V)") << QStringLiteral("Messverfahren Schutzleiterstrom");
    t.widths.insert(t.widths.end(), {14, 14, 40, 14, 18});
    if (!rows.isActive())
        return t;
    auto f = [&rows](const char* name) { return rows.fieldByName(QString::fromLatin1(name)).value(); };
    auto flag = [](const fb::Value& v) {
        return Cell::of(v.isNull() ? QString() : v.toBool() ? QStringLiteral("Bestanden") : QStringLiteral("Fehler"));
    };
    for (rows.first(); !rows.eof(); rows.next()) {
        const bool bestanden = dm.calcPruefungBestanden(rows);
        const PrueflingDaten p = TfrmDM::prueflingDatenDerZeile(rows);
        std::vector<Cell> row{wholeCell(f("PRUEFLING_NUMMER")), textCell(f("PRUEFLING_BEZEICHNUNG")), textCell(f("PRUEFLING_ORT")),
                              textCell(f("PRUEFLING_SCHUTZKLASSE")), dateCell(f("PRUEFDATUM")),
                              // a failed item has no next date: it is due after its repair
                              bestanden ? dateCell(f("PRUEFDATUM_NEXT")) : Cell(), flag(f("SICHTPRUEFUNG_BESTANDEN"))};
        for (const MesswertInfo& m : messwerte()) {
            const fb::Value v = f(m.spalte);
            const QString zeichen = f(m.zeichen).toString().trimmed();
            // a bound stays a bound: "> 500,00"
            row.push_back(zeichen.isEmpty() || v.isNull() ? decimalCell(v, 2)
                                                          : Cell::of(zeichen + QLatin1Char(' ') + ds::formatFixed(v.toDouble(), 0, 2)));
            row.push_back(Cell::of(grenzeText(m.id, p, dm.GetGrenzwert(int(m.id)))));
        }
        row.push_back(flag(f("FUNKTIONSPRUEFUNG_BESTANDEN")));
        row.push_back(Cell::of(bestanden ? QStringLiteral("Bestanden") : QStringLiteral("Nicht bestanden")));
        row.push_back(textCell(f("BEMERKUNG")));
        row.push_back(wholeCell(f(kPruefspannungSpalte)));
        row.push_back(textCell(f(kVerfahrenSpalte)));
        t.rows.push_back(std::move(row));
    }
    return t;
}

void writeTable(const Table& table, const QString& path, const QString& sheetName)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        writeWorkbook(table, path, sheetName);
    } else {
        CsvWriter w;
        w.addTable(table);
        w.save(path);
    }
}

} // namespace exporter
