#include "data/frmdm.h"

#include "app/core/dialogs.h"
#include "db/core/serverlogin.h"
#include "db/core/tupdatedb.h"
#include "db/fb/errortext.h"
#include "db/fb/connstring.h"
#include "db/fb/servererrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <exception>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

TfrmDM* frmDM = nullptr;

TfrmDM::TfrmDM(QObject* parent) : QObject(parent), Transaction(&Database)
{
    connect(&Database, &fb::Connection::afterConnect, this, &TfrmDM::DatabaseAfterConnect);
    connect(&Database, &fb::Connection::afterDisconnect, this, &TfrmDM::DatabaseAfterDisconnect);
    connect(&Database, &fb::Connection::connectionLost, this, [this] {
        // the windows show only what the live connection gave them
        for (ds::DataSet* d : findChildren<ds::DataSet*>())
            d->forgetRows();
        if (FFormValid && frmMain)
            frmMain->setStatusText(0, QStringLiteral("Verbindung zum Datenbankserver unterbrochen"));
    });
    DataModuleCreate();
    FSelection = new TSelection(*this);
    FPrueflingStatus = new TPrueflingStatus(this);
    createMasterDataSets();
    createPruefDataSets();
    createReportDataSets();
}

TfrmDM::~TfrmDM()
{
    DataModuleDestroy();
}

void TfrmDM::DataModuleCreate()
{
    Database.close();
    FFirebirdExt = std::make_unique<TFirebirdExt>(&Database, &Transaction);
    FSettings = std::make_unique<TSettings>();
    FGrenzwerte = std::make_unique<TGrenzwerte>(&Database, &Transaction);

    fb::ConnectParams p;
    p.user = FSettings->DbUser();
    p.password = FSettings->DbPassword();
    p.charset = QStringLiteral("ISO8859_1");
    p.dialect = 3;
    Database.setParams(p);

    FPrueflingeSortDir = QStringLiteral("ASC");
    FPrueflingeSortField = QStringLiteral("BEZEICHNUNG");
    FPrueflingeSortColumn = 1;
}

void TfrmDM::DataModuleDestroy()
{
    // Closing rolls back an open transaction; every saved change is committed already.
    Database.close();
    FGrenzwerte.reset();
    FSettings.reset();
    FFirebirdExt.reset();
}

// Only "no such file" counts as missing: a file in a folder the user may not read is there.
static bool fileIsMissing(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
#else
    return !QFileInfo::exists(path);
#endif
}

QString TfrmDM::attachInUseLine()
{
    return QStringLiteral("Es wird bereits von einem Programm auf die Datenbank zugegriffen...");
}

QString TfrmDM::attachFailureText(const QString& path, const QString& engineText, const QString& germanCause, bool heldByAnother)
{
    QString cause;
    if (path.trimmed().isEmpty())
        cause = QStringLiteral("Es ist keine Datenbankdatei angegeben.");
    else if (fileIsMissing(path))
        cause = QStringLiteral("Die Datei existiert nicht: ") + QDir::toNativeSeparators(path);
    else if (!germanCause.isEmpty())
        cause = germanCause + QLatin1Char('\n') + engineText;
    else
        cause = engineText;
    // the fixed line blames another program: said only when one really holds the file
    return heldByAnother ? attachInUseLine() + QLatin1Char('\n') + cause : cause;
}

QString TfrmDM::attachFailureText(const QString& path, const fb::Error& e)
{
    const bool held = fb::diagnose(e).cause == fb::Cause::InUse;
    if (!fb::parseDatabaseName(path).remote) {
        QString german = fb::germanSentence(e);
        // a missing file is told by the text itself, with its path
        if (fb::diagnose(e).cause == fb::Cause::FileMissing)
            german.clear();
        return attachFailureText(path, e.text(), german, held);
    }
    const QString german = fb::serverFailureText(e);
    const QString cause = (german.isEmpty() ? QString() : german + QLatin1Char('\n')) + e.text();
    return held ? attachInUseLine() + QLatin1Char('\n') + cause : cause;
}

bool TfrmDM::applyLogin(QObject* parent)
{
    const fb::DatabaseName name = fb::parseDatabaseName(Database.databaseName());
    fb::ConnectParams p = Database.params();
    if (!name.remote) {
        p.user = FSettings->DbUser();
        p.password = FSettings->DbPassword();
    } else {
        const std::optional<serverlogin::Login> login = serverlogin::loginFor(*FSettings, name, parent);
        if (!login)
            return false;
        p.user = login->user;
        p.password = login->password;
    }
    // Inspectors work through the program's role; a login without it is looked at after
    // attaching (checkServerAccess).
    p.role = name.remote ? dbroles::roleName(dbroles::Role::Pruefer) : QString();
    Database.setParams(p);
    return true;
}

bool TfrmDM::checkServerAccess()
{
    FAccess = dbroles::currentAccess(&Database);
    if (!FAccess.admin && FAccess.role == dbroles::Role::None
        && dbroles::grantedRole(&Database, FAccess.user) == dbroles::Role::NurLesen) {
        fb::ConnectParams p = Database.params();
        p.role = dbroles::roleName(dbroles::Role::NurLesen);
        Database.close();
        Database.setParams(p);
        Database.open();
        FAccess = dbroles::currentAccess(&Database);
    }
    if (!FAccess.canRead()) {
        const QString text = dbroles::noRoleText(FAccess.user, FAccess.owner);
        Database.close();
        dialogs().message(nullptr, text, QString(), IDialogs::Error);
        return false;
    }
    FLoginFullName = dbroles::loginFullName(&Database);
    return true;
}

