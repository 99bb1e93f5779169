#include "db/gui/frmdlgnewdatabase.h"

#include "app/core/dialogs.h"
#include "app/core/settings.h"
#include "db/core/serverlogin.h"
#include "db/core/tfirebird.h"
#include "db/core/tupdatedb.h"
#include "db/fb/connstring.h"
#include "db/fb/servererrors.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <exception>

TfrmDlgNewDatabase::TfrmDlgNewDatabase(QWidget* parent)
    : QDialog(parent), Transaction(&Database), FFirebird(std::make_unique<TFirebird>(&Database, &Transaction))
{
    setObjectName(QStringLiteral("frmDlgNewDatabase"));
    setWindowTitle(QStringLiteral("Neue Datenbank"));
    setFixedSize(518, 89);

    Label1 = new QLabel(QStringLiteral("Datenbank"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 6, 200, 18);

    newDatabase = new QLineEdit(this);
    newDatabase->setObjectName(QStringLiteral("newDatabase"));
    newDatabase->setGeometry(8, 24, 471, 26);
    Label1->setBuddy(newDatabase);

    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn1->setToolTip(QStringLiteral("Neue Datenbankdatei wählen"));
    BitBtn1->setGeometry(483, 24, 27, 26);

    btnCreate = new QPushButton(QStringLiteral("Erstellen"), this);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    btnOK = new QPushButton(QStringLiteral("Zurück"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    int x = 510 - 2 * 80 - 6;
    for (QPushButton* b : {btnCreate, btnOK}) {
        // No default button: Enter in the path field must not create a file by accident
        // (a dialog would otherwise make the first auto-default button its default).
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(x, 56, 80, 27);
        x += 86;
    }

    setTabOrder(newDatabase, BitBtn1);
    setTabOrder(BitBtn1, btnCreate);
    setTabOrder(btnCreate, btnOK);

    connect(BitBtn1, &QToolButton::clicked, this, &TfrmDlgNewDatabase::BitBtn1Click);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmDlgNewDatabase::btnCreateClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDlgNewDatabase::btnOKClick);

    fb::ConnectParams params;
    const TSettings settings;
    params.user = settings.DbUser();
    params.password = settings.DbPassword();
    params.dialect = 3;
    Database.setParams(params);
    m_fileParams = params;

    newDatabase->clear();
    newDatabase->setFocus();
}

TfrmDlgNewDatabase::~TfrmDlgNewDatabase() = default;

void TfrmDlgNewDatabase::keyPressEvent(QKeyEvent* event)
{
    // Without auto-default buttons Enter on a focused button would do nothing; it
    // presses that button, as everywhere else in the program.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
            return;
        }
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDlgNewDatabase::BitBtn1Click()
{
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Neue Datenbank");
    req.filter = QStringLiteral("Firebird-Datenbank (*.fdb)");
    req.defaultSuffix = QStringLiteral("fdb");
    req.directory = TSettings().CommonPath();
    // Nothing is ever overwritten: an existing file is refused when creating.
    req.confirmOverwrite = false;
    const QString path = dialogs().saveFile(this, req);
    if (!path.isEmpty())
        newDatabase->setText(path);
}

void TfrmDlgNewDatabase::btnCreateClick()
{
    doNewDatabase();
}

void TfrmDlgNewDatabase::btnOKClick()
{
    close();
}

void TfrmDlgNewDatabase::doNewDatabase()
{
    const QString typed = newDatabase->text();
    const fb::DatabaseName server = fb::parseDatabaseName(typed);
    if (server.remote) {
        newServerDatabase(server);
        return;
    }
    const QFileInfo info(typed);
    if (info.exists() && !info.isDir()) {
        dialogs().message(this, QStringLiteral("Datenbank existiert bereits"), QStringLiteral("Fehler"), IDialogs::Error);
        return;
    }
    // The engine would take a bare relative name for an alias of its own configuration;
    // a relative path means the current folder, as for the existence test above.
    const QString path = typed.isEmpty() || info.isAbsolute() ? typed : info.absoluteFilePath();
    // Only a file this attempt made is removed when it fails, never one that was there.
    bool created = false;
    try {
        // The file is made through the client interface with the path as a parameter, never
        // through a statement text built from it.
        Database.close(); // still attached to a file made earlier in this window
        Database.setParams(m_fileParams);
        Database.setDatabaseName(path);
        try {
            Database.createDatabase();
        } catch (const fb::Error&) {
            // A create that ran out of room may leave the start of a file behind; there was
            // none before (refused above).
            created = !path.isEmpty() && QFileInfo(path).isFile();
            throw;
        }
        created = true;
        dialogs().message(this, QStringLiteral("Neue Datenbank wird erzeugt\rOK anklicken und etwas warten..."),
                          QStringLiteral("Neu"), IDialogs::Information);
        Database.close();
        FFirebird->doTables();
        FFirebird->doDefaults();
        dialogs().message(this, QStringLiteral("Neue Datenbank erzeugt!"), QStringLiteral("Neu"), IDialogs::Information);
    } catch (const std::exception&) {
        // A statement that failed leaves its transaction open; end it so the window's
        // connection stays usable for another attempt.
        try {
            Transaction.rollback();
        } catch (const std::exception&) {
        }
        // A half-built file would be refused as "Datenbank existiert bereits" next time and
        // could not be opened either.
        if (created) {
            Database.close();
            QFile::remove(path);
        }
        dialogs().message(this, QStringLiteral("Fehler beim Erzeugen der Datenbank"), QStringLiteral("Fehler"),
                          IDialogs::Error);
    }
}

void TfrmDlgNewDatabase::newServerDatabase(const fb::DatabaseName& name)
{
    // The server checks its own paths: an existing file there is refused by its create.
    TSettings settings;
    const std::optional<serverlogin::Login> login = serverlogin::loginFor(settings, name, this);
    if (!login)
        return;
    try {
        Database.close();
        fb::ConnectParams p = m_fileParams;
        p.user = login->user;
        p.password = login->password;
        Database.setParams(p);
        Database.setDatabaseName(name.attachName());
        Database.createDatabase();
        dialogs().message(this, QStringLiteral("Neue Datenbank wird erzeugt\rOK anklicken und etwas warten..."),
                          QStringLiteral("Neu"), IDialogs::Information);
        Database.close();
        FFirebird->doTables();
        FFirebird->doDefaults();
        // the inspectors' roles come with the tables, so they can be given out at once
        TUpdateDB(&Database, &Transaction).CheckRoles();
        dialogs().message(this, QStringLiteral("Neue Datenbank erzeugt!"), QStringLiteral("Neu"), IDialogs::Information);
    } catch (const std::exception& e) {
        try {
            Transaction.rollback();
        } catch (const std::exception&) {
        }
        // A refused login or a server out of reach is said as such; the rest as for a file.
        const auto* fe = dynamic_cast<const fb::Error*>(&e);
        const QString why = fe ? fb::serverFailureText(*fe) : QString();
        if (fe && fb::isLoginFailure(*fe))
            serverlogin::forgetForSession(login->user, name);
        dialogs().message(this,
                          why.isEmpty() ? QStringLiteral("Fehler beim Erzeugen der Datenbank")
                                        : QStringLiteral("Fehler beim Erzeugen der Datenbank\n") + why,
                          QStringLiteral("Fehler"), IDialogs::Error);
    }
}
