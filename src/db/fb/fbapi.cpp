#include "fbapi.h"

#include "connstring.h"
#include "fbinternal.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

namespace fb {

namespace {

constexpr unsigned kCharsetIso8859_1 = 21;
constexpr unsigned kCharsetNone = 0;
constexpr int kJulianOffset = 2400001; // ISC_DATE 0 is 1858-11-17

} // namespace

// shared with the services code (fbinternal.h)
IMaster* master()
{
    ensureEmbeddedEnvironment();
    static IMaster* m = fb_get_master_interface();
    return m;
}

Error toError(const FbException& e)
{
    IStatus* s = e.getStatus();
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, s);
    std::vector<qint64> codes;
    int osError = 0;
    const intptr_t* v = s->getErrors();
    // status vector: pairs of (argument kind, value); gds codes follow isc_arg_gds
    for (int i = 0; v && v[i] != isc_arg_end;) {
        const intptr_t kind = v[i];
        if (kind == isc_arg_gds)
            codes.push_back(qint64(v[i + 1]));
        if (kind == isc_arg_unix && osError == 0)
            osError = int(v[i + 1]);
        if (kind == isc_arg_cstring)
            i += 3;
        else
            i += 2;
    }
    char state[6] = {0};
    fb_sqlstate(state, s->getErrors());
    Error err(QString::fromLocal8Bit(buf), std::move(codes), QString::fromLatin1(state));
    err.setOsError(osError);
    return err;
}

namespace {

QByteArray toLatin1Checked(const QString& s)
{
    QStringEncoder enc(QStringEncoder::Latin1);
    QByteArray out = enc.encode(s);
    if (enc.hasError()) {
        for (const QChar c : s) {
            if (c.unicode() > 0xFF)
                throw Error(QStringLiteral("Das Zeichen \"%1\" kann in der Datenbank (Zeichensatz ISO8859_1) nicht gespeichert werden.").arg(c));
        }
        throw Error(QStringLiteral("Der Text enthält Zeichen, die in der Datenbank (Zeichensatz ISO8859_1) nicht gespeichert werden können."));
    }
    return out;
}

void encodeTimestamp(const QDateTime& dt, unsigned char* p)
{
    ISC_TIMESTAMP ts;
    const QDate d = dt.date();
    const QTime t = dt.time();
    ts.timestamp_date = ISC_DATE(d.toJulianDay() - kJulianOffset);
    ts.timestamp_time = ISC_TIME((t.msecsSinceStartOfDay()) * 10);
    std::memcpy(p, &ts, sizeof ts);
}

QDateTime decodeTimestamp(const unsigned char* p)
{
    ISC_TIMESTAMP ts;
    std::memcpy(&ts, p, sizeof ts);
    return QDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + kJulianOffset),
                     QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)), Qt::UTC);
}

template <typename T> T readAs(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

Error::Error(const QString& text, std::vector<qint64> codes, QString sqlState)
    : std::runtime_error(text.toStdString()), m_text(text), m_codes(std::move(codes)), m_sqlState(std::move(sqlState))
{
}

bool Error::hasCode(qint64 c) const
{
    return std::find(m_codes.begin(), m_codes.end(), c) != m_codes.end();
}

namespace {
// Set when the lock folder was refused: every attach fails with it.
QString& lockFolderError()
{
    static QString e;
    return e;
}
} // namespace

QString chooseLockFolder(const QString& runtimeDir, const QString& cacheDir, QString* error)
{
    error->clear();
    const QFileInfo runtime(runtimeDir);
    const QString dir = !runtimeDir.isEmpty() && runtime.isDir() && runtime.isWritable()
        ? runtimeDir + QStringLiteral("/ohmvista-firebird")
        : cacheDir + QStringLiteral("/Ohmvista/firebird-lock");
    const QString shown = QDir::toNativeSeparators(dir);
    const auto refuse = [&](const QString& why) {
        *error = QStringLiteral("Der Ordner für die Sperrdateien der Datenbank „%1“ %2. Aus Sicherheitsgründen "
                                "arbeitet das Programm nicht mit ihm; bitte den Ordner entfernen, er wird dann neu angelegt.")
                     .arg(shown, why);
        return dir;
    };
    QDir().mkpath(QFileInfo(dir).absolutePath());
    const QByteArray path = QFile::encodeName(dir);
    // made for the user alone; an existing one is checked below
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QStringLiteral("kann nicht angelegt werden (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return refuse(QStringLiteral("kann nicht geprüft werden"));
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral("ist eine symbolische Verknüpfung"));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("ist kein Ordner"));
    if (st.st_uid != ::geteuid())
        return refuse(QStringLiteral("gehört einem anderen Benutzer"));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("darf auch von anderen Benutzern beschrieben werden"));
    return dir;
}

void ensureEmbeddedEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            return;
        QString error;
        const QString dir = chooseLockFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                             QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), &error);
        if (!error.isEmpty()) {
            lockFolderError() = error;
            return;
        }
        setenv("FIREBIRD_LOCK", QFile::encodeName(dir).constData(), 1);
    });
}

QString convertNamedParams(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n
                   && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
        } else if (c == QLatin1Char('?')) {
            if (names)
                names->append(QString());
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- Connection

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection()
{
    // No signals from a dying object: listeners may be gone already.
    blockSignals(true);
    close();
    for (Transaction* t : m_transactions)
        t->m_conn = nullptr;
    for (Statement* s : m_statements)
        s->m_conn = nullptr;
}

void Connection::open()
{
    if (m_att)
        return;
    attach(false);
}

void Connection::createDatabase()
{
    if (m_att)
        throw Error(QStringLiteral("Die Verbindung ist bereits geöffnet."));
    attach(true);
}

QString loginNameProblem(const QString& user)
{
    QString name = user.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Bitte einen Benutzernamen für die Anmeldung eingeben.");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c.unicode() > 0xFF)
            return QStringLiteral("Der Benutzername „%1“ ist ungültig: Er enthält Zeichen, die der Datenbankserver nicht "
                                  "annimmt.")
                .arg(name);
    // a delimited name counts without its quotes
    if (name.size() > 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    if (name.toUtf8().size() > 31)
        return QStringLiteral("Der Benutzername „%1“ ist zu lang: Der Datenbankserver nimmt höchstens 31 Zeichen an "
                              "(ohne Umlaute).")
            .arg(name);
    return QString();
}

void Connection::attach(bool create)
{
    if (const QString why = loginNameProblem(m_params.user); !why.isEmpty())
        throw Error(why);
    const DatabaseName target = parseDatabaseName(m_databaseName);
    ensureEmbeddedEnvironment();
    if (!target.remote && !lockFolderError().isEmpty())
        throw Error(lockFolderError());
    // A server's path follows the server's rules; a local one is a file name of this system.
    const QByteArray path = target.remote ? target.attachName().toUtf8() : QFile::encodeName(target.attachName());
    Status st;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        // The server keeps names and passwords in UTF-8; said so, the client passes them on
        // as they are (else it reads them in the system's character set, and a Latin-1 "ü"
        // is refused). A local path stays in the file system's own encoding.
        if (target.remote)
            dpb->insertTag(&st, isc_dpb_utf8_filename);
        const auto text = [&](const QString& s) { return target.remote ? s.toUtf8() : s.toLatin1(); };
        dpb->insertString(&st, isc_dpb_user_name, text(m_params.user).constData());
        if (!m_params.password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, text(m_params.password).constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, m_params.charset.toLatin1().constData());
        if (!m_params.role.isEmpty())
            dpb->insertString(&st, isc_dpb_sql_role_name, text(m_params.role).constData());
        // Exactly one way in: a local name only through the engine inside this process, a
        // server name only through the network client (never a local fallback).
        dpb->insertString(&st, isc_dpb_config, target.remote ? "Providers = Remote" : "Providers = Engine12");
        if (create) {
            dpb->insertInt(&st, isc_dpb_sql_dialect, m_params.dialect);
            dpb->insertString(&st, isc_dpb_set_db_charset, m_params.charset.toLatin1().constData());
        }
        IProvider* prov = master()->getDispatcher();
        IAttachment* att = nullptr;
        try {
            if (create)
                att = prov->createDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
            else
                att = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        dpb->dispose();
        dpb = nullptr;
        m_att = att;
        m_lost = false;
        m_remote = target.remote;
    } catch (const FbException& e) {
        if (dpb)
            dpb->dispose();
        throw toError(e);
    }
    emit afterConnect();
}

void Connection::close()
{
    if (!m_att)
        return;
    emit beforeDisconnect();
    detachAll();
    emit afterDisconnect();
}

// Statements and transactions give up their handles, then the attachment goes; a detach the
// engine refuses (a lost server) still frees the handle.
void Connection::detachAll()
{
    for (Statement* s : m_statements)
        s->releaseOnClose();
    for (Transaction* t : m_transactions)
        t->releaseOnClose();
    if (!m_att)
        return;
    IAttachment* att = m_att;
    m_att = nullptr;
    try {
        Status st;
        att->detach(&st);
    } catch (const FbException&) {
        att->release();
    }
}

void Connection::markLost()
{
    if (m_lost)
        return;
    m_lost = true;
    emit connectionLost();
}

void Connection::reconnect()
{
    detachAll();
    attach(false);
}

void Connection::dropDatabase()
{
    if (!m_att)
        return;
    emit beforeDisconnect();
    for (Statement* s : m_statements)
        s->releaseOnClose();
    for (Transaction* t : m_transactions)
        t->releaseOnClose();
    try {
        Status st;
        m_att->dropDatabase(&st);
    } catch (const FbException& e) {
        throw toError(e);
    }
    m_att = nullptr;
    emit afterDisconnect();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection* conn) : m_conn(conn)
{
    if (m_conn)
        m_conn->m_transactions.push_back(this);
}

Transaction::~Transaction()
{
    releaseOnClose();
    if (m_conn) {
        auto& v = m_conn->m_transactions;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void Transaction::start()
{
    if (m_tra)
        return;
    if (!m_conn || !m_conn->isOpen())
        throw Error(QStringLiteral("Keine Verbindung zur Datenbank."));
    Status st;
    IXpbBuilder* tpb = nullptr;
    try {
        tpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_nowait);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        m_tra = m_conn->attachment()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
    } catch (const FbException& e) {
        if (tpb)
            tpb->dispose();
        throw toError(e);
    }
}

void Transaction::closeCursors()
{
    // Cursors of this transaction die with it.
    if (m_conn)
        for (Statement* s : m_conn->m_statements)
            if (s->transaction() == this)
                s->closeCursor();
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    closeCursors();
    try {
        Status st;
        m_tra->commit(&st);
        m_tra = nullptr;
    } catch (const FbException& e) {
        throw toError(e);
    }
}

void Transaction::commitRetaining()
{
    if (!m_tra)
        return;
    try {
        Status st;
        m_tra->commitRetaining(&st);
    } catch (const FbException& e) {
        throw toError(e);
    }
}

void Transaction::rollbackRetaining()
{
    if (!m_tra)
        return;
    try {
        Status st;
        m_tra->rollbackRetaining(&st);
    } catch (const FbException& e) {
        throw toError(e);
    }
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    closeCursors();
    try {
        Status st;
        m_tra->rollback(&st);
        m_tra = nullptr;
    } catch (const FbException& e) {
        m_tra->release();
        m_tra = nullptr;
        throw toError(e);
    }
}

void Transaction::releaseOnClose()
{
    if (!m_tra)
        return;
    try {
        Status st;
        m_tra->rollback(&st);
    } catch (const FbException&) {
        m_tra->release();
    }
    m_tra = nullptr;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection* conn, Transaction* tra) : m_conn(conn), m_tra(tra)
{
    if (m_conn)
        m_conn->m_statements.push_back(this);
}

Statement::~Statement()
{
    free();
    if (m_conn) {
        auto& v = m_conn->m_statements;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void Statement::releaseOnClose()
{
    free();
}

void Statement::closeCursor()
{
    if (!m_rs)
        return;
    try {
        Status st;
        m_rs->close(&st);
    } catch (const FbException&) {
        m_rs->release();
    }
    m_rs = nullptr;
}

void Statement::free()
{
    closeCursor();
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    if (m_declaredIn) {
        m_declaredIn->release();
        m_declaredIn = nullptr;
    }
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_stmt) {
        try {
            Status st;
            m_stmt->free(&st);
        } catch (const FbException&) {
            m_stmt->release();
        }
        m_stmt = nullptr;
    }
    m_inSignature.clear();
}

void Statement::unprepare()
{
    free();
}

static void describe(IMessageMetadata* meta, std::vector<ColumnInfo>& out, bool withNames)
{
    Status st;
    const unsigned n = meta->getCount(&st);
    out.clear();
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        if (withNames) {
            c.name = QString::fromUtf8(meta->getAlias(&st, i));
            c.field = QString::fromUtf8(meta->getField(&st, i));
            c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        }
        c.sqlType = meta->getType(&st, i) & ~1u;
        c.nullable = meta->isNullable(&st, i);
        c.scale = meta->getScale(&st, i);
        c.subType = meta->getSubType(&st, i);
        c.length = meta->getLength(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        out.push_back(c);
    }
}

void Statement::prepare(const QString& sql)
{
    if (m_stmt && sql == m_sql)
        return;
    free();
    m_sql = sql;
    if (!m_conn || !m_conn->isOpen())
        throw Error(QStringLiteral("Keine Verbindung zur Datenbank."));
    if (!m_tra)
        throw Error(QStringLiteral("Der Anweisung ist keine Transaktion zugeordnet."));
    m_tra->start();
    QStringList names;
    const QByteArray text = toLatin1Checked(convertNamedParams(sql, &names));
    try {
        Status st;
        m_stmt = m_conn->attachment()->prepare(&st, m_tra->handle(), 0, text.constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA);
        m_type = m_stmt->getType(&st);
        m_outMeta = m_stmt->getOutputMetadata(&st);
        m_declaredIn = m_stmt->getInputMetadata(&st);
        describe(m_outMeta, m_columns, true);
        describe(m_declaredIn, m_declaredParams, false);
        m_outBuf.resize(int(m_outMeta->getMessageLength(&st)));
        m_outBuf.fill('\0');
    } catch (const FbException& e) {
        Error err = toError(e);
        free();
        throw err;
    }
    // Parameters keep their values when the same names come back (reprepared text).
    std::vector<Value> old = std::move(m_params);
    const QStringList oldNames = m_paramNames;
    m_paramNames = names;
    m_params.assign(size_t(names.size()), Value());
    for (int i = 0; i < names.size() && i < int(old.size()); ++i)
        if (i < oldNames.size() && oldNames.at(i) == names.at(i))
            m_params[size_t(i)] = old[size_t(i)];
}

void Statement::setParam(int index, const Value& v)
{
    if (index < 0 || index >= int(m_params.size()))
        throw Error(QStringLiteral("Parameter %1 gibt es nicht.").arg(index));
    m_params[size_t(index)] = v;
}

bool Statement::setParam(const QString& name, const Value& v)
{
    bool found = false;
    for (int i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_params[size_t(i)] = v;
            found = true;
        }
    }
    return found;
}

void Statement::clearParams()
{
    std::fill(m_params.begin(), m_params.end(), Value());
}

bool Statement::isSelect() const
{
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

namespace {

unsigned roundCapacity(unsigned n)
{
    unsigned c = 32;
    while (c < n)
        c *= 2;
    return c;
}

} // namespace

// Builds the input message from the values as they are; Firebird converts each to the
// declared parameter type (and raises its own errors, e.g. string right truncation).
void Statement::buildInput()
{
    const size_t n = m_params.size();
    if (n == 0)
        return;
    std::vector<QByteArray> texts(n);
    QString sig;
    sig.reserve(int(n) * 4);
    std::vector<unsigned> types(n), lengths(n), charsets(n);
    std::vector<int> scales(n), subTypes(n);
    Status st;
    try {
        for (size_t i = 0; i < n; ++i) {
            const Value& v = m_params[i];
            const ColumnInfo& d = m_declaredParams[i];
            unsigned type = d.sqlType, len = d.length, cs = d.charSet;
            int scale = d.scale, sub = d.subType;
            switch (v.type()) {
            case Value::Type::Null:
                // NULL fits any description: keep the one of the last execute, so rows that
                // leave different columns empty do not describe the message anew each time
                if (m_inMeta && i < m_inMeta->getCount(&st)) {
                    const unsigned k = unsigned(i);
                    type = m_inMeta->getType(&st, k) & ~1u;
                    len = m_inMeta->getLength(&st, k);
                    scale = m_inMeta->getScale(&st, k);
                    sub = m_inMeta->getSubType(&st, k);
                    cs = m_inMeta->getCharSet(&st, k);
                }
                break;
            case Value::Type::Int:
                type = SQL_INT64; len = 8; scale = 0; sub = 0;
                break;
            case Value::Type::Decimal:
                type = SQL_INT64; len = 8; scale = -v.decimalPtr()->scale(); sub = 0;
                break;
            case Value::Type::Double:
                type = SQL_DOUBLE; len = 8; scale = 0; sub = 0;
                break;
            case Value::Type::DateTime:
                type = SQL_TIMESTAMP; len = 8; scale = 0; sub = 0;
                break;
            case Value::Type::Text:
            case Value::Type::Bytes: {
                texts[i] = v.type() == Value::Type::Text ? toLatin1Checked(*v.textPtr()) : v.toBytes();
                if (d.sqlType == SQL_BLOB) {
                    type = SQL_BLOB; len = 8; scale = 0;
                } else {
                    type = SQL_VARYING; scale = 0; sub = 0;
                    cs = v.type() == Value::Type::Text ? kCharsetIso8859_1 : kCharsetNone;
                    len = roundCapacity(unsigned(std::max<qsizetype>(texts[i].size(), qsizetype(d.sqlType == SQL_VARYING || d.sqlType == SQL_TEXT ? d.length : 0))));
                }
                break;
            }
            }
            types[i] = type; lengths[i] = len; charsets[i] = cs; scales[i] = scale; subTypes[i] = sub;
            sig += QString::number(type) + QLatin1Char(',') + QString::number(len) + QLatin1Char(',')
                + QString::number(scale) + QLatin1Char(',') + QString::number(cs) + QLatin1Char(';');
        }
        if (!m_inMeta || sig != m_inSignature) {
            if (m_inMeta) {
                m_inMeta->release();
                m_inMeta = nullptr;
            }
            IMetadataBuilder* b = m_declaredIn->getBuilder(&st);
            for (size_t i = 0; i < n; ++i) {
                b->setType(&st, unsigned(i), types[i] | 1u);
                b->setLength(&st, unsigned(i), lengths[i]);
                b->setScale(&st, unsigned(i), scales[i]);
                b->setSubType(&st, unsigned(i), subTypes[i]);
                if (types[i] == SQL_VARYING || types[i] == SQL_TEXT || types[i] == SQL_BLOB)
                    b->setCharSet(&st, unsigned(i), charsets[i]);
            }
            m_inMeta = b->getMetadata(&st);
            b->release();
            m_inSignature = sig;
        }
        m_inBuf.resize(int(m_inMeta->getMessageLength(&st)));
        m_inBuf.fill('\0');
        unsigned char* buf = reinterpret_cast<unsigned char*>(m_inBuf.data());
        for (size_t i = 0; i < n; ++i) {
            const Value& v = m_params[i];
            const unsigned off = m_inMeta->getOffset(&st, unsigned(i));
            const unsigned noff = m_inMeta->getNullOffset(&st, unsigned(i));
            *reinterpret_cast<short*>(buf + noff) = v.isNull() ? -1 : 0;
            if (v.isNull())
                continue;
            unsigned char* p = buf + off;
            switch (v.type()) {
            case Value::Type::Int: {
                const qint64 x = v.toInt64();
                std::memcpy(p, &x, 8);
                break;
            }
            case Value::Type::Decimal: {
                const qint64 x = v.toDecimal(-scales[i]).raw();
                std::memcpy(p, &x, 8);
                break;
            }
            case Value::Type::Double: {
                const double x = v.toDouble();
                std::memcpy(p, &x, 8);
                break;
            }
            case Value::Type::DateTime:
                encodeTimestamp(v.toDateTime(), p);
                break;
            case Value::Type::Text:
            case Value::Type::Bytes:
                if (types[i] == SQL_BLOB) {
                    ISC_QUAD id;
                    IBlob* blob = m_conn->attachment()->createBlob(&st, m_tra->handle(), &id, 0, nullptr);
                    const QByteArray& t = texts[i];
                    for (qsizetype pos = 0; pos < t.size(); pos += 32768)
                        blob->putSegment(&st, unsigned(std::min<qsizetype>(32768, t.size() - pos)), t.constData() + pos);
                    blob->close(&st);
                    std::memcpy(p, &id, sizeof id);
                } else {
                    const QByteArray& t = texts[i];
                    const unsigned short len = static_cast<unsigned short>(t.size());
                    std::memcpy(p, &len, 2);
                    std::memcpy(p + 2, t.constData(), size_t(t.size()));
                }
                break;
            case Value::Type::Null:
                break;
            }
        }
    } catch (const FbException& e) {
        throw toError(e);
    }
}

void Statement::execute()
{
    if (!m_stmt)
        throw Error(QStringLiteral("Die Anweisung ist nicht vorbereitet."));
    closeCursor();
    m_tra->start();
    buildInput();
    try {
        Status st;
        IMessageMetadata* in = m_params.empty() ? nullptr : m_inMeta;
        void* inBuf = m_params.empty() ? nullptr : m_inBuf.data();
        if (m_stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) {
            m_rs = m_stmt->openCursor(&st, m_tra->handle(), in, inBuf, m_outMeta, 0);
        } else {
            m_stmt->execute(&st, m_tra->handle(), in, inBuf, m_columns.empty() ? nullptr : m_outMeta,
                            m_columns.empty() ? nullptr : m_outBuf.data());
        }
    } catch (const FbException& e) {
        throw toError(e);
    }
}

bool Statement::fetch()
{
    if (!m_rs)
        return false;
    try {
        Status st;
        if (m_rs->fetchNext(&st, m_outBuf.data()) == IStatus::RESULT_OK)
            return true;
    } catch (const FbException& e) {
        Error err = toError(e);
        closeCursor();
        throw err;
    }
    closeCursor();
    return false;
}

qint64 Statement::rowsAffected() const
{
    if (!m_stmt)
        return 0;
    try {
        Status st;
        return qint64(m_stmt->getAffectedRecords(&st));
    } catch (const FbException& e) {
        throw toError(e);
    }
}

int Statement::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool Statement::isNull(int i) const
{
    const ColumnInfo& c = m_columns.at(size_t(i));
    return *reinterpret_cast<const short*>(m_outBuf.constData() + c.nullOffset) == -1;
}

Value Statement::value(int i) const
{
    const ColumnInfo& c = m_columns.at(size_t(i));
    const unsigned char* buf = reinterpret_cast<const unsigned char*>(m_outBuf.constData());
    if (*reinterpret_cast<const short*>(buf + c.nullOffset) == -1)
        return Value();
    const unsigned char* p = buf + c.offset;
    switch (c.sqlType) {
    case SQL_SHORT: {
        const qint64 x = readAs<qint16>(p);
        return c.scale < 0 ? Value(Decimal(x, -c.scale)) : Value(x);
    }
    case SQL_LONG: {
        const qint64 x = readAs<qint32>(p);
        return c.scale < 0 ? Value(Decimal(x, -c.scale)) : Value(x);
    }
    case SQL_INT64: {
        const qint64 x = readAs<qint64>(p);
        // NUMERIC/DECIMAL (sub type 1/2) stay decimals even without places
        return (c.scale < 0 || c.subType == 1 || c.subType == 2) ? Value(Decimal(x, -c.scale)) : Value(x);
    }
    case SQL_FLOAT: return Value(double(readAs<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Value(readAs<double>(p));
    case SQL_BOOLEAN: return Value(qint64(*p ? 1 : 0));
    case SQL_TIMESTAMP: return Value(decodeTimestamp(p));
    case SQL_TYPE_DATE: {
        const ISC_DATE d = readAs<ISC_DATE>(p);
        return Value(QDateTime(QDate::fromJulianDay(qint64(d) + kJulianOffset), QTime(0, 0), Qt::UTC));
    }
    case SQL_TYPE_TIME: {
        const ISC_TIME t = readAs<ISC_TIME>(p);
        return Value(QDateTime(QDate(1858, 11, 17), QTime::fromMSecsSinceStartOfDay(int(t / 10)), Qt::UTC));
    }
    case SQL_VARYING: {
        const unsigned short len = readAs<unsigned short>(p);
        if (c.charSet == kCharsetNone || c.charSet == 1)
            return Value(QByteArray(reinterpret_cast<const char*>(p + 2), len));
        return Value(QString::fromLatin1(reinterpret_cast<const char*>(p + 2), len));
    }
    case SQL_TEXT: {
        if (c.charSet == 1)
            return Value(QByteArray(reinterpret_cast<const char*>(p), int(c.length)));
        return Value(QString::fromLatin1(reinterpret_cast<const char*>(p), int(c.length)));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        QByteArray data;
        try {
            Status st;
            IBlob* blob = m_conn->attachment()->openBlob(&st, m_tra->handle(), &id, 0, nullptr);
            char chunk[32768];
            for (;;) {
                unsigned got = 0;
                const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                    data.append(chunk, int(got));
                else
                    break;
            }
            blob->close(&st);
        } catch (const FbException& e) {
            throw toError(e);
        }
        if (c.subType == 1)
            return Value(QString::fromLatin1(data));
        return Value(data);
    }
    default:
        return Value();
    }
}

} // namespace fb