bool TfrmDM::Connect()
{
    // Attach. Whatever goes wrong here gets the fixed first line; the second line says
    // what really happened, so a missing file is not mistaken for a file in use.
    try {
        Database.close();
        Database.setDatabaseName(FDBNameOverride.isEmpty() ? FSettings->DBName() : FDBNameOverride);
        // A server asks for its password; cancelling that is no failure to report.
        if (!applyLogin(nullptr))
            return false;
        // told as it is, not as a failed attach: nothing was sent
        if (const QString why = fb::loginNameProblem(Database.params().user); !why.isEmpty()) {
            dialogs().message(nullptr, why, QString(), IDialogs::Error);
            return false;
        }
        FAccess = dbroles::Access();
        FAccess.admin = true; // a local file: no rights to check
        FLoginFullName.clear();
        Database.open();
        if (Database.isRemote() && !checkServerAccess())
            return false;
        // a read-only login: every data set of the module refuses changes and says why
        const QString readOnly = FAccess.canWrite() ? QString() : dbroles::readOnlyText(FAccess.user);
        for (ds::DataSet* d : findChildren<ds::DataSet*>())
            d->setReadOnlyReason(readOnly);
    } catch (const fb::Error& e) {
        if (fb::isLoginFailure(e))
            serverlogin::forgetForSession(Database.params().user, fb::parseDatabaseName(Database.databaseName()));
        dialogs().message(nullptr, attachFailureText(Database.databaseName(), e), QString(), IDialogs::Error);
        return false;
    } catch (const std::exception& e) {
        dialogs().message(nullptr, attachFailureText(Database.databaseName(), QString::fromUtf8(e.what())), QString(), IDialogs::Error);
        return false;
    }

    // Prepare. The connection stays attached when this fails.
    try {
        FForeignDatabase = false;
        if (Database.isOpen() && FRefuseForeignDatabase && !hasProgramTables()) {
            FForeignDatabase = true;
            const QString shown = fb::parseDatabaseName(Database.databaseName()).displayText();
            Database.close();
            dialogs().message(nullptr, QStringLiteral("Die Datenbank „%1“ ist keine Ohmvista-Datenbank.").arg(shown), QString(),
                              IDialogs::Error);
            return false;
        }
        if (Database.isOpen()) {
            TUpdateDB update(&Database, &Transaction);
            try {
                update.CheckAndUpdate();
            } catch (const fb::Error& e) {
                if (FAccess.admin || fb::diagnose(e).cause != fb::Cause::NoRights)
                    throw;
                // only the owner may change the tables
                dialogs().message(nullptr,
                                  QStringLiteral("Die Datenbank muss für diese Programmversion erweitert werden. Das darf nur "
                                                 "ihr Eigentümer („%1“) oder SYSDBA: Er muss sich einmal mit diesem Programm "
                                                 "anmelden, danach kann „%2“ damit arbeiten.")
                                      .arg(FAccess.owner, FAccess.user),
                                  QString(), IDialogs::Error);
                return false;
            }
            if (Database.isRemote() && FAccess.admin)
                update.CheckRoles();
        }
        Database.open();
        Transaction.start();
        openDataSets();
        return true;
    } catch (const fb::Error& e) {
        dialogs().message(nullptr, ds::errorText(e), QString(), IDialogs::Error);
    } catch (const std::exception& e) {
        dialogs().message(nullptr, QString::fromUtf8(e.what()), QString(), IDialogs::Error);
    } catch (...) {
        dialogs().message(nullptr, QStringLiteral("Die Datenbank konnte nicht vorbereitet werden."), QString(), IDialogs::Error);
    }
    return false;
}

bool TfrmDM::hasProgramTables()
{
    // the tables every version of the program has had
    fb::Transaction tra(&Database);
    tra.start();
    fb::Statement st(&Database, &tra);
    st.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL AND "
                              "RDB$RELATION_NAME IN ('AUFTRAGNEHMER', 'KUNDEN', 'OBJEKTE', 'PRUEFUNGEN', 'PRUEFLINGE', "
                              "'PRUEFSCHRITTE')"));
    st.execute();
    const bool all = st.fetch() && st.value(0).toInt64() == 6;
    st.closeCursor();
    tra.commit();
    return all;
}

void TfrmDM::openDataSets()
{
    dsetAuftragnehmer->open();
    dsetKunden->open();
    dsetObjekte->open();
    dsetPruefungen->open();
    dsetPruefungen2->open();
    openPruefDataSets();
    openReportDataSets();
}

void TfrmDM::DatabaseAfterConnect()
{
    if (!FFormValid || !frmMain)
        return;
    frmMain->setStatusText(0, QStringLiteral("Datenbank Verbunden"));
    frmMain->setStatusText(1, fb::parseDatabaseName(Database.databaseName()).displayText());
}

void TfrmDM::DatabaseAfterDisconnect()
{
    FSelection->clear();
    FPrueflingStatus->clear();
    if (!FFormValid || !frmMain)
        return;
    frmMain->setStatusText(0, QStringLiteral("Datenbank nicht verbunden"));
}
