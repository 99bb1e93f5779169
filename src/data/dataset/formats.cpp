#include "data/dataset/formats.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace ds {

namespace {

struct NumberPattern {
    int decimals = -1; // -1: as many as needed, no trailing zeros
    bool grouping = false;
    QString suffix;
    QString prefix;
};

NumberPattern parsePattern(const QString& pattern)
{
    NumberPattern p;
    if (pattern.isEmpty())
        return p;
    int i = 0;
    while (i < pattern.size() && pattern.at(i) != QLatin1Char('#') && pattern.at(i) != QLatin1Char('0')
           && pattern.at(i) != QLatin1Char(',') && pattern.at(i) != QLatin1Char('.'))
        p.prefix += pattern.at(i++);
    int decimals = 0;
    bool afterPoint = false;
    for (; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char(','))
            p.grouping = true;
        else if (c == QLatin1Char('.'))
            afterPoint = true;
        else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint)
                ++decimals;
        } else
            break;
    }
    p.decimals = decimals;
    p.suffix = pattern.mid(i);
    return p;
}

QString groupDigits(const QString& digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits.at(i);
    }
    return out;
}

QString render(const fb::Decimal& value, const NumberPattern& p)
{
    // more places than 64 bits hold at this size: the missing ones are zeros anyway
    const std::optional<fb::Decimal> scaled = p.decimals >= 0 ? value.tryRescaled(p.decimals) : value;
    const fb::Decimal v = scaled.value_or(value);
    QString plain = p.decimals < 0 ? v.toPlainString(QLatin1Char('.')) : v.toString();
    if (!scaled)
        plain += (v.scale() == 0 ? QStringLiteral(".") : QString()) + QString(p.decimals - v.scale(), QLatin1Char('0'));
    bool neg = plain.startsWith(QLatin1Char('-'));
    if (neg)
        plain.remove(0, 1);
    const int dot = plain.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? plain : plain.left(dot);
    const QString frac = dot < 0 ? QString() : plain.mid(dot + 1);
    if (p.grouping)
        whole = groupDigits(whole);
    QString out = whole;
    if (!frac.isEmpty())
        out += QLatin1Char(',') + frac;
    // "-0,00" reads as zero
    if (neg && v.raw() != 0)
        out.prepend(QLatin1Char('-'));
    return p.prefix + out + p.suffix;
}

// The double's shortest decimal text that reads back the same, as an exact decimal.
fb::Decimal fromDouble(double v)
{
    if (!std::isfinite(v))
        return fb::Decimal();
    QString s = QString::number(v, 'f', 12);
    // 12 places hold every value the program shows; cut binary noise beyond 15 digits
    const QString g = QString::number(v, 'g', 15);
    bool ok = false;
    const double back = g.toDouble(&ok);
    if (ok)
        s = QString::number(back, 'f', 12);
    return fb::Decimal::parse(s, 12).value_or(fb::Decimal());
}

} // namespace

QString formatDecimal(const fb::Decimal& v, const QString& pattern)
{
    return render(v, parsePattern(pattern));
}

QString formatDouble(double v, const QString& pattern)
{
    return render(fromDouble(v), parsePattern(pattern));
}

QString formatFixed(double v, int width, int decimals)
{
    NumberPattern p;
    p.decimals = decimals;
    return render(fromDouble(v), p).rightJustified(width, QLatin1Char(' '));
}

QString formatDateTime(const QDateTime& dt, const QString& pattern)
{
    if (!dt.isValid())
        return QString();
    const QDate d = dt.date();
    const QTime t = dt.time();
    const bool ampm = pattern.contains(QLatin1String("AMPM"), Qt::CaseInsensitive)
        || pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    for (int i = 0; i < pattern.size();) {
        const QString rest = pattern.mid(i);
        auto take = [&](const char* tok) {
            const int n = int(qstrlen(tok));
            if (rest.startsWith(QLatin1String(tok), Qt::CaseInsensitive)) {
                i += n;
                return true;
            }
            return false;
        };
        if (take("AMPM")) {
            out += t.hour() < 12 ? QLocale().amText() : QLocale().pmText();
            lastWasHour = false;
        } else if (take("am/pm")) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
        } else if (take("yyyy")) {
            out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
        } else if (take("yy")) {
            out += two(d.year() % 100);
        } else if (take("dd")) {
            out += two(d.day());
        } else if (take("d")) {
            out += QString::number(d.day());
        } else if (take("hh")) {
            int h = t.hour();
            if (ampm)
                h = h % 12 == 0 ? 12 : h % 12;
            out += two(h);
            lastWasHour = true;
            continue;
        } else if (take("h")) {
            int h = t.hour();
            if (ampm)
                h = h % 12 == 0 ? 12 : h % 12;
            out += QString::number(h);
            lastWasHour = true;
            continue;
        } else if (take("mm")) {
            out += lastWasHour ? two(t.minute()) : two(d.month());
        } else if (take("m")) {
            out += lastWasHour ? QString::number(t.minute()) : QString::number(d.month());
        } else if (take("nn")) {
            out += two(t.minute());
        } else if (take("n")) {
            out += QString::number(t.minute());
        } else if (take("ss")) {
            out += two(t.second());
        } else if (take("zzz")) {
            out += QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
        } else {
            const QChar c = pattern.at(i++);
            out += c;
            // separators between hour and minutes keep the hour context
            if (c == QLatin1Char(':'))
                continue;
            if (c != QLatin1Char(' '))
                lastWasHour = false;
            continue;
        }
        lastWasHour = false;
    }
    return out;
}

namespace {

// "6.700" is 6700 to a German reader: dots that only group thousands go.
QString withoutGroupingDots(const QString& text)
{
    static const QRegularExpression grouped(QStringLiteral(R"(^\s*[+-]?\s*[1-9]\d{0,2}(\.\d{3})+\s*$)"));
    if (!grouped.match(text).hasMatch())
        return text;
    QString t = text;
    t.remove(QLatin1Char('.'));
    return t;
}

} // namespace

std::optional<fb::Decimal> parseDecimal(const QString& text, int scale, bool* rounded)
{
    return fb::Decimal::parse(withoutGroupingDots(text), scale, rounded);
}

std::optional<double> parseDouble(const QString& text)
{
    const auto d = fb::Decimal::parse(withoutGroupingDots(text), 12);
    if (!d)
        return std::nullopt;
    return d->toDouble();
}

std::optional<qint64> parseInteger(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (ok)
        return v;
    bool rounded = false;
    const auto d = parseDecimal(t, 0, &rounded);
    if (!d || rounded)
        return std::nullopt;
    return d->raw();
}

std::optional<QDateTime> parseDateTime(const QString& input)
{
    const QString text = input.trimmed();
    static const QRegularExpression german(QStringLiteral(
        R"(^(\d{1,2})\.(\d{1,2})\.(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$)"));
    int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
    if (auto g = german.match(text); g.hasMatch()) {
        d = g.captured(1).toInt();
        m = g.captured(2).toInt();
        y = g.captured(3).toInt();
        if (g.captured(3).size() == 2)
            y += y < 50 ? 2000 : 1900;
        hh = g.captured(4).toInt();
        mi = g.captured(5).toInt();
        ss = g.captured(6).toInt();
    } else if (auto i = iso.match(text); i.hasMatch()) {
        y = i.captured(1).toInt();
        m = i.captured(2).toInt();
        d = i.captured(3).toInt();
        hh = i.captured(4).toInt();
        mi = i.captured(5).toInt();
        ss = i.captured(6).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(y, m, d);
    const QTime time(hh, mi, ss);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace ds
