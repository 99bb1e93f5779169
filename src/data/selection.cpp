#include "data/selection.h"

#include "data/dataset/query.h"
#include "data/frmdm.h"

namespace {

SelectionList readList(fb::Connection* db, fb::Transaction* tra, const QString& sql, std::optional<int> param)
{
    SelectionList out;
    if (!db || !db->isOpen())
        return out;
    ds::Query q(db, tra);
    q.setSQL(sql);
    q.prepare();
    if (param)
        q.setParam(0, fb::Value(*param));
    q.exec();
    for (; !q.eof(); q.next())
        out.append({int(q.value(0).toInt64()), q.value(1).toString()});
    q.close();
    return out;
}

bool contains(const SelectionList& list, std::optional<int> id)
{
    if (!id)
        return false;
    for (const SelectionEntry& e : list)
        if (e.id == *id)
            return true;
    return false;
}

// The wanted key if the list has it, else the current one if still there, else the first.
std::optional<int> choose(const SelectionList& list, std::optional<int> wanted, std::optional<int> current)
{
    if (contains(list, wanted))
        return wanted;
    if (contains(list, current))
        return current;
    if (!list.isEmpty())
        return list.first().id;
    return std::nullopt;
}

std::optional<int> currentId(ds::DataSet* d)
{
    if (!d || !d->isActive() || d->isEmpty() || d->state() == ds::State::Insert)
        return std::nullopt;
    const ds::Field& f = d->fieldByName(QStringLiteral("ID"));
    if (f.isNull())
        return std::nullopt;
    return int(f.asInteger());
}

// Puts a master data set on the chosen record; one being edited on another record is
// settled first (saved, or Abort when refused).
void follow(ds::DataSet* d, std::optional<int> id)
{
    if (!d || !d->isActive() || !id || currentId(d) == id)
        return;
    if (d->isEditing())
        d->settleEditing();
    d->locate(QStringLiteral("ID"), fb::Value(*id));
}

} // namespace

SelectionList readKundenList(fb::Connection* db, fb::Transaction* tra)
{
    return readList(db, tra, QStringLiteral("SELECT ID, NAME FROM KUNDEN ORDER BY NAME COLLATE DE_DE"), std::nullopt);
}

SelectionList readObjekteList(fb::Connection* db, fb::Transaction* tra, int kundeId)
{
    return readList(db, tra, QStringLiteral("SELECT ID, NAME FROM OBJEKTE WHERE KUNDEN_ID =:ID ORDER BY NAME COLLATE DE_DE"), kundeId);
}

SelectionList readPruefungenList(fb::Connection* db, fb::Transaction* tra, int objektId)
{
    return readList(db, tra,
                    QStringLiteral("SELECT ID, BEZEICHNUNG FROM PRUEFUNGEN WHERE OBJEKTE_ID =:ID ORDER BY BEZEICHNUNG COLLATE DE_DE"),
                    objektId);
}

TSelection::TSelection(TfrmDM& dm) : QObject(&dm), m_dm(dm)
{
}

TSelection::Parts TSelection::select(const Keys& wanted, bool reread)
{
    fb::Connection* db = &m_dm.Database;
    fb::Transaction* tra = &m_dm.Transaction;
    if (!db->isOpen()) {
        clear();
        return {};
    }
    // the item list moves on its own while it is read; what moved is told once, at the end
    struct Selecting {
        bool& flag;
        explicit Selecting(bool& f) : flag(f) { flag = true; }
        ~Selecting() { flag = false; }
    } selecting(m_selecting);

    // Work out the new keys first; nothing changes until the edits are settled.
    Keys next;
    const SelectionList kunden = readKundenList(db, tra);
    next.kunde = choose(kunden, wanted.kunde, m_keys.kunde);
    const SelectionList objekte = next.kunde ? readObjekteList(db, tra, *next.kunde) : SelectionList();
    next.objekt = choose(objekte, wanted.objekt, m_keys.objekt);
    const SelectionList pruefungen = next.objekt ? readPruefungenList(db, tra, *next.objekt) : SelectionList();
    next.pruefung = choose(pruefungen, wanted.pruefung, m_keys.pruefung);

    ds::DataSet* items = m_dm.dsetPrueflinge;
    ds::DataSet* count = m_dm.dsetAnzahlPrueflinge;
    // What is being edited belongs to the object on screen: it is saved before the object
    // moves or the items are read again (the measurement first, it belongs to the item).
    const bool objektMoves = next.objekt != m_keys.objekt || !items->isActive();
    const bool readItems = objektMoves || reread;
    if (readItems) {
        for (ds::DataSet* d : {m_dm.dsetPruefschritte, items})
            if (d && d->isActive())
                d->checkBrowseMode();
    }
    follow(m_dm.dsetKunden, next.kunde);
    follow(m_dm.dsetObjekte, next.objekt);

    const Keys before = m_keys;
    m_kunden = kunden;
    m_objekte = objekte;
    m_pruefungen = pruefungen;
    m_keys.kunde = next.kunde;
    m_keys.objekt = next.objekt;
    m_keys.pruefung = next.pruefung;

    // the statistics and the items' status first: the item list is read filtered by it
    if (next.pruefung != before.pruefung || reread || !m_dm.dsetPrueflingeGemessen->isActive())
        m_dm.refreshPrueflingeGemessen(next.pruefung);

    const std::optional<int> itemBefore = currentId(items);
    if (readItems) {
        items->close();
        count->close();
        if (next.objekt) {
            items->setParam(0, fb::Value(*next.objekt));
            count->setParam(0, fb::Value(*next.objekt));
            items->open();
            count->open();
        }
    }
    if (items->isActive()) {
        // the wanted item, or the one the user was on when only reading again
        const std::optional<int> item = wanted.pruefling ? wanted.pruefling : objektMoves ? std::nullopt : itemBefore;
        if (item && currentId(items) != item)
            items->locate(QStringLiteral("ID"), fb::Value(*item));
    }
    m_keys.pruefling = currentId(items);
    m_selecting = false;

    Parts moved;
    if (before.kunde != m_keys.kunde)
        moved |= Kunde;
    if (before.objekt != m_keys.objekt)
        moved |= Objekt;
    if (before.pruefung != m_keys.pruefung)
        moved |= Pruefung;
    if (before.pruefling != m_keys.pruefling)
        moved |= Pruefling;
    emitMoved(moved);
    return moved;
}

void TSelection::clear()
{
    const Keys before = m_keys;
    m_keys = Keys();
    m_kunden.clear();
    m_objekte.clear();
    m_pruefungen.clear();
    Parts moved;
    if (before.kunde)
        moved |= Kunde;
    if (before.objekt)
        moved |= Objekt;
    if (before.pruefung)
        moved |= Pruefung;
    if (before.pruefling)
        moved |= Pruefling;
    emitMoved(moved);
}

void TSelection::noteCurrentPruefling()
{
    const std::optional<int> id = currentId(m_dm.dsetPrueflinge);
    if (m_selecting || id == m_keys.pruefling)
        return;
    m_keys.pruefling = id;
    emit prueflingChanged(id);
}

void TSelection::emitMoved(Parts moved)
{
    emit listsChanged();
    if (moved & Kunde)
        emit kundeChanged(m_keys.kunde);
    if (moved & Objekt)
        emit objektChanged(m_keys.objekt);
    if (moved & Pruefung)
        emit pruefungChanged(m_keys.pruefung);
    if (moved & Pruefling)
        emit prueflingChanged(m_keys.pruefling);
}
