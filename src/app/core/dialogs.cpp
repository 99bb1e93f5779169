#include "app/core/dialogs.h"

#include "app/core/silentdialogs.h"

namespace {

class NoProgress : public IDialogs::Progress {
public:
    bool update(qint64, qint64) override { return true; }
};

// used only before the program installs its real dialogs
SilentDialogs g_silent;
IDialogs* g_current = nullptr;

} // namespace

std::unique_ptr<IDialogs::Progress> IDialogs::progress(QObject*, const QString&, const QString&)
{
    return std::make_unique<NoProgress>();
}

IDialogs& dialogs()
{
    return g_current ? *g_current : g_silent;
}

void setDialogs(IDialogs* d)
{
    g_current = d;
}
