#include "data/faelligkeiten.h"

#include "app/core/clock.h"
#include "data/bewertung.h"
#include "data/dataset/query.h"

#include <QStringList>

using ds::FieldType;

namespace {

const char* const kDate = "dd.mm.yyyy";

} // namespace

TFaelligkeiten::TFaelligkeiten(fb::Connection* connection, fb::Transaction* transaction, QObject* parent)
    : QObject(parent), m_dset(std::make_unique<ds::DataSet>(QStringLiteral("dsetFaelligkeiten"), connection, transaction))
{
    ds::DataSet& d = *m_dset;
    auto text = [&d](const char* name, int size) { d.addField(QString::fromLatin1(name), FieldType::Text).setSize(size); };
    d.addField(QStringLiteral("KUNDE_ID"), FieldType::Integer);
    text("KUNDE_NAME", 60);
    d.addField(QStringLiteral("OBJEKT_ID"), FieldType::Integer);
    text("OBJEKT_NAME", 60);
    d.addField(QStringLiteral("PRUEFLING_ID"), FieldType::Integer);
    d.addField(QStringLiteral("NUMMER"), FieldType::Decimal).setScale(0);
    text("BEZEICHNUNG", 50);
    text("ORT", 50);
    text("SCHUTZKLASSE", 10);
    d.addField(QStringLiteral("PRUEFINTERVAL"), FieldType::Integer);
    d.addField(QStringLiteral("LETZTE_PRUEFUNG"), FieldType::DateTime).setDisplayFormat(QString::fromLatin1(kDate));
    d.addField(QStringLiteral("NAECHSTE_PRUEFUNG"), FieldType::DateTime).setDisplayFormat(QString::fromLatin1(kDate));
    d.addField(QStringLiteral("BESTANDEN"), FieldType::Integer);
    d.addCalcField(QStringLiteral("NAECHSTE_ANZEIGE"), FieldType::Text).setSize(20);
    d.addCalcField(QStringLiteral("ERGEBNIS"), FieldType::Text).setSize(20);
    d.addCalcField(QStringLiteral("UEBERFAELLIG"), FieldType::Boolean).setBoolTexts(QStringLiteral("Ja"), QString());
    d.addCalcField(QStringLiteral("STATUS"), FieldType::Text).setSize(20);
    // the heading of the printed list: the chosen day and the day it was made
    d.addCalcField(QStringLiteral("FAELLIG_BIS"), FieldType::Text).setSize(10);
    d.addCalcField(QStringLiteral("STAND"), FieldType::Text).setSize(10);
    // addresses on one line, without the commas of parts that are missing
    d.addCalcField(QStringLiteral("KUNDE_ANSCHRIFT"), FieldType::Text).setSize(200);
    d.addCalcField(QStringLiteral("KUNDE_TELEFON"), FieldType::Text).setSize(30);
    d.addCalcField(QStringLiteral("OBJEKT_ANSCHRIFT"), FieldType::Text).setSize(200);
    d.setAutoCommit(true);
    d.onCalcFields = [this](ds::DataSet& ds) { calcFields(ds); };
}

TFaelligkeiten::~TFaelligkeiten() = default;

QString TFaelligkeiten::selectSQL(bool einKunde, bool inaktive)
{
    // One pass over the measurements per item: the latest date, and the verdict of the
    // latest measurement carried in the lowest bit of a key that orders by time (of two
    // at the same moment the passed one counts). A correlated "latest row" lookup per item
    // costs several times as much on large files.
    QString sql = QStringLiteral(
        "SELECT k.ID AS KUNDE_ID, k.NAME AS KUNDE_NAME, o.ID AS OBJEKT_ID, o.NAME AS OBJEKT_NAME,"
        " l.ID AS PRUEFLING_ID, l.NUMMER, l.BEZEICHNUNG, l.ORT, l.SCHUTZKLASSE, l.PRUEFINTERVAL,"
        // a failed item is due again from the day it failed: it may not be used before
        " a.D AS LETZTE_PRUEFUNG, IIF(MOD(a.K, 2) = 0, a.D, DATEADD(MONTH, l.PRUEFINTERVAL, a.D)) AS NAECHSTE_PRUEFUNG,"
        " IIF(a.D IS NULL, NULL, MOD(a.K, 2)) AS BESTANDEN"
        " FROM (SELECT l.ID AS PID, MAX(s.PRUEFDATUM) AS D,"
        " MAX(DATEDIFF(MILLISECOND FROM TIMESTAMP '1900-01-01 00:00' TO s.PRUEFDATUM) * 2 + ");
    sql += messungBestandenSql(QStringLiteral("s"));
    sql += QStringLiteral(") AS K FROM PRUEFLINGE l");
    if (einKunde)
        sql += QStringLiteral(" JOIN OBJEKTE x ON x.ID = l.OBJEKTE_ID AND x.KUNDEN_ID = :KUNDE_ID");
    sql += QStringLiteral(
        " LEFT JOIN PRUEFSCHRITTE s ON s.PRUEFLINGE_ID = l.ID GROUP BY l.ID) a"
        " JOIN PRUEFLINGE l ON l.ID = a.PID"
        " JOIN OBJEKTE o ON o.ID = l.OBJEKTE_ID"
        " JOIN KUNDEN k ON k.ID = o.KUNDEN_ID"
        " WHERE (a.D IS NULL OR MOD(a.K, 2) = 0 OR CAST(DATEADD(MONTH, l.PRUEFINTERVAL, a.D) AS DATE) <= CAST(:BIS AS DATE))");
    if (!inaktive)
        sql += QStringLiteral(" AND k.AKTIV = 1 AND o.AKTIV = 1");
    sql += QStringLiteral(
        " ORDER BY k.NAME COLLATE DE_DE, k.ID, o.NAME COLLATE DE_DE, o.ID,"
        " IIF(a.D IS NULL, 0, IIF(MOD(a.K, 2) = 0, 1, 2)), DATEADD(MONTH, l.PRUEFINTERVAL, a.D), l.NUMMER, l.ID");
    return sql;
}

