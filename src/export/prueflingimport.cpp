#include "export/prueflingimport.h"

#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "data/grenzwertlaenge.h"
#include "db/fb/fbapi.h"
#include "export/cells.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <map>

namespace exporter {

namespace {

constexpr int kMinIntervall = 1, kMaxIntervall = 120;

// Headings a list may use for each field, compared in lower case without blanks, dots,
// hyphens and the like.
const std::array<QStringList, kImportFields>& headings()
{
    static const std::array<QStringList, kImportFields> h = {
        QStringList{QStringLiteral("bezeichnung"), QStringLiteral("gerät"), QStringLiteral("geraet"), QStringLiteral("gerätebezeichnung"),
                    QStringLiteral("beschreibung"), QStringLiteral("betriebsmittel"), QStringLiteral("artikel"), QStringLiteral("name")},
        QStringList{QStringLiteral("nummer"), QStringLiteral("nr"), QStringLiteral("prüflingsnummer"), QStringLiteral("gerätenummer"),
                    QStringLiteral("inventarnummer"), QStringLiteral("inventarnr"), QStringLiteral("lfdnr"), QStringLiteral("id")},
        QStringList{QStringLiteral("ort"), QStringLiteral("standort"), QStringLiteral("raum"), QStringLiteral("aufstellungsort")},
        QStringList{QStringLiteral("seriennr"), QStringLiteral("seriennummer"), QStringLiteral("sn"), QStringLiteral("serialnumber")},
        QStringList{QStringLiteral("hersteller"), QStringLiteral("fabrikat"), QStringLiteral("marke")},
        QStringList{QStringLiteral("schutzklasse"), QStringLiteral("sk"), QStringLiteral("klasse")},
        QStringList{QStringLiteral("intervall"), QStringLiteral("intervallmonate"), QStringLiteral("prüfintervall"),
                    QStringLiteral("prüfintervallmonate"), QStringLiteral("monate")},
        QStringList{QStringLiteral("leitungslänge"), QStringLiteral("leitungslängem"), QStringLiteral("länge"), QStringLiteral("längem"),
                    QStringLiteral("kabellänge"), QStringLiteral("kabellängem")},
    };
    return h;
}

QString headingKey(const QString& s)
{
    QString k = s.toLower();
    k.remove(QRegularExpression(QStringLiteral("[\\s.\\-_()/:]")));
    return k;
}

const int kTextWidth[kImportFields] = {50, 0, 50, 80, 80, 10, 0, 0};

// The column NUMMER holds 18 digits.
constexpr qint64 kMaxWhole = 999999999999999999;

// A whole number from a cell. Digits are read as an integer, so no digit is lost above
// 2^53 as it would be through a double; "12,0" and a spreadsheet's 12.0 count as 12.
std::optional<qint64> cellWhole(const QVariant& v)
{
    std::optional<qint64> n;
    if (v.typeId() == QMetaType::LongLong) {
        n = v.toLongLong();
    } else {
        QString t = cellText(v);
        t.remove(QLatin1Char(' '));
        static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
        bool ok = false;
        if (digits.match(t).hasMatch()) {
            const qint64 i = t.toLongLong(&ok);
            if (ok)
                n = i;
        } else if (const std::optional<double> d = cellNumber(v); d && std::floor(*d) == *d && std::fabs(*d) < 1e15) {
            n = qint64(*d); // exact: well below 2^53
        }
    }
    if (!n || *n > kMaxWhole || *n < -kMaxWhole)
        return std::nullopt;
    return n;
}

} // namespace

QString importFieldCaption(ImportField f)
{
    switch (f) {
    case ImportField::Bezeichnung:
        return QStringLiteral("Bezeichnung");
    case ImportField::Nummer:
        return QStringLiteral("Nummer");
    case ImportField::Ort:
        return QStringLiteral("Ort");
    case ImportField::Seriennr:
        return QStringLiteral("Serien-Nr.");
    case ImportField::Hersteller:
        return QStringLiteral("Hersteller");
    case ImportField::Schutzklasse:
        return QStringLiteral("Schutzklasse");
    case ImportField::Intervall:
        return QStringLiteral("Intervall");
    case ImportField::Laenge:
        return QStringLiteral("Leitungslänge");
    }
    return QString();
}

ImportMapping guessMapping(const Sheet& sheet)
{
    ImportMapping m;
    if (sheet.rows.empty())
        return m;
    const auto& first = sheet.rows.front();
    int found = 0;
    for (int c = 0; c < int(first.size()); ++c) {
        const QString key = headingKey(cellText(first[size_t(c)]));
        if (key.isEmpty())
            continue;
        for (int f = 0; f < kImportFields; ++f) {
            if (m.column[size_t(f)] < 0 && headings()[size_t(f)].contains(key)) {
                m.column[size_t(f)] = c;
                ++found;
                break;
            }
        }
    }
    m.headerRows = found > 0 ? 1 : 0;
    return m;
}

ImportContext importContext(TfrmDM& dm, int objektId)
{
    ImportContext c;
    ds::Query q(&dm.Database, &dm.Transaction);
    q.setSQL(QStringLiteral("SELECT NUMMER FROM PRUEFLINGE WHERE OBJEKTE_ID = ? AND NUMMER IS NOT NULL"));
    q.setParam(0, fb::Value(objektId));
    q.exec();
    while (!q.eof()) {
        c.existingNumbers.insert(q.value(0).toDecimal(0).raw());
        q.next();
    }
    const int intervall = dm.Settings().DefaultIntervallPruefling();
    // a stored default outside the allowed months counts as 3, as for a new item
    c.defaultIntervall = intervall >= kMinIntervall && intervall <= kMaxIntervall ? intervall : 3;
    return c;
}

ImportPlan planImport(const Sheet& sheet, const ImportMapping& mapping, const ImportContext& context)
{
    ImportPlan plan;
    auto cell = [&](const std::vector<QVariant>& row, ImportField f) {
        const int c = mapping[f];
        return c >= 0 && c < int(row.size()) ? row[size_t(c)] : QVariant();
    };
    auto columnOf = [&](ImportField f) {
        return QStringLiteral("Spalte %1 (%2)").arg(columnName(mapping[f]), importFieldCaption(f));
    };
    std::vector<ImportRow> candidates;
    std::map<qint64, std::vector<int>> fileNumbers; // number -> file rows
    for (int r = std::max(0, mapping.headerRows); r < int(sheet.rows.size()); ++r) {
        const auto& row = sheet.rows[size_t(r)];
        const int fileRow = r + 1;
        bool empty = true;
        for (int f = 0; f < kImportFields; ++f)
            empty = empty && cellText(cell(row, ImportField(f))).isEmpty();
        if (empty) {
            ++plan.emptyRows;
            continue;
        }
        auto problem = [&](ImportField f, const QString& text) {
            plan.problems.push_back({fileRow, columnOf(f), text});
            plan.badRows.insert(fileRow);
        };
        ImportRow out;
        out.fileRow = fileRow;
        QString* texts[kImportFields] = {&out.bezeichnung, nullptr, &out.ort, &out.seriennr, &out.hersteller, &out.schutzklasse, nullptr, nullptr};
        for (int f = 0; f < kImportFields; ++f) {
            if (!texts[f] || mapping.column[size_t(f)] < 0)
                continue;
            const QString t = cellText(cell(row, ImportField(f)));
            if (const auto c = controlCharacter(t)) {
                problem(ImportField(f), c == QLatin1Char('\n') || c == QLatin1Char('\r')
                                            ? QStringLiteral("„%1“ enthält einen Zeilenumbruch; das Feld ist einzeilig.").arg(visible(t))
                                            : QStringLiteral("„%1“ enthält ein Steuerzeichen (U+%2).")
                                                  .arg(visible(t))
                                                  .arg(QString::number(c->unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper()));
            } else if (!storableInLatin1(t)) {
                QString odd;
                for (const QChar ch : t)
                    if (!storableInLatin1(QString(ch)) && !odd.contains(ch))
                        odd += ch;
                problem(ImportField(f), QStringLiteral("„%1“ enthält Zeichen, die die Datenbank nicht speichern kann: %2").arg(visible(t), visible(odd)));
            } else if (t.size() > kTextWidth[f]) {
                problem(ImportField(f), QStringLiteral("Der Text ist länger als %1 Zeichen.").arg(kTextWidth[f]));
            }
            *texts[f] = t;
        }
        // protection class: I, II or III (1, 2, 3 and lower case are taken as such)
        {
            QString k = out.schutzklasse.toUpper();
            if (k == QLatin1String("1"))
                k = QStringLiteral("I");
            else if (k == QLatin1String("2"))
                k = QStringLiteral("II");
            else if (k == QLatin1String("3"))
                k = QStringLiteral("III");
            if (mapping[ImportField::Schutzklasse] < 0)
                problem(ImportField::Schutzklasse, QStringLiteral("Der Spalte Schutzklasse ist keine Spalte der Datei zugeordnet."));
            else if (k.isEmpty())
                problem(ImportField::Schutzklasse, QStringLiteral("Die Schutzklasse fehlt (I, II oder III)."));
            else if (k != QLatin1String("I") && k != QLatin1String("II") && k != QLatin1String("III"))
                problem(ImportField::Schutzklasse, QStringLiteral("„%1“ ist keine Schutzklasse (I, II oder III).").arg(visible(out.schutzklasse)));
            out.schutzklasse = k;
        }
        // number
        {
            const QVariant v = cell(row, ImportField::Nummer);
            const QString t = cellText(v);
            if (t.isEmpty()) {
                if (!context.autoNumber)
                    problem(ImportField::Nummer, QStringLiteral("Die Nummer fehlt."));
            } else if (const auto n = cellWhole(v); !n || *n < 0) {
                static const QRegularExpression digits(QStringLiteral("^\\+?\\d+$"));
                problem(ImportField::Nummer, digits.match(t).hasMatch()
                                                 ? QStringLiteral("Die Nummer %1 hat mehr als 18 Stellen.").arg(t)
                                                 : QStringLiteral("„%1“ ist keine Nummer (eine ganze Zahl).").arg(visible(t)));
            } else {
                out.nummer = *n;
                if (context.existingNumbers.contains(*n))
                    problem(ImportField::Nummer, QStringLiteral("Die Nummer %1 ist in diesem Objekt schon vergeben.").arg(*n));
                fileNumbers[*n].push_back(fileRow);
            }
        }
        // interval in months
        {
            const QVariant v = cell(row, ImportField::Intervall);
            const QString t = cellText(v);
            if (t.isEmpty()) {
                out.intervall = context.defaultIntervall;
            } else if (const auto n = cellWhole(v); !n || *n < kMinIntervall || *n > kMaxIntervall) {
                problem(ImportField::Intervall,
                        QStringLiteral("„%1“ ist kein Prüfintervall (%2 bis %3 Monate).").arg(visible(t)).arg(kMinIntervall).arg(kMaxIntervall));
            } else {
                out.intervall = int(*n);
            }
        }
        // cable length in metres
        {
            const QVariant v = cell(row, ImportField::Laenge);
            const QString t = cellText(v);
            if (!t.isEmpty()) {
                const auto d = cellNumber(v);
                if (!d || *d < 0 || *d > 100000)
                    problem(ImportField::Laenge, QStringLiteral("„%1“ ist keine Leitungslänge in Metern.").arg(visible(t)));
                else
                    out.laenge = *d;
            }
        }
        candidates.push_back(out);
    }
    for (const auto& [n, rows] : fileNumbers) {
        if (rows.size() < 2)
            continue;
        QStringList where;
        for (int r : rows)
            where << QString::number(r);
        for (int r : rows) {
            plan.problems.push_back({r, QStringLiteral("Spalte %1 (%2)").arg(columnName(mapping[ImportField::Nummer]), importFieldCaption(ImportField::Nummer)),
                                     QStringLiteral("Die Nummer %1 steht mehrmals in der Datei (Zeilen %2).").arg(n).arg(where.join(QStringLiteral(", ")))});
            plan.badRows.insert(r);
        }
    }
    // numbers for rows without one continue after every number of the object and the file,
    // as long as they keep to the 18 places of the column
    qint64 next = 0;
    for (qint64 n : context.existingNumbers)
        next = std::max(next, n);
    if (!fileNumbers.empty())
        next = std::max(next, fileNumbers.rbegin()->first);
    for (ImportRow& r : candidates) {
        if (plan.badRows.contains(r.fileRow))
            continue;
        if (!r.nummer) {
            if (next >= kMaxWhole) {
                plan.problems.push_back({r.fileRow, columnOf(ImportField::Nummer),
                                         QStringLiteral("Nach der Nummer %1 ist keine Nummer mit höchstens 18 Stellen mehr frei; "
                                                        "bitte eine Nummer angeben.")
                                             .arg(next)});
                plan.badRows.insert(r.fileRow);
                continue;
            }
            r.nummer = ++next;
        }
        plan.rows.push_back(r);
    }
    std::stable_sort(plan.problems.begin(), plan.problems.end(), [](const ImportProblem& a, const ImportProblem& b) { return a.fileRow < b.fileRow; });
    return plan;
}

int writeImport(TfrmDM& dm, int objektId, const std::vector<ImportRow>& rows)
{
    if (rows.empty())
        return 0;
    // A transaction of its own: the data sets' one stays as it is, and a failure in any row
    // leaves no row behind.
    fb::Transaction tra(&dm.Database);
    tra.start();
    try {
        fb::Statement st(&dm.Database, &tra);
        st.prepare(QStringLiteral(
            "INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID, GRENZWERT0, SERIENNR, "
            "HERSTELLER, VARIABEL, LAENGE) VALUES (NEXT VALUE FOR SEQ_PRUEFLINGE, :BEZEICHNUNG, :NUMMER, :SCHUTZKLASSE, :ORT, "
            ":PRUEFINTERVAL, :OBJEKTE_ID, :GRENZWERT0, :SERIENNR, :HERSTELLER, :VARIABEL, :LAENGE)"));
        auto text = [](const QString& s) { return s.isEmpty() ? fb::Value() : fb::Value(s); };
        for (const ImportRow& r : rows) {
            const fb::Value laenge = r.laenge ? fb::Value(fb::Decimal::fromDouble(*r.laenge, 4)) : fb::Value();
            st.setParam(0, text(r.bezeichnung));
            st.setParam(1, r.nummer ? fb::Value(fb::Decimal(*r.nummer, 0)) : fb::Value());
            st.setParam(2, text(r.schutzklasse));
            st.setParam(3, text(r.ort));
            st.setParam(4, fb::Value(r.intervall));
            st.setParam(5, fb::Value(objektId));
            st.setParam(6, fb::Value(grenzwertFuerLaenge(laenge)));
            st.setParam(7, text(r.seriennr));
            st.setParam(8, text(r.hersteller));
            st.setParam(9, fb::Value(r.laenge ? 1 : 0));
            st.setParam(10, laenge);
            st.execute();
        }
    } catch (...) {
        tra.rollback();
        throw;
    }
    tra.commit();
    return int(rows.size());
}

} // namespace exporter
