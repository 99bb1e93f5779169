#include "common/schema_db.h"

#include "app/core/settings.h"
#include "common/test_env.h"
#include "db/core/tfirebird.h"
#include "db/core/tupdatedb.h"
#include "db/fb/fbapi.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

namespace {

fb::ConnectParams credentials()
{
    TSettings settings;
    fb::ConnectParams p;
    p.user = settings.DbUser();
    p.password = settings.DbPassword();
    return p;
}

void build(const QString& path)
{
    fb::Connection conn;
    conn.setParams(credentials());
    conn.setDatabaseName(path);
    conn.createDatabase();
    conn.close();
    disableForcedWrites(path);
    conn.open();
    fb::Transaction tra(&conn);
    {
        TFirebird schema(&conn, &tra);
        schema.doTables();
        schema.doDefaults();
    }
    {
        TUpdateDB upgrade(&conn, &tra);
        upgrade.CheckAndUpdate();
    }
    tra.commit();
    conn.close();
}

// Building the schema takes dozens of committed DDL statements; do it once per test
// process and copy the closed file afterwards.
QString templateFile()
{
    static QString path;
    if (path.isEmpty()) {
        const QString p = testenv::root() + QStringLiteral("/schema-template.fdb");
        build(p);
        path = p;
    }
    return path;
}

} // namespace

void disableForcedWrites(const QString& path)
{
    setForcedWrites(path, false);
}

void setForcedWrites(const QString& path, bool on)
{
    using namespace Firebird;
    fb::ensureEmbeddedEnvironment();
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IXpbBuilder* dpb = nullptr;
    IProvider* prov = master->getDispatcher();
    try {
        const fb::ConnectParams p = credentials();
        dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, p.user.toLatin1().constData());
        dpb->insertString(&st, isc_dpb_password, p.password.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
        IAttachment* att = prov->attachDatabase(&st, QFile::encodeName(path).constData(), dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
        att->detach(&st);
        dpb->dispose();
        prov->release();
        st.dispose();
    } catch (const FbException& e) {
        char buf[1024];
        master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        if (dpb)
            dpb->dispose();
        prov->release();
        st.dispose();
        throw std::runtime_error(std::string("setForcedWrites: ") + buf);
    }
}

QString createSchemaDatabase(const QString& path)
{
    const QString target = path.isEmpty() ? testenv::freshPath(QStringLiteral("ohmvista.fdb")) : path;
    if (QFileInfo::exists(target))
        throw std::runtime_error("createSchemaDatabase: file exists: " + target.toStdString());
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(templateFile(), target))
        throw std::runtime_error("createSchemaDatabase: cannot write " + target.toStdString());
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::WriteGroup);
    return target;
}

void loadSqlScript(fb::Connection& conn, fb::Transaction& tra, const QString& file)
{
    const QString name = QDir::isRelativePath(file) ? QStringLiteral(OHMVISTA_FIXTURES "/") + file : file;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("loadSqlScript: cannot read " + name.toStdString());
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));

    fb::Statement st(&conn, &tra);
    QString current;
    int firstLine = 0;
    const auto run = [&](int lineNo) {
        const QString sql = current.trimmed();
        current.clear();
        if (sql.isEmpty())
            return;
        try {
            tra.start();
            st.prepare(sql);
            st.execute();
            tra.commit();
            st.unprepare();
        } catch (const fb::Error& e) {
            tra.rollback();
            throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(name).arg(lineNo).arg(e.text()).toStdString());
        }
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        const QString trimmed = line.trimmed();
        if (current.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))))
            continue;
        if (current.isEmpty())
            firstLine = i + 1;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1); // the terminator
            run(firstLine);
        }
    }
    run(firstLine);
}

void execSql(const QString& path, const QStringList& statements)
{
    fb::Connection conn;
    conn.setDatabaseName(path);
    conn.open();
    fb::Transaction tra(&conn);
    tra.start();
    fb::Statement st(&conn, &tra);
    for (const QString& sql : statements) {
        st.prepare(sql);
        st.execute();
    }
    tra.commit();
}

QString querySql(const QString& path, const QString& sql)
{
    fb::Connection conn;
    conn.setDatabaseName(path);
    conn.open();
    fb::Transaction tra(&conn);
    tra.start();
    fb::Statement st(&conn, &tra);
    st.prepare(sql);
    st.execute();
    QStringList rows;
    while (st.fetch()) {
        QStringList cols;
        for (int c = 0; c < st.columnCount(); ++c)
            cols << st.value(c).toString();
        rows << cols.join(QLatin1Char('|'));
    }
    st.closeCursor();
    tra.commit();
    return rows.join(QLatin1Char('\n'));
}
