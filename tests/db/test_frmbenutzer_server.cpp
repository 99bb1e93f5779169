// The window "Benutzer verwalten" against the private server: an administrator adds an
// inspector, gives him a role and a new password and removes him again.
#include "common/fb_server.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "db/core/dbroles.h"
#include "db/core/useradmin.h"
#include "db/fb/fbapi.h"
#include "db/gui/frmbenutzer.h"
#include "db/gui/frmdlguser.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using dbroles::Role;
using Request = IDialogs::UserRequest;

class UserWindow : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        path = createSchemaDatabase();
        srv->openAsAdmin(conn, path, true);
        login = QStringLiteral("T%1_NEU").arg(QCoreApplication::applicationPid());
        window = std::make_unique<TfrmBenutzer>(&conn);
    }
    void TearDown() override
    {
        window.reset();
        try {
            useradmin::dropUser(&conn, login);
        } catch (const fb::Error&) {
        }
        conn.close();
        ServerTest::TearDown();
    }
    int row(const QString& name) const
    {
        for (int r = 0; r < window->grdBenutzer->rowCount(); ++r)
            if (window->grdBenutzer->item(r, 0)->text() == name)
                return r;
        return -1;
    }
    QString cell(const QString& name, int column) const
    {
        const int r = row(name);
        return r < 0 ? QString() : window->grdBenutzer->item(r, column)->text();
    }
    // Whether `password` lets `login` attach.
    bool attaches(const QString& password)
    {
        fb::Connection c;
        c.setDatabaseName(srv->name(path));
        fb::ConnectParams p;
        p.user = login;
        p.password = password;
        c.setParams(p);
        try {
            c.open();
            return true;
        } catch (const fb::Error&) {
            return false;
        }
    }
    static Request answer(const QString& user, const QString& password, const QString& repeated, int role = 1)
    {
        Request r;
        r.user = user;
        r.firstName = QStringLiteral("Erika");
        r.lastName = QStringLiteral("Mustermann");
        r.password = password;
        r.repeated = repeated;
        r.role = role;
        return r;
    }

    QString path, login;
    fb::Connection conn;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmBenutzer> window;
};

TEST_F(UserWindow, AnAdministratorAddsAnInspectorChangesRoleAndPasswordAndRemovesHim)
{
    const QString secret = QStringLiteral("ge'heim\"1");
    EXPECT_GE(row(QStringLiteral("SYSDBA")), 0);

    // "Neu": a refused name and two different passwords are said, the form comes again
    dialogs.answerUser(answer(QStringLiteral("x'; DROP USER SYSDBA; --"), secret, secret));
    dialogs.answerUser(answer(login.toLower(), secret, secret + QLatin1Char('x')));
    dialogs.answerUser(answer(login.toLower(), secret, secret));
    QTest::mouseClick(window->btnNeu, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages().at(0).startsWith(QStringLiteral("Der Benutzername „x'; DROP USER SYSDBA; --“ ist nicht zulässig")));
    EXPECT_EQ(dialogs.messages().at(1), QStringLiteral("Die beiden Kennwörter stimmen nicht überein."));
    EXPECT_EQ(cell(login, 1), QStringLiteral("Erika"));
    EXPECT_EQ(cell(login, 2), QStringLiteral("Mustermann"));
    EXPECT_EQ(cell(login, 3), QStringLiteral("Prüfer"));
    EXPECT_EQ(window->selectedUser(), login);
    EXPECT_EQ(dbroles::grantedRole(&conn, login), Role::Pruefer);
    EXPECT_TRUE(attaches(secret));
    EXPECT_GE(row(QStringLiteral("SYSDBA")), 0);

    // "Rolle"
    Request role;
    role.role = 2;
    dialogs.answerUser(role);
    QTest::mouseClick(window->btnRolle, Qt::LeftButton);
    EXPECT_EQ(cell(login, 3), QStringLiteral("Nur lesen"));
    EXPECT_EQ(dbroles::grantedRole(&conn, login), Role::NurLesen);
    role.role = 0;
    dialogs.answerUser(role);
    QTest::mouseClick(window->btnRolle, Qt::LeftButton);
    EXPECT_EQ(cell(login, 3), QStringLiteral("keine"));

    // "Kennwort ändern"
    dialogs.clear();
    const QString next = QStringLiteral("neu;--'");
    dialogs.answerUser(answer(QString(), next, QString()));
    dialogs.answerUser(answer(QString(), next, next));
    QTest::mouseClick(window->btnKennwort, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("Die beiden Kennwörter stimmen nicht überein."),
                                               QStringLiteral("Das Kennwort von „%1“ wurde geändert.").arg(login)}));
    EXPECT_FALSE(attaches(secret));
    EXPECT_TRUE(attaches(next));

    // no password shows anywhere
    for (const ScriptedDialogs::Shown& s : dialogs.shown())
        EXPECT_FALSE(s.text.contains(secret) || s.text.contains(next) || s.caption.contains(next));

    // "Löschen": SYSDBA never, the user after "Ja"
    dialogs.clear();
    ASSERT_TRUE(window->selectUser(QStringLiteral("SYSDBA")));
    QTest::mouseClick(window->btnLoeschen, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_GE(row(QStringLiteral("SYSDBA")), 0);
    ASSERT_TRUE(window->selectUser(login));
    dialogs.answer(IDialogs::No);
    QTest::mouseClick(window->btnLoeschen, Qt::LeftButton);
    EXPECT_GE(row(login), 0);
    dialogs.answer(IDialogs::Yes);
    QTest::mouseClick(window->btnLoeschen, Qt::LeftButton);
    EXPECT_LT(row(login), 0);
    EXPECT_FALSE(attaches(next));
    EXPECT_FALSE(dialogs.unansweredLeft());
}

