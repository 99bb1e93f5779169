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
#include "report/engine/batchsheets.h"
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

// A run without a window: the program's names and German formats as in the window, the
// C library's numbers kept in "C" for the file writers.
template <class Application, class Run>
int withoutWindow(int argc, char** argv, Run run)
{
    fb::ensureEmbeddedEnvironment();
    Application app(argc, argv);
    keepCNumericLocale();
    Application::setApplicationName(QStringLiteral("Ohmvista"));
    Application::setOrganizationName(QStringLiteral("Morlex"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return run(Application::arguments().mid(1), out, err);
}

} // namespace

int main(int argc, char** argv)
{
    // Decided before any application object: help, version and a wrong call need no display.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString offending;
    const report::CommandMode mode = report::commandMode(args, &offending);
    // A file name in another character set ("Pr\xfcfung.csv") cannot be kept byte for byte
    // through the program's text: refused, rather than looked for or written under a name
    // that is not the one given.
    if (mode != report::CommandMode::Window && mode != report::CommandMode::Help && mode != report::CommandMode::Version) {
        for (int i = 1; i < argc; ++i) {
            const QByteArray raw(argv[i]);
            if (QString::fromUtf8(raw).toUtf8() != raw) {
                QTextStream(stderr) << QStringLiteral("Fehler: Die Angabe „%1“ ist kein UTF-8-Text (etwa ein Dateiname aus einem "
                                                      "anderen Zeichensatz). Bitte die Datei umbenennen.\n")
                                           .arg(QString::fromUtf8(raw));
                return report::ExitUsage;
            }
        }
    }
    switch (mode) {
    case report::CommandMode::Help:
        QTextStream(stdout) << report::helpText();
        return 0;
    case report::CommandMode::Version:
        QTextStream(stdout) << report::versionText() << '\n';
        return 0;
    case report::CommandMode::Unknown:
        QTextStream(stderr) << QStringLiteral("Fehler: Unbekannte Angabe „%1“.\n").arg(offending) << report::usageText() << '\n';
        return report::ExitUsage;
    case report::CommandMode::ExportPdf:
        // the same reports without a window and without a display
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return withoutWindow<QGuiApplication>(argc, argv, [](const QStringList& a, QTextStream&, QTextStream& err) {
            return report::runBatchExport(a, err);
        });
    case report::CommandMode::ImportMeasurements:
        return withoutWindow<QCoreApplication>(argc, argv, report::runBatchImport);
    case report::CommandMode::ExportSheet:
        return withoutWindow<QCoreApplication>(argc, argv, [](const QStringList& a, QTextStream&, QTextStream& err) {
            return report::runBatchSheetExport(a, err);
        });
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
