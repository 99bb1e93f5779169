#include "data/dataset/query.h"

#include "db/fb/fbapi.h"

namespace ds {

Query::Query(fb::Connection* conn, fb::Transaction* tra) : m_conn(conn), m_tra(tra) {}

Query::~Query() = default;

void Query::setSQL(const QString& sql)
{
    if (sql == m_sql)
        return;
    m_sql = sql;
    m_stmt.reset();
    m_eof = true;
}

void Query::prepare()
{
    if (!m_stmt)
        m_stmt = std::make_unique<fb::Statement>(m_conn, m_tra);
    m_stmt->prepare(m_sql);
}

bool Query::isPrepared() const
{
    return m_stmt && m_stmt->isPrepared();
}

void Query::setParam(int index, const fb::Value& v)
{
    prepare();
    m_stmt->setParam(index, v);
}

bool Query::setParam(const QString& name, const fb::Value& v)
{
    prepare();
    return m_stmt->setParam(name, v);
}

void Query::exec()
{
    prepare();
    m_stmt->execute();
    m_eof = !m_stmt->hasCursor() || !m_stmt->fetch();
}

void Query::next()
{
    if (m_eof)
        return;
    m_eof = !m_stmt->fetch();
}

fb::Value Query::value(int column) const
{
    if (m_eof || !m_stmt)
        return fb::Value();
    return m_stmt->value(column);
}

int Query::columnCount() const
{
    return m_stmt ? m_stmt->columnCount() : 0;
}

void Query::close()
{
    if (m_stmt)
        m_stmt->closeCursor();
    m_eof = true;
}

} // namespace ds
