#pragma once
// Data sets over Firebird: a buffered cursor over one select with an editable current
// record, five statements, key generator, auto-commit, master binding by parameter name,
// typed fields and event handlers; data sources notify the controls bound to them.
#include "data/dataset/errors.h"
#include "data/dataset/field.h"
#include "db/fb/value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Error;
class Connection;
class Transaction;
class Statement;
}

namespace ds {

class DataSource;
class DataLink;

enum class State { Inactive, Browse, Edit, Insert, CalcFields };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(DataSet&)>;
    using Row = std::vector<fb::Value>;

    DataSet(const QString& name, fb::Connection* connection, fb::Transaction* transaction, QObject* parent = nullptr);
    ~DataSet() override;

    const QString& name() const { return m_name; }
    fb::Connection* connection() const { return m_conn; }
    fb::Transaction* transaction() const { return m_tra; }

    // -- statements (":NAME" parameters; ":OLD_NAME" is the value read from the database)
    void setSelectSQL(const QString& sql);
    const QString& selectSQL() const { return m_selectSql; }
    void setInsertSQL(const QString& sql) { m_insertSql = sql; }
    void setUpdateSQL(const QString& sql) { m_updateSql = sql; }
    void setDeleteSQL(const QString& sql) { m_deleteSql = sql; }
    void setRefreshSQL(const QString& sql) { m_refreshSql = sql; }
    const QString& insertSQL() const { return m_insertSql; }
    const QString& updateSQL() const { return m_updateSql; }
    const QString& deleteSQL() const { return m_deleteSql; }
    const QString& refreshSQL() const { return m_refreshSql; }
    // Builds the four write/refresh statements of a table with key ID from the column list
    // (ID first): INSERT all, UPDATE all but ID WHERE ID = :OLD_ID, DELETE, refresh by ID.
    void setTableStatements(const QString& table, const QStringList& columns);

