#include "report/engine/batchsession.h"

#include "app/core/silentdialogs.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "db/core/serverlogin.h"
#include "db/fb/connstring.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace report {

// Collects what the data module would show in message boxes; nobody is there to answer.
class BatchSession::Collecting : public SilentDialogs {
public:
    QStringList texts;
    int message(QObject*, const QString& text, const QString&, Icon, int buttons, int) override
    {
        texts << text;
        return (buttons & Ok) ? Ok : Cancel;
    }
    // A server's password is known only from the options, the keyring or ISC_PASSWORD here.
    bool askLogin(QObject*, LoginRequest& req) override
    {
        texts << QStringLiteral("Für den Datenbankserver „%1“ ist kein Kennwort bekannt. Bitte --password-file DATEI "
                                "angeben, ISC_USER und ISC_PASSWORD setzen oder das Kennwort im Programm mit "
                                "„Kennwort speichern“ hinterlegen.")
                     .arg(req.server);
        return false;
    }
};

BatchSession::BatchSession() : m_dialogs(std::make_unique<Collecting>())
{
    setDialogs(m_dialogs.get());
    m_dm = std::make_unique<TfrmDM>();
}

BatchSession::~BatchSession()
{
    serverlogin::useGivenPassword(std::nullopt);
    m_dm.reset();
    setDialogs(nullptr);
}

QStringList BatchSession::messages() const
{
    return m_dialogs->texts;
}

bool BatchSession::hasRecord(const QString& table, int id)
{
    ds::Query q(&m_dm->Database, &m_dm->Transaction);
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(table));
    q.setParam(0, fb::Value(id));
    q.exec();
    return q.value(0).toInt64() > 0;
}

bool BatchSession::connect(const QString& database, const LoginOptions& login, QTextStream& err)
{
    TfrmDM& dm = *m_dm;
    QString fault;
    const std::optional<QString> password = givenPassword(login, &fault);
    if (!fault.isEmpty()) {
        err << "Fehler: " << fault << '\n';
        err.flush();
        return false;
    }
    serverlogin::useGivenPassword(password);
    if (!database.isEmpty())
        dm.FDBNameOverride = fb::parseDatabaseName(database).remote ? database : QFileInfo(database).absoluteFilePath();
    const QString dbName = database.isEmpty() ? dm.Settings().DBName() : dm.FDBNameOverride;
    // the upgrade must not write into another program's database
    dm.FRefuseForeignDatabase = true;
    if (dm.Connect())
        return true;
    // The window's fixed line for a file another program holds; here only the cause is told.
    const QString windowLine = TfrmDM::attachInUseLine() + QLatin1Char('\n');
    QStringList texts = m_dialogs->texts;
    for (QString& t : texts)
        if (t.startsWith(windowLine))
            t.remove(0, windowLine.size());
    const QString collected = texts.join(QLatin1Char('\n'));
    if (dm.FForeignDatabase)
        err << "Fehler: " << collected << '\n';
    else
        err << "Fehler: " << QStringLiteral("Die Datenbank „%1“ ist nicht erreichbar.\n%2").arg(QDir::toNativeSeparators(dbName), collected) << '\n';
    err.flush();
    return false;
}

} // namespace report
