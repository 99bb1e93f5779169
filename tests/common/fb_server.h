#pragma once
// The private Firebird server of the test run (started by tests/server/fbserver.sh as a
// CTest fixture), and servers of a test's own that it may stop or kill.
#include <QString>
#include <gtest/gtest.h>

namespace fb {
class Connection;
}

class TestServer {
public:
    QString host, port, user, password, dataDir, folder;
    qint64 pid = 0;

    // The run's server, read from $OHMVISTA_TEST_SERVER/server.env. A missing or unreadable
    // file fails the calling test (a server that did not start is a failure, never a skip).
    static const TestServer& shared();
    // Reads folder/server.env; false when it is missing.
    bool load(const QString& serverFolder);

    // "127.0.0.1/port:path" for a file on this server.
    QString name(const QString& path) const;
    // Opens `conn` on the file `path` of this server as its administrator; with
    // `withRoles` the program's roles are made, as the owner's first connect would.
    void openAsAdmin(fb::Connection& conn, const QString& path, bool withRoles = false) const;
};

// A new schema database in the scratch space filled by a fixture script, for a server to open.
QString createFilledDatabase(const QString& script);

// What every test on the run's server starts and ends with: no settings and no remembered
// login of another test, and the server there (one that did not start fails the test).
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const TestServer* srv = nullptr;
};

// A server of the test's own in a folder of the scratch space; stopped when destroyed.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    // Starts it (on the given port and with the given password when not empty); false with
    // the script's output.
    bool start(const QString& port = QString(), QString* output = nullptr, const QString& password = QString());
    void stop();
    // Ends the server process at once, as a crash or a pulled cable would.
    void kill();
    const TestServer& server() const { return m_server; }

private:
    QString m_folder;
    TestServer m_server;
};
