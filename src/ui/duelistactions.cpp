#include "ui/duelistactions.h"

#include "ui/commandhost.h"
#include "ui/frmfaelligkeiten.h"

DueListActions::DueListActions(ICommandHost& host, QObject* parent) : QObject(parent), m_host(host)
{
}

void DueListActions::showDueList()
{
    if (!m_window) {
        m_window = new TfrmFaelligkeiten(m_host.commandWindow());
        m_window->onGoto = [this](int k, int o, int p) { return m_host.gotoPruefling(k, o, p); };
    }
    m_window->showInFront();
}

TfrmFaelligkeiten* DueListActions::window() const
{
    return m_window;
}
