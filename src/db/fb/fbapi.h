#pragma once
// RAII layer over the Firebird 3 OO API: the engine inside this process for a file name,
// the network client for a server name (see connstring.h).
#include "value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}

namespace fb {

// A database error with Firebird's own text (all lines, joined by "\n").
class Error : public std::runtime_error {
public:
    Error(const QString& text, std::vector<qint64> codes = {}, QString sqlState = QString());
    const QString& text() const { return m_text; }
    const std::vector<qint64>& codes() const { return m_codes; }
    // First gds code of the status vector, 0 when none.
    qint64 code() const { return m_codes.empty() ? 0 : m_codes.front(); }
    bool hasCode(qint64 c) const;
    const QString& sqlState() const { return m_sqlState; }
    // The operating system's error number the engine passed on (errno), 0 when none.
    int osError() const { return m_osError; }
    void setOsError(int e) { m_osError = e; }

private:
    QString m_text;
    std::vector<qint64> m_codes;
    QString m_sqlState;
    int m_osError = 0;
};

// Points FIREBIRD_LOCK at the user's own lock folder (chooseLockFolder) when unset. Must
// run before the first Firebird call; every entry point below calls it. When the folder is
// refused, every attach fails with the German message naming it.
void ensureEmbeddedEnvironment();
// The folder for the engine's lock files: in runtimeDir (the user's XDG_RUNTIME_DIR) when
// usable, else in cacheDir ("~/.cache") under Ohmvista. Made for the user alone when new.
// A folder that is a symbolic link, belongs to another user or may be written by others is
// refused: `error` gets a German message naming it.
QString chooseLockFolder(const QString& runtimeDir, const QString& cacheDir, QString* error);

// ":NAME" parameters turned into "?" (quoted text and comments left alone); names in order, upper case.
QString convertNamedParams(const QString& sql, QStringList* names);

struct ConnectParams {
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString charset = QStringLiteral("ISO8859_1");
    int dialect = 3;
    // SQL role to attach with (isc_dpb_sql_role_name); empty: none. A role the user was not
    // granted is ignored by the server (CURRENT_ROLE is then NONE).
    QString role;
};

// Empty when `user` may be sent to a server as a login name; otherwise the German reason.
// Firebird 3 takes at most 31 bytes and aborts the whole server on a longer name, so such a
// name must never reach it.
QString loginNameProblem(const QString& user);

class Transaction;
class Statement;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setDatabaseName(const QString& path) { m_databaseName = path; }
    const QString& databaseName() const { return m_databaseName; }
    void setParams(const ConnectParams& p) { m_params = p; }
    const ConnectParams& params() const { return m_params; }

    bool isOpen() const { return m_att != nullptr; }
    // Attached through a server (a connection string with a host), so others may work
    // on the same database at the same time.
    bool isRemote() const { return m_att != nullptr && m_remote; }
    // Attaches to databaseName(); nothing happens when already open. Emits afterConnect.
    // A login name loginNameProblem refuses throws Error with its reason, before any contact.
    void open();
    // Rolls back active transactions, releases statements, detaches. Emits afterDisconnect
    // when it was attached.
    void close();
    // Creates the file databaseName() (dialect, default charset ISO8859_1, owner params().user)
    // and stays attached to it. Emits afterConnect.
    void createDatabase();
    // The server connection broke (a network error or a shut-down connection was seen);
    // cleared by reconnect(). markLost emits connectionLost once.
    bool isLost() const { return m_lost; }
    void markLost();
    // Attaches again after the connection broke, keeping the data sets with their rows and
    // edits: statements and transactions are released and are prepared and started again
    // when next used. Emits afterConnect; Error when the database cannot be reached.
    void reconnect();
    // Deletes the attached database and detaches; Error when the engine refuses (another
    // attachment), and the connection stays open.
    void dropDatabase();

