#pragma once
// A typed database value: NULL, integer, exact decimal, double, text, timestamp or bytes.
#include "decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <variant>

namespace fb {

// Timestamps carry no time zone in the database; we keep them as wall-clock
// QDateTime marked as UTC, so no daylight-saving gap can shift or invalidate them.
QDateTime wallClock(const QDate& d, const QTime& t = QTime(0, 0));
QDateTime toWallClock(const QDateTime& dt);

class Value {
public:
    enum class Type { Null, Int, Decimal, Double, Text, DateTime, Bytes };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : m_v(qint64(v)) {}
    Value(qint64 v) : m_v(v) {}
    Value(Decimal v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(const QString& v) : m_v(v) {}
    Value(const char* v) : m_v(QString::fromUtf8(v)) {}
    Value(const QDateTime& v) : m_v(v) {}
    Value(const QByteArray& v) : m_v(v) {}
    static Value fromBool(bool b) { return Value(qint64(b ? 1 : 0)); }

    Type type() const { return Type(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }

    // Conversions; NULL gives 0 / empty / invalid.
    qint64 toInt64(bool* ok = nullptr) const;
    int toInt(bool* ok = nullptr) const { return int(toInt64(ok)); }
    double toDouble(bool* ok = nullptr) const;
    // Without `ok` a value that does not fit at `scale` throws DecimalOverflow; with it,
    // *ok turns false.
    Decimal toDecimal(int scale, bool* ok = nullptr) const;
    QString toString() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;
    bool toBool() const { return toInt64() != 0; }

    const QString* textPtr() const { return std::get_if<QString>(&m_v); }
    const Decimal* decimalPtr() const { return std::get_if<Decimal>(&m_v); }

    QVariant toVariant() const;
    static Value fromVariant(const QVariant& v);

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    Decimal toDecimalAt(int scale, bool* ok) const;

    std::variant<std::monostate, qint64, Decimal, double, QString, QDateTime, QByteArray> m_v;
};

} // namespace fb
