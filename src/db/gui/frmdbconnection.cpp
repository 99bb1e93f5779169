#include "db/gui/frmdbconnection.h"

#include "app/core/dialogs.h"
#include "data/frmdm.h"
#include "db/gui/frmdlgdbsettings.h"
#include "ui/frmmain.h"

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
    setFixedSize(521, 87);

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

    btnTest = new QPushButton(QStringLiteral("Test"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    int x = 513 - 3 * 80 - 2 * 6;
    for (QPushButton* b : {btnTest, btnOK, btnCancel}) {
        b->setGeometry(x, 55, 80, 27);
        x += 86;
    }
    // Enter anywhere but on a focused button means "Abbruch": nothing is stored by accident.
    btnCancel->setDefault(true);

    setTabOrder(editDatabase, BitBtn1);
    setTabOrder(BitBtn1, btnTest);
    setTabOrder(btnTest, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(BitBtn1, &QToolButton::clicked, this, &TfrmDbConnection::BitBtn1Click);
    connect(btnTest, &QPushButton::clicked, this, &TfrmDbConnection::btnTestClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDbConnection::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDbConnection::btnCancelClick);
    btnTest->installEventFilter(this);

    if (frmDM)
        editDatabase->setText(frmDM->Settings().DBName());
    editDatabase->setFocus();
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
    if (!frmDM || (::frmMain && !::frmMain->releaseRecordWindows()))
        return;
    // Works on the live connection: afterwards the program is attached to the tested
    // file (without data sets) or not attached at all, until a connect runs.
    fb::Connection& db = frmDM->Database;
    try {
        db.close();
        db.setDatabaseName(editDatabase->text());
        db.open();
        dialogs().beep();
        dialogs().message(this, QStringLiteral("Datenbankverbindung hergestellt!"), QString(), IDialogs::Information);
    } catch (const fb::Error& e) {
        dialogs().message(this, ds::errorText(e), QString(), IDialogs::Error);
    } catch (const std::exception& e) {
        dialogs().message(this, QString::fromUtf8(e.what()), QString(), IDialogs::Error);
    }
}

void TfrmDbConnection::btnOKClick()
{
    if (!frmDM || (::frmMain && !::frmMain->releaseRecordWindows()))
        return;
    try {
        frmDM->Settings().setDBName(editDatabase->text());
    } catch (const std::exception& e) {
        dialogs().message(this, QString::fromUtf8(e.what()), QString(), IDialogs::Error);
        return;
    }
    const bool connected = frmDM->Connect();
    if (::frmMain) {
        // a user who recovers from a failed start here gets the menus the start-up enables
        if (connected)
            ::frmMain->enableDatabaseMenus();
        ::frmMain->Init2();
    }
    accept();
}

void TfrmDbConnection::btnCancelClick()
{
    reject();
}
