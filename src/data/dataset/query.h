#pragma once
// A one-statement query: prepared on first use, parameters by position, rows read by position.
#include "db/fb/value.h"

#include <QString>
#include <memory>

namespace fb {
class Connection;
class Transaction;
class Statement;
}

namespace ds {

class Query {
public:
    Query(fb::Connection* conn, fb::Transaction* tra);
    ~Query();

    void setSQL(const QString& sql);
    const QString& sql() const { return m_sql; }
    void prepare();
    bool isPrepared() const;
    void setParam(int index, const fb::Value& v);
    bool setParam(const QString& name, const fb::Value& v);
    // Runs the statement; for a select the first row (if any) becomes current.
    void exec();
    bool eof() const { return m_eof; }
    void next();
    fb::Value value(int column) const;
    int columnCount() const;
    void close();

private:
    fb::Connection* m_conn;
    fb::Transaction* m_tra;
    QString m_sql;
    std::unique_ptr<fb::Statement> m_stmt;
    bool m_eof = true;
};

} // namespace ds
