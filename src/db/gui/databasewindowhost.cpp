#include "db/gui/databasewindowhost.h"

namespace {
IDatabaseWindowHost* g_host = nullptr;
}

IDatabaseWindowHost* databaseWindowHost()
{
    return g_host;
}

void setDatabaseWindowHost(IDatabaseWindowHost* host)
{
    g_host = host;
}
