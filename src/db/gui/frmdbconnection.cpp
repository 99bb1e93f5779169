#include "db/gui/frmdbconnection.h"

#include "app/core/dialogs.h"
#include "data/frmdm.h"
#include "db/core/serverlogin.h"
#include "db/fb/connstring.h"
#include "db/fb/servererrors.h"
#include "db/gui/frmdlgdbsettings.h"
#include "db/gui/databasewindowhost.h"
#include "ui/controls/errorbox.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <exception>

TfrmDbConnection::TfrmDbConnection(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDbConnection"));
    setWindowTitle(QStringLiteral("Datenbank-Verbindung"));
    // Taller than a file-only window by the row of the server login.
    setFixedSize(521, 145);

    Label1 = new QLabel(QStringLiteral("Datenbank"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 6, 200, 18);

    editDatabase = new QLineEdit(this);
    editDatabase->setObjectName(QStringLiteral("editDatabase"));
    editDatabase->setGeometry(8, 24, 474, 26);
    Label1->setBuddy(editDatabase);

    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn1->setToolTip(QStringLiteral("Datenbankdatei auswählen"));
    BitBtn1->setGeometry(486, 24, 27, 26);

    Label2 = new QLabel(QStringLiteral("Benutzer"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 58, 66, 20);
    editUser = new QLineEdit(this);
    editUser->setObjectName(QStringLiteral("editUser"));
    editUser->setGeometry(76, 56, 150, 24);
    Label2->setBuddy(editUser);
    Label3 = new QLabel(QStringLiteral("Kennwort"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(236, 58, 66, 20);
    editPassword = new QLineEdit(this);
    editPassword->setObjectName(QStringLiteral("editPassword"));
    editPassword->setEchoMode(QLineEdit::Password);
    editPassword->setGeometry(304, 56, 178, 24);
    Label3->setBuddy(editPassword);
    chkSavePassword = new QCheckBox(QStringLiteral("Kennwort speichern"), this);
    chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
    chkSavePassword->setToolTip(QStringLiteral("Das Kennwort wird im Schlüsselbund des Benutzers gespeichert, nie in den Einstellungen."));
    chkSavePassword->setGeometry(304, 84, 200, 22);

    btnTest = new QPushButton(QStringLiteral("Test"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    int x = 513 - 3 * 80 - 2 * 6;
    for (QPushButton* b : {btnTest, btnOK, btnCancel}) {
        b->setGeometry(x, 113, 80, 27);
        x += 86;
    }
    // Enter anywhere but on a focused button means "Abbruch": nothing is stored by accident.
    btnCancel->setDefault(true);

    setTabOrder(editDatabase, BitBtn1);
    setTabOrder(BitBtn1, editUser);
    setTabOrder(editUser, editPassword);
    setTabOrder(editPassword, chkSavePassword);
    setTabOrder(chkSavePassword, btnTest);
    setTabOrder(btnTest, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(BitBtn1, &QToolButton::clicked, this, &TfrmDbConnection::BitBtn1Click);
    connect(btnTest, &QPushButton::clicked, this, &TfrmDbConnection::btnTestClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDbConnection::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDbConnection::btnCancelClick);
    btnTest->installEventFilter(this);

    if (frmDM) {
        editDatabase->setText(frmDM->Settings().DBName());
        editUser->setText(serverlogin::userFor(frmDM->Settings(), fb::parseDatabaseName(editDatabase->text())));
    }
    connect(editDatabase, &QLineEdit::textChanged, this, &TfrmDbConnection::updateLoginFields);
    updateLoginFields();
    editDatabase->setFocus();
}

void TfrmDbConnection::updateLoginFields()
{
    const fb::DatabaseName name = fb::parseDatabaseName(editDatabase->text());
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(editUser), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(editPassword), static_cast<QWidget*>(chkSavePassword)})
        w->setEnabled(name.remote);
    // A stored password stays in the keyring; the field only says that one is there.
    const bool stored = name.remote && serverlogin::hasStoredPassword(editUser->text().trimmed(), name);
    editPassword->setPlaceholderText(stored ? QStringLiteral("(gespeichert)") : QString());
    chkSavePassword->setChecked(stored);
}

QString TfrmDbConnection::loginUser(const fb::DatabaseName& name) const
{
    const QString typed = editUser->text().trimmed();
    return typed.isEmpty() ? serverlogin::userFor(frmDM->Settings(), name) : typed;
}

bool TfrmDbConnection::loginNameAccepted(const fb::DatabaseName& name)
{
    // A name the server cannot take is refused here; the input stays for correcting.
    const QString why = name.remote ? fb::loginNameProblem(loginUser(name)) : QString();
    if (why.isEmpty())
        return true;
    dialogs().message(this, why, QString(), IDialogs::Error);
    editUser->setFocus(Qt::OtherFocusReason);
    return false;
}

void TfrmDbConnection::keepLogin()
{
    const fb::DatabaseName name = fb::parseDatabaseName(editDatabase->text());
    if (!name.remote)
        return;
    const QString user = loginUser(name);
    if (editPassword->text().isEmpty()) {
        // Nothing typed: the user name is kept; a stored password stays only while ticked.
        serverlogin::rememberUser(frmDM->Settings(), name, user);
        if (!chkSavePassword->isChecked())
            serverlogin::forgetStored(user, name);
        return;
    }
    QString error;
    if (!serverlogin::keep(frmDM->Settings(), name, {user, editPassword->text()}, chkSavePassword->isChecked(), &error))
        dialogs().message(this,
                          QStringLiteral("Das Kennwort konnte nicht gespeichert werden.\n") + error
                              + QStringLiteral("\nEs wird beim nächsten Programmstart wieder abgefragt."),
                          QStringLiteral("Kennwort"), IDialogs::Warning);
}

bool TfrmDbConnection::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl + right button on "Test" is the way into the database settings.
    if (watched == btnTest && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton && (me->modifiers() & Qt::ControlModifier)) {
            showDbSettings();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDbConnection::showDbSettings()
{
    TfrmDlgDbSettings dlg(this);
    dlg.exec();
}

void TfrmDbConnection::BitBtn1Click()
{
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Datenbank öffnen");
    req.filter = QStringLiteral("Firebird-Datenbank (*.fdb)");
    req.defaultSuffix = QStringLiteral("fdb");
    if (frmDM)
        req.directory = frmDM->Settings().CommonPath();
    const QString path = dialogs().openFile(this, req);
    if (!path.isEmpty())
        editDatabase->setText(path);
}

void TfrmDbConnection::btnTestClick()
{
    if (!frmDM || (databaseWindowHost() && !databaseWindowHost()->releaseRecordWindows()))
        return;
    // Works on the live connection: afterwards the program is attached to the tested
    // file (without data sets) or not attached at all, until a connect runs.
    fb::Connection& db = frmDM->Database;
    const fb::DatabaseName name = fb::parseDatabaseName(editDatabase->text());
    if (!loginNameAccepted(name))
        return;
    try {
        db.close();
        db.setDatabaseName(editDatabase->text());
        if (name.remote) {
            // The login as typed, kept nowhere until "OK"; without a typed password the
            // known one, or the user is asked.
            fb::ConnectParams p = db.params();
            p.user = loginUser(name);
            p.password = editPassword->text();
            if (p.password.isEmpty()) {
                const auto login = serverlogin::loginFor(frmDM->Settings(), name, this, p.user);
                if (!login)
                    return;
                p.user = login->user;
                p.password = login->password;
            }
            db.setParams(p);
        } else if (!frmDM->applyLogin(this)) {
            return;
        }
        db.open();
        dialogs().beep();
        dialogs().message(this, QStringLiteral("Datenbankverbindung hergestellt!"), QString(), IDialogs::Information);
    } catch (const fb::Error& e) {
        dialogs().message(this, ds::errorText(e), QString(), IDialogs::Error);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TfrmDbConnection::btnOKClick()
{
    if (!frmDM || !loginNameAccepted(fb::parseDatabaseName(editDatabase->text()))
        || (databaseWindowHost() && !databaseWindowHost()->releaseRecordWindows()))
        return;
    try {
        frmDM->Settings().setDBName(editDatabase->text());
        keepLogin();
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    const bool connected = frmDM->Connect();
    if (IDatabaseWindowHost* host = databaseWindowHost()) {
        // a user who recovers from a failed start here gets the menus the start-up enables
        if (connected)
            host->enableDatabaseMenus();
        host->Init2();
    }
    accept();
}

void TfrmDbConnection::btnCancelClick()
{
    reject();
}