QDate TFaelligkeiten::defaultBis(const QDate& today)
{
    const QDate next = today.addMonths(1);
    return QDate(next.year(), next.month(), next.daysInMonth());
}

QString TFaelligkeiten::ergebnisText(const fb::Value& bestanden)
{
    if (bestanden.isNull())
        return QString();
    return bestanden.toInt64() != 0 ? QStringLiteral("Bestanden") : QStringLiteral("Nicht bestanden");
}

void TFaelligkeiten::open(const Filter& filter)
{
    ds::DataSet& d = *m_dset;
    d.close();
    m_filter = filter;
    m_today = Clock::today();
    m_bisText = filter.bis.toString(QStringLiteral("dd.MM.yyyy"));
    m_todayText = m_today.toString(QStringLiteral("dd.MM.yyyy"));
    readAnschriften();
    d.setSelectSQL(selectSQL(filter.kundeId.has_value(), filter.inaktive));
    d.setParam(QStringLiteral("BIS"), fb::Value(fb::wallClock(filter.bis)));
    if (filter.kundeId)
        d.setParam(QStringLiteral("KUNDE_ID"), fb::Value(*filter.kundeId));
    d.open();
}

void TFaelligkeiten::close()
{
    m_dset->close();
}

namespace {

// The non-empty parts joined by ", ": no stray commas for what is missing.
QString joined(std::initializer_list<QString> parts)
{
    QStringList kept;
    for (const QString& p : parts) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            kept << t;
    }
    return kept.join(QStringLiteral(", "));
}

QString plzOrt(const fb::Value& plz, const fb::Value& ort)
{
    return (plz.toString().trimmed() + QLatin1Char(' ') + ort.toString().trimmed()).trimmed();
}

} // namespace

void TFaelligkeiten::readAnschriften()
{
    m_kunden.clear();
    m_objekte.clear();
    ds::Query q(m_dset->connection(), m_dset->transaction());
    q.setSQL(QStringLiteral("SELECT ID, NAME2, STRASSE, PLZ, ORT, TELEFON FROM KUNDEN"));
    q.exec();
    for (; !q.eof(); q.next())
        m_kunden.insert(q.value(0).toInt(), {joined({q.value(1).toString(), q.value(2).toString(), plzOrt(q.value(3), q.value(4))}),
                                             q.value(5).toString()});
    q.close();
    q.setSQL(QStringLiteral("SELECT ID, STRASSE, PLZ, ORT FROM OBJEKTE"));
    q.exec();
    for (; !q.eof(); q.next())
        m_objekte.insert(q.value(0).toInt(), {joined({q.value(1).toString(), plzOrt(q.value(2), q.value(3))}), QString()});
    q.close();
}

void TFaelligkeiten::calcFields(ds::DataSet& d)
{
    static const QString kNie = nieGeprueft();
    static const QString kUeberfaellig = QStringLiteral("überfällig");
    static const QString kFaellig = QStringLiteral("fällig");
    static const QString kSofort = QStringLiteral("sofort");
    static const QString kNichtBestanden = QStringLiteral("nicht bestanden");
    const fb::Value next = d.field(NAECHSTE_PRUEFUNG).value();
    const bool nie = next.isNull();
    const QDate nextDate = nie ? QDate() : next.toDateTime().date();
    const fb::Value bestanden = d.field(BESTANDEN).value();
    const bool fehler = !bestanden.isNull() && bestanden.toInt64() == 0;
    // a failed item is due now, whatever its interval says
    const bool ueberfaellig = nie || fehler || nextDate < m_today;
    d.field(NAECHSTE_ANZEIGE).setValue(nie ? kNie : fehler ? kSofort : nextDate.toString(QStringLiteral("dd.MM.yyyy")));
    d.field(ERGEBNIS).setValue(ergebnisText(bestanden));
    d.field(UEBERFAELLIG).setValue(fb::Value::fromBool(ueberfaellig));
    d.field(STATUS).setValue(nie ? kNie : fehler ? kNichtBestanden : ueberfaellig ? kUeberfaellig : kFaellig);
    d.field(FAELLIG_BIS).setValue(m_bisText);
    d.field(STAND).setValue(m_todayText);
    const Anschrift kunde = m_kunden.value(int(d.field(KUNDE_ID).asInteger()));
    d.field(KUNDE_ANSCHRIFT).setValue(kunde.text);
    d.field(KUNDE_TELEFON).setValue(kunde.telefon);
    d.field(OBJEKT_ANSCHRIFT).setValue(m_objekte.value(int(d.field(OBJEKT_ID).asInteger())).text);
}