    // -- fields, in order; calculated ones come after the stored ones in the row buffer
    Field& addField(const QString& name, FieldType type);
    Field& addCalcField(const QString& name, FieldType type);
    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int i) const { return *m_fields.at(size_t(i)); }
    Field* findField(const QString& name) const;
    // A database error as the user reads it: a German sentence naming this data set's field
    // captions first, then the database's own text.
    QString errorText(const fb::Error& e) const;
    // DataError when there is no such field.
    Field& fieldByName(const QString& name) const;

    // -- behaviour
    void setGenerator(const QString& sequence, const QString& keyField);
    void setAutoCommit(bool on) { m_autoCommit = on; }
    bool autoCommit() const { return m_autoCommit; }
    void setMasterSource(DataSource* master);
    DataSource* masterSource() const { return m_master; }

    // -- select parameters, by position or name
    int paramCount() const { return m_paramNames.size(); }
    const QStringList& paramNames() const { return m_paramNames; }
    void setParam(int index, const fb::Value& v);
    bool setParam(const QString& name, const fb::Value& v);
    fb::Value param(int index) const;

    // -- handlers
    Handler afterOpen, afterScroll, onNewRecord, beforePost, afterPost, afterDelete, onCalcFields;
    // Runs before a new record takes its place; raising there refuses the insert untouched.
    Handler beforeInsert;
    // Runs before the current record is deleted (after the data sets below it are checked);
    // raising there refuses the delete untouched.
    Handler beforeDelete;
    // Runs when a record being edited is to be settled by another route than its own post
    // or cancel (the master moves or is read again): it may post or cancel itself, or raise
    // Abort to keep the record and stop the move. Without it a modified record is posted.
    Handler beforeLeave;
    std::function<bool(DataSet&)> onFilterRecord;
    // The steps of a save through a server, where a test puts a second user or a lost
    // connection: Checked after the stored record was found unchanged (and locked), before
    // the write; Written after the write, before the commit.
    enum class SaveStep { Checked, Written };
    std::function<void(DataSet&, SaveStep)> onSaveStep;
    int tag = 0;
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // The filter's inputs changed: applies it again in browse state (raises DataError while
    // a record is edited). The current record stays when it still passes, else the next
    // one in the list that does (or the last).
    void refilter();

    // -- state and cursor
    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool canModify() const;
    // A data set the login may only read: canModify is false and edit, insert, append and
    // remove raise DataError with `why` (the German reason, also the controls' tool tip).
    // Empty: writable again.
    void setReadOnlyReason(const QString& why) { m_readOnlyReason = why; notify(Event::EditingChange); }
    const QString& readOnlyReason() const { return m_readOnlyReason; }
    bool isEmpty() const { return m_index.empty(); }
    int recordCount() const { return int(m_index.size()); }
    // Position of the current record, 0-based; -1 when there is none.
    int recNo() const { return m_index.empty() ? -1 : m_cur; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    void open();
    void close();
    // Reads the rows again with the current parameters, keeping the position when possible.
    void reopen();
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int recNo);
    bool locate(const QString& fieldName, const fb::Value& value, LocateOptions opt = {});
    // Like locate, starting after the current record.
    bool locateNext(const QString& fieldName, const fb::Value& value, LocateOptions opt = {});

    void edit();
    void insert();
    void append();
    // Hands over pending control input, runs before-post, writes, commits, runs after-post.
    // A refusal by the database is shown through the dialog seam and leaves the record
    // being edited; post then raises Abort so the caller stops.
    void post();
    void cancel();
    // Delete of the current record (in insert state: discards the new record).
    void remove();
    // Re-reads the current record (refresh statement), or the whole data set without one.
    void refresh();
    // Post when modified, otherwise cancel.
    void checkBrowseMode();
    // checkBrowseMode for the data sets that follow this one (the deepest first), then for
    // itself. Raises Abort when a post is refused; that record stays in edit.
    void settleEditing();
    bool isModified() const { return m_modified; }

    // Values of any visible row (grids); row is a position as in recNo().
    fb::Value rowValue(int row, int fieldIndex) const;
    // The buffer fields read from and write to (edit buffer, row being calculated, current row).
    const Row* activeRow() const;

    // The server connection is lost: what was read may be out of date, so this data set and
    // those below it are left without rows; one being edited keeps its record and input.
    void forgetRows();

    // Links of data sources pointing at this data set.
    const std::vector<DataSource*>& dataSources() const { return m_sources; }

signals:
    void stateChanged();

