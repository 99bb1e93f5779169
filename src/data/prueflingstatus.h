#pragma once
// Where each test item stands in the chosen inspection: still to be measured, passed or
// failed. Read for the whole inspection in one query whenever its figures are read (the
// inspection moved, a measurement was saved or deleted, measurements were imported), so a
// list asks per row without going to the database.
#include <QHash>
#include <QObject>
#include <optional>

namespace fb {
class Connection;
class Transaction;
}

class TPrueflingStatus : public QObject {
    Q_OBJECT
public:
    enum Status { Offen, Bestanden, NichtBestanden };

    explicit TPrueflingStatus(QObject* parent = nullptr) : QObject(parent) {}

    // Reads the measurements' verdicts of this inspection; none: every item is open.
    void read(fb::Connection* db, fb::Transaction* tra, std::optional<int> pruefungId);
    void clear();

    std::optional<int> pruefungId() const { return m_pruefung; }
    // Offen also for an item of another object or without any inspection chosen.
    Status status(int prueflingId) const;
    // "offen", "bestanden", "nicht bestanden"
    static QString text(Status s);

signals:
    void changed();

private:
    std::optional<int> m_pruefung;
    QHash<int, bool> m_passed; // measured items -> passed
};
