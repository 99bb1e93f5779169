#include "data/dataset/dataset.h"

#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "data/dataset/refusal.h"
#include "db/fb/errortext.h"
#include "db/fb/fbapi.h"
#include "db/fb/servererrors.h"

#include <QHash>
#include <functional>
#include <algorithm>

namespace ds {

QString columnCaption(const QString& column)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("NAME"), QStringLiteral("Name")},
        {QStringLiteral("NUMMER"), QStringLiteral("Nummer")},
        {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
        {QStringLiteral("DATUM"), QStringLiteral("Datum")},
        {QStringLiteral("NEXT_DATUM"), QStringLiteral("Nächste Prüfung")},
        {QStringLiteral("PRUEFER"), QStringLiteral("Prüfer")},
        {QStringLiteral("SERIENNUMMER"), QStringLiteral("Seriennummer")},
        {QStringLiteral("PRUEFGERAET"), QStringLiteral("Prüfgerät")},
        {QStringLiteral("PRUEFINTERVAL"), QStringLiteral("Prüfintervall")},
        {QStringLiteral("GRENZWERT0"), QStringLiteral("Grenzwert")},
        {QStringLiteral("VARIABEL"), QStringLiteral("Variabel")},
        {QStringLiteral("AKTIV"), QStringLiteral("Aktiv")},
        {QStringLiteral("PRUEFDATUM"), QStringLiteral("Prüfdatum")},
        {QStringLiteral("OBJEKTE_ID"), QStringLiteral("Objekt")},
        {QStringLiteral("KUNDEN_ID"), QStringLiteral("Kunde")},
        {QStringLiteral("PRUEFLINGE_ID"), QStringLiteral("Prüfling")},
        {QStringLiteral("PRUEFUNGEN_ID"), QStringLiteral("Prüfung")},
        {QStringLiteral("WERT"), QStringLiteral("Wert")},
    };
    return captions.value(column.toUpper());
}

QString errorText(const std::exception& e)
{
    if (auto* d = dynamic_cast<const DataError*>(&e))
        return d->text();
    if (auto* f = dynamic_cast<const fb::Error*>(&e))
        return fb::userText(*f, [](const QString&, const QString& column) { return columnCaption(column); });
    return QString::fromStdString(e.what());
}

void refuseDeleteWhileEdited()
{
    refuse(QStringLiteral("Dieser Datensatz kann nicht gelöscht werden, solange darunter ein Datensatz "
                          "bearbeitet wird. Bitte die Eingabe zuerst speichern oder verwerfen."),
           IDialogs::Warning);
}

QString DataSet::errorText(const fb::Error& e) const
{
    return fb::userText(e, [this](const QString&, const QString& column) {
        if (const Field* f = findField(column))
            return f->caption();
        return columnCaption(column);
    });
}

// ------------------------------------------------------------------ DataSet

DataSet::DataSet(const QString& name, fb::Connection* connection, fb::Transaction* transaction, QObject* parent)
    : QObject(parent), m_name(name), m_conn(connection), m_tra(transaction)
{
    setObjectName(name);
    if (m_conn)
        connect(m_conn, &fb::Connection::beforeDisconnect, this, &DataSet::onConnectionClosing);
}

DataSet::~DataSet()
{
    setMasterSource(nullptr);
    // bound controls see the data set go
    for (DataSource* s : std::vector<DataSource*>(m_sources)) {
        s->m_dataSet = nullptr;
        s->deliver(int(Event::ActiveChange), nullptr);
    }
    for (DataSet* d : m_details) {
        d->m_master = nullptr;
        d->m_masterDataSet = nullptr;
    }
}

void DataSet::onConnectionClosing()
{
    close();
    for (auto* slot : {&m_selStmt, &m_insStmt, &m_updStmt, &m_delStmt, &m_refStmt, &m_lockStmt, &m_genStmt})
        slot->reset();
}

void DataSet::setSelectSQL(const QString& sql)
{
    m_selectSql = sql;
    if (m_selStmt)
        m_selStmt.reset();
    // keep values of parameters whose names survive
    QStringList names;
    fb::convertNamedParams(sql, &names);
    std::vector<fb::Value> values(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        const int old = m_paramNames.indexOf(names.at(i));
        if (old >= 0)
            values[size_t(i)] = m_params[size_t(old)];
    }
    m_paramNames = names;
    m_params = std::move(values);
}

void DataSet::setTableStatements(const QString& table, const QStringList& columns)
{
    QStringList params, sets;
    for (const QString& c : columns) {
        params << QLatin1Char(':') + c;
        if (c != QLatin1String("ID"))
            sets << c + QStringLiteral(" = :") + c;
    }
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    m_updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE ID = :OLD_ID").arg(table, sets.join(QStringLiteral(", ")));
    m_deleteSql = QStringLiteral("DELETE FROM %1 WHERE ID = :OLD_ID").arg(table);
    m_refreshSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.ID = :OLD_ID").arg(columns.join(QStringLiteral(", ")), table);
}