private:
    friend class Field;
    friend class DataSource;
    enum class Event { ActiveChange, DataSetChange, Scroll, RecordChange, EditingChange, UpdateData };
    void notify(Event e, Field* f = nullptr);
    void setState(State s);
    void assign(Field& f, const fb::Value& v);
    void calculate(Row& row);
    // Reads the rows; when the server connection is lost meanwhile, this data set and those
    // below it that are not being edited are left without rows (forgetRows).
    void readAll();
    void readRows();
    bool accepts(Row& row);
    void rebuildIndex();
    void scrolled();
    void masterChanged();
    // The data sets following this one end their editing before it leaves its record; a
    // refused post raises Abort and the move does not happen.
    void settleDetails();
    // The master's values differ from those the rows were read with.
    bool masterParamsChanged() const;
    void prepareSelect();
    void bindWriteParams(fb::Statement& st, const Row& row, const Row& old);
    fb::Statement& statement(std::unique_ptr<fb::Statement>& slot, const QString& sql);
    void commitIfAuto();
    // After a failed write: nothing of it stays pending in the transaction.
    void discardFailedWrite();
    // Before an update through a server: locks the stored row until the save commits, so
    // nobody can change it between this check and the write; DataError (the lock given
    // back) when it is gone or differs from the values read (another user changed or
    // deleted it meanwhile). A row another user is saving right now raises the server's
    // conflict.
    void checkUnchanged();
    // A lost server connection: marks it so, says it and offers to connect again; true when
    // connected again, so the record can be posted once more.
    bool lostConnection(const fb::Error& e);
    bool offerReconnect();
    // After the connection broke while a save wrote or committed: whether the record is
    // stored with its key and every value as in the edit buffer (the commit went through,
    // only its answer was lost).
    bool storedAsEdited();
    // The refresh statement with its parameters taken from the row (and the master).
    // `lock`: the same row locked for this transaction (SELECT ... WITH LOCK).
    fb::Statement& refreshStatement(const Row& row, bool lock = false);
    void beginInsert(bool atEnd);
    Row& currentRow();
    // Removes the current row from the buffer; the position stays or moves to the last row.
    void dropCurrentRow();
    void onConnectionClosing();

    QString m_name;
    fb::Connection* m_conn;
    fb::Transaction* m_tra;
    QString m_selectSql, m_insertSql, m_updateSql, m_deleteSql, m_refreshSql;
    std::unique_ptr<fb::Statement> m_selStmt, m_insStmt, m_updStmt, m_delStmt, m_refStmt, m_lockStmt, m_genStmt;
    std::vector<std::unique_ptr<Field>> m_fields;
    int m_storedCount = 0;
    QString m_genSequence, m_genKeyField;
    bool m_autoCommit = true;
    QString m_readOnlyReason;
    DataSource* m_master = nullptr;
    DataSet* m_masterDataSet = nullptr; // whose detail list holds this one
    QStringList m_paramNames;
    std::vector<fb::Value> m_params;
    bool m_filtered = false;

    State m_state = State::Inactive;
    std::vector<Row> m_rows;   // every row read
    std::vector<int> m_index;  // rows passing the filter, in order
    int m_cur = 0;             // position in m_index
    bool m_bof = true, m_eof = true;
    Row m_edit, m_old;         // edit buffer and the values read from the database
    int m_insertPos = -1;      // where a new record goes in m_index
    int m_prevCur = 0;
    bool m_modified = false;
    // The connection broke after this record's write was sent: it may be stored already.
    bool m_writeInDoubt = false;
    const Row* m_calcRow = nullptr;
    Row* m_calcTarget = nullptr;
    bool m_inCalc = false;
    std::vector<DataSource*> m_sources;
    std::vector<DataSet*> m_details;
};

// A control's link to a data source. The data source calls these as its data set changes.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setDataSource(DataSource* src);
    DataSource* dataSource() const { return m_source; }
    DataSet* dataSet() const;
    // Linked to an open data set.
    bool active() const;
    // Puts the data set into edit state when possible (auto-edit); true when it is editing.
    bool edit();

    // Notifications.
    virtual void activeChanged() {}
    virtual void dataSetChanged() {}   // opened, refreshed, posted, cancelled, deleted
    virtual void dataSetScrolled() { dataSetChanged(); }
    virtual void recordChanged(Field*) {}
    virtual void editingChanged() {}
    // The data set is about to post: write pending input into the record (may raise).
    virtual void updateData() {}

private:
    friend class DataSource;
    DataSource* m_source = nullptr;
};

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(DataSet* ds = nullptr, QObject* parent = nullptr);
    ~DataSource() override;

    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return m_dataSet; }
    State state() const;
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }
    // Runs after each change of the data set's state.
    std::function<void(DataSource&)> onStateChange;

signals:
    void activeChanged();
    void dataChanged();      // data set changed or scrolled
    void recordChanged();    // a field of the current record was assigned
    void stateChanged();

private:
    friend class DataSet;
    friend class DataLink;
    void addLink(DataLink* l);
    void removeLink(DataLink* l);
    void deliver(int event, Field* f);
    DataSet* m_dataSet = nullptr;
    bool m_autoEdit = true;
    std::vector<DataLink*> m_links;
    State m_lastState = State::Inactive;
};

} // namespace ds
