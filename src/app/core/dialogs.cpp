#include "app/core/dialogs.h"

namespace {

// Answers like a user who always closes the box; used only before the program installs
// its real dialogs.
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

SilentDialogs g_silent;
IDialogs* g_current = nullptr;

} // namespace

IDialogs& dialogs()
{
    return g_current ? *g_current : g_silent;
}

void setDialogs(IDialogs* d)
{
    g_current = d;
}