Field& DataSet::addField(const QString& name, FieldType type)
{
    // stored fields stay in front of calculated ones in the row buffer
    if (m_storedCount != int(m_fields.size()))
        throw DataError(QStringLiteral("Gespeicherte Felder müssen vor berechneten stehen: %1").arg(name));
    m_fields.push_back(std::make_unique<Field>(this, name, type, int(m_fields.size())));
    ++m_storedCount;
    Field& f = *m_fields.back();
    if (f.isText())
        f.setEmptyAsNull(true);
    return f;
}

Field& DataSet::addCalcField(const QString& name, FieldType type)
{
    m_fields.push_back(std::make_unique<Field>(this, name, type, int(m_fields.size())));
    Field& f = *m_fields.back();
    f.setCalculated(true);
    return f;
}

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DataError(QStringLiteral("%1: Feld '%2' nicht gefunden").arg(m_name, name));
}

void DataSet::setGenerator(const QString& sequence, const QString& keyField)
{
    m_genSequence = sequence;
    m_genKeyField = keyField;
}

void DataSet::setMasterSource(DataSource* master)
{
    if (m_masterDataSet) {
        auto& d = m_masterDataSet->m_details;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    m_master = master;
    m_masterDataSet = master ? master->dataSet() : nullptr;
    if (m_masterDataSet)
        m_masterDataSet->m_details.push_back(this);
}

void DataSet::setParam(int index, const fb::Value& v)
{
    if (index < 0 || index >= int(m_params.size()))
        throw DataError(QStringLiteral("%1: Parameter %2 gibt es nicht").arg(m_name).arg(index));
    m_params[size_t(index)] = v;
}

bool DataSet::setParam(const QString& name, const fb::Value& v)
{
    bool found = false;
    for (int i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_params[size_t(i)] = v;
            found = true;
        }
    return found;
}

fb::Value DataSet::param(int index) const
{
    return index >= 0 && index < int(m_params.size()) ? m_params[size_t(index)] : fb::Value();
}

bool DataSet::canModify() const
{
    return isActive() && m_readOnlyReason.isEmpty() && (!m_insertSql.isEmpty() || !m_updateSql.isEmpty() || !m_deleteSql.isEmpty());
}

void DataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (isActive()) {
        checkBrowseMode();
        rebuildIndex();
        m_cur = 0;
        m_bof = true;
        m_eof = m_index.empty();
        notify(Event::DataSetChange);
        scrolled();
    }
}

void DataSet::refilter()
{
    if (!isActive() || !m_filtered)
        return;
    if (isEditing())
        throw DataError(QStringLiteral("%1: Filter während der Bearbeitung").arg(m_name));
    const std::vector<int> before = m_index;
    const int oldCur = m_cur;
    rebuildIndex();
    std::vector<int> position(m_rows.size(), -1);
    for (size_t i = 0; i < m_index.size(); ++i)
        position[size_t(m_index[i])] = int(i);
    int cur = -1;
    for (size_t i = size_t(std::max(oldCur, 0)); cur < 0 && i < before.size(); ++i)
        cur = position[size_t(before[i])];
    if (cur < 0)
        cur = int(m_index.size()) - 1;
    m_cur = std::max(cur, 0);
    m_bof = m_index.empty();
    m_eof = m_index.empty();
    notify(Event::DataSetChange);
    scrolled();
}

// ---- reading

fb::Statement& DataSet::statement(std::unique_ptr<fb::Statement>& slot, const QString& sql)
{
    if (!slot)
        slot = std::make_unique<fb::Statement>(m_conn, m_tra);
    slot->prepare(sql);
    return *slot;
}

void DataSet::prepareSelect()
{
    if (m_selectSql.isEmpty())
        throw DataError(QStringLiteral("%1: keine Abfrage festgelegt").arg(m_name));
    statement(m_selStmt, m_selectSql);
}

void DataSet::readAll()
{
    try {
        readRows();
    } catch (const fb::Error& e) {
        // Rows of a server that went away may be out of date: none are shown rather than those.
        if (lostConnection(e))
            forgetRows();
        throw;
    }
}

void DataSet::forgetRows()
{
    if (isEditing())
        return;
    m_rows.clear();
    m_index.clear();
    m_cur = 0;
    m_bof = m_eof = true;
    if (isActive())
        notify(Event::DataSetChange);
    for (DataSet* d : std::vector<DataSet*>(m_details))
        d->forgetRows();
}

