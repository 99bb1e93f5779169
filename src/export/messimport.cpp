#include "export/messimport.h"

#include "app/core/clock.h"
#include "app/core/settings.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "data/grenzwertlaenge.h"
#include "data/labelcode.h"
#include "db/fb/fbapi.h"
#include "db/fb/value.h"
#include "export/cells.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <map>

namespace exporter {

namespace {

QString lit(const char* s)
{
    return QString::fromUtf8(s);
}

// Headings compared in lower case without blanks, dots, hyphens and the like.
QString headingKey(const QString& s)
{
    QString k = s.toLower();
    k.remove(QRegularExpression(QStringLiteral("[\\s.\\-_()/:\\[\\]#]")));
    return k;
}

struct HeadingRule {
    MessField field;
    QStringList exact;  // the whole key
    QStringList prefix; // the key starts with it
};

const std::vector<HeadingRule>& headingRules()
{
    static const std::vector<HeadingRule> r = [] {
        std::vector<HeadingRule> rules = {
        {MessField::Datum, {lit("datum"), lit("date"), lit("prüfdatum"), lit("messdatum")}, {}},
        {MessField::Uhrzeit, {lit("uhrzeit"), lit("zeit"), lit("time"), lit("prüfzeit"), lit("messzeit")}, {}},
        {MessField::Pruefling,
         {lit("id"), lit("identnr"), lit("ident"), lit("identnummer"), lit("nr"), lit("nummer"), lit("prüflingsnr"),
          lit("prüflingsnummer"), lit("gerätenr"), lit("gerätenummer"), lit("code"), lit("barcode"), lit("etikett")},
         {lit("inventar")}},
        {MessField::Bezeichnung, {lit("bezeichnung"), lit("gerät"), lit("geraet"), lit("beschreibung"), lit("betriebsmittel"), lit("name")}, {}},
        {MessField::Schutzklasse, {lit("schutzklasse"), lit("sk"), lit("klasse")}, {}},
        {MessField::Sicht, {}, {lit("sicht")}},
        {MessField::Funktion, {}, {lit("funktion")}},
        {MessField::Ergebnis, {lit("ergebnis"), lit("bewertung"), lit("urteil"), lit("result"), lit("gesamtergebnis")}, {}},
        {MessField::Bemerkung, {lit("bemerkung"), lit("bemerkungen"), lit("kommentar"), lit("notiz")}, {}},
        };
        // the measured values name their own headings
        for (const MesswertInfo& m : messwerte())
            rules.push_back({messField(m.id), m.ueberschriften, m.ueberschriftAnfaenge});
        return rules;
    }();
    return r;
}

// Serial number headings name the key only when no other column does.
const QStringList& serialHeadings()
{
    static const QStringList h{lit("seriennr"), lit("seriennummer"), lit("sn"), lit("serialnumber"), lit("serial")};
    return h;
}

// A unit in a heading: "RISO [MΩ]", "R-PE (Ohm)", "IEA/mA", "RPE in Ω", "RISO MOhm".
struct HeadingParts {
    QString name;
    QString unit;
};

HeadingParts splitHeading(const QString& heading)
{
    static const QRegularExpression bracket(QStringLiteral("^(.*?)\\s*[\\[(]\\s*([^\\])]*?)\\s*[\\])]\\s*$"));
    static const QRegularExpression tail(QStringLiteral("^(.*?)\\s*(?:/|\\bin\\b|\\s)\\s*(\\S+)$"));
    const QString h = heading.trimmed();
    for (const QRegularExpression* re : {&bracket, &tail}) {
        const QRegularExpressionMatch m = re->match(h);
        if (!m.hasMatch())
            continue;
        const QString unit = m.captured(2);
        for (int i = 0; i < kMesswerte; ++i)
            if (unitExponent(unit, Messwert(i)))
                return {m.captured(1), unit};
    }
    return {h, QString()};
}

std::optional<MessField> fieldOfHeading(const QString& key)
{
    for (const HeadingRule& r : headingRules()) {
        if (r.exact.contains(key))
            return r.field;
        for (const QString& p : r.prefix)
            if (key.startsWith(p))
                return r.field;
    }
    return std::nullopt;
}

// The unit spelled the way this program compares it: "Ω" as "Ohm", "µ" as "u".
QString unitSpelling(QString u)
{
    u = u.trimmed();
    u.replace(QChar(0x03A9), lit("Ohm")).replace(QChar(0x2126), lit("Ohm"));
    u.replace(QChar(0x00B5), QLatin1Char('u')).replace(QChar(0x03BC), QLatin1Char('u'));
    return u;
}

// Before it no instrument stored its results: a date earlier than that is a misread cell
// (spreadsheet day 0 is 30.12.1899).
const QDate kEarliestDate(1990, 1, 1);
// The most a number of an item has: 18 places.
constexpr qint64 kMaxNummer = 999999999999999999;

// The largest measured value taken, in the stored unit: eight whole places are far
// beyond any instrument.
constexpr qint64 kMaxMesswert = 99999999;

// Stored units: entry 0 in Ohm, 1 in MOhm, 2 to 4 in mA (powers of ten).
int storedExponent(Messwert m)
{
    return m == Messwert::Schutzleiter ? 0 : m == Messwert::Isolation ? 6 : -3;
}

QString columnLabel(const MessMapping& mapping, MessField f)
{
    return mapping[f] < 0 ? messFieldCaption(f) : QStringLiteral("Spalte %1 (%2)").arg(columnName(mapping[f]), messFieldCaption(f));
}

// Reads between `fewest` and `most` digits at i; -1 when there are fewer.
int digitsAt(QStringView s, qsizetype& i, int fewest, int most)
{
    int n = 0;
    int value = 0;
    for (; n < most && i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++n)
        value = value * 10 + (s[i].unicode() - u'0');
    return n < fewest ? -1 : value;
}

// "7:05", "07:05:30"; with `dot` also "7.05". Read by hand: QTime::fromString with a
// format builds a parser each time, far too slow for every row of a large file.
std::optional<QTime> parseTime(QStringView s, bool dot)
{
    qsizetype i = 0;
    const int h = digitsAt(s, i, 1, 2);
    if (h < 0 || i >= s.size() || !(s[i] == u':' || (dot && s[i] == u'.')))
        return std::nullopt;
    const QChar sep = s[i++];
    const int m = digitsAt(s, i, 2, 2);
    int sec = 0;
    if (m >= 0 && sep == u':' && i < s.size() && s[i] == u':')
        sec = digitsAt(s, ++i, 2, 2);
    if (m < 0 || sec < 0 || i != s.size() || !QTime::isValid(h, m, sec))
        return std::nullopt;
    return QTime(h, m, sec);
}

// "3.9.2024", "03.09.24" (2024), "2024-09-03", "03/09/2024".
QDate parseDate(QStringView s)
{
    qsizetype i = 0;
    const int first = digitsAt(s, i, 1, 4);
    const qsizetype firstDigits = i;
    if (first < 0 || i >= s.size())
        return QDate();
    const QChar sep = s[i++];
    int y = 0, m = 0, d = 0;
    auto expect = [&](QChar c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    if (sep == u'-' && firstDigits == 4) {
        y = first;
        m = digitsAt(s, i, 2, 2);
        d = expect(u'-') ? digitsAt(s, i, 2, 2) : -1;
    } else if ((sep == u'.' && firstDigits <= 2) || (sep == u'/' && firstDigits == 2)) {
        d = first;
        m = digitsAt(s, i, sep == u'/' ? 2 : 1, 2);
        const qsizetype yearStart = i + 1;
        y = expect(sep) ? digitsAt(s, i, 2, 4) : -1;
        const qsizetype yearDigits = i - yearStart;
        if (yearDigits == 2 && sep == u'.')
            y += 2000; // "01.03.24" is 2024
        else if (yearDigits != 4)
            return QDate();
    } else {
        return QDate();
    }
    if (y < 0 || m < 0 || d < 0 || i != s.size())
        return QDate();
    return QDate(y, m, d);
}

QDate readDate(const QVariant& v, QTime* time)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) {
        *time = v.toDateTime().time();
        return v.toDateTime().date();
    }
    // the date, then perhaps blanks and a time: "03.09.2024 07:15"
    const QString t = cellText(v);
    qsizetype blank = 0;
    while (blank < t.size() && !t[blank].isSpace())
        ++blank;
    const QDate d = parseDate(QStringView(t).left(blank));
    if (!d.isValid() || blank == t.size())
        return d;
    qsizetype start = blank;
    while (start < t.size() && t[start].isSpace())
        ++start;
    const std::optional<QTime> tm = parseTime(QStringView(t).mid(start), false);
    if (!tm)
        return QDate();
    *time = *tm;
    return d;
}

std::optional<QTime> readTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) {
        // a spreadsheet's time: a fraction of a day
        const double d = v.toDouble();
        if (d < 0 || d >= 1)
            return std::nullopt;
        return QTime(0, 0).addSecs(int(std::lround(d * 86400)) % 86400);
    }
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return parseTime(cellText(v), true);
}

