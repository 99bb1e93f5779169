#include "export/cells.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace exporter {

QString cellText(const QVariant& v)
{
    if (!v.isValid())
        return QString();
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QLocale(QLocale::German, QLocale::Germany).toString(d, 'g', 15);
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.toString(d.time().second() ? QStringLiteral("dd.MM.yyyy HH:mm:ss") : QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    return v.toString().trimmed();
}

// A decimal number from a cell: a spreadsheet number, or text with a decimal comma or point.
std::optional<double> cellNumber(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    QString t = cellText(v);
    t.remove(QLatin1Char(' '));
    if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.')))
        t.remove(QLatin1Char('.')); // 1.234,5
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

// The first control character (NUL, ESC, a line break ...) in a text, if any.
std::optional<QChar> controlCharacter(const QString& s)
{
    for (const QChar c : s)
        if (c.category() == QChar::Other_Control)
            return c;
    return std::nullopt;
}

// The text with control characters shown as their symbols and cut to a short excerpt,
// for messages: a 10,000-character cell is not repeated in full.
QString visible(const QString& s)
{
    constexpr qsizetype kExcerpt = 60;
    QString out = s;
    if (out.size() > kExcerpt) {
        qsizetype keep = kExcerpt - 1;
        if (out.at(keep - 1).isHighSurrogate())
            --keep;
        out = out.left(keep) + QChar(0x2026);
    }
    for (QChar& c : out) {
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    }
    return out;
}

bool storableInLatin1(const QString& s)
{
    // the database's character set is ISO8859_1: one byte per character
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace exporter
