#pragma once
// A data module for a run on the command line: connected to the stored database or the
// one named, no window, no stored selection read, what the module would show in a
// message box collected for standard error.
#include "app/core/dialogs.h"
#include "report/engine/commandline.h"

#include <QString>
#include <QStringList>
#include <memory>

class QTextStream;
class TfrmDM;

namespace report {

class BatchSession {
public:
    BatchSession();
    ~BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

    // Connects to `database` (a path or a server's connection string; empty: the
    // database of the settings) and refuses another program's database. A password the
    // login options give is used for a server before any other. On failure writes
    // "Fehler: ..." to `err` and returns false.
    bool connect(const QString& database, const LoginOptions& login, QTextStream& err);
    TfrmDM& dm() { return *m_dm; }
    // Whether the program's table `table` (a name of ours, never outside input) has the row `id`.
    bool hasRecord(const QString& table, int id);
    // What the data module wanted to show so far.
    QStringList messages() const;

private:
    class Collecting;
    std::unique_ptr<Collecting> m_dialogs;
    std::unique_ptr<TfrmDM> m_dm;
};

} // namespace report