QString normalKlasse(const QString& s)
{
    const QString k = s.trimmed().toUpper();
    if (k == QLatin1String("1") || k == QLatin1String("SK1") || k == QLatin1String("SKI"))
        return lit("I");
    if (k == QLatin1String("2") || k == QLatin1String("SK2") || k == QLatin1String("SKII"))
        return lit("II");
    if (k == QLatin1String("3") || k == QLatin1String("SK3") || k == QLatin1String("SKIII"))
        return lit("III");
    return k;
}

QString keyOf(const MessItem& i, MessMatch m)
{
    switch (m) {
    case MessMatch::Nummer:
        return i.nummer ? QString::number(*i.nummer) : QString();
    case MessMatch::Code:
        return labelCode(i.id);
    case MessMatch::Seriennr:
        return i.seriennr;
    }
    return QString();
}

QDateTime toSecond(const QDateTime& d)
{
    return fb::wallClock(d.date(), QTime(d.time().hour(), d.time().minute(), d.time().second()));
}

} // namespace

QString messFieldCaption(MessField f)
{
    switch (f) {
    case MessField::Datum:
        return lit("Datum");
    case MessField::Uhrzeit:
        return lit("Uhrzeit");
    case MessField::Pruefling:
        return lit("Prüfling");
    case MessField::Bezeichnung:
        return lit("Bezeichnung");
    case MessField::Schutzklasse:
        return lit("Schutzklasse");
    case MessField::Sicht:
        return lit("Sichtprüfung");
    case MessField::Schutzleiter:
    case MessField::Isolation:
    case MessField::Ersatzableit:
    case MessField::Differenz:
    case MessField::Beruehrung:
        return QString::fromUtf8(messwert(messwertOf(f)).exportTitel);
    case MessField::Funktion:
        return lit("Funktionsprüfung");
    case MessField::Ergebnis:
        return lit("Ergebnis des Prüfgeräts");
    case MessField::Bemerkung:
        return lit("Bemerkung");
    }
    return QString();
}

QString messMatchName(MessMatch m)
{
    return m == MessMatch::Nummer ? lit("number") : m == MessMatch::Code ? lit("code") : lit("serial");
}

std::optional<MessMatch> messMatchFromName(const QString& name)
{
    for (MessMatch m : {MessMatch::Nummer, MessMatch::Code, MessMatch::Seriennr})
        if (messMatchName(m) == name)
            return m;
    return std::nullopt;
}

QString messMatchCaption(MessMatch m)
{
    return m == MessMatch::Nummer ? lit("Nummer") : m == MessMatch::Code ? lit("Etikett (OV-…)") : lit("Seriennummer");
}

QString storedUnit(Messwert m)
{
    return m == Messwert::Schutzleiter ? lit("Ohm") : m == Messwert::Isolation ? lit("MOhm") : lit("mA");
}

