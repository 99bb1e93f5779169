#include "db/core/firststart.h"

#include "app/core/settings.h"

bool ensureFirstStartDatabase(TSettings&)
{
    return true;
}
