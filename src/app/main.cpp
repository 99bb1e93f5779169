#include "app/gui/appresources.h"
#include "app/gui/qtdialogs.h"
#include "app/gui/termination.h"
#include "data/frmdm.h"
#include "db/core/firststart.h"
#include "db/fb/fbapi.h"
#include "ui/frmmain.h"
#include "ui/frmmessobjekt.h"
#include "ui/frmmessung.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    // The embedded engine reads its environment at the first call.
    fb::ensureEmbeddedEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ohmvista"));
    QApplication::setOrganizationName(QStringLiteral("Morlex"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    initAppResources();

    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);

    frmDM = new TfrmDM;
    ensureFirstStartDatabase(frmDM->Settings());
    // The constructor connects; it publishes itself as frmMain before that.
    auto* mainWindow = new TfrmMain;
    // The record windows come after the main window and stay hidden until the data module
    // shows them; each registers itself with the data module.
    auto* messung = new TfrmMessung(mainWindow);
    auto* messobjekt = new TfrmMessobjekt(mainWindow);
    mainWindow->show();
    quitOnTerminationSignals();

    const int rc = QApplication::exec();

    // Reverse order: the record windows leave the data module first, the main window
    // stores the selection while still connected, the data module closes the connection last.
    delete messobjekt;
    delete messung;
    delete mainWindow;
    delete frmDM;
    frmDM = nullptr;
    setDialogs(nullptr);
    return rc;
}
