#include "app/gui/appresources.h"

#include <QGuiApplication>
#include <QIcon>
#include <QtGlobal>

void initAppResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

void setDesktopIdentity()
{
    initAppResources();
    const QString id = QStringLiteral("de.morlex.ohmvista");
    QGuiApplication::setDesktopFileName(id);
    // the installed theme icon where there is one, else the same picture built in
    QGuiApplication::setWindowIcon(QIcon::fromTheme(id, QIcon(QStringLiteral(":/de.morlex.ohmvista.svg"))));
}
