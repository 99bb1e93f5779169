// A second process for the tests.
//   fb_helper DATABASE: holds the database attached until its standard input closes or
//     "quit" arrives; prints "attached" once it holds the file, or "error: <text>".
//   fb_helper --restore BACKUP DATABASE: restores as the program does, printing each line of
//     the restore's report, so a test can kill it in the middle. The login comes from
//     ISC_USER and ISC_PASSWORD.
#include "db/core/onlinebackup.h"
#include "db/fb/fbapi.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int restore(const QString& backup, const QString& database)
{
    fb::ConnectParams login;
    if (qEnvironmentVariableIsSet("ISC_USER"))
        login.user = qEnvironmentVariable("ISC_USER");
    login.password = qEnvironmentVariable("ISC_PASSWORD");
    const onlinebackup::Result r = onlinebackup::restoreBackup(backup, database, QString(), login, nullptr, [](const QString& line) {
        std::printf("%s\n", line.trimmed().toLocal8Bit().constData());
        std::fflush(stdout);
    });
    std::printf("%s\n", r.ok ? "restored" : ("error: " + r.message).toLocal8Bit().constData());
    return r.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--restore")
        return restore(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc < 2)
        return 2;
    fb::Connection conn;
    conn.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    try {
        conn.open();
    } catch (const fb::Error& e) {
        std::printf("error: %s\n", e.text().toLocal8Bit().constData());
        std::fflush(stdout);
        return 1;
    }
    std::printf("attached\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    conn.close();
    return 0;
}
