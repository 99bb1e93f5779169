#pragma once
// The current customer, object, inspection and test item, kept in one place without any
// window. Every way of moving them (a pick in the main window, a record saved or deleted,
// an import, the scanner, the due list, F5, a connect) goes through select(), so the
// inspection on offer always belongs to the object on screen and a measurement cannot be
// filed under another object's inspection.
#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace fb {
class Connection;
class Transaction;
}
class TfrmDM;

struct SelectionEntry {
    int id = 0;
    QString text;
    bool operator==(const SelectionEntry& o) const { return id == o.id && text == o.text; }
};
using SelectionList = QList<SelectionEntry>;

// The three list statements: (key, text) rows in German order.
SelectionList readKundenList(fb::Connection* db, fb::Transaction* tra);
SelectionList readObjekteList(fb::Connection* db, fb::Transaction* tra, int kundeId);
SelectionList readPruefungenList(fb::Connection* db, fb::Transaction* tra, int objektId);

class TSelection : public QObject {
    Q_OBJECT
public:
    enum Part { Kunde = 1, Objekt = 2, Pruefung = 4, Pruefling = 8 };
    Q_DECLARE_FLAGS(Parts, Part)

    struct Keys {
        std::optional<int> kunde, objekt, pruefung, pruefling;
    };

    explicit TSelection(TfrmDM& dm);

    std::optional<int> kundeId() const { return m_keys.kunde; }
    std::optional<int> objektId() const { return m_keys.objekt; }
    std::optional<int> pruefungId() const { return m_keys.pruefung; }
    std::optional<int> prueflingId() const { return m_keys.pruefling; }
    Keys keys() const { return m_keys; }
    const SelectionList& kunden() const { return m_kunden; }
    const SelectionList& objekte() const { return m_objekte; }
    const SelectionList& pruefungen() const { return m_pruefungen; }

    // The one routine. Each level takes the wanted key when its list has it, else the
    // current key when that is still there, else the list's first entry. The lists are
    // read again every time. A measurement or test item being edited is saved before the
    // object moves, a customer or object being edited before it is left; a refused save
    // raises (Abort or the database's error) and nothing moves. The items and their count
    // are read again when the object moved, the statistics when the inspection moved;
    // reread reads both again in any case. The wanted test item becomes current; without
    // one the current item stays when the object did not move. Returns what moved.
    Parts select(const Keys& wanted, bool reread = false);
    // The selection as it is, with every list and data set read again.
    Parts refresh() { return select(m_keys, true); }
    // Empties lists and keys (the connection went).
    void clear();
    // The test item list moved (a click in the grid, a search).
    void noteCurrentPruefling();

signals:
    // After every select() and clear(): the lists may have changed.
    void listsChanged();
    void kundeChanged(std::optional<int> id);
    void objektChanged(std::optional<int> id);
    void pruefungChanged(std::optional<int> id);
    void prueflingChanged(std::optional<int> id);

private:
    void emitMoved(Parts moved);

    TfrmDM& m_dm;
    Keys m_keys;
    bool m_selecting = false;
    SelectionList m_kunden, m_objekte, m_pruefungen;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSelection::Parts)
