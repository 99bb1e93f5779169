#include "data/dataset/field.h"

#include "data/dataset/dataset.h"
#include "data/dataset/formats.h"

#include <QStringEncoder>
#include <limits>

namespace ds {

Field::Field(DataSet* owner, const QString& name, FieldType type, int index)
    : m_owner(owner), m_name(name), m_type(type), m_index(index)
{
    if (type == FieldType::Text || type == FieldType::Memo)
        m_emptyAsNull = true;
    if (type == FieldType::Integer || type == FieldType::Boolean)
        m_scale = 0;
}

fb::Value Field::value() const
{
    const DataSet::Row* row = m_owner->activeRow();
    if (!row || m_index >= int(row->size()))
        return fb::Value();
    return (*row)[size_t(m_index)];
}

QString Field::caption() const
{
    if (!m_label.isEmpty())
        return m_label;
    const QString known = columnCaption(m_name);
    return known.isEmpty() ? m_name : known;
}

fb::Decimal Field::asDecimal() const
{
    return value().toDecimal(m_type == FieldType::Decimal ? m_scale : 4);
}

void Field::setValue(const fb::Value& v)
{
    m_owner->assign(*this, v);
}

static QString quoted(const QString& s)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void Field::setAsString(const QString& text)
{
    const QString t = m_type == FieldType::Text || m_type == FieldType::Memo ? text : text.trimmed();
    if (t.isEmpty() && !(isText() && !m_emptyAsNull)) {
        setValue(fb::Value());
        return;
    }
    switch (m_type) {
    case FieldType::Text:
    case FieldType::Memo:
        setValue(fb::Value(text));
        return;
    case FieldType::Integer: {
        const auto v = parseInteger(t);
        if (!v)
            throw DataError(QStringLiteral("%1 ist keine gültige ganze Zahl für das Feld \"%2\".").arg(quoted(t), caption()));
        // the columns behind integer fields hold 32 bits
        if (*v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
            throw DataError(QStringLiteral("Die Zahl %1 ist zu groß für das Feld \"%2\".").arg(t, caption()));
        setValue(fb::Value(*v));
        return;
    }
    case FieldType::Decimal: {
        bool rounded = false;
        const auto v = parseDecimal(t, m_scale, &rounded);
        if (!v)
            throw DataError(QStringLiteral("%1 ist keine gültige Zahl für das Feld \"%2\".").arg(quoted(t), caption()));
        // a whole-number field never rounds what was typed
        if (rounded && m_scale == 0)
            throw DataError(QStringLiteral("%1 ist keine gültige ganze Zahl für das Feld \"%2\".").arg(quoted(t), caption()));
        setValue(fb::Value(*v));
        return;
    }
    case FieldType::Float: {
        const auto v = parseDouble(t);
        if (!v)
            throw DataError(QStringLiteral("%1 ist keine gültige Zahl für das Feld \"%2\".").arg(quoted(t), caption()));
        setValue(fb::Value(*v));
        return;
    }
    case FieldType::DateTime: {
        const auto v = parseDateTime(t);
        if (!v)
            throw DataError(QStringLiteral("%1 ist kein gültiges Datum für das Feld \"%2\".").arg(quoted(t), caption()));
        setValue(fb::Value(*v));
        return;
    }
    case FieldType::Boolean: {
        if (t.compare(m_trueText, Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            || t == QLatin1String("1"))
            setValue(fb::Value::fromBool(true));
        else if (t.compare(m_falseText, Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
                 || t == QLatin1String("0"))
            setValue(fb::Value::fromBool(false));
        else
            throw DataError(QStringLiteral("%1 ist kein gültiger Wert für das Feld \"%2\".").arg(quoted(t), caption()));
        return;
    }
    }
}

fb::Value Field::coerce(const fb::Value& v) const
{
    if (v.isNull())
        return v;
    bool ok = true;
    switch (m_type) {
    case FieldType::Integer: {
        const qint64 x = v.toInt64(&ok);
        if (!ok)
            break;
        return fb::Value(x);
    }
    case FieldType::Boolean: {
        const qint64 x = v.toInt64(&ok);
        if (!ok)
            break;
        return fb::Value::fromBool(x != 0);
    }
    case FieldType::Decimal: {
        const fb::Decimal d = v.toDecimal(m_scale, &ok);
        if (!ok)
            break;
        return fb::Value(d);
    }
    case FieldType::Float: {
        double d = v.toDouble(&ok);
        if (!ok)
            break;
        if (m_single)
            d = double(float(d));
        return fb::Value(d);
    }
    case FieldType::DateTime:
        if (v.type() == fb::Value::Type::DateTime)
            return fb::Value(fb::toWallClock(v.toDateTime()));
        if (v.type() == fb::Value::Type::Text) {
            const auto dt = parseDateTime(v.toString());
            if (dt)
                return fb::Value(*dt);
        }
        ok = false;
        break;
    case FieldType::Text:
    case FieldType::Memo: {
        QString s = v.type() == fb::Value::Type::Text ? *v.textPtr() : plainText(v);
        if (s.isEmpty() && m_emptyAsNull)
            return fb::Value();
        // Only what ISO8859_1 can hold reaches the database.
        for (const QChar c : std::as_const(s))
            if (c.unicode() > 0xFF)
                throw DataError(QStringLiteral("Das Zeichen \"%1\" kann im Feld \"%2\" nicht gespeichert werden.").arg(c, label()));
        if (m_type == FieldType::Text && m_size > 0 && s.size() > m_size)
            s.truncate(m_size);
        return fb::Value(s);
    }
    }
    throw DataError(QStringLiteral("'%1' ist kein gültiger Wert für das Feld \"%2\".").arg(v.toString(), label()));
}

fb::Value Field::fromDatabase(fb::Value v) const
{
    switch (v.type()) {
    case fb::Value::Type::Null:
        return v;
    case fb::Value::Type::Text:
        if (!isText())
            break;
        if (v.textPtr()->isEmpty() && m_emptyAsNull)
            return fb::Value();
        if (m_type == FieldType::Text && m_size > 0 && v.textPtr()->size() > m_size)
            break;
        return v;
    case fb::Value::Type::Int:
        if (m_type == FieldType::Integer)
            return v;
        break;
    case fb::Value::Type::Decimal:
        if (m_type == FieldType::Decimal && v.decimalPtr()->scale() == m_scale)
            return v;
        break;
    default:
        break;
    }
    return coerce(v);
}

QString Field::plainText(const fb::Value& v) const
{
    if (v.isNull())
        return QString();
    switch (m_type) {
    case FieldType::Boolean:
        return v.toInt64() ? m_trueText : m_falseText;
    case FieldType::Decimal:
        return v.toDecimal(m_scale).toPlainString(QLatin1Char('.'));
    case FieldType::DateTime:
        return formatDateTime(v.toDateTime(), QStringLiteral("dd.mm.yyyy hh:nn:ss"));
    case FieldType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString Field::formatValue(const fb::Value& v, bool forEdit) const
{
    if (v.isNull())
        return QString();
    const QString& fmt = forEdit && !m_editFormat.isEmpty() ? m_editFormat : m_displayFormat;
    switch (m_type) {
    case FieldType::Decimal:
        return formatDecimal(v.toDecimal(m_scale), fmt);
    case FieldType::Float:
        return formatDouble(v.toDouble(), fmt);
    case FieldType::Integer:
        return fmt.isEmpty() ? QString::number(v.toInt64()) : formatDecimal(fb::Decimal(v.toInt64(), 0), fmt);
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!fmt.isEmpty())
            return formatDateTime(dt, fmt);
        return formatDateTime(dt, dt.time() == QTime(0, 0) ? QStringLiteral("dd.mm.yyyy") : QStringLiteral("dd.mm.yyyy hh:nn:ss"));
    }
    case FieldType::Boolean:
        return v.toInt64() ? m_trueText : m_falseText;
    default:
        return v.toString();
    }
}

} // namespace ds