std::optional<int> unitExponent(const QString& unit, Messwert m)
{
    const QString u = unitSpelling(unit);
    if (u.isEmpty())
        return 0;
    const bool resistance = m == Messwert::Schutzleiter || m == Messwert::Isolation;
    QString base, prefix;
    if (resistance && u.endsWith(QLatin1String("ohm"), Qt::CaseInsensitive)) {
        base = u.right(3);
        prefix = u.left(u.size() - 3);
    } else if (!resistance && u.endsWith(QLatin1Char('A'))) {
        prefix = u.left(u.size() - 1);
    } else {
        return std::nullopt;
    }
    // the prefix keeps its case: m is milli, M is mega
    int e = 0;
    if (prefix.isEmpty())
        e = 0;
    else if (prefix == QLatin1String("m"))
        e = -3;
    else if (prefix == QLatin1String("u"))
        e = -6;
    else if (resistance && (prefix == QLatin1String("k") || prefix == QLatin1String("K")))
        e = 3;
    else if (resistance && prefix == QLatin1String("M"))
        e = 6;
    else if (resistance && prefix == QLatin1String("G"))
        e = 9;
    else
        return std::nullopt;
    return e - storedExponent(m);
}

std::optional<MesswertCell> readMesswert(const QVariant& cell, Messwert m, const QString& unit, QString* error)
{
    MesswertCell out;
    const std::optional<int> defaultExp = unitExponent(unit, m);
    if (!defaultExp) {
        *error = QStringLiteral("Die Einheit „%1“ passt nicht zum %2.").arg(visible(unit), messFieldCaption(messField(m)));
        return std::nullopt;
    }
    // digits as written, so no place is lost through a double
    QString number;
    int exponent = *defaultExp;
    if (cell.typeId() == QMetaType::Double || cell.typeId() == QMetaType::LongLong) {
        number = cell.typeId() == QMetaType::LongLong ? QString::number(cell.toLongLong()) : QString::number(cell.toDouble(), 'f', 10);
    } else {
        const QString t = cellText(cell);
        if (t.isEmpty())
            return out;
        // a mark, the number, a unit: "<0,01 mA", ">500MOhm", "0.12"; by hand, as a pattern
        // match for each of tens of thousands of values costs more than all the rest
        qsizetype i = 0;
        if (t[0] == u'<' || t[0] == u'>')
            out.mark = t[i++];
        while (i < t.size() && t[i].isSpace())
            ++i;
        const qsizetype start = i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        auto isDigit = [&](qsizetype k) { return k < t.size() && t[k] >= u'0' && t[k] <= u'9'; };
        auto isSeparator = [&](qsizetype k) { return k < t.size() && (t[k] == u'.' || t[k] == u','); };
        bool isNumber = false;
        if (isDigit(i)) {
            while (isDigit(i) || isSeparator(i))
                ++i;
            isNumber = true;
        } else if (isSeparator(i) && isDigit(i + 1)) {
            for (++i; isDigit(i);)
                ++i;
            isNumber = true;
        }
        number = t.mid(start, i - start);
        while (i < t.size() && t[i].isSpace())
            ++i;
        const QString unitHere = t.mid(i);
        for (const QChar c : unitHere)
            isNumber = isNumber && !c.isSpace();
        if (!isNumber) {
            *error = QStringLiteral("„%1“ ist kein Messwert.").arg(visible(t));
            return std::nullopt;
        }
        if (number.contains(QLatin1Char(',')) && number.contains(QLatin1Char('.')))
            number.remove(QLatin1Char('.')); // 1.234,5
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        if (!unitHere.isEmpty()) {
            const std::optional<int> e = unitExponent(unitHere, m);
            if (!e) {
                *error = QStringLiteral("„%1“: die Einheit „%2“ passt nicht zum %3 (gespeichert in %4).")
                             .arg(visible(t), visible(unitHere), messFieldCaption(messField(m)), storedUnit(m));
                return std::nullopt;
            }
            exponent = *e;
        }
    }
    // ten places, then moved by the unit: "250 kOhm" is 0,25 MOhm; eight whole places are
    // far beyond any instrument and keep the arithmetic inside 64 bits
    {
        qsizetype i = 0;
        if (i < number.size() && (number[i] == u'+' || number[i] == u'-'))
            ++i;
        while (i < number.size() && number[i] == u'0')
            ++i;
        qsizetype point = number.indexOf(QLatin1Char('.'), i);
        if (point < 0)
            point = number.size();
        if (point - i > 8) {
            *error = QStringLiteral("„%1“ ist als Messwert zu groß.").arg(visible(cellText(cell)));
            return std::nullopt;
        }
    }
    bool rounded = false;
    const std::optional<fb::Decimal> d = fb::Decimal::parse(number, 10, &rounded);
    if (!d || number.count(QLatin1Char('.')) > 1) {
        *error = QStringLiteral("„%1“ ist kein Messwert.").arg(visible(cellText(cell)));
        return std::nullopt;
    }
    if (d->raw() < 0) {
        *error = QStringLiteral("„%1“: ein Messwert ist nicht negativ.").arg(visible(cellText(cell)));
        return std::nullopt;
    }
    // the range counts in the stored unit: "1000000 GOhm" has few digits but no place in a
    // Schutzleiterwiderstand
    const std::optional<fb::Decimal> stored = fb::Decimal(d->raw(), 10 - exponent).tryRescaled(4);
    if (!stored || *stored > fb::Decimal(kMaxMesswert, 0)) {
        *error = QStringLiteral("„%1“ ist als Messwert zu groß (höchstens %2 %3).")
                     .arg(visible(cellText(cell)), QLocale(QLocale::German).toString(kMaxMesswert), storedUnit(m));
        return std::nullopt;
    }
    out.value = *stored;
    return out;
}

std::optional<bool> readCheck(const QVariant& cell, bool* understood)
{
    *understood = true;
    const QString t = cellText(cell).toLower();
    if (t.isEmpty())
        return std::nullopt;
    static const QStringList yes{lit("ok"), lit("i.o."), lit("io"), lit("i.o"), lit("bestanden"), lit("ja"), lit("p"), lit("pass"),
                                 lit("passed"), lit("1"), lit("wahr"), lit("true")};
    static const QStringList no{lit("n.i.o."), lit("nio"), lit("n.i.o"), lit("fehler"), lit("nein"), lit("f"), lit("fail"), lit("failed"),
                                lit("nicht bestanden"), lit("0"), lit("falsch"), lit("false")};
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    *understood = false;
    return std::nullopt;
}

