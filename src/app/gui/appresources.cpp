#include "app/gui/appresources.h"

#include <QtGlobal>

void initAppResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}
