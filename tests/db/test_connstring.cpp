#include "db/fb/connstring.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(DatabaseName, ServerFormsAndPlainPaths)
{
    struct Case {
        const char* in;
        bool remote;
        const char* host;
        const char* port;
        const char* path;
        const char* attach;  // empty: the local path made absolute
        const char* display;
    } cases[] = {
        {"server:/srv/db/OHMVISTA.FDB", true, "server", "", "/srv/db/OHMVISTA.FDB", "server:/srv/db/OHMVISTA.FDB",
         "Server server: /srv/db/OHMVISTA.FDB"},
        {"db.example.com/3051:/srv/a.fdb", true, "db.example.com", "3051", "/srv/a.fdb", "db.example.com/3051:/srv/a.fdb",
         "Server db.example.com/3051: /srv/a.fdb"},
        {"10.0.0.5:ohmvista", true, "10.0.0.5", "", "ohmvista", "10.0.0.5:ohmvista", "Server 10.0.0.5: ohmvista"},
        {"[::1]:/srv/a.fdb", true, "::1", "", "/srv/a.fdb", "[::1]:/srv/a.fdb", "Server [::1]: /srv/a.fdb"},
        {"[fe80::1%eth0]/3050:alias", true, "fe80::1%eth0", "3050", "alias", "[fe80::1%eth0]/3050:alias",
         "Server [fe80::1%eth0]/3050: alias"},
        {"  host:C:\\Daten\\A.FDB ", true, "host", "", "C:\\Daten\\A.FDB", "host:C:\\Daten\\A.FDB",
         "Server host: C:\\Daten\\A.FDB"},
        // plain paths stay files of the engine inside the program
        {"/tmp/a:b.fdb", false, "", "", "/tmp/a:b.fdb", "/tmp/a:b.fdb", "/tmp/a:b.fdb"},
        {"/srv/db/OHMVISTA.FDB", false, "", "", "/srv/db/OHMVISTA.FDB", "/srv/db/OHMVISTA.FDB", "/srv/db/OHMVISTA.FDB"},
        {"C:/Daten/A.FDB", false, "", "", "C:/Daten/A.FDB", "", "C:/Daten/A.FDB"},
        {"rel.fdb", false, "", "", "rel.fdb", "", "rel.fdb"},
        {"./x:y.fdb", false, "", "", "./x:y.fdb", "", "./x:y.fdb"},
        {"host:", false, "", "", "host:", "", "host:"},
        {"dir/sub:x.fdb", false, "", "", "dir/sub:x.fdb", "", "dir/sub:x.fdb"},
        {"", false, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const fb::DatabaseName d = fb::parseDatabaseName(QString::fromUtf8(c.in));
        EXPECT_EQ(d.remote, c.remote);
        EXPECT_EQ(d.host, QString::fromUtf8(c.host));
        EXPECT_EQ(d.port, QString::fromUtf8(c.port));
        EXPECT_EQ(d.path, QString::fromUtf8(c.path));
        const QString attach = *c.attach ? QString::fromUtf8(c.attach) : QFileInfo(d.path).absoluteFilePath();
        EXPECT_EQ(d.attachName(), d.path.isEmpty() ? QString() : attach);
        EXPECT_EQ(d.displayText(), QDir::toNativeSeparators(QString::fromUtf8(c.display)));
    }
}

} // namespace