void DataSet::readRows()
{
    // Master values go into the parameters named like the master's fields.
    if (m_master && m_master->dataSet()) {
        DataSet* md = m_master->dataSet();
        for (int i = 0; i < m_paramNames.size(); ++i) {
            if (Field* mf = md->findField(m_paramNames.at(i)))
                m_params[size_t(i)] = md->isActive() ? mf->value() : fb::Value();
        }
    }
    m_tra->start();
    prepareSelect();
    fb::Statement& st = *m_selStmt;
    for (int i = 0; i < int(m_params.size()); ++i)
        st.setParam(i, m_params[size_t(i)]);
    st.execute();
    // Map select columns to stored fields once, not per row.
    std::vector<int> map(size_t(m_storedCount), -1);
    for (int f = 0; f < m_storedCount; ++f)
        map[size_t(f)] = st.columnIndex(m_fields[size_t(f)]->name());
    if (m_fields.empty()) {
        // a data set without persistent fields gets one field per column
        for (int c = 0; c < st.columnCount(); ++c) {
            const auto& col = st.column(c);
            FieldType t = FieldType::Text;
            if (col.scale < 0)
                t = FieldType::Decimal;
            else if (col.sqlType == 496 || col.sqlType == 500 || col.sqlType == 580)
                t = FieldType::Integer;
            else if (col.sqlType == 510)
                t = FieldType::DateTime;
            else if (col.sqlType == 480 || col.sqlType == 482)
                t = FieldType::Float;
            else if (col.sqlType == 520)
                t = FieldType::Memo;
            Field& f = addField(col.name, t);
            f.setScale(-col.scale);
            map.push_back(c);
        }
    }
    m_rows.clear();
    const int total = fieldCount();
    while (st.fetch()) {
        Row row(static_cast<size_t>(total));
        for (int f = 0; f < m_storedCount; ++f)
            if (map[size_t(f)] >= 0)
                row[size_t(f)] = m_fields[size_t(f)]->fromDatabase(st.value(map[size_t(f)]));
        m_rows.push_back(std::move(row));
    }
    for (Row& r : m_rows)
        calculate(r);
    rebuildIndex();
}

bool DataSet::accepts(Row& row)
{
    if (!m_filtered || !onFilterRecord)
        return true;
    const Row* saved = m_calcRow;
    m_calcRow = &row;
    bool ok = true;
    try {
        ok = onFilterRecord(*this);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
    return ok;
}

void DataSet::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (accepts(m_rows[i]))
            m_index.push_back(int(i));
}

void DataSet::calculate(Row& row)
{
    if (!onCalcFields || m_storedCount == fieldCount())
        return;
    for (int f = m_storedCount; f < fieldCount(); ++f)
        row[size_t(f)] = fb::Value();
    const Row* savedRow = m_calcRow;
    Row* savedTarget = m_calcTarget;
    const bool savedIn = m_inCalc;
    const State savedState = m_state;
    m_calcRow = &row;
    m_calcTarget = &row;
    m_inCalc = true;
    m_state = State::CalcFields;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_calcRow = savedRow;
        m_calcTarget = savedTarget;
        m_inCalc = savedIn;
        m_state = savedState;
        throw;
    }
    m_calcRow = savedRow;
    m_calcTarget = savedTarget;
    m_inCalc = savedIn;
    m_state = savedState;
}

const DataSet::Row* DataSet::activeRow() const
{
    if (m_calcRow)
        return m_calcRow;
    if (m_state == State::Edit || m_state == State::Insert)
        return &m_edit;
    if (m_state == State::Inactive || m_index.empty())
        return nullptr;
    return &m_rows[size_t(m_index[size_t(m_cur)])];
}

DataSet::Row& DataSet::currentRow()
{
    return m_rows[size_t(m_index[size_t(m_cur)])];
}

fb::Value DataSet::rowValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(m_index.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return fb::Value();
    if (isEditing() && row == m_cur)
        return m_edit[size_t(fieldIndex)];
    return m_rows[size_t(m_index[size_t(row)])][size_t(fieldIndex)];
}

void DataSet::open()
{
    if (isActive())
        return;
    readAll();
    m_cur = 0;
    m_bof = true;
    m_eof = m_index.empty();
    setState(State::Browse);
    notify(Event::ActiveChange);
    notify(Event::DataSetChange);
    if (afterOpen)
        afterOpen(*this);
    scrolled();
}

void DataSet::close()
{
    if (!isActive())
        return;
    m_state = State::Inactive;
    m_rows.clear();
    m_index.clear();
    m_edit.clear();
    m_old.clear();
    m_modified = false;
    m_cur = 0;
    m_bof = m_eof = true;
    if (m_selStmt)
        m_selStmt->closeCursor();
    notify(Event::ActiveChange);
    notify(Event::EditingChange);
    emit stateChanged();
    for (DataSet* d : std::vector<DataSet*>(m_details))
        d->close();
}

