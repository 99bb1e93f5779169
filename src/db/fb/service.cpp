#include "service.h"

#include "connstring.h"
#include "fbinternal.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <vector>

using namespace Firebird;

namespace fb {

namespace {

QByteArray pathFor(const DatabaseName& n)
{
    // a server's path follows the server's rules; a local one is a file of this system
    return n.remote ? n.path.toUtf8() : QFile::encodeName(n.attachName());
}

// One attachment to a services manager, detached on every path.
class ServiceManager {
public:
    ServiceManager(const DatabaseName& n, const ConnectParams& login)
    {
        if (const QString why = loginNameProblem(login.user); !why.isEmpty())
            throw Error(why);
        const QByteArray name = n.remote ? (n.server() + QStringLiteral(":service_mgr")).toUtf8() : QByteArray("service_mgr");
        Status st;
        IXpbBuilder* spb = nullptr;
        try {
            spb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            // as for a database: a server takes the login in UTF-8
            if (n.remote)
                spb->insertTag(&st, isc_spb_utf8_filename);
            const auto text = [&](const QString& s) { return n.remote ? s.toUtf8() : s.toLatin1(); };
            spb->insertString(&st, isc_spb_user_name, text(login.user).constData());
            if (!login.password.isEmpty())
                spb->insertString(&st, isc_spb_password, text(login.password).constData());
            // the same one way in as the database itself: never a local fallback for a server
            spb->insertString(&st, isc_spb_config, n.remote ? "Providers = Remote" : "Providers = Engine12");
            IProvider* prov = master()->getDispatcher();
            try {
                m_svc = prov->attachServiceManager(&st, name.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
            } catch (...) {
                prov->release();
                throw;
            }
            prov->release();
            spb->dispose();
        } catch (const FbException& e) {
            if (spb)
                spb->dispose();
            throw toError(e);
        }
    }
    ~ServiceManager()
    {
        try {
            Status st;
            m_svc->detach(&st);
        } catch (const FbException&) {
            m_svc->release();
        }
    }
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Starts the action the builder fn fills in.
    template <typename F> void start(F&& fill)
    {
        Status st;
        IXpbBuilder* spb = nullptr;
        try {
            spb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
            fill(spb, &st);
            m_svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
            spb->dispose();
        } catch (const FbException& e) {
            if (spb)
                spb->dispose();
            throw toError(e);
        }
    }

    // Runs the started action to its end: feeds it from in when it asks, hands its output
    // (the backup itself when binary, else its report lines) to out. The action's failure
    // comes back from the query as an error.
    void run(QIODevice* in, bool binary, const std::function<void(const unsigned char*, int)>& out)
    {
        std::vector<unsigned char> receive{static_cast<unsigned char>(binary ? isc_info_svc_to_eof : isc_info_svc_line)};
        if (in)
            receive.push_back(isc_info_svc_stdin);
        // the services code counts the answer's length in 16 bits: 64 KiB would be 0
        std::vector<unsigned char> buf(32 * 1024);
        std::vector<unsigned char> send;
        unsigned stdinRequest = 0;
        for (bool running = true; running;) {
            send.clear();
            if (stdinRequest) {
                // a block of the backup, as long as asked and a two-byte length allows
                const qint64 want = std::min<qint64>(stdinRequest, 32 * 1024);
                const QByteArray data = in->read(want);
                if (data.isNull() && !in->atEnd())
                    throw Error(QStringLiteral("Die Sicherungsdatei kann nicht gelesen werden: %1").arg(in->errorString()));
                const int n = int(data.size());
                send.push_back(isc_info_svc_line);
                send.push_back(static_cast<unsigned char>(n & 0xFF));
                send.push_back(static_cast<unsigned char>((n >> 8) & 0xFF));
                send.insert(send.end(), data.begin(), data.end());
            }
            std::fill(buf.begin(), buf.end(), static_cast<unsigned char>(0));
            try {
                Status st;
                m_svc->query(&st, unsigned(send.size()), send.empty() ? nullptr : send.data(), unsigned(receive.size()),
                             receive.data(), unsigned(buf.size()), buf.data());
            } catch (const FbException& e) {
                throw toError(e);
            }
            stdinRequest = 0;
            int length = 0;
            bool notReady = false;
            const unsigned char* p = buf.data();
            const unsigned char* const end = p + buf.size();
            // the answer ends with isc_info_end, or (after "not ready") with the buffer's zeros
            while (p < end && *p != isc_info_end && *p != 0) {
                const unsigned char tag = *p++;
                switch (tag) {
                case isc_info_svc_line:
                case isc_info_svc_to_eof:
                    if (end - p < 2)
                        throw Error(QStringLiteral("Ungültige Antwort des Datenbankdienstes."));
                    length = p[0] | (p[1] << 8);
                    p += 2;
                    if (end - p < length)
                        throw Error(QStringLiteral("Ungültige Antwort des Datenbankdienstes."));
                    if (length > 0)
                        out(p, length);
                    p += length;
                    break;
                case isc_info_svc_stdin:
                    if (end - p < 4)
                        throw Error(QStringLiteral("Ungültige Antwort des Datenbankdienstes."));
                    stdinRequest = unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
                    p += 4;
                    break;
                case isc_info_truncated:
                case isc_info_data_not_ready:
                case isc_info_svc_timeout:
                    notReady = true;
                    break;
                default:
                    throw Error(QStringLiteral("Ungültige Antwort des Datenbankdienstes (%1).").arg(int(tag)));
                }
            }
            running = length > 0 || stdinRequest > 0 || notReady;
        }
    }

private:
    IService* m_svc = nullptr;
};

} // namespace

void backupDatabase(const QString& databaseName, const ConnectParams& login, QIODevice& out,
                    const std::function<void(qint64)>& progress)
{
    const DatabaseName n = parseDatabaseName(databaseName);
    const QByteArray path = pathFor(n);
    ServiceManager svc(n, login);
    svc.start([&](IXpbBuilder* spb, ThrowStatusWrapper* st) {
        spb->insertTag(st, isc_action_svc_backup);
        spb->insertString(st, isc_spb_dbname, path.constData());
        spb->insertString(st, isc_spb_bkp_file, "stdout");
    });
    qint64 written = 0;
    svc.run(nullptr, true, [&](const unsigned char* data, int length) {
        if (out.write(reinterpret_cast<const char*>(data), length) != length)
            throw Error(QStringLiteral("Die Sicherungsdatei kann nicht geschrieben werden: %1").arg(out.errorString()));
        written += length;
        if (progress)
            progress(written);
    });
}

void restoreDatabase(QIODevice& in, const QString& newDatabaseName, const ConnectParams& login,
                     const std::function<void(const QString&)>& line)
{
    const DatabaseName n = parseDatabaseName(newDatabaseName);
    const QByteArray path = pathFor(n);
    ServiceManager svc(n, login);
    svc.start([&](IXpbBuilder* spb, ThrowStatusWrapper* st) {
        spb->insertTag(st, isc_action_svc_restore);
        spb->insertString(st, isc_spb_bkp_file, "stdin");
        spb->insertString(st, isc_spb_dbname, path.constData());
        spb->insertTag(st, isc_spb_verbose);
        spb->insertInt(st, isc_spb_options, isc_spb_res_create);
    });
    svc.run(&in, false, [&](const unsigned char* data, int length) {
        if (line)
            line(QString::fromLocal8Bit(reinterpret_cast<const char*>(data), length));
    });
}

void bringOnline(const QString& databaseName, const ConnectParams& login)
{
    const DatabaseName n = parseDatabaseName(databaseName);
    const QByteArray path = pathFor(n);
    ServiceManager svc(n, login);
    svc.start([&](IXpbBuilder* spb, ThrowStatusWrapper* st) {
        spb->insertTag(st, isc_action_svc_properties);
        spb->insertString(st, isc_spb_dbname, path.constData());
        spb->insertInt(st, isc_spb_options, isc_spb_prp_db_online);
    });
    svc.run(nullptr, false, [](const unsigned char*, int) {});
}

} // namespace fb
