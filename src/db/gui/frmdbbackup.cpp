#include "db/gui/frmdbbackup.h"

#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "data/frmdm.h"
#include "db/core/filebackup.h"
#include "db/gui/databasewindowhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

TfrmDbBackup::TfrmDbBackup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDbBackup"));
    setWindowTitle(QStringLiteral("Backup Datenbank"));
    setFixedSize(468, 70);

    Label1 = new QLabel(QStringLiteral("Datei-Pfad"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 2, 200, 16);

    editDatabase = new QLineEdit(this);
    editDatabase->setObjectName(QStringLiteral("editDatabase"));
    editDatabase->setGeometry(8, 18, 422, 24);
    Label1->setBuddy(editDatabase);

    btnOpenPath = new QToolButton(this);
    btnOpenPath->setObjectName(QStringLiteral("btnOpenPath"));
    btnOpenPath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnOpenPath->setToolTip(QStringLiteral("Sicherungsordner auswählen"));
    btnOpenPath->setGeometry(434, 18, 26, 24);

    progressCopy = new QProgressBar(this);
    progressCopy->setObjectName(QStringLiteral("progressCopy"));
    progressCopy->setGeometry(8, 46, 276, 20);
    progressCopy->setRange(0, 100);
    progressCopy->setValue(0);
    progressCopy->setTextVisible(false);
    progressCopy->hide();

    btnCopy = new QPushButton(QStringLiteral("Kopieren"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setGeometry(292, 44, 80, 24);
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(380, 44, 80, 24);

    setTabOrder(editDatabase, btnOpenPath);
    setTabOrder(btnOpenPath, btnCopy);
    setTabOrder(btnCopy, btnClose);

    connect(btnOpenPath, &QToolButton::clicked, this, &TfrmDbBackup::btnOpenPathClick);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmDbBackup::btnCopyClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDbBackup::btnCloseClick);

    FormCreate();
}

QString TfrmDbBackup::databasePath()
{
    if (!frmDM)
        return {};
    const QString name = frmDM->Database.databaseName();
    return name.isEmpty() ? frmDM->Settings().DBName() : name;
}

void TfrmDbBackup::FormCreate()
{
    FNewFilename = filebackup::backupName(Clock::now(), databasePath());
    const QString folder = frmDM ? frmDM->Settings().DbBackupPath() : QString();
    editDatabase->setText(QDir::toNativeSeparators(joinPath(folder, FNewFilename)));
}

void TfrmDbBackup::btnOpenPathClick()
{
    const QString start = frmDM ? frmDM->Settings().DbBackupPath() : QString();
    const QString folder = dialogs().chooseFolder(this, QStringLiteral("Pfad auswählen"), start);
    if (folder.isEmpty())
        return;
    editDatabase->setText(QDir::toNativeSeparators(joinPath(folder, FNewFilename)));
    if (frmDM)
        frmDM->Settings().setDbBackupPath(folder);
}

void TfrmDbBackup::btnCopyClick()
{
    const QString target = QDir::fromNativeSeparators(editDatabase->text());
    const QString source = databasePath();
    if (!frmDM || target.trimmed().isEmpty() || source.trimmed().isEmpty()) {
        dialogs().message(this, QStringLiteral("Datenbank oder Zielpfad nicht definiert!"));
        return;
    }
    // Asked before the connection goes, so "Nein" leaves everything as it was.
    if (QFileInfo(target).isFile()
        && dialogs().message(this,
                             QStringLiteral("Die Datei \"%1\" existiert bereits.\nSoll sie ersetzt werden?")
                                 .arg(QDir::toNativeSeparators(target)),
                             windowTitle(), IDialogs::Question, IDialogs::Yes | IDialogs::No, IDialogs::No)
               != IDialogs::Yes)
        return;
    if (databaseWindowHost() && !databaseWindowHost()->releaseRecordWindows())
        return;
    // the reconnect below comes back to where the user was, as after "Trennen"
    if (frmDM->Database.isOpen()) {
        const TSelection& sel = frmDM->Selection();
        if (sel.kundeId())
            frmDM->Settings().setKundeID(*sel.kundeId());
        if (sel.objektId())
            frmDM->Settings().setObjektId(*sel.objektId());
        if (sel.pruefungId())
            frmDM->Settings().setPruefungID(*sel.pruefungId());
    }

    // The engine holds the file while attached; the copy is only consistent without it.
    frmDM->Database.close();
    btnCopy->setEnabled(false);
    progressCopy->setValue(0);
    progressCopy->show();
    repaint();
    const auto progress = [this](qint64 done, qint64 total) {
        progressCopy->setValue(total > 0 ? int(done * 100 / total) : 100);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const filebackup::Result r = filebackup::copyFile(source, target, progress);
    progressCopy->hide();
    if (!r.ok)
        dialogs().message(this, r.message, windowTitle(), IDialogs::Error);

    // Connected again in every case, also when the user had disconnected before.
    frmDM->Connect();
    if (frmDM->Database.isOpen() && databaseWindowHost())
        databaseWindowHost()->Init2();
    btnCopy->setEnabled(true);
}

void TfrmDbBackup::btnCloseClick()
{
    close();
}
