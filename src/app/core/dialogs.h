#pragma once
// Every message box, sound and file/folder/print dialog goes through this seam, so the
// rules and windows can be run by tests with scripted answers.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

class QObject;

class IDialogs {
public:
    enum Button { NoButton = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
    enum Icon { NoIcon, Information, Warning, Error, Question };

    virtual ~IDialogs() = default;

    // Shows a message; returns the button pressed (closing the box counts as Cancel, or Ok
    // when Ok is the only button).
    virtual int message(QObject* parent, const QString& text, const QString& caption = QString(),
                        Icon icon = NoIcon, int buttons = Ok, int defaultButton = Ok) = 0;
    // The system's default beep.
    virtual void beep() = 0;
    // The system's exclamation sound.
    virtual void exclamation() = 0;

    struct FileRequest {
        QString title;
        QString directory;
        QString filter;        // Qt form, e.g. "Firebird-Datenbank (*.fdb)"
        QString defaultSuffix; // without dot
        QString proposedName;
        bool confirmOverwrite = true;
    };
    // Empty string when cancelled.
    virtual QString openFile(QObject* parent, const FileRequest& req) = 0;
    virtual QString saveFile(QObject* parent, const FileRequest& req) = 0;
    virtual QString chooseFolder(QObject* parent, const QString& title, const QString& start) = 0;

    struct PrintRequest {
        int fromPage = 1;
        int toPage = 1;
        int minPage = 1;
        int maxPage = 9999;
        int copies = 1;
        QString printerName;
        // The file chosen with "Print to file" (PDF); empty when printing to the printer.
        QString outputFile;
    };
    // False when cancelled; fills the range, copies and printer chosen.
    virtual bool print(QObject* parent, PrintRequest& req) = 0;

    struct LoginRequest {
        QString server;      // shown to the user: server and database
        QString user;        // proposed, then the one typed
        QString password;    // typed; never shown anywhere else
        bool remember = false; // "Kennwort speichern" ticked
    };
    // The progress of a long task with "Abbrechen", shown once the task takes longer than a
    // moment and closed when the object goes.
    class Progress {
    public:
        virtual ~Progress() = default;
        // done of total; false once the user has pressed "Abbrechen".
        virtual bool update(qint64 done, qint64 total) = 0;
    };
    virtual std::unique_ptr<Progress> progress(QObject* parent, const QString& title, const QString& text);

    // Asks for the login of a database server; false when cancelled.
    virtual bool askLogin(QObject* parent, LoginRequest& req)
    {
        (void)parent;
        (void)req;
        return false;
    }

    struct UserRequest {
        enum class Kind { NewUser, Password, Role };
        Kind kind = Kind::NewUser;
        QString user;       // NewUser: typed; otherwise whose password or role
        QString firstName;  // NewUser
        QString lastName;   // NewUser
        QString password;   // NewUser, Password: typed twice; never shown anywhere else
        QString repeated;
        int role = 0;       // NewUser, Role: 0 none, 1 "Prüfer", 2 "Nur lesen"
    };
    // Asks for a new server user, a new password or a role; false when cancelled.
    virtual bool askUser(QObject* parent, UserRequest& req)
    {
        (void)parent;
        (void)req;
        return false;
    }
};

// The application's dialogs. Never null: a silent default answers Ok/Cancel until the
// program or a test installs its own.
IDialogs& dialogs();
// Installs d (not owned); nullptr restores the default.
void setDialogs(IDialogs* d);

// Shorthands used all over the program.
inline void showMessage(const QString& text, QObject* parent = nullptr)
{
    dialogs().message(parent, text);
}
