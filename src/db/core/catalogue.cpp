#include "db/core/catalogue.h"

#include "db/fb/fbapi.h"

namespace catalogue {

QList<QStringList> rows(fb::Connection* conn, const QString& sql, const QStringList& params)
{
    fb::Transaction tra(conn);
    tra.start();
    fb::Statement st(conn, &tra);
    st.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QList<QStringList> out;
    while (st.fetch()) {
        QStringList r;
        for (int c = 0; c < st.columnCount(); ++c)
            r << (st.isNull(c) ? QString() : st.value(c).toString().trimmed());
        out << r;
    }
    st.closeCursor();
    tra.commit();
    return out;
}

} // namespace catalogue
