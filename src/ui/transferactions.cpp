#include "ui/transferactions.h"

#include "app/core/dialogs.h"
#include "data/frmdm.h"
#include "db/core/dbroles.h"
#include "export/tables.h"
#include "ui/commandhost.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/exportcommand.h"
#include "ui/frmimport.h"
#include "ui/frmmessimport.h"

#include <QAction>

TransferActions::TransferActions(ICommandHost& host, QAction* exportieren, QAction* prueflingeImportieren,
                                 QAction* messwerteImportieren, QObject* parent)
    : QObject(parent), m_host(host), m_exportieren(exportieren), m_prueflingeImportieren(prueflingeImportieren),
      m_messwerteImportieren(messwerteImportieren)
{
}

namespace {

// The chosen object, or after a message nothing: the item commands need one.
std::optional<int> chosenObjekt(QWidget* owner)
{
    const std::optional<int> objekt = frmDM && frmDM->Database.isOpen() ? frmDM->Selection().objektId() : std::nullopt;
    if (!objekt)
        dialogs().message(owner, QStringLiteral("Bitte zuerst ein Objekt auswählen."), QString(), IDialogs::Information);
    return objekt;
}

} // namespace

void TransferActions::exportPrueflinge()
{
    QWidget* owner = m_host.commandWindow();
    const std::optional<int> objekt = chosenObjekt(owner);
    if (!objekt)
        return;
    exporter::Table table;
    if (!runGuarded(owner, [&] {
            m_host.saveEditing();
            table = exporter::prueflingeTable(*frmDM, *objekt);
        }))
        return;
    exportTableAs(owner, table, QStringLiteral("Prüflinge ") + m_host.kundeName() + QStringLiteral(" ") + m_host.objektName(),
                  m_host.objektName());
}

void TransferActions::importPrueflinge()
{
    QWidget* owner = m_host.commandWindow();
    const std::optional<int> objekt = chosenObjekt(owner);
    if (!objekt)
        return;
    if (!runGuarded(owner, [this] { m_host.saveEditing(); }))
        return;
    if (::importPrueflinge(owner, *objekt, m_host.objektName()) > 0)
        runGuarded(owner, [this] { m_host.showPrueflinge(); });
}

void TransferActions::importMesswerte()
{
    QWidget* owner = m_host.commandWindow();
    updateAccess();
    const std::optional<int> pruefung = frmDM && frmDM->Database.isOpen() ? frmDM->Selection().pruefungId() : std::nullopt;
    if (!pruefung) {
        dialogs().message(owner, QStringLiteral("Bitte zuerst eine Prüfung auswählen."), QString(), IDialogs::Information);
        return;
    }
    if (!m_messwerteImportieren->isEnabled())
        return;
    if (!runGuarded(owner, [this] { m_host.saveEditing(); }))
        return;
    // the measurements, items and statistics are read again for what was written
    if (::importMesswerte(owner, *pruefung, m_host.pruefungName()) > 0)
        runGuarded(owner, [] { frmDM->Selection().refresh(); });
}

void TransferActions::updateAccess()
{
    const bool open = frmDM && frmDM->Database.isOpen();
    const dbroles::Access access = open ? frmDM->access() : dbroles::Access();
    const bool readOnly = open && !access.canWrite();
    m_prueflingeImportieren->setEnabled(!readOnly);
    m_prueflingeImportieren->setToolTip(readOnly ? dbroles::readOnlyText(access.user) : QString());
    const bool pruefung = open && frmDM->Selection().pruefungId().has_value();
    m_messwerteImportieren->setEnabled(pruefung && !readOnly);
    m_messwerteImportieren->setToolTip(readOnly   ? dbroles::readOnlyText(access.user)
                                       : pruefung ? QString()
                                                  : QStringLiteral("Bitte zuerst eine Prüfung auswählen."));
}
