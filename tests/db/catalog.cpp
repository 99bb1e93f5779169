#include "catalog.h"

#include "db/fb/fbapi.h"

namespace catalog {

namespace {

QString typeText(const fb::Statement& s)
{
    // Columns: 0 name, 1 source, 2 type, 3 sub type, 4 char length, 5 precision, 6 scale
    const QString source = s.value(1).toString().trimmed();
    if (!source.startsWith(QLatin1String("RDB$")))
        return source;
    const int type = s.value(2).toInt();
    const int sub = s.value(3).toInt();
    switch (type) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    case 16:
        if (sub == 0)
            return QStringLiteral("BIGINT");
        return QStringLiteral("%1(%2,%3)")
            .arg(sub == 1 ? QStringLiteral("NUMERIC") : QStringLiteral("DECIMAL"))
            .arg(s.value(5).toInt())
            .arg(-s.value(6).toInt());
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(s.value(4).toInt());
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(s.value(4).toInt());
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 261:
        return sub == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    default:
        return QStringLiteral("TYPE%1").arg(type);
    }
}

QString cell(const fb::Value& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (const fb::Decimal* d = v.decimalPtr())
        return d->scale() == 0 ? d->toString() : d->toPlainString();
    if (v.type() == fb::Value::Type::DateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString().trimmed();
}

} // namespace

QStringList rows(fb::Connection& conn, fb::Transaction& tra, const QString& sql)
{
    fb::Statement s(&conn, &tra);
    s.prepare(sql);
    s.execute();
    QStringList out;
    while (s.fetch()) {
        QStringList cells;
        for (int i = 0; i < s.columnCount(); ++i)
            cells << cell(s.value(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString scalar(fb::Connection& conn, fb::Transaction& tra, const QString& sql)
{
    const QStringList r = rows(conn, tra, sql);
    return r.isEmpty() ? QStringLiteral("<no row>") : r.first();
}

QStringList columns(fb::Connection& conn, fb::Transaction& tra, const QString& relation)
{
    fb::Statement s(&conn, &tra);
    s.prepare(QStringLiteral(
        "SELECT rf.RDB$FIELD_NAME, rf.RDB$FIELD_SOURCE, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
        "f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, "
        "COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE), "
        "COALESCE(rf.RDB$NULL_FLAG, 0) + COALESCE(f.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "WHERE rf.RDB$RELATION_NAME = :rel ORDER BY rf.RDB$FIELD_POSITION"));
    s.setParam(QStringLiteral("rel"), relation);
    s.execute();
    QStringList out;
    while (s.fetch()) {
        QString line = s.value(0).toString().trimmed() + QLatin1Char(' ') + typeText(s);
        if (!s.isNull(7))
            line += QLatin1Char(' ') + s.value(7).toString().simplified();
        if (s.value(8).toInt() > 0)
            line += QStringLiteral(" NOT NULL");
        out << line.toUpper();
    }
    return out;
}

QStringList columnNames(fb::Connection& conn, fb::Transaction& tra, const QString& relation)
{
    fb::Statement s(&conn, &tra);
    s.prepare(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :rel "
                             "ORDER BY RDB$FIELD_POSITION"));
    s.setParam(QStringLiteral("rel"), relation);
    s.execute();
    QStringList out;
    while (s.fetch())
        out << s.value(0).toString().trimmed();
    return out;
}

QStringList primaryKey(fb::Connection& conn, fb::Transaction& tra, const QString& table)
{
    fb::Statement s(&conn, &tra);
    s.prepare(QStringLiteral(
        "SELECT seg.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS rc "
        "JOIN RDB$INDEX_SEGMENTS seg ON seg.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
        "WHERE rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND rc.RDB$RELATION_NAME = :rel "
        "ORDER BY seg.RDB$FIELD_POSITION"));
    s.setParam(QStringLiteral("rel"), table);
    s.execute();
    QStringList out;
    while (s.fetch())
        out << s.value(0).toString().trimmed();
    return out;
}

QStringList foreignKeys(fb::Connection& conn, fb::Transaction& tra)
{
    QStringList out;
    const QStringList r = rows(conn, tra, QStringLiteral(
        "SELECT rc.RDB$CONSTRAINT_NAME, rc.RDB$RELATION_NAME, seg.RDB$FIELD_NAME, pk.RDB$RELATION_NAME, "
        "ref.RDB$UPDATE_RULE, ref.RDB$DELETE_RULE "
        "FROM RDB$REF_CONSTRAINTS ref "
        "JOIN RDB$RELATION_CONSTRAINTS rc ON rc.RDB$CONSTRAINT_NAME = ref.RDB$CONSTRAINT_NAME "
        "JOIN RDB$INDEX_SEGMENTS seg ON seg.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
        "JOIN RDB$RELATION_CONSTRAINTS pk ON pk.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ "
        "ORDER BY rc.RDB$CONSTRAINT_NAME"));
    for (const QString& line : r) {
        const QStringList c = line.split(QLatin1Char('|'));
        out << QStringLiteral("%1 %2(%3) -> %4 ON UPDATE %5 ON DELETE %6")
                   .arg(c.at(0), c.at(1), c.at(2), c.at(3), c.at(4), c.at(5));
    }
    return out;
}

QStringList relations(fb::Connection& conn, fb::Transaction& tra)
{
    return rows(conn, tra, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                          "ORDER BY RDB$RELATION_NAME"));
}

QStringList sequences(fb::Connection& conn, fb::Transaction& tra)
{
    return rows(conn, tra, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
                                          "ORDER BY RDB$GENERATOR_NAME"));
}

QStringList dump(fb::Connection& conn, fb::Transaction& tra)
{
    QStringList out;
    for (const QString& rel : relations(conn, tra)) {
        out << QStringLiteral("RELATION ") + rel;
        for (const QString& c : columns(conn, tra, rel))
            out << QStringLiteral("  ") + c;
        const QStringList pk = primaryKey(conn, tra, rel);
        if (!pk.isEmpty())
            out << QStringLiteral("  PRIMARY KEY (%1)").arg(pk.join(QStringLiteral(", ")));
    }
    for (const QString& seq : sequences(conn, tra))
        out << QStringLiteral("SEQUENCE ") + seq;
    out << foreignKeys(conn, tra);
    out << rows(conn, tra, QStringLiteral("SELECT 'DOMAIN ' || TRIM(RDB$FIELD_NAME) || ' ' || RDB$FIELD_TYPE "
                                          "FROM RDB$FIELDS WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$' "
                                          "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    return out;
}

} // namespace catalog
