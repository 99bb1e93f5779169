#pragma once
// Exact fixed-point decimal: a 64-bit integer scaled by 10^scale, as Firebird keeps NUMERIC/DECIMAL.
#include <QString>
#include <QMetaType>
#include <QtGlobal>
#include <optional>
#include <stdexcept>

namespace fb {

// A result that a DECIMAL(18,x) cannot hold. Thrown instead of wrapping around, so no
// value ever turns into another one; the text is German.
class DecimalOverflow : public std::overflow_error {
public:
    DecimalOverflow();
};

class Decimal {
public:
    constexpr Decimal() = default;
    constexpr Decimal(qint64 raw, int scale) : m_raw(raw), m_scale(scale) {}
    // Throws DecimalOverflow when the value does not fit at that scale.
    static Decimal fromInt(qint64 v, int scale = 0);
    // Rounds half away from zero to the given scale. Throws DecimalOverflow for a value
    // out of range or not finite.
    static Decimal fromDouble(double v, int scale);
    // Parses "12", "-0,5", "1.234,50" (German) or "1234.5" (C). nullopt when not a number.
    // Places beyond `scale` are rounded; `rounded` (when given) tells whether a non-zero
    // digit was dropped.
    static std::optional<Decimal> parse(const QString& text, int scale, bool* rounded = nullptr);

    qint64 raw() const { return m_raw; }
    int scale() const { return m_scale; }
    // Same value at another scale; rounding half away from zero when scale shrinks.
    // Throws DecimalOverflow when the value does not fit at the larger scale.
    Decimal rescaled(int scale) const;
    // The same, none when it does not fit.
    std::optional<Decimal> tryRescaled(int scale) const;
    double toDouble() const;
    // Whole part, rounded half away from zero.
    qint64 toInt64() const;
    // Plain text with '.' and every place of the scale ("12.5000"); no grouping.
    QString toString() const;
    // Plain text without trailing zeros of the fraction ("12.5", "10").
    QString toPlainString(QChar decimalPoint = QLatin1Char('.')) const;

    int compare(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return compare(o) == 0; }
    bool operator!=(const Decimal& o) const { return compare(o) != 0; }
    bool operator<(const Decimal& o) const { return compare(o) < 0; }
    bool operator>(const Decimal& o) const { return compare(o) > 0; }
    bool operator<=(const Decimal& o) const { return compare(o) <= 0; }
    bool operator>=(const Decimal& o) const { return compare(o) >= 0; }

private:
    qint64 m_raw = 0;
    int m_scale = 0;
};

// 10^n for 0 <= n <= 18; DecimalOverflow otherwise.
qint64 pow10i(int n);

} // namespace fb

Q_DECLARE_METATYPE(fb::Decimal)