void DataSet::reopen()
{
    if (!isActive()) {
        open();
        return;
    }
    checkBrowseMode();
    const int keep = m_cur;
    readAll();
    m_cur = m_index.empty() ? 0 : std::min(keep, int(m_index.size()) - 1);
    m_bof = m_cur == 0;
    m_eof = m_index.empty();
    notify(Event::DataSetChange);
    scrolled();
}

void DataSet::scrolled()
{
    notify(Event::Scroll);
    for (DataSet* d : std::vector<DataSet*>(m_details))
        d->masterChanged();
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::settleDetails()
{
    for (DataSet* d : std::vector<DataSet*>(m_details))
        if (d->isActive())
            d->settleEditing();
}

void DataSet::settleEditing()
{
    settleDetails();
    if (isEditing() && beforeLeave) {
        // what is still typed in the controls counts as changed
        notify(Event::UpdateData);
        beforeLeave(*this);
    }
    checkBrowseMode();
}

bool DataSet::masterParamsChanged() const
{
    DataSet* md = m_master ? m_master->dataSet() : nullptr;
    if (!md)
        return false;
    for (int i = 0; i < m_paramNames.size(); ++i)
        if (Field* mf = md->findField(m_paramNames.at(i)))
            if (!((md->isActive() ? mf->value() : fb::Value()) == m_params[size_t(i)]))
                return true;
    return false;
}

void DataSet::masterChanged()
{
    if (!isActive())
        return;
    if (isEditing()) {
        // The master posted or re-read the record this one belongs to: the edit goes on.
        if (!masterParamsChanged())
            return;
        // Moves settle their details first; this catches any other way the master leaves
        // its record. A refused save keeps the input, and the rows are read again once the
        // record is saved or cancelled.
        try {
            settleEditing();
        } catch (const Abort&) {
            return;
        }
    }
    readAll();
    m_cur = 0;
    m_bof = true;
    m_eof = m_index.empty();
    notify(Event::DataSetChange);
    scrolled();
}

void DataSet::first()
{
    checkBrowseMode();
    if (m_cur != 0)
        settleDetails();
    m_cur = 0;
    m_bof = true;
    m_eof = m_index.empty();
    scrolled();
}

void DataSet::last()
{
    checkBrowseMode();
    const int target = m_index.empty() ? 0 : int(m_index.size()) - 1;
    if (target != m_cur)
        settleDetails();
    m_cur = target;
    m_eof = true;
    m_bof = m_index.empty();
    scrolled();
}

void DataSet::next()
{
    checkBrowseMode();
    if (m_cur + 1 >= int(m_index.size())) {
        m_eof = true;
        notify(Event::Scroll);
        return;
    }
    settleDetails();
    ++m_cur;
    m_bof = m_eof = false;
    scrolled();
}

void DataSet::prior()
{
    checkBrowseMode();
    if (m_cur <= 0) {
        m_bof = true;
        notify(Event::Scroll);
        return;
    }
    settleDetails();
    --m_cur;
    m_bof = m_eof = false;
    scrolled();
}

void DataSet::moveTo(int recNo)
{
    // Finishing an edit may drop an untouched new record and shift the rows after it:
    // aim at the row itself, not at its position.
    const int target = recNo >= 0 && recNo < int(m_index.size()) ? m_index[size_t(recNo)] : -1;
    checkBrowseMode();
    if (m_index.empty())
        return;
    if (target >= 0) {
        const auto it = std::find(m_index.begin(), m_index.end(), target);
        if (it != m_index.end())
            recNo = int(it - m_index.begin());
    }
    recNo = std::clamp(recNo, 0, int(m_index.size()) - 1);
    if (recNo != m_cur)
        settleDetails();
    m_cur = recNo;
    m_bof = m_eof = false;
    scrolled();
}

static bool matches(const Field& f, const fb::Value& have, const fb::Value& want, const LocateOptions& opt)
{
    if (want.isNull())
        return have.isNull();
    if (have.isNull())
        return false;
    if (!opt.partialKey && !opt.caseInsensitive && !f.isText())
        return f.coerce(want) == have;
    const QString a = f.plainText(have);
    const QString b = want.type() == fb::Value::Type::Text ? want.toString() : f.plainText(f.coerce(want));
    const Qt::CaseSensitivity cs = opt.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return opt.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

bool DataSet::locate(const QString& fieldName, const fb::Value& value, LocateOptions opt)
{
    if (!isActive())
        return false;
    checkBrowseMode();
    const Field& f = fieldByName(fieldName);
    for (int i = 0; i < int(m_index.size()); ++i) {
        if (matches(f, m_rows[size_t(m_index[size_t(i)])][size_t(f.index())], value, opt)) {
            if (i != m_cur)
                settleDetails();
            m_cur = i;
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

bool DataSet::locateNext(const QString& fieldName, const fb::Value& value, LocateOptions opt)
{
    if (!isActive())
        return false;
    checkBrowseMode();
    const Field& f = fieldByName(fieldName);
    for (int i = m_cur + 1; i < int(m_index.size()); ++i) {
        if (matches(f, m_rows[size_t(m_index[size_t(i)])][size_t(f.index())], value, opt)) {
            if (i != m_cur)
                settleDetails();
            m_cur = i;
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

// ---- editing

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    notify(Event::EditingChange);
    emit stateChanged();
}

void DataSet::edit()
{
    if (isEditing())
        return;
    if (!isActive())
        throw DataError(QStringLiteral("%1: Die Daten sind nicht geöffnet.").arg(m_name));
    if (!m_readOnlyReason.isEmpty())
        throw DataError(m_readOnlyReason);
    if (m_index.empty()) {
        // nothing to edit: start a new record instead
        insert();
        return;
    }
    if (m_updateSql.isEmpty())
        throw DataError(QStringLiteral("%1: Die Daten können nicht geändert werden.").arg(m_name));
    m_old = currentRow();
    m_edit = m_old;
    m_modified = false;
    m_writeInDoubt = false;
    setState(State::Edit);
    notify(Event::RecordChange);
}

void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::append()
{
    beginInsert(true);
}

void DataSet::beginInsert(bool atEnd)
{
    if (!isActive())
        throw DataError(QStringLiteral("%1: Die Daten sind nicht geöffnet.").arg(m_name));
    if (!m_readOnlyReason.isEmpty())
        throw DataError(m_readOnlyReason);
    checkBrowseMode();
    if (m_insertSql.isEmpty())
        throw DataError(QStringLiteral("%1: Es können keine Daten hinzugefügt werden.").arg(m_name));
    if (beforeInsert)
        beforeInsert(*this);
    settleDetails();
    m_prevCur = m_cur;
    const int pos = (atEnd || m_index.empty()) ? int(m_index.size()) : m_cur;
    // The new record takes its place in the buffer at once, so grids show it.
    m_rows.push_back(Row(size_t(fieldCount())));
    m_index.insert(m_index.begin() + pos, int(m_rows.size()) - 1);
    m_cur = pos;
    m_insertPos = pos;
    m_edit = Row(size_t(fieldCount()));
    m_old = Row(size_t(fieldCount()));
    m_modified = false;
    m_writeInDoubt = false;
    m_bof = m_eof = false;
    setState(State::Insert);
    try {
        if (!m_genSequence.isEmpty()) {
            fb::Statement& g = statement(m_genStmt, QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(m_genSequence));
            g.execute();
            if (g.fetch())
                m_edit[size_t(fieldByName(m_genKeyField).index())] = fb::Value(g.value(0).toInt64());
            g.closeCursor();
        }
        calculate(m_edit);
        notify(Event::DataSetChange);
        for (const auto& f : m_fields) {
            if (f->defaultExpression().isEmpty() || f->isCalculated())
                continue;
            if (f->defaultExpression().compare(QLatin1String("current_timestamp"), Qt::CaseInsensitive) == 0)
                f->setAsDateTime(Clock::now());
            else
                f->setAsString(f->defaultExpression());
        }
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        // the insertion is cancelled: back to the record that was current before
        cancel();
        m_cur = std::min(m_prevCur, std::max(0, int(m_index.size()) - 1));
        throw;
    }
    m_modified = false;
    for (DataSet* d : std::vector<DataSet*>(m_details))
        d->masterChanged();
    // the new record is the current one now: a move like any other
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // controls hand over what is still typed in them
    notify(Event::UpdateData);
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::bindWriteParams(fb::Statement& st, const Row& row, const Row& old)
{
    const QStringList& names = st.paramNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString& n = names.at(i);
        if (n.startsWith(QLatin1String("OLD_"))) {
            if (Field* f = findField(n.mid(4)))
                st.setParam(i, old[size_t(f->index())]);
            continue;
        }
        if (Field* f = findField(n))
            st.setParam(i, row[size_t(f->index())]);
        else
            st.setParam(i, fb::Value());
    }
}

void DataSet::commitIfAuto()
{
    if (m_autoCommit)
        m_tra->commitRetaining();
}

void DataSet::discardFailedWrite()
{
    // Each write commits at once, so whatever the transaction holds now is the failed
    // write's own (a row whose commit found the disk full): it goes, or a retry would meet
    // it as a duplicate and the next commit would save what the user cancelled.
    if (!m_autoCommit || !m_tra || !m_tra->isActive())
        return;
    try {
        m_tra->rollbackRetaining();
    } catch (const fb::Error&) {
        // the transaction itself is broken: it goes as a whole, the next statement starts anew
        try {
            m_tra->rollback();
        } catch (const fb::Error&) {
        }
    }
}

void DataSet::post()
{
    if (!isEditing())
        return;
    notify(Event::UpdateData);
    // The edits stay in the record while the server is away; each round posts them anew.
    bool wasStored = false;
    for (bool posted = false; !posted;) {
        if (m_conn && m_conn->isLost() && !offerReconnect())
            throw Abort();
        const bool inserting = m_state == State::Insert;
        try {
            // A save whose answer was lost is not made a second time (a new record would be
            // refused by its key, a change taken for another user's).
            if (m_writeInDoubt && storedAsEdited()) {
                wasStored = true;
                break;
            }
            m_writeInDoubt = false;
            if (beforePost)
                beforePost(*this);
        } catch (const fb::Error& e) {
            if (lostConnection(e))
                continue;
            throw;
        }
        try {
            // With others on the same server: never write over their change or a deleted row.
            const bool shared = !inserting && m_conn && m_conn->isRemote();
            if (shared) {
                checkUnchanged();
                if (onSaveStep)
                    onSaveStep(*this, SaveStep::Checked);
            }
            fb::Statement& st = statement(inserting ? m_insStmt : m_updStmt, inserting ? m_insertSql : m_updateSql);
            bindWriteParams(st, m_edit, m_old);
            m_writeInDoubt = m_autoCommit && m_conn && m_conn->isRemote();
            st.execute();
            if (shared && st.rowsAffected() == 0)
                throw DataError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht."));
            if (onSaveStep)
                onSaveStep(*this, SaveStep::Written);
            commitIfAuto();
            m_writeInDoubt = false;
            posted = true;
        } catch (const fb::Error& e) {
            if (lostConnection(e))
                continue;
            m_writeInDoubt = false;
            discardFailedWrite();
            dialogs().message(nullptr, errorText(e), QString(), IDialogs::Error);
            throw Abort();
        } catch (const DataError& e) {
            m_writeInDoubt = false;
            discardFailedWrite();
            dialogs().message(nullptr, e.text(), QString(), IDialogs::Error);
            throw Abort();
        }
    }
    m_writeInDoubt = false;
    if (wasStored)
        dialogs().message(nullptr,
                          QStringLiteral("Die Verbindung zum Datenbankserver brach ab, während der Datensatz gesichert wurde. "
                                         "Er ist vollständig gespeichert und wurde nicht noch einmal angelegt."),
                          QString(), IDialogs::Information);
    currentRow() = m_edit;
    m_edit.clear();
    m_old.clear();
    m_modified = false;
    m_insertPos = -1;
    setState(State::Browse);
    notify(Event::DataSetChange);
    if (afterPost)
        afterPost(*this);
    for (DataSet* d : std::vector<DataSet*>(m_details))
        d->masterChanged();
}

bool DataSet::lostConnection(const fb::Error& e)
{
    if (!m_conn || !fb::isConnectionLost(e))
        return false;
    m_conn->markLost();
    return true;
}

bool DataSet::offerReconnect()
{
    const QString lost = QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.");
    const int answer = dialogs().message(nullptr,
                                         lost + QStringLiteral("\nIhre Eingaben sind noch da. Jetzt neu verbinden und sichern?"),
                                         QString(), IDialogs::Warning, IDialogs::Yes | IDialogs::No, IDialogs::Yes);
    if (answer != IDialogs::Yes)
        return false;
    try {
        m_conn->reconnect();
        return true;
    } catch (const fb::Error& e) {
        dialogs().message(nullptr,
                          lost + QStringLiteral("\nNeu verbinden ist nicht gelungen. Ihre Eingaben sind noch da; "
                                                "bitte später noch einmal sichern.\n")
                              + fb::userText(e),
                          QString(), IDialogs::Error);
        return false;
    }
}

void DataSet::checkUnchanged()
{
    if (m_refreshSql.isEmpty())
        return;
    // The lock is given back when the row turns out changed: nothing is written then.
    const auto exec = [this](const char* sql) {
        fb::Statement st(m_conn, m_tra);
        st.prepare(QString::fromLatin1(sql));
        st.execute();
    };
    exec("SAVEPOINT OHMVISTA_UNCHANGED");
    fb::Statement& st = refreshStatement(m_old, true);
    st.execute();
    bool found = st.fetch(), same = found;
    for (int f = 0; f < m_storedCount && same; ++f) {
        const int c = st.columnIndex(m_fields[size_t(f)]->name());
        if (c >= 0)
            same = m_fields[size_t(f)]->fromDatabase(st.value(c)) == m_old[size_t(f)];
    }
    st.closeCursor();
    if (same)
        return;
    exec("ROLLBACK TO SAVEPOINT OHMVISTA_UNCHANGED");
    if (!found)
        throw DataError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht."));
    throw DataError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.\n"
                                   "Ihre Eingaben sind noch da. Brechen Sie die Bearbeitung ab und laden Sie "
                                   "die Daten mit \"Aktualisieren\" (F5) neu, um den neuen Stand zu sehen."));
}

bool DataSet::storedAsEdited()
{
    if (m_refreshSql.isEmpty())
        return false;
    // a new record is found by the key it was given before it was written
    fb::Statement& st = refreshStatement(m_state == State::Insert ? m_edit : m_old);
    st.execute();
    bool same = st.fetch();
    for (int f = 0; f < m_storedCount && same; ++f) {
        const int c = st.columnIndex(m_fields[size_t(f)]->name());
        if (c >= 0)
            same = m_fields[size_t(f)]->fromDatabase(st.value(c)) == m_edit[size_t(f)];
    }
    st.closeCursor();
    return same;
}

fb::Statement& DataSet::refreshStatement(const Row& row, bool lock)
{
    fb::Statement& st = lock ? statement(m_lockStmt, m_refreshSql + QStringLiteral(" WITH LOCK")) : statement(m_refStmt, m_refreshSql);
    const QStringList& names = st.paramNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString& n = names.at(i);
        // The master condition repeated in the refresh statement takes the master's value,
        // like the select does; other names take the record's own fields.
        Field* mf = m_master && m_master->dataSet() && m_paramNames.contains(n) ? m_master->dataSet()->findField(n) : nullptr;
        Field* f = findField(n.startsWith(QLatin1String("OLD_")) ? n.mid(4) : n);
        if (mf && !n.startsWith(QLatin1String("OLD_")))
            st.setParam(i, mf->value());
        else if (f)
            st.setParam(i, row[size_t(f->index())]);
        else
            st.setParam(i, param(m_paramNames.indexOf(n)));
    }
    return st;
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    m_writeInDoubt = false;
    const bool inserting = m_state == State::Insert;
    if (inserting) {
        dropCurrentRow();
        m_cur = m_index.empty() ? 0 : std::min(m_prevCur, int(m_index.size()) - 1);
    }
    m_edit.clear();
    m_old.clear();
    m_modified = false;
    m_insertPos = -1;
    if (inserting) {
        m_bof = m_cur == 0;
        m_eof = m_index.empty();
    }
    setState(State::Browse);
    notify(Event::DataSetChange);
    if (inserting) {
        for (DataSet* d : std::vector<DataSet*>(m_details))
            d->masterChanged();
        if (afterScroll)
            afterScroll(*this);
    }
}

void DataSet::dropCurrentRow()
{
    const int rowIdx = m_index[size_t(m_cur)];
    m_index.erase(m_index.begin() + m_cur);
    m_rows.erase(m_rows.begin() + rowIdx);
    for (int& i : m_index)
        if (i > rowIdx)
            --i;
    if (m_cur >= int(m_index.size()))
        m_cur = std::max(0, int(m_index.size()) - 1);
}

void DataSet::remove()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (!m_readOnlyReason.isEmpty())
        throw DataError(m_readOnlyReason);
    if (!isActive() || m_index.empty())
        throw DataError(QStringLiteral("Es ist kein Datensatz zum Löschen vorhanden."));
    if (m_deleteSql.isEmpty())
        throw DataError(QStringLiteral("%1: Die Daten können nicht gelöscht werden.").arg(m_name));
    if (m_state == State::Edit)
        cancel();
    // Input typed below this record would go with it without a word: the user decides first.
    std::function<bool(const DataSet&)> editedBelow = [&](const DataSet& ds) {
        for (const DataSet* d : ds.m_details)
            if (d->isActive() && (d->isEditing() || editedBelow(*d)))
                return true;
        return false;
    };
    if (editedBelow(*this))
        refuseDeleteWhileEdited();
    if (beforeDelete)
        beforeDelete(*this);
    const Row& row = currentRow();
    try {
        fb::Statement& st = statement(m_delStmt, m_deleteSql);
        bindWriteParams(st, row, row);
        st.execute();
        commitIfAuto();
    } catch (const fb::Error& e) {
        discardFailedWrite();
        dialogs().message(nullptr, errorText(e), QString(), IDialogs::Error);
        throw Abort();
    }
    dropCurrentRow();
    m_bof = m_cur == 0;
    m_eof = m_index.empty();
    notify(Event::DataSetChange);
    if (afterDelete)
        afterDelete(*this);
    scrolled();
}

void DataSet::refresh()
{
    if (!isActive())
        return;
    checkBrowseMode();
    if (m_refreshSql.isEmpty() || m_index.empty()) {
        reopen();
        return;
    }
    Row& row = currentRow();
    fb::Statement& st = refreshStatement(row);
    st.execute();
    if (st.fetch()) {
        for (int f = 0; f < m_storedCount; ++f) {
            const int c = st.columnIndex(m_fields[size_t(f)]->name());
            if (c >= 0)
                row[size_t(f)] = m_fields[size_t(f)]->fromDatabase(st.value(c));
        }
        st.closeCursor();
        calculate(row);
    } else {
        // gone from the database: drop it from the buffer
        dropCurrentRow();
        m_eof = m_index.empty();
    }
    notify(Event::DataSetChange);
    scrolled();
}

void DataSet::assign(Field& f, const fb::Value& v)
{
    if (f.isCalculated()) {
        if (!m_calcTarget)
            throw DataError(QStringLiteral("Das Feld '%1' wird berechnet und kann nicht gesetzt werden.").arg(f.label()));
        (*m_calcTarget)[size_t(f.index())] = f.coerce(v);
        return;
    }
    if (!isEditing())
        throw DataError(QStringLiteral("%1: Der Datensatz wird nicht bearbeitet (Feld '%2').").arg(m_name, f.label()));
    const fb::Value nv = f.coerce(v);
    fb::Value& slot = m_edit[size_t(f.index())];
    const fb::Value before = slot;
    slot = nv;
    m_modified = true;
    calculate(m_edit);
    notify(Event::RecordChange, &f);
    if (f.m_onChange) {
        try {
            f.m_onChange(f);
        } catch (...) {
            // a refused value does not stay in the record
            m_edit[size_t(f.index())] = before;
            calculate(m_edit);
            notify(Event::RecordChange, &f);
            throw;
        }
    }
}

// ---- notifications

void DataSet::notify(Event e, Field* f)
{
    for (DataSource* s : std::vector<DataSource*>(m_sources))
        s->deliver(int(e), f);
}

// ------------------------------------------------------------------ DataLink

DataLink::~DataLink()
{
    if (m_source)
        m_source->removeLink(this);
}

void DataLink::setDataSource(DataSource* src)
{
    if (m_source == src)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = src;
    if (m_source)
        m_source->addLink(this);
}

DataSet* DataLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

bool DataLink::active() const
{
    return dataSet() && dataSet()->isActive();
}

bool DataLink::edit()
{
    DataSet* d = dataSet();
    if (!d || !d->isActive())
        return false;
    if (!d->isEditing() && m_source->autoEdit())
        d->edit();
    return d->isEditing();
}

// ------------------------------------------------------------------ DataSource

DataSource::DataSource(DataSet* dset, QObject* parent) : QObject(parent)
{
    setDataSet(dset);
}

DataSource::~DataSource()
{
    if (m_dataSet) {
        auto& v = m_dataSet->m_sources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        for (DataSet* d : m_dataSet->m_details)
            if (d->m_master == this)
                d->m_master = nullptr;
    }
    for (DataLink* l : m_links)
        l->m_source = nullptr;
}

void DataSource::setDataSet(DataSet* dset)
{
    if (m_dataSet == dset)
        return;
    std::vector<DataSet*> details;
    if (m_dataSet) {
        auto& v = m_dataSet->m_sources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        for (DataSet* d : m_dataSet->m_details)
            if (d->m_master == this)
                details.push_back(d);
    }
    m_dataSet = dset;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    // details follow the data set now behind this source
    for (DataSet* d : details)
        d->setMasterSource(this);
    // controls see the new data set at once
    deliver(int(DataSet::Event::ActiveChange), nullptr);
    deliver(int(DataSet::Event::DataSetChange), nullptr);
}

State DataSource::state() const
{
    return m_dataSet ? m_dataSet->state() : State::Inactive;
}

void DataSource::addLink(DataLink* l)
{
    m_links.push_back(l);
}

void DataSource::removeLink(DataLink* l)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), l), m_links.end());
}

void DataSource::deliver(int event, Field* f)
{
    const auto e = DataSet::Event(event);
    const std::vector<DataLink*> links = m_links;
    switch (e) {
    case DataSet::Event::ActiveChange:
        for (DataLink* l : links)
            l->activeChanged();
        emit activeChanged();
        break;
    case DataSet::Event::DataSetChange:
        for (DataLink* l : links)
            l->dataSetChanged();
        emit dataChanged();
        break;
    case DataSet::Event::Scroll:
        for (DataLink* l : links)
            l->dataSetScrolled();
        emit dataChanged();
        break;
    case DataSet::Event::RecordChange:
        for (DataLink* l : links)
            l->recordChanged(f);
        emit recordChanged();
        break;
    case DataSet::Event::EditingChange:
        for (DataLink* l : links)
            l->editingChanged();
        break;
    case DataSet::Event::UpdateData:
        for (DataLink* l : links)
            l->updateData();
        break;
    }
    if (e == DataSet::Event::EditingChange || e == DataSet::Event::ActiveChange) {
        const State s = state();
        if (s != m_lastState) {
            m_lastState = s;
            emit stateChanged();
            if (onStateChange)
                onStateChange(*this);
        }
    }
}

} // namespace ds