TEST_F(UserWindow, CancelledFormsChangeNothing)
{
    const int before = window->grdBenutzer->rowCount();
    Request cancel;
    cancel.role = -1;
    dialogs.answerUser(cancel);
    QTest::mouseClick(window->btnNeu, Qt::LeftButton);
    EXPECT_EQ(window->grdBenutzer->rowCount(), before);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(UserForm, GivesWhatWasTypedAndHidesThePasswords)
{
    Request req;
    req.kind = Request::Kind::NewUser;
    req.role = 1;
    TfrmDlgUser dlg(req);
    ASSERT_TRUE(dlg.editUser && dlg.editPassword && dlg.editRepeated && dlg.rbNurLesen);
    EXPECT_EQ(dlg.editPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.editRepeated->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.rbPruefer->isChecked());
    dlg.editUser->setText(QStringLiteral(" pruefer2 "));
    dlg.editFirstName->setText(QStringLiteral("Jörg"));
    dlg.editPassword->setText(QStringLiteral("a b"));
    dlg.editRepeated->setText(QStringLiteral("a b"));
    dlg.rbNurLesen->setChecked(true);
    const Request r = dlg.result();
    EXPECT_EQ(r.user, QStringLiteral("pruefer2"));
    EXPECT_EQ(r.firstName, QStringLiteral("Jörg"));
    EXPECT_EQ(r.password, QStringLiteral("a b"));
    EXPECT_EQ(r.role, 2);
    // too long is refused with a reason afterwards, never cut to fit
    dlg.editUser->setText(QString(40, QLatin1Char('u')));
    dlg.editFirstName->setText(QString(40, QLatin1Char('f')));
    dlg.editLastName->setText(QString(40, QLatin1Char('l')));
    EXPECT_EQ(dlg.result().user.size(), 40);
    EXPECT_EQ(dlg.result().firstName.size(), 40);
    EXPECT_EQ(dlg.result().lastName.size(), 40);

    // a password form has no role, a role form no password
    req.kind = Request::Kind::Password;
    req.user = QStringLiteral("PRUEFER2");
    TfrmDlgUser pw(req);
    EXPECT_FALSE(pw.editUser || pw.rbPruefer);
    EXPECT_TRUE(pw.editPassword);
    req.kind = Request::Kind::Role;
    TfrmDlgUser rolle(req);
    EXPECT_FALSE(rolle.editPassword);
    EXPECT_TRUE(rolle.rbPruefer->isChecked());
}

} // namespace
