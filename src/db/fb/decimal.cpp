#include "decimal.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace fb {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// a * 10^n, none when it does not fit in 64 bits
std::optional<qint64> timesPow10(qint64 a, int n)
{
    if (a == 0)
        return 0;
    if (n > 18)
        return std::nullopt;
    const qint64 p = pow10i(n);
    if (a > kMax / p || a < -(kMax / p))
        return std::nullopt;
    return a * p;
}

} // namespace

DecimalOverflow::DecimalOverflow()
    : std::overflow_error("Die Zahl ist zu groß, um sie genau zu speichern.")
{
}

qint64 pow10i(int n)
{
    if (n < 0 || n > 18)
        throw DecimalOverflow();
    qint64 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

Decimal Decimal::fromInt(qint64 v, int scale)
{
    const std::optional<qint64> raw = timesPow10(v, scale);
    if (!raw)
        throw DecimalOverflow();
    return Decimal(*raw, scale);
}

Decimal Decimal::fromDouble(double v, int scale)
{
    const double scaled = v * double(pow10i(scale));
    // 2^63 is the first double beyond the range; NaN fails both comparisons
    if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0))
        throw DecimalOverflow();
    return Decimal(qint64(std::llround(scaled)), scale);
}

std::optional<Decimal> Decimal::parse(const QString& input, int scale, bool* rounded)
{
    if (rounded)
        *rounded = false;
    QString t = input.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.startsWith(QLatin1Char('-'));
        t = t.mid(1).trimmed();
    }
    // Decide which character is the decimal separator. A lone '.' followed by exactly
    // three digits is a German thousands dot ("1.234"); otherwise the last of ',' / '.'
    // that appears once separates the fraction.
    const int lastComma = t.lastIndexOf(QLatin1Char(','));
    const int lastDot = t.lastIndexOf(QLatin1Char('.'));
    QChar dec;
    QChar group;
    if (lastComma >= 0 && lastDot >= 0) {
        dec = lastComma > lastDot ? QLatin1Char(',') : QLatin1Char('.');
        group = lastComma > lastDot ? QLatin1Char('.') : QLatin1Char(',');
    } else if (lastComma >= 0) {
        dec = QLatin1Char(',');
        group = QLatin1Char('.');
        if (t.count(QLatin1Char(',')) > 1)
            return std::nullopt;
    } else if (lastDot >= 0) {
        // A single dot is taken as decimal point ("0.5"); several dots only group ("1.234.567").
        if (t.count(QLatin1Char('.')) > 1) {
            dec = QChar();
            group = QLatin1Char('.');
        } else {
            dec = QLatin1Char('.');
            group = QLatin1Char(',');
        }
    }
    QString intPart;
    QString fracPart;
    bool inFrac = false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            (inFrac ? fracPart : intPart).append(c);
        } else if (!dec.isNull() && c == dec && !inFrac) {
            inFrac = true;
        } else if (!group.isNull() && c == group && !inFrac) {
            // grouping separators must separate groups of three digits
            int digits = 0;
            for (int j = i + 1; j < t.size() && t.at(j).isDigit(); ++j)
                ++digits;
            if (digits != 3 || intPart.isEmpty())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    if (intPart.size() > 18)
        return std::nullopt;
    qint64 whole = intPart.isEmpty() ? 0 : intPart.toLongLong();
    // round the fraction half away from zero at `scale` places
    qint64 frac = 0;
    bool roundUp = false;
    for (int i = 0; i < scale; ++i)
        frac = frac * 10 + (i < fracPart.size() ? fracPart.at(i).digitValue() : 0);
    if (fracPart.size() > scale) {
        roundUp = fracPart.at(scale).digitValue() >= 5;
        if (rounded)
            for (int i = scale; i < fracPart.size(); ++i)
                if (fracPart.at(i) != QLatin1Char('0'))
                    *rounded = true;
    }
    const qint64 p = pow10i(scale);
    if (whole > (std::numeric_limits<qint64>::max() - p) / p)
        return std::nullopt;
    qint64 raw = whole * p + frac + (roundUp ? 1 : 0);
    return Decimal(neg ? -raw : raw, scale);
}

Decimal Decimal::rescaled(int scale) const
{
    const std::optional<Decimal> d = tryRescaled(scale);
    if (!d)
        throw DecimalOverflow();
    return *d;
}

std::optional<Decimal> Decimal::tryRescaled(int scale) const
{
    if (scale == m_scale)
        return *this;
    if (scale > m_scale) {
        const std::optional<qint64> raw = timesPow10(m_raw, scale - m_scale);
        if (!raw)
            return std::nullopt;
        return Decimal(*raw, scale);
    }
    const int places = m_scale - scale;
    // the magnitude as unsigned, so the smallest qint64 has one too
    const quint64 a = m_raw < 0 ? quint64(-(m_raw + 1)) + 1 : quint64(m_raw);
    quint64 q = 0;
    if (places <= 19) {
        const quint64 p = places == 19 ? quint64(10000000000000000000ULL) : quint64(pow10i(places));
        q = a / p;
        if (a % p >= p - a % p) // at least half
            ++q;
    }
    return Decimal(m_raw < 0 ? -qint64(q) : qint64(q), scale);
}

double Decimal::toDouble() const
{
    return double(m_raw) / std::pow(10.0, m_scale);
}

qint64 Decimal::toInt64() const
{
    return rescaled(0).raw();
}

QString Decimal::toString() const
{
    const qint64 p = pow10i(m_scale);
    const quint64 a = m_raw < 0 ? quint64(-(m_raw + 1)) + 1 : quint64(m_raw);
    QString s = QString::number(a / quint64(p));
    if (m_scale > 0)
        s += QLatin1Char('.') + QString::number(a % quint64(p)).rightJustified(m_scale, QLatin1Char('0'));
    if (m_raw < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

QString Decimal::toPlainString(QChar decimalPoint) const
{
    QString s = toString();
    if (m_scale > 0) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        s.replace(QLatin1Char('.'), decimalPoint);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

int Decimal::compare(const Decimal& o) const
{
    if ((m_raw < 0) != (o.m_raw < 0))
        return m_raw < 0 ? -1 : 1;
    // same sign: the one that does not fit at the finer scale is the larger in magnitude
    const int s = qMax(m_scale, o.m_scale);
    const std::optional<qint64> a = timesPow10(m_raw, s - m_scale);
    const std::optional<qint64> b = timesPow10(o.m_raw, s - o.m_scale);
    if (!a || !b) {
        const int bigger = !a ? 1 : -1; // both cannot overflow: one is at scale s already
        return m_raw < 0 ? -bigger : bigger;
    }
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

} // namespace fb