Urteil bewerteZelle(Messwert m, const MesswertCell& c, const PrueflingDaten& p, const TRecGrenzwert& limits)
{
    return bewerte(m, c.value ? std::optional<double>(c.value->toDouble()) : std::nullopt, c.mark, p, limits);
}

// ------------------------------------------------------------------ guess

MessGuess guessMessMapping(const Sheet& sheet)
{
    MessGuess g;
    MessMapping& m = g.mapping;
    if (sheet.rows.empty())
        return g;
    const auto& first = sheet.rows.front();
    int found = 0;
    int serialColumn = -1;
    QStringList unassigned;
    for (int c = 0; c < int(first.size()); ++c) {
        const QString heading = cellText(first[size_t(c)]);
        if (heading.isEmpty())
            continue;
        const HeadingParts parts = splitHeading(heading);
        const QString key = headingKey(parts.name);
        const std::optional<MessField> f = fieldOfHeading(key);
        if (f && m[*f] < 0) {
            m[*f] = c;
            ++found;
            const int v = int(*f) - int(MessField::Schutzleiter);
            if (v >= 0 && v < kMesswerte && unitExponent(parts.unit, Messwert(v)))
                m.unit[size_t(v)] = unitSpelling(parts.unit);
            continue;
        }
        if (!f && serialHeadings().contains(key) && serialColumn < 0) {
            serialColumn = c;
            ++found;
            continue;
        }
        unassigned << QStringLiteral("Spalte %1: „%2“").arg(columnName(c), visible(heading))
                          + (f ? QStringLiteral(" (%1 ist schon Spalte %2)").arg(messFieldCaption(*f), columnName(m[*f])) : QString());
    }
    if (m[MessField::Pruefling] < 0 && serialColumn >= 0) {
        m[MessField::Pruefling] = serialColumn;
        m.match = MessMatch::Seriennr;
    } else if (serialColumn >= 0) {
        unassigned << QStringLiteral("Spalte %1: „%2“").arg(columnName(serialColumn), visible(cellText(first[size_t(serialColumn)])));
    }
    m.headerRows = found > 0 ? 1 : 0;
    g.unassigned = found > 0 ? unassigned : QStringList();
    // a scanner's label code in the key column
    const int key = m[MessField::Pruefling];
    if (key >= 0) {
        for (size_t r = size_t(m.headerRows); r < sheet.rows.size(); ++r) {
            const auto& row = sheet.rows[r];
            const QString t = key < int(row.size()) ? cellText(row[size_t(key)]) : QString();
            if (t.isEmpty())
                continue;
            if (parseLabelCode(t))
                m.match = MessMatch::Code;
            break;
        }
    }
    return g;
}

// ------------------------------------------------------------------ plan

int MessPlan::toWrite() const
{
    int n = 0;
    for (const MessRow& r : rows)
        n += r.status == MessStatus::Ok;
    return n;
}

int MessPlan::faultyRows() const
{
    int n = 0;
    for (const MessRow& r : rows)
        n += r.status == MessStatus::Fault;
    return n;
}

MessContext messContext(TfrmDM& dm, int pruefungId)
{
    MessContext c;
    c.pruefungId = pruefungId;
    ds::Query q(&dm.Database, &dm.Transaction);
    q.setSQL(lit("SELECT OBJEKTE_ID, PRUEFGRUNDLAGE FROM PRUEFUNGEN WHERE ID = ?"));
    q.setParam(0, fb::Value(pruefungId));
    q.exec();
    if (q.eof())
        throw ExportError(QStringLiteral("Eine Prüfung mit der ID %1 gibt es in der Datenbank nicht.").arg(pruefungId));
    c.objektId = q.value(0).toInt();
    c.grundlage = pruefgrundlageVon(q.value(1).toString());
    q.close();
    const QStringList datenSpalten = prueflingDatenSpalten();
    q.setSQL(lit("SELECT ID, NUMMER, BEZEICHNUNG, SERIENNR, %1 FROM PRUEFLINGE WHERE OBJEKTE_ID = ?").arg(datenSpalten.join(lit(", "))));
    q.setParam(0, fb::Value(c.objektId));
    q.exec();
    while (!q.eof()) {
        MessItem i;
        i.id = q.value(0).toInt();
        if (!q.value(1).isNull())
            i.nummer = q.value(1).toDecimal(0).raw();
        i.bezeichnung = q.value(2).toString();
        i.seriennr = q.value(3).toString().trimmed();
        const PrueflingDaten d = prueflingDaten([&](const QString& spalte) { return q.value(4 + int(datenSpalten.indexOf(spalte))); },
                                                fb::Value());
        i.schutzklasse = d.schutzklasse;
        i.grenzwert0 = d.grenzwert0;
        i.daten = d;
        c.items.push_back(i);
        q.next();
    }
    q.close();
    q.setSQL(lit("SELECT PRUEFLINGE_ID, PRUEFDATUM FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = ?"));
    q.setParam(0, fb::Value(pruefungId));
    q.exec();
    while (!q.eof()) {
        c.gemessen.insert(q.value(0).toInt(), q.value(1).toDateTime());
        q.next();
    }
    q.close();
    for (const MesswertInfo& m : messwerte())
        c.grenzwerte[size_t(m.id)] = dm.GetGrenzwert(int(m.id));
    const int intervall = dm.Settings().DefaultIntervallPruefling();
    c.defaultIntervall = intervall >= 1 && intervall <= 120 ? intervall : 3;
    c.importZeit = fb::toWallClock(Clock::now());
    return c;
}

QString verfahrenDerUeberschrift(const QString& heading)
{
    const QString key = headingKey(splitHeading(heading).name);
    if (key == QLatin1String("ipe") || key.startsWith(QLatin1String("schutzleiterstrom")))
        return lit("direkt");
    if (key == QLatin1String("iea") || key.startsWith(QLatin1String("ersatzableit")))
        return lit("Ersatzableitstrom");
    if (key == QLatin1String("idi") || key == QLatin1String("idiff") || key.startsWith(QLatin1String("differenz")))
        return lit("Differenzstrom");
    return QString();
}

