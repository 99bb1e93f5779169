#pragma once
// Dialogs nobody is there to answer: no sound, no file or folder chosen, nothing printed,
// a message answered like a user who closes the box. Runs without a window derive from it
// to keep the messages.
#include "app/core/dialogs.h"

class SilentDialogs : public IDialogs {
public:
    int message(QObject*, const QString&, const QString&, Icon, int buttons, int) override
    {
        return (buttons & Cancel) ? Cancel : Ok;
    }
    void beep() override {}
    void exclamation() override {}
    QString openFile(QObject*, const FileRequest&) override { return QString(); }
    QString saveFile(QObject*, const FileRequest&) override { return QString(); }
    QString chooseFolder(QObject*, const QString&, const QString&) override { return QString(); }
    bool print(QObject*, PrintRequest&) override { return false; }
};
