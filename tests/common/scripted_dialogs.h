#pragma once
// Test double of the dialog seam: records what was shown and answers from a queue.
// A message with no queued answer fails the test (a real box would block).
#include "app/core/dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class ScriptedDialogs : public IDialogs {
public:
    struct Shown {
        QString kind; // "message", "beep", "exclamation", "open", "save", "folder", "print", "progress"
        QString text;
        QString caption;
        Icon icon = NoIcon;
        int buttons = 0;
        int defaultButton = 0;
    };

    ScriptedDialogs();  // installs itself
    ~ScriptedDialogs() override; // restores the previous seam

    // Queue answers: a button for the next message, a path for the next file dialog.
    void answer(int button) { m_buttons.push_back(button); }
    void answerPath(const QString& path) { m_paths.push_back(path); }
    void answerPrint(const PrintRequest& r) { m_prints.push_back(r); }
    // The next login prompt is answered with r; a prompt with none queued fails the test.
    void answerLogin(const LoginRequest& r) { m_logins.push_back(r); }
    // The next user form is answered with r (role -1: "Abbruch").
    void answerUser(const UserRequest& r) { m_users.push_back(r); }
    // The next progress is cancelled at its given update (1 = the first); 0: never.
    void cancelProgressAt(int update) { m_cancelProgressAt = update; }
    // Messages with only an Ok button are answered Ok without queuing (default on).
    void setAutoOk(bool on) { m_autoOk = on; }

    const std::vector<Shown>& shown() const { return m_shown; }
    QStringList messages() const;   // texts of the message boxes, in order
    int count(const QString& kind) const;
    void clear() { m_shown.clear(); }
    bool unansweredLeft() const { return !m_buttons.empty() || !m_paths.empty() || !m_logins.empty() || !m_users.empty(); }

    int message(QObject* parent, const QString& text, const QString& caption, Icon icon, int buttons,
                int defaultButton) override;
    void beep() override;
    void exclamation() override;
    QString openFile(QObject* parent, const FileRequest& req) override;
    QString saveFile(QObject* parent, const FileRequest& req) override;
    QString chooseFolder(QObject* parent, const QString& title, const QString& start) override;
    bool print(QObject* parent, PrintRequest& req) override;
    // Recorded as kind "login" with the server as text (never the password).
    bool askLogin(QObject* parent, LoginRequest& req) override;
    // Recorded as kind "user" with the user name as text (never the password).
    bool askUser(QObject* parent, UserRequest& req) override;
    // Recorded as kind "progress" with its text and title; answers as cancelProgressAt says.
    std::unique_ptr<Progress> progress(QObject* parent, const QString& title, const QString& text) override;

    FileRequest lastFileRequest;

private:
    IDialogs* m_previous = nullptr;
    std::deque<int> m_buttons;
    std::deque<QString> m_paths;
    std::deque<PrintRequest> m_prints;
    std::deque<LoginRequest> m_logins;
    std::deque<UserRequest> m_users;
    std::vector<Shown> m_shown;
    bool m_autoOk = true;
    int m_cancelProgressAt = 0;
};