MessPlan planMessImport(const Sheet& sheet, const MessMapping& mapping, const MessContext& context)
{
    MessPlan plan;
    plan.rows.reserve(sheet.rows.size());
    {
        const int c = mapping[MessField::Ersatzableit];
        if (mapping.headerRows > 0 && c >= 0 && !sheet.rows.empty() && c < int(sheet.rows.front().size()))
            plan.schutzleiterstromVerfahren = verfahrenDerUeberschrift(cellText(sheet.rows.front()[size_t(c)]));
    }
    auto cell = [&](const std::vector<QVariant>& row, MessField f) {
        const int c = mapping[f];
        return c >= 0 && c < int(row.size()) ? row[size_t(c)] : QVariant();
    };
    // the items by their key
    QHash<QString, std::vector<int>> byKey;
    for (int i = 0; i < int(context.items.size()); ++i) {
        QString k = keyOf(context.items[size_t(i)], mapping.match);
        if (mapping.match == MessMatch::Code)
            k = k.toUpper();
        if (!k.isEmpty())
            byKey[k].push_back(i);
    }
    QHash<QString, int> newItems; // key -> a negative id shared by rows of one unknown item
    qint64 nextNummer = 0;
    for (const MessItem& i : context.items)
        if (i.nummer)
            nextNummer = std::max(nextNummer, *i.nummer);

    for (int r = std::max(0, mapping.headerRows); r < int(sheet.rows.size()); ++r) {
        const auto& row = sheet.rows[size_t(r)];
        bool empty = true;
        for (int f = 0; f < kMessFields; ++f)
            empty = empty && cellText(cell(row, MessField(f))).isEmpty();
        if (empty) {
            ++plan.emptyRows;
            continue;
        }
        MessRow out;
        out.fileRow = r + 1;
        auto fault = [&](MessField f, const QString& text) {
            plan.problems.push_back({out.fileRow, columnLabel(mapping, f), text, true});
            out.status = MessStatus::Fault;
        };

        // the item
        const QString key = cellText(cell(row, MessField::Pruefling));
        if (mapping[MessField::Pruefling] < 0) {
            fault(MessField::Pruefling, lit("Der Spalte Prüfling ist keine Spalte der Datei zugeordnet."));
        } else if (key.isEmpty()) {
            fault(MessField::Pruefling, lit("Der Prüfling fehlt."));
        } else {
            QString lookup = key;
            bool valid = true;
            if (mapping.match == MessMatch::Nummer) {
                QString k = key;
                if (k.endsWith(QLatin1String(",0")) || k.endsWith(QLatin1String(".0")))
                    k.chop(2);
                valid = !k.isEmpty() && k.size() <= 18;
                for (const QChar c : k)
                    valid = valid && c >= u'0' && c <= u'9';
                lookup = valid ? QString::number(k.toLongLong()) : key;
                if (!valid)
                    fault(MessField::Pruefling, QStringLiteral("„%1“ ist keine Prüflingsnummer.").arg(visible(key)));
            } else if (mapping.match == MessMatch::Code) {
                const std::optional<int> id = parseLabelCode(key);
                valid = id.has_value();
                lookup = valid ? labelCode(*id).toUpper() : key;
                if (!valid)
                    fault(MessField::Pruefling, QStringLiteral("„%1“ ist kein Etikett-Code (OV-…).").arg(visible(key)));
            }
            if (valid) {
                const auto it = byKey.constFind(lookup);
                if (it != byKey.constEnd() && it->size() > 1) {
                    fault(MessField::Pruefling, QStringLiteral("Die Seriennummer „%1“ haben %2 Prüflinge dieses Objekts.").arg(visible(key)).arg(it->size()));
                } else if (it != byKey.constEnd()) {
                    out.item = context.items[size_t(it->front())];
                } else if (context.createUnknown && mapping.match != MessMatch::Code) {
                    out.neu = true;
                    auto n = newItems.find(lookup);
                    if (n == newItems.end())
                        n = newItems.insert(lookup, -(int(newItems.size()) + 1));
                    out.item.id = *n;
                    if (mapping.match == MessMatch::Nummer)
                        out.item.nummer = lookup.toLongLong();
                    else
                        out.item.seriennr = key;
                    out.item.grenzwert0 = grenzwertFuerLaenge(fb::Value()).toDouble();
                } else {
                    fault(MessField::Pruefling, mapping.match == MessMatch::Code
                                                    ? QStringLiteral("Den Prüfling %1 gibt es im Objekt dieser Prüfung nicht.").arg(visible(key.trimmed().toUpper()))
                                                    : QStringLiteral("Einen Prüfling mit %1 „%2“ gibt es im Objekt dieser Prüfung nicht.")
                                                          .arg(messMatchCaption(mapping.match), visible(key)));
                }
            }
        }
        // description and class: for new items; a class given for a known item judges
        // nothing (the item's own counts)
        const QString bezeichnung = cellText(cell(row, MessField::Bezeichnung));
        if (out.neu) {
            if (!storableInLatin1(bezeichnung) || controlCharacter(bezeichnung) || bezeichnung.size() > 50)
                fault(MessField::Bezeichnung, QStringLiteral("„%1“ passt nicht als Bezeichnung (einzeilig, höchstens 50 Zeichen).").arg(visible(bezeichnung)));
            else
                out.item.bezeichnung = bezeichnung;
            const QString klasse = normalKlasse(cellText(cell(row, MessField::Schutzklasse)));
            if (!klasse.isEmpty() && klasse != QLatin1String("I") && klasse != QLatin1String("II") && klasse != QLatin1String("III"))
                fault(MessField::Schutzklasse, QStringLiteral("„%1“ ist keine Schutzklasse (I, II oder III).").arg(visible(klasse)));
            else
                out.item.schutzklasse = klasse;
            if (mapping.match == MessMatch::Seriennr && (!storableInLatin1(key) || controlCharacter(key) || key.size() > 80))
                fault(MessField::Pruefling, QStringLiteral("„%1“ passt nicht als Seriennummer.").arg(visible(key)));
        }

        // date and time
        {
            QTime time(0, 0);
            bool haveTime = false;
            QDate date;
            const QString dt = cellText(cell(row, MessField::Datum));
            if (!dt.isEmpty()) {
                QTime inDate;
                date = readDate(cell(row, MessField::Datum), &inDate);
                if (!date.isValid()) {
                    fault(MessField::Datum, QStringLiteral("„%1“ ist kein Datum (TT.MM.JJJJ).").arg(visible(dt)));
                } else if (inDate.isValid()) {
                    time = inDate;
                    haveTime = true;
                }
            }
            const QVariant tv = cell(row, MessField::Uhrzeit);
            if (!cellText(tv).isEmpty()) {
                const std::optional<QTime> t = readTime(tv);
                if (!t)
                    fault(MessField::Uhrzeit, QStringLiteral("„%1“ ist keine Uhrzeit (HH:MM).").arg(visible(cellText(tv))));
                else if (!haveTime)
                    time = *t;
            }
            out.pruefdatum = date.isValid() ? fb::wallClock(date, time) : context.importZeit;
            if (date.isValid() && date > context.importZeit.date())
                fault(MessField::Datum, QStringLiteral("Das Datum %1 liegt in der Zukunft.").arg(date.toString(lit("dd.MM.yyyy"))));
            else if (date.isValid() && date < kEarliestDate)
                fault(MessField::Datum, QStringLiteral("Das Datum %1 liegt vor 1990; so alt ist keine Messung.").arg(date.toString(lit("dd.MM.yyyy"))));
        }

        // checks: a column the file does not have, or an empty cell, is not recorded: never
        // a pass nobody saw
        for (MessField f : {MessField::Sicht, MessField::Funktion}) {
            std::optional<bool>& target = f == MessField::Sicht ? out.sicht : out.funktion;
            if (mapping[f] < 0) {
                target.reset();
                continue;
            }
            const QVariant v = cell(row, f);
            bool understood = false;
            target = readCheck(v, &understood);
            if (!understood)
                fault(f, QStringLiteral("„%1“ ist kein Prüfergebnis (z. B. OK, i.O., bestanden / n.i.O., Fehler).").arg(visible(cellText(v))));
        }
        // values, judged by the item's class and limits
        for (int i = 0; i < kMesswerte; ++i) {
            const Messwert m = Messwert(i);
            const MessField f = messField(m);
            if (mapping[f] < 0)
                continue;
            QString error;
            const std::optional<MesswertCell> c = readMesswert(cell(row, f), m, mapping.unit[size_t(i)], &error);
            if (!c) {
                fault(f, error);
                continue;
            }
            out.werte[size_t(i)] = *c;
            if (!c->value || (out.item.id == 0 && !out.neu))
                continue;
            // a new item's class comes from the row; the inspection's rules judge
            PrueflingDaten daten = out.item.daten;
            daten.schutzklasse = out.item.schutzklasse;
            daten.grenzwert0 = out.item.grenzwert0;
            daten.grundlage = context.grundlage;
            const Urteil u = bewerteZelle(m, *c, daten, context.grenzwerte[size_t(i)]);
            if (u.art == Urteil::Unbestimmt)
                fault(f, QStringLiteral("„%1“ sagt nicht, ob der Grenzwert eingehalten ist.").arg(visible(cellText(cell(row, f)))));
            else
                out.flags[size_t(i)] = u.flag();
        }
        out.bestanden = messungBestanden(out.sicht, out.flags, out.funktion);
        // the instrument's verdict
        {
            const QVariant v = cell(row, MessField::Ergebnis);
            if (!cellText(v).isEmpty()) {
                bool understood = false;
                out.geraet = readCheck(v, &understood);
                if (!understood)
                    fault(MessField::Ergebnis, QStringLiteral("„%1“ ist kein Prüfergebnis (z. B. OK, bestanden / n.i.O., Fehler).").arg(visible(cellText(v))));
            }
        }
        // the remark; the instrument's verdict goes with it where the two disagree
        {
            const QString b = cellText(cell(row, MessField::Bemerkung));
            // a remark may have several lines; other control characters are refused
            bool control = false;
            for (const QChar c : b)
                control = control || (c.unicode() <= 0x9f && (c.unicode() < 0x20 || c.unicode() >= 0x7f) && c != u'\t' && c != u'\n' && c != u'\r');
            if (control)
                fault(MessField::Bemerkung, QStringLiteral("„%1“ enthält ein Steuerzeichen.").arg(visible(b)));
            else if (!storableInLatin1(b))
                fault(MessField::Bemerkung, QStringLiteral("„%1“ enthält Zeichen, die die Datenbank nicht speichern kann.").arg(visible(b)));
            out.bemerkung = b;
            if (out.abweichung()) {
                const QString note = QStringLiteral("Prüfgerät: %1").arg(*out.geraet ? lit("bestanden") : lit("nicht bestanden"));
                out.bemerkung = out.bemerkung.isEmpty() ? note : out.bemerkung + lit("\n") + note;
            }
        }
        plan.rows.push_back(std::move(out));
    }

    // two rows for one item: the later measurement counts (the re-test after a repair)
    QHash<int, int> latest; // item id -> index in rows
    for (int i = 0; i < int(plan.rows.size()); ++i) {
        MessRow& r = plan.rows[size_t(i)];
        if (r.status != MessStatus::Ok)
            continue;
        const auto it = latest.find(r.item.id);
        if (it == latest.end()) {
            latest.insert(r.item.id, i);
            continue;
        }
        MessRow& earlier = plan.rows[size_t(*it)];
        MessRow* loser = &earlier;
        MessRow* winner = &r;
        if (earlier.pruefdatum > r.pruefdatum)
            std::swap(loser, winner);
        loser->status = MessStatus::Replaced;
        plan.problems.push_back({loser->fileRow, QString(),
                                 QStringLiteral("Ersetzt durch Zeile %1 (spätere Messung desselben Prüflings).").arg(winner->fileRow), false});
        *it = int(winner - plan.rows.data());
    }
    // measured in this inspection already
    for (MessRow& r : plan.rows) {
        if (r.status != MessStatus::Ok || r.neu)
            continue;
        const auto it = context.gemessen.constFind(r.item.id);
        if (it == context.gemessen.constEnd())
            continue;
        if (toSecond(*it) == toSecond(r.pruefdatum)) {
            r.status = MessStatus::Imported;
            plan.problems.push_back({r.fileRow, QString(), lit("schon importiert"), false});
        } else if (context.replace) {
            r.ersetzt = true;
        } else {
            r.status = MessStatus::Fault;
            plan.problems.push_back({r.fileRow, columnLabel(mapping, MessField::Pruefling),
                                     lit("Prüfling wurde in dieser Prüfung schon gemessen"), true});
        }
    }
    // numbers for new items found by serial number, within the column's 18 places
    for (MessRow& r : plan.rows) {
        if (!r.neu || r.item.nummer || r.status != MessStatus::Ok)
            continue;
        if (nextNummer >= kMaxNummer) {
            r.status = MessStatus::Fault;
            plan.problems.push_back({r.fileRow, columnLabel(mapping, MessField::Pruefling),
                                     QStringLiteral("Nach der Nummer %1 ist keine Prüflingsnummer mit höchstens 18 Stellen mehr frei.").arg(nextNummer),
                                     true});
            continue;
        }
        r.item.nummer = ++nextNummer;
    }
    // one number for every row of the same new item
    QHash<int, qint64> numbers;
    for (MessRow& r : plan.rows) {
        if (!r.neu || !r.item.nummer)
            continue;
        if (numbers.contains(r.item.id))
            r.item.nummer = numbers.value(r.item.id);
        else
            numbers.insert(r.item.id, *r.item.nummer);
    }
    std::stable_sort(plan.problems.begin(), plan.problems.end(), [](const MessProblem& a, const MessProblem& b) { return a.fileRow < b.fileRow; });
    return plan;
}

