#include "common/scripted_dialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs()
{
    m_previous = &dialogs();
    setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    setDialogs(nullptr);
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        if (s.kind == QLatin1String("message"))
            out << s.text;
    return out;
}

int ScriptedDialogs::count(const QString& kind) const
{
    int n = 0;
    for (const Shown& s : m_shown)
        n += s.kind == kind;
    return n;
}

int ScriptedDialogs::message(QObject*, const QString& text, const QString& caption, Icon icon, int buttons,
                             int defaultButton)
{
    m_shown.push_back({QStringLiteral("message"), text, caption, icon, buttons, defaultButton});
    if (!m_buttons.empty()) {
        const int b = m_buttons.front();
        m_buttons.pop_front();
        return b;
    }
    if (m_autoOk && buttons == Ok)
        return Ok;
    ADD_FAILURE() << "unexpected message box: " << text.toStdString();
    return (buttons & Cancel) ? Cancel : Ok;
}

void ScriptedDialogs::beep()
{
    m_shown.push_back({QStringLiteral("beep"), {}, {}, NoIcon, 0, 0});
}

void ScriptedDialogs::exclamation()
{
    m_shown.push_back({QStringLiteral("exclamation"), {}, {}, NoIcon, 0, 0});
}

QString ScriptedDialogs::openFile(QObject*, const FileRequest& req)
{
    lastFileRequest = req;
    m_shown.push_back({QStringLiteral("open"), req.title, {}, NoIcon, 0, 0});
    if (m_paths.empty()) {
        ADD_FAILURE() << "unexpected open dialog";
        return QString();
    }
    const QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

QString ScriptedDialogs::saveFile(QObject*, const FileRequest& req)
{
    lastFileRequest = req;
    m_shown.push_back({QStringLiteral("save"), req.title, {}, NoIcon, 0, 0});
    if (m_paths.empty()) {
        ADD_FAILURE() << "unexpected save dialog";
        return QString();
    }
    const QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

QString ScriptedDialogs::chooseFolder(QObject*, const QString& title, const QString&)
{
    m_shown.push_back({QStringLiteral("folder"), title, {}, NoIcon, 0, 0});
    if (m_paths.empty()) {
        ADD_FAILURE() << "unexpected folder dialog";
        return QString();
    }
    const QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

bool ScriptedDialogs::print(QObject*, PrintRequest& req)
{
    m_shown.push_back({QStringLiteral("print"), {}, {}, NoIcon, 0, 0});
    if (m_prints.empty())
        return false;
    req = m_prints.front();
    m_prints.pop_front();
    return true;
}

namespace {

class ScriptedProgress : public IDialogs::Progress {
public:
    explicit ScriptedProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    bool update(qint64 done, qint64 total) override
    {
        EXPECT_LE(done, total);
        return ++m_updates != m_cancelAt;
    }

private:
    int m_cancelAt;
    int m_updates = 0;
};

} // namespace

std::unique_ptr<IDialogs::Progress> ScriptedDialogs::progress(QObject*, const QString& title, const QString& text)
{
    m_shown.push_back({QStringLiteral("progress"), text, title, NoIcon, 0, 0});
    const int at = m_cancelProgressAt;
    m_cancelProgressAt = 0;
    return std::make_unique<ScriptedProgress>(at);
}

bool ScriptedDialogs::askLogin(QObject*, LoginRequest& req)
{
    m_shown.push_back({QStringLiteral("login"), req.server, req.user, NoIcon, 0, 0});
    if (m_logins.empty()) {
        ADD_FAILURE() << "unexpected login prompt for " << req.server.toStdString();
        return false;
    }
    const LoginRequest a = m_logins.front();
    m_logins.pop_front();
    if (a.user.isEmpty() && a.password.isEmpty())
        return false; // queued as "cancel"
    req.user = a.user;
    req.password = a.password;
    req.remember = a.remember;
    return true;
}

bool ScriptedDialogs::askUser(QObject*, UserRequest& req)
{
    m_shown.push_back({QStringLiteral("user"), req.user, QString(), NoIcon, int(req.kind), 0});
    if (m_users.empty()) {
        ADD_FAILURE() << "unexpected user form for " << req.user.toStdString();
        return false;
    }
    const UserRequest a = m_users.front();
    m_users.pop_front();
    if (a.role < 0)
        return false; // queued as "cancel"
    const UserRequest asked = req;
    req = a;
    req.kind = asked.kind;
    if (asked.kind != UserRequest::Kind::NewUser)
        req.user = asked.user; // whose password or role stays as asked
    return true;
}