    Firebird::IAttachment* attachment() const { return m_att; }

signals:
    void connectionLost();
    void beforeDisconnect();
    void afterConnect();
    void afterDisconnect();

private:
    // Releases every statement and transaction and detaches; no signals.
    void detachAll();
    friend class Transaction;
    friend class Statement;
    void attach(bool create);
    QString m_databaseName;
    ConnectParams m_params;
    Firebird::IAttachment* m_att = nullptr;
    bool m_remote = false;
    bool m_lost = false;
    std::vector<Transaction*> m_transactions;
    std::vector<Statement*> m_statements;
};

// Parameters of the program's one transaction: write, nowait, read_committed, rec_version.
class Transaction {
public:
    explicit Transaction(Connection* conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection* connection() const { return m_conn; }
    bool isActive() const { return m_tra != nullptr; }
    // Starting an active transaction does nothing.
    void start();
    void commit();
    // Commits and keeps the transaction (and open cursors) alive.
    void commitRetaining();
    void rollback();
    // Undoes everything since the last commit and keeps the transaction (and open cursors).
    void rollbackRetaining();

    Firebird::ITransaction* handle() const { return m_tra; }

private:
    friend class Connection;
    void releaseOnClose();
    void closeCursors();
    Connection* m_conn;
    Firebird::ITransaction* m_tra = nullptr;
};

struct ColumnInfo {
    QString name;      // alias as the select names it (upper case)
    QString field;     // column name in its table
    QString relation;  // table or view
    unsigned sqlType = 0;
    int scale = 0;     // 0 or negative, as Firebird reports
    int subType = 0;
    unsigned length = 0;
    bool nullable = true;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charSet = 0;
};

// One prepared statement with :NAME parameters. A select leaves an open cursor
// after execute(); fetch() steps through it.
class Statement {
public:
    Statement(Connection* conn, Transaction* tra);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void setTransaction(Transaction* tra) { m_tra = tra; }
    Transaction* transaction() const { return m_tra; }

    // Prepares (the transaction is started when it is not active). Preparing the same
    // text again keeps the prepared statement.
    void prepare(const QString& sql);
    bool isPrepared() const { return m_stmt != nullptr; }
    const QString& sql() const { return m_sql; }
    // Drops the prepared statement (needed after DDL that touches the tables it reads).
    void unprepare();

    int paramCount() const { return int(m_paramNames.size()); }
    const QStringList& paramNames() const { return m_paramNames; }
    void setParam(int index, const Value& v);
    // Sets every parameter of that name (case-insensitive); false when none.
    bool setParam(const QString& name, const Value& v);
    const Value& param(int index) const { return m_params.at(size_t(index)); }
    void clearParams();

    // Runs the statement; a select opens its cursor.
    void execute();
    bool isSelect() const;
    bool fetch();
    void closeCursor();
    bool hasCursor() const { return m_rs != nullptr; }
    // Rows changed by the last insert, update or delete.
    qint64 rowsAffected() const;

    int columnCount() const { return int(m_columns.size()); }
    const ColumnInfo& column(int i) const { return m_columns.at(size_t(i)); }
    int columnIndex(const QString& name) const;
    // Values of the current row.
    bool isNull(int i) const;
    Value value(int i) const;

private:
    friend class Connection;
    void releaseOnClose();
    void free();
    void buildInput();
    Connection* m_conn;
    Transaction* m_tra;
    QString m_sql;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IResultSet* m_rs = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    Firebird::IMessageMetadata* m_declaredIn = nullptr;
    Firebird::IMessageMetadata* m_inMeta = nullptr;
    QString m_inSignature;
    QStringList m_paramNames;
    std::vector<Value> m_params;
    std::vector<ColumnInfo> m_columns;
    std::vector<ColumnInfo> m_declaredParams;
    QByteArray m_outBuf;
    QByteArray m_inBuf;
    unsigned m_type = 0;
};

} // namespace fb
