#include "ui/controls/errorbox.h"

#include "app/core/dialogs.h"
#include "data/dataset/errors.h"

#include <QWidget>

void showError(const std::exception& e, QWidget* parent)
{
    if (dynamic_cast<const ds::Abort*>(&e))
        return;
    dialogs().message(parent, ds::errorText(e), QString(), IDialogs::Error);
}
