#include "db/gui/frmbenutzer.h"

#include "app/core/dialogs.h"
#include "db/core/dbroles.h"
#include "db/core/useradmin.h"
#include "db/fb/fbapi.h"
#include "ui/controls/errorbox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using dbroles::Role;

namespace {

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

int roleIndex(Role r)
{
    return r == Role::Pruefer ? 1 : r == Role::NurLesen ? 2 : 0;
}

Role roleOf(int index)
{
    return index == 1 ? Role::Pruefer : index == 2 ? Role::NurLesen : Role::None;
}

// Asks until the input passes `check` (its German reason is shown and the form comes again
// with what was typed, passwords cleared) or the user cancels.
template <class Check>
bool askValid(QWidget* parent, IDialogs::UserRequest& req, Check check)
{
    for (;;) {
        if (!dialogs().askUser(parent, req))
            return false;
        const QString why = check(req);
        if (why.isEmpty())
            return true;
        dialogs().message(parent, why, QStringLiteral("Benutzer verwalten"), IDialogs::Warning);
        req.password.clear();
        req.repeated.clear();
    }
}

} // namespace

TfrmBenutzer::TfrmBenutzer(fb::Connection* conn, QWidget* parent) : QDialog(parent), FConnection(conn)
{
    setObjectName(QStringLiteral("frmBenutzer"));
    setWindowTitle(QStringLiteral("Benutzer verwalten"));
    resize(620, 360);
    auto* layout = new QVBoxLayout(this);
    grdBenutzer = new QTableWidget(0, 4, this);
    grdBenutzer->setObjectName(QStringLiteral("grdBenutzer"));
    grdBenutzer->setHorizontalHeaderLabels(
        {QStringLiteral("Benutzer"), QStringLiteral("Vorname"), QStringLiteral("Nachname"), QStringLiteral("Rolle")});
    grdBenutzer->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBenutzer->setSelectionMode(QAbstractItemView::SingleSelection);
    grdBenutzer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBenutzer->verticalHeader()->hide();
    grdBenutzer->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdBenutzer);

    auto* row = new QHBoxLayout;
    btnNeu = button(QStringLiteral("&Neu"), "btnNeu", this);
    btnKennwort = button(QStringLiteral("&Kennwort ändern"), "btnKennwort", this);
    btnRolle = button(QStringLiteral("&Rolle"), "btnRolle", this);
    btnLoeschen = button(QStringLiteral("&Löschen"), "btnLoeschen", this);
    btnSchliessen = button(QStringLiteral("&Schließen"), "btnSchliessen", this);
    for (QPushButton* b : {btnNeu, btnKennwort, btnRolle, btnLoeschen})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(btnSchliessen);
    layout->addLayout(row);

    connect(btnNeu, &QPushButton::clicked, this, &TfrmBenutzer::btnNeuClick);
    connect(btnKennwort, &QPushButton::clicked, this, &TfrmBenutzer::btnKennwortClick);
    connect(btnRolle, &QPushButton::clicked, this, &TfrmBenutzer::btnRolleClick);
    connect(btnLoeschen, &QPushButton::clicked, this, &TfrmBenutzer::btnLoeschenClick);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    connect(grdBenutzer, &QTableWidget::itemSelectionChanged, this, &TfrmBenutzer::updateButtons);
    connect(grdBenutzer, &QTableWidget::cellDoubleClicked, this, &TfrmBenutzer::btnRolleClick);
    fill();
}

void TfrmBenutzer::fill()
{
    const QString keep = selectedUser();
    runGuarded(this, [&] {
        const QList<useradmin::User> users = useradmin::listUsers(FConnection);
        grdBenutzer->setRowCount(0);
        grdBenutzer->setRowCount(int(users.size()));
        for (int r = 0; r < users.size(); ++r) {
            const useradmin::User& u = users.at(r);
            const QString cells[] = {u.name, u.firstName, u.lastName, dbroles::roleCaption(u.role)};
            for (int c = 0; c < 4; ++c)
                grdBenutzer->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        grdBenutzer->resizeColumnsToContents();
    });
    if (!selectUser(keep) && grdBenutzer->rowCount() > 0)
        grdBenutzer->selectRow(0);
    updateButtons();
}

QString TfrmBenutzer::selectedUser() const
{
    const int r = grdBenutzer->currentRow();
    if (r < 0 || grdBenutzer->selectedItems().isEmpty())
        return QString();
    const QTableWidgetItem* item = grdBenutzer->item(r, 0);
    return item ? item->text() : QString();
}

bool TfrmBenutzer::selectUser(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int r = 0; r < grdBenutzer->rowCount(); ++r) {
        if (grdBenutzer->item(r, 0) && grdBenutzer->item(r, 0)->text() == name) {
            grdBenutzer->selectRow(r);
            return true;
        }
    }
    return false;
}

