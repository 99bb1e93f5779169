#include "ui/controls/errorbox.h"

#include "app/core/dialogs.h"
#include "data/dataset/errors.h"
#include "db/fb/servererrors.h"

#include <QWidget>

namespace {

std::function<void(QWidget*)>& lostHandler()
{
    static std::function<void(QWidget*)> handler;
    return handler;
}

} // namespace

void setConnectionLostHandler(std::function<void(QWidget* parent)> handler)
{
    lostHandler() = std::move(handler);
}

void showError(const std::exception& e, QWidget* parent)
{
    if (dynamic_cast<const ds::Abort*>(&e))
        return;
    if (const auto* f = dynamic_cast<const fb::Error*>(&e); f && fb::isConnectionLost(*f) && lostHandler()) {
        lostHandler()(parent);
        return;
    }
    dialogs().message(parent, ds::errorText(e), QString(), IDialogs::Error);
}
