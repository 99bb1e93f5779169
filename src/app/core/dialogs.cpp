#include "app/core/dialogs.h"

#include "app/core/silentdialogs.h"

namespace {

// used only before the program installs its real dialogs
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