int writeMessImport(TfrmDM& dm, const MessContext& context, const MessPlan& plan)
{
    if (plan.toWrite() == 0)
        return 0;
    // A transaction of its own: the data sets' one stays as it is, and a failure in any row
    // leaves no row behind.
    fb::Transaction tra(&dm.Database);
    tra.start();
    int written = 0;
    try {
        fb::Statement next(&dm.Database, &tra);
        fb::Statement item(&dm.Database, &tra);
        fb::Statement insert(&dm.Database, &tra);
        fb::Statement replace(&dm.Database, &tra);
        // the columns by name, each measured value with its flag and bound mark
        const QStringList columnList = QStringList{lit("PRUEFLINGE_ID"), lit("PRUEFUNGEN_ID"), lit("PRUEFDATUM"), lit(kSichtFlag),
                                                   lit(kFunktionFlag), lit("BEMERKUNG"), lit(kVerfahrenSpalte)}
                                       + messwertSpalten(true);
        const QString columns = columnList.join(lit(", "));
        QStringList marks;
        for (int i = 0; i < columnList.size(); ++i)
            marks << lit("?");
        const QString values = lit("VALUES (") + marks.join(lit(", ")) + lit(")");
        auto param = [&columnList](const QString& column) { return int(columnList.indexOf(column)); };
        insert.prepare(lit("INSERT INTO PRUEFSCHRITTE (") + columns + lit(") ") + values);
        QHash<int, int> newIds; // the row's negative id -> the item's ID
        auto flag = [](const std::optional<bool>& b) { return b ? fb::Value::fromBool(*b) : fb::Value(); };
        for (const MessRow& r : plan.rows) {
            if (r.status != MessStatus::Ok)
                continue;
            int id = r.item.id;
            if (r.neu) {
                if (!newIds.contains(id)) {
                    if (!next.isPrepared()) {
                        next.prepare(lit("SELECT NEXT VALUE FOR SEQ_PRUEFLINGE FROM RDB$DATABASE"));
                        item.prepare(lit("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID, GRENZWERT0, "
                                         "SERIENNR, VARIABEL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"));
                    }
                    next.execute();
                    next.fetch();
                    const int newId = next.value(0).toInt();
                    next.closeCursor();
                    auto text = [](const QString& s) { return s.isEmpty() ? fb::Value() : fb::Value(s); };
                    item.setParam(0, fb::Value(newId));
                    item.setParam(1, text(r.item.bezeichnung));
                    item.setParam(2, fb::Value(fb::Decimal(*r.item.nummer, 0)));
                    item.setParam(3, text(r.item.schutzklasse));
                    item.setParam(4, fb::Value(context.defaultIntervall));
                    item.setParam(5, fb::Value(context.objektId));
                    item.setParam(6, fb::Value(grenzwertFuerLaenge(fb::Value())));
                    item.setParam(7, text(r.item.seriennr));
                    item.execute();
                    newIds.insert(id, newId);
                }
                id = newIds.value(id);
            }
            fb::Statement* st = &insert;
            if (r.ersetzt) {
                if (!replace.isPrepared())
                    replace.prepare(lit("UPDATE OR INSERT INTO PRUEFSCHRITTE (") + columns + lit(") ") + values
                                    + lit(" MATCHING (PRUEFLINGE_ID, PRUEFUNGEN_ID)"));
                st = &replace;
            }
            st->setParam(param(lit("PRUEFLINGE_ID")), fb::Value(id));
            st->setParam(param(lit("PRUEFUNGEN_ID")), fb::Value(context.pruefungId));
            st->setParam(param(lit("PRUEFDATUM")), fb::Value(r.pruefdatum));
            st->setParam(param(lit(kSichtFlag)), flag(r.sicht));
            st->setParam(param(lit(kFunktionFlag)), flag(r.funktion));
            st->setParam(param(lit("BEMERKUNG")), r.bemerkung.isEmpty() ? fb::Value() : fb::Value(r.bemerkung));
            // the method only beside a value measured by it
            const bool strom = r.werte[size_t(Messwert::Ersatzableit)].value.has_value();
            st->setParam(param(lit(kVerfahrenSpalte)),
                         strom && !plan.schutzleiterstromVerfahren.isEmpty() ? fb::Value(plan.schutzleiterstromVerfahren) : fb::Value());
            for (const MesswertInfo& m : messwerte()) {
                const MesswertCell& c = r.werte[size_t(m.id)];
                st->setParam(param(lit(m.spalte)), c.value ? fb::Value(*c.value) : fb::Value());
                st->setParam(param(lit(m.flag)), flag(r.flags[size_t(m.id)]));
                st->setParam(param(lit(m.zeichen)), c.value && !c.mark.isNull() ? fb::Value(QString(c.mark)) : fb::Value());
            }
            st->execute();
            ++written;
        }
    } catch (...) {
        tra.rollback();
        throw;
    }
    tra.commit();
    return written;
}

