#include "value.h"

#include <cmath>

namespace fb {

QDateTime wallClock(const QDate& d, const QTime& t)
{
    return QDateTime(d, t, Qt::UTC);
}

QDateTime toWallClock(const QDateTime& dt)
{
    if (!dt.isValid() || dt.timeSpec() == Qt::UTC)
        return dt;
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

qint64 Value::toInt64(bool* ok) const
{
    if (ok)
        *ok = true;
    switch (type()) {
    case Type::Int: return std::get<qint64>(m_v);
    case Type::Decimal: return std::get<Decimal>(m_v).toInt64();
    case Type::Double: {
        const double d = std::get<double>(m_v);
        if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) {
            if (ok)
                *ok = false;
            return 0;
        }
        return qint64(std::llround(d));
    }
    case Type::Text: {
        bool good = false;
        const qint64 v = std::get<QString>(m_v).trimmed().toLongLong(&good);
        if (ok)
            *ok = good;
        return good ? v : 0;
    }
    default:
        if (ok)
            *ok = isNull();
        return 0;
    }
}

double Value::toDouble(bool* ok) const
{
    if (ok)
        *ok = true;
    switch (type()) {
    case Type::Int: return double(std::get<qint64>(m_v));
    case Type::Decimal: return std::get<Decimal>(m_v).toDouble();
    case Type::Double: return std::get<double>(m_v);
    case Type::Text: {
        const auto d = Decimal::parse(std::get<QString>(m_v), 9);
        if (ok)
            *ok = d.has_value();
        return d ? d->toDouble() : 0.0;
    }
    default:
        if (ok)
            *ok = isNull();
        return 0.0;
    }
}

Decimal Value::toDecimal(int scale, bool* ok) const
{
    if (!ok)
        return toDecimalAt(scale, nullptr);
    // with `ok` a value that does not fit is refused like text that is no number
    try {
        return toDecimalAt(scale, ok);
    } catch (const DecimalOverflow&) {
        *ok = false;
        return Decimal(0, scale);
    }
}

Decimal Value::toDecimalAt(int scale, bool* ok) const
{
    if (ok)
        *ok = true;
    switch (type()) {
    case Type::Int: return Decimal::fromInt(std::get<qint64>(m_v), scale);
    case Type::Decimal: return std::get<Decimal>(m_v).rescaled(scale);
    case Type::Double: return Decimal::fromDouble(std::get<double>(m_v), scale);
    case Type::Text: {
        const auto d = Decimal::parse(std::get<QString>(m_v), scale);
        if (ok)
            *ok = d.has_value();
        return d.value_or(Decimal(0, scale));
    }
    default:
        if (ok)
            *ok = isNull();
        return Decimal(0, scale);
    }
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Int: return QString::number(std::get<qint64>(m_v));
    case Type::Decimal: return std::get<Decimal>(m_v).toString();
    case Type::Double: return QString::number(std::get<double>(m_v), 'g', 15);
    case Type::Text: return std::get<QString>(m_v);
    case Type::DateTime: return std::get<QDateTime>(m_v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Type::Bytes: return QString::fromLatin1(std::get<QByteArray>(m_v));
    default: return QString();
    }
}

QDateTime Value::toDateTime() const
{
    if (type() == Type::DateTime)
        return std::get<QDateTime>(m_v);
    return QDateTime();
}

QByteArray Value::toBytes() const
{
    if (type() == Type::Bytes)
        return std::get<QByteArray>(m_v);
    return toString().toLatin1();
}

QVariant Value::toVariant() const
{
    switch (type()) {
    case Type::Int: return QVariant(std::get<qint64>(m_v));
    case Type::Decimal: return QVariant::fromValue(std::get<Decimal>(m_v));
    case Type::Double: return QVariant(std::get<double>(m_v));
    case Type::Text: return QVariant(std::get<QString>(m_v));
    case Type::DateTime: return QVariant(std::get<QDateTime>(m_v));
    case Type::Bytes: return QVariant(std::get<QByteArray>(m_v));
    default: return QVariant();
    }
}

Value Value::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Value();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return Value(v.value<Decimal>());
    switch (v.metaType().id()) {
    case QMetaType::Bool: return fromBool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDateTime: return Value(toWallClock(v.toDateTime()));
    case QMetaType::QDate: return Value(wallClock(v.toDate()));
    case QMetaType::QByteArray: return Value(v.toByteArray());
    default: return Value(v.toString());
    }
}

bool Value::operator==(const Value& o) const
{
    if (type() == Type::Decimal && o.type() == Type::Decimal)
        return std::get<Decimal>(m_v) == std::get<Decimal>(o.m_v);
    return m_v == o.m_v;
}

} // namespace fb
