#pragma once
// The dialog seam on Qt's own message boxes and file, folder and print dialogs.
#include "app/core/dialogs.h"

class QWidget;

class QtDialogs : public IDialogs {
public:
    int message(QObject* parent, const QString& text, const QString& caption = QString(), Icon icon = NoIcon,
                int buttons = Ok, int defaultButton = Ok) override;
    void beep() override;
    void exclamation() override;
    QString openFile(QObject* parent, const FileRequest& req) override;
    QString saveFile(QObject* parent, const FileRequest& req) override;
    QString chooseFolder(QObject* parent, const QString& title, const QString& start) override;
    bool print(QObject* parent, PrintRequest& req) override;
    bool askLogin(QObject* parent, LoginRequest& req) override;
    bool askUser(QObject* parent, UserRequest& req) override;
    std::unique_ptr<Progress> progress(QObject* parent, const QString& title, const QString& text) override;

    // Message texts may use "\r\n" or "\r" as line breaks; Qt wants "\n".
    static QString normalizeLineBreaks(const QString& text);
    // Long words (paths above all) get invisible break opportunities after their separators,
    // so a box wraps them instead of growing past the screen or cutting them off.
    static QString breakLongWords(const QString& text);
    // The window a dialog belongs to: parent when it is a widget, else the active window.
    static QWidget* ownerWidget(QObject* parent);
};
