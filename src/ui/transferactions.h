#pragma once
// The "Datei" menu's spreadsheet commands: the chosen object's test items written out and
// read in, a test instrument's measured values read into the chosen inspection. They
// follow the data module's selection and the login's rights.
#include <QObject>

class ICommandHost;
class QAction;

class TransferActions : public QObject {
public:
    TransferActions(ICommandHost& host, QAction* exportieren, QAction* prueflingeImportieren,
                    QAction* messwerteImportieren, QObject* parent = nullptr);

    void exportPrueflinge();
    void importPrueflinge();
    void importMesswerte();
    // Importing only for a login that may change data, measured values only into a chosen
    // inspection; a disabled command says why in its tool tip.
    void updateAccess();

private:
    ICommandHost& m_host;
    QAction* m_exportieren;
    QAction* m_prueflingeImportieren;
    QAction* m_messwerteImportieren;
};