// ------------------------------------------------------------------ profiles

namespace {

const QString kProfileKey = QStringLiteral("MessimportProfile");

QJsonObject allProfiles(TSettings& settings)
{
    const QString stored = settings.readString(kProfileKey, QString());
    if (stored.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    // never taken for "no profile yet", and never written over
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ExportError(QStringLiteral("Die gespeicherten Profile der Messwert-Zuordnung sind beschädigt und können nicht "
                                         "gelesen werden (Einstellung „%1“ im Abschnitt „Ohmvista“).")
                              .arg(kProfileKey));
    return doc.object();
}

} // namespace

QStringList messProfileNames(TSettings& settings)
{
    QStringList names = allProfiles(settings).keys();
    names.sort(Qt::CaseInsensitive);
    return names;
}

namespace {

// The name a field is saved under in a profile.
QString profileFieldName(MessField f)
{
    switch (f) {
    case MessField::Datum:
        return lit("datum");
    case MessField::Uhrzeit:
        return lit("uhrzeit");
    case MessField::Pruefling:
        return lit("pruefling");
    case MessField::Bezeichnung:
        return lit("bezeichnung");
    case MessField::Schutzklasse:
        return lit("schutzklasse");
    case MessField::Sicht:
        return lit("sicht");
    case MessField::Funktion:
        return lit("funktion");
    case MessField::Ergebnis:
        return lit("ergebnis");
    case MessField::Bemerkung:
        return lit("bemerkung");
    default:
        return lit(messwert(messwertOf(f)).profilName);
    }
}

// The fields in the order profiles saved them before they were saved by name.
constexpr MessField kOldProfileOrder[] = {MessField::Datum,        MessField::Uhrzeit,   MessField::Pruefling,  MessField::Bezeichnung,
                                          MessField::Schutzklasse, MessField::Sicht,     MessField::Schutzleiter, MessField::Isolation,
                                          MessField::Ersatzableit, MessField::Differenz, MessField::Beruehrung, MessField::Funktion,
                                          MessField::Ergebnis,     MessField::Bemerkung};

QJsonObject profileObject(const MessMapping& m)
{
    QJsonObject columns, units;
    for (int f = 0; f < kMessFields; ++f)
        if (m.column[size_t(f)] >= 0)
            columns.insert(profileFieldName(MessField(f)), m.column[size_t(f)]);
    for (const MesswertInfo& w : messwerte())
        if (!m.unit[size_t(w.id)].isEmpty())
            units.insert(lit(w.profilName), m.unit[size_t(w.id)]);
    QJsonObject p;
    p.insert(lit("spalten"), columns);
    p.insert(lit("einheiten"), units);
    p.insert(lit("ueberschrift"), m.headerRows > 0);
    p.insert(lit("zuordnung"), messMatchName(m.match));
    return p;
}

void writeProfiles(TSettings& settings, const QJsonObject& all)
{
    settings.writeString(kProfileKey, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
}

} // namespace

std::optional<MessMapping> loadMessProfile(TSettings& settings, const QString& name)
{
    QJsonObject all = allProfiles(settings);
    if (!all.contains(name))
        return std::nullopt;
    const QJsonObject p = all.value(name).toObject();
    MessMapping m;
    auto column = [](const QJsonValue& v) { return std::max(-1, std::min(v.toInt(-1), 9999)); };
    auto unit = [](const QJsonValue& v, Messwert w) {
        const QString u = v.toString();
        return unitExponent(u, w) ? u : QString();
    };
    const QJsonValue spalten = p.value(lit("spalten"));
    const bool old = spalten.isArray();
    if (old) {
        // saved by position: read once and saved again by name
        const QJsonArray columns = spalten.toArray();
        for (int i = 0; i < int(std::size(kOldProfileOrder)) && i < columns.size(); ++i)
            m[kOldProfileOrder[i]] = column(columns.at(i));
        const QJsonArray units = p.value(lit("einheiten")).toArray();
        for (int i = 0; i < kMesswerte && i < units.size(); ++i)
            m.unit[size_t(i)] = unit(units.at(i), Messwert(i));
    } else {
        const QJsonObject columns = spalten.toObject();
        for (int f = 0; f < kMessFields; ++f)
            m.column[size_t(f)] = column(columns.value(profileFieldName(MessField(f))));
        const QJsonObject units = p.value(lit("einheiten")).toObject();
        for (const MesswertInfo& w : messwerte())
            m.unit[size_t(w.id)] = unit(units.value(lit(w.profilName)), w.id);
    }
    m.headerRows = p.value(lit("ueberschrift")).toBool(true) ? 1 : 0;
    m.match = messMatchFromName(p.value(lit("zuordnung")).toString()).value_or(MessMatch::Nummer);
    if (old) {
        all.insert(name, profileObject(m));
        writeProfiles(settings, all);
    }
    return m;
}

QStringList missingMessColumns(const Sheet& sheet, const MessMapping& mapping)
{
    int width = 0;
    for (const auto& row : sheet.rows)
        width = std::max(width, int(row.size()));
    QStringList missing;
    for (int f = 0; f < kMessFields; ++f)
        if (mapping.column[size_t(f)] >= width)
            missing << columnLabel(mapping, MessField(f));
    return missing;
}

void saveMessProfile(TSettings& settings, const QString& name, const MessMapping& m)
{
    QJsonObject all = allProfiles(settings);
    all.insert(name, profileObject(m));
    writeProfiles(settings, all);
}

void removeMessProfile(TSettings& settings, const QString& name)
{
    QJsonObject all = allProfiles(settings);
    all.remove(name);
    writeProfiles(settings, all);
}

} // namespace exporter