void TfrmBenutzer::updateButtons()
{
    const bool chosen = !selectedUser().isEmpty();
    for (QPushButton* b : {btnKennwort, btnRolle, btnLoeschen})
        b->setEnabled(chosen);
}

void TfrmBenutzer::btnNeuClick()
{
    IDialogs::UserRequest req;
    req.kind = IDialogs::UserRequest::Kind::NewUser;
    req.role = roleIndex(Role::Pruefer);
    const bool ok = askValid(this, req, [](const IDialogs::UserRequest& r) {
        for (const QString& why : {useradmin::checkNewUserName(r.user),
                                   useradmin::checkPersonName(r.firstName, QStringLiteral("Vorname")),
                                   useradmin::checkPersonName(r.lastName, QStringLiteral("Nachname")),
                                   useradmin::checkPassword(r.password, r.repeated)})
            if (!why.isEmpty())
                return why;
        return QString();
    });
    if (!ok)
        return;
    runGuarded(this, [&] {
        useradmin::createUser(FConnection, req.user, req.firstName, req.lastName, req.password);
        useradmin::setRole(FConnection, req.user.toUpper(), roleOf(req.role));
    });
    fill();
    selectUser(req.user.toUpper());
}

void TfrmBenutzer::btnKennwortClick()
{
    const QString name = selectedUser();
    if (name.isEmpty())
        return;
    IDialogs::UserRequest req;
    req.kind = IDialogs::UserRequest::Kind::Password;
    req.user = name;
    if (!askValid(this, req, [](const IDialogs::UserRequest& r) { return useradmin::checkPassword(r.password, r.repeated); }))
        return;
    if (runGuarded(this, [&] { useradmin::changePassword(FConnection, name, req.password); }))
        dialogs().message(this, QStringLiteral("Das Kennwort von „%1“ wurde geändert.").arg(name),
                          QStringLiteral("Benutzer verwalten"), IDialogs::Information);
}

void TfrmBenutzer::btnRolleClick()
{
    const QString name = selectedUser();
    if (name.isEmpty())
        return;
    IDialogs::UserRequest req;
    req.kind = IDialogs::UserRequest::Kind::Role;
    req.user = name;
    const QTableWidgetItem* current = grdBenutzer->item(grdBenutzer->currentRow(), 3);
    const QString caption = current ? current->text() : QString();
    req.role = caption == dbroles::roleCaption(Role::Pruefer) ? 1 : caption == dbroles::roleCaption(Role::NurLesen) ? 2 : 0;
    if (!dialogs().askUser(this, req))
        return;
    runGuarded(this, [&] { useradmin::setRole(FConnection, name, roleOf(req.role)); });
    fill();
}

void TfrmBenutzer::btnLoeschenClick()
{
    const QString name = selectedUser();
    if (name.isEmpty())
        return;
    QString self;
    runGuarded(this, [&] { self = dbroles::currentAccess(FConnection).user; });
    if (name == QLatin1String("SYSDBA") || name == self) {
        dialogs().message(this,
                          QStringLiteral("„%1“ kann hier nicht gelöscht werden: Mit diesem Benutzer wird der Server verwaltet.").arg(name),
                          QStringLiteral("Benutzer verwalten"), IDialogs::Warning);
        return;
    }
    if (dialogs().message(this,
                          QStringLiteral("Benutzer „%1“ löschen?\nEr kann sich danach an keiner Datenbank dieses Servers mehr anmelden.")
                              .arg(name),
                          QStringLiteral("Benutzer verwalten"), IDialogs::Question, IDialogs::Yes | IDialogs::No, IDialogs::No)
        != IDialogs::Yes)
        return;
    runGuarded(this, [&] { useradmin::dropUser(FConnection, name); });
    fill();
}
