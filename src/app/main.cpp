#include "app/core/settings.h"
#include "app/core/umisc.h"
#include "app/gui/appresources.h"
#include "app/gui/frmhilfe.h"
#include "app/gui/keychainstore.h"
#include "app/gui/qtdialogs.h"
#include "app/gui/termination.h"
#include "app/gui/translations.h"
#include "data/frmdm.h"
#include "db/core/firststart.h"
#include "db/fb/fbapi.h"
#include "report/engine/batchexport.h"
#include "report/engine/batchimport.h"
#include "report/engine/commandline.h"
#include "ui/frmdlgmaster.h"
#include "ui/frmmain.h"
#include "ui/frmmessobjekt.h"
#include "ui/frmmessung.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>
#include <cstdio>

namespace {

// "--export-pdf": the same reports without a window and without a display.
int exportPdf(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fb::ensureEmbeddedEnvironment();
    QGuiApplication app(argc, argv);
    keepCNumericLocale();
    QGuiApplication::setApplicationName(QStringLiteral("Ohmvista"));
    QGuiApplication::setOrganizationName(QStringLiteral("Morlex"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTextStream err(stderr);
    return report::runBatchExport(QGuiApplication::arguments().mid(1), err);
}

// "--import-measurements": an instrument's file into an inspection, without a window.
int importMeasurements(int argc, char** argv)
{
    fb::ensureEmbeddedEnvironment();
    QCoreApplication app(argc, argv);
    keepCNumericLocale();
    QCoreApplication::setApplicationName(QStringLiteral("Ohmvista"));
    QCoreApplication::setOrganizationName(QStringLiteral("Morlex"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return report::runBatchImport(QCoreApplication::arguments().mid(1), out, err);
}

} // namespace

int main(int argc, char** argv)
{
    // Decided before any application object: help, version and a wrong call need no display.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString offending;
    switch (report::commandMode(args, &offending)) {
    case report::CommandMode::Help:
        QTextStream(stdout) << report::helpText();
        return 0;
    case report::CommandMode::Version:
        QTextStream(stdout) << report::versionText() << '\n';
        return 0;
    case report::CommandMode::Unknown:
        QTextStream(stderr) << QStringLiteral("Fehler: Unbekannte Angabe „%1“.\n").arg(offending) << report::batchUsage()
                            << '\n' << report::batchImportUsage() << QStringLiteral("\n       ohmvista --help | --version\n");
        return report::ExitUsage;
    case report::CommandMode::ExportPdf:
        return exportPdf(argc, argv);
    case report::CommandMode::ImportMeasurements:
        return importMeasurements(argc, argv);
    case report::CommandMode::Window:
        break;
    }
    // The embedded engine reads its environment at the first call.
    fb::ensureEmbeddedEnvironment();
    QApplication app(argc, argv);
    keepCNumericLocale();
    QApplication::setApplicationName(QStringLiteral("Ohmvista"));
    QApplication::setOrganizationName(QStringLiteral("Morlex"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    installGermanQtTranslations(app);
    initAppResources();
    setDesktopIdentity();
    installHelpKey();

    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);
    KeychainPasswordStore keychain;
    setPasswordStore(&keychain);
    // Before the first attach, so a request during start-up is not lost.
    quitOnTerminationSignals();

    // A damaged settings file must not look like a first start: no new empty database.
    const QString damagedSettings = setAsideDamagedSettings();
    if (!damagedSettings.isEmpty())
        dialogs().message(nullptr, damagedSettings, QString(), IDialogs::Warning);

    frmDM = new TfrmDM;
    // The engine puts its own handlers in place when it first attaches.
    QObject::connect(&frmDM->Database, &fb::Connection::afterConnect, &app, [] { installTerminationHandler(); });
    if (damagedSettings.isEmpty())
        ensureFirstStartDatabase(frmDM->Settings());
    // The constructor connects; it publishes itself as frmMain before that.
    auto* mainWindow = new TfrmMain;
    // The record and master data windows come after the main window and stay hidden until
    // shown by the data module or the menu; each registers itself.
    auto* auftragnehmer = new TfrmDlgAuftragnehmer(mainWindow);
    auto* kunden = new TfrmDlgKunden(mainWindow);
    auto* pruefungen = new TfrmDlgPruefungen(mainWindow);
    auto* messung = new TfrmMessung(mainWindow);
    auto* messobjekt = new TfrmMessobjekt(mainWindow);
    auto* objekte = new TfrmDlgObjekte(mainWindow);
    mainWindow->show();

    const int rc = QApplication::exec();

    // Reverse order: the record windows leave the data module first, the main window
    // stores the selection while still connected, the data module closes the connection last.
    delete objekte;
    delete messobjekt;
    delete messung;
    delete pruefungen;
    delete kunden;
    delete auftragnehmer;
    delete mainWindow;
    delete frmDM;
    frmDM = nullptr;
    setDialogs(nullptr);
    setPasswordStore(nullptr);
    return rc;
}
