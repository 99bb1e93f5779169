// Pictures of every window in every style for a person to look at: runs only when
// OHMVISTA_SCREENSHOT_DIR names a folder.
#include "app/gui/frmsplash.h"
#include "db/gui/frmdbbackup.h"
#include "db/gui/frmdbconnection.h"
#include "db/gui/frmdlgdbsettings.h"
#include "db/gui/frmdlgnewdatabase.h"
#include "frmmain_fixture.h"
#include "report/engine/reportengine.h"
#include "report/tpreviewext.h"
#include "ui/frmdlgmaster.h"
#include "ui/frmdlgsettingprueflinge.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

// Reuses the main window fixture, which provides create(), dm, messobjekt and messung.
class WindowsLook : public MainWindowTest {};

TEST_F(WindowsLook, EveryWindowInEveryStyle)
{
    // Nothing is checked here beyond setup; the output is PNG files, and without the variable the
    // test is skipped.
    const QString dir = qEnvironmentVariable("OHMVISTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "OHMVISTA_SCREENSHOT_DIR not set";
    // mkpath also creates any missing parent folders.
    QDir().mkpath(dir);
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    w->show();
    // Grabbing before the window is exposed could capture it undrawn.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    // The 100 ms wait lets the shown widget lay out and paint; spaces in the style name become
    // underscores, so a style "High Contrast" and name "main" save as High_Contrast_main.png in
    // dir.
    const auto save = [&](QWidget* x, const QString& style, const char* name) {
        x->show();
        QTest::qWait(100);
        QString file = style;
        file.replace(QLatin1Char(' '), QLatin1Char('_'));
        x->grab().save(dir + QLatin1Char('/') + file + QLatin1Char('_') + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    // This covers every style name from allStyleNames, not only the registered ones.
    for (const QString& style : styles::allStyleNames()) {
        ASSERT_TRUE(styles::applyStyle(style));
        // Moving to the same record for each style keeps the pictures comparable.
        dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001);
        save(w, style, "main");
        {
            // Each dialog lives in its own block, so it is destroyed before the next one is shown.
            TfrmDbConnection d(w);
            save(&d, style, "verbindung");
        }
        {
            TfrmDlgNewDatabase d(w);
            save(&d, style, "neu");
        }
        {
            TfrmDbBackup d(w);
            // The backup dialog is posed as if a copy were under way: copy button off, progress
            // bar at 40.
            d.btnCopy->setEnabled(false);
            d.progressCopy->setValue(40);
            d.progressCopy->show();
            save(&d, style, "backup");
        }
        {
            TfrmDlgDbSettings d(w);
            save(&d, style, "einstellungen");
        }
        {
            TfrmSplash d(w);
            save(&d, style, "info");
        }
        {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Ohmvista"), QStringLiteral("Daten in Bearbeitung...\nSichern?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, w);
            box.setDefaultButton(QMessageBox::Cancel);
            save(&box, style, "meldung");
        }
        {
            // The four boxes cover every mix: i = 0 unticked enabled, 1 ticked enabled, 2 unticked
            // disabled, 3 ticked disabled; all children are owned by sample.
            QWidget sample;
            auto* l = new QVBoxLayout(&sample);
            for (int i = 0; i < 4; ++i) {
                auto* c = new QCheckBox(QStringLiteral("Sichtprüfung bestanden"), &sample);
                c->setChecked(i % 2);
                c->setEnabled(i < 2);
                l->addWidget(c);
            }
            auto* r = new QRadioButton(QStringLiteral("Alle Prüfungen"), &sample);
            r->setChecked(true);
            l->addWidget(r);
            l->addWidget(new QRadioButton(QStringLiteral("Fehlerhafte Prüfungen"), &sample));
            auto* e = new QLineEdit(QStringLiteral("gesperrt"), &sample);
            e->setEnabled(false);
            l->addWidget(e);
            auto* p = new QLineEdit(&sample);
            p->setPlaceholderText(QStringLiteral("Suchbegriff"));
            l->addWidget(p);
            auto* b = new QPushButton(QStringLiteral("Gesperrt"), &sample);
            b->setEnabled(false);
            l->addWidget(b);
            save(&sample, style, "steuerelemente");
        }
        // the record windows over the current item and measurement
        save(messobjekt, style, "pruefling");
        // Hidden after their picture so they do not cover later windows.
        messobjekt->hide();
        save(messung, style, "messung");
        messung->hide();
        {
            const struct {
                TfrmDlgMasterBase* window;
                const char* name;
            } masters[] = {{new TfrmDlgKunden(w), "kunden"},
                           {new TfrmDlgObjekte(w), "objekte"},
                           {new TfrmDlgPruefungen(w), "pruefungen"},
                           {new TfrmDlgAuftragnehmer(w), "auftragnehmer"}};
            // Each master window is closed and deleted before the next one is shown.
            for (const auto& m : masters) {
                m.window->showInFront();
                save(m.window, style, m.name);
                m.window->close();
                delete m.window;
            }
        }
        {
            TfrmDlgSettingPrueflinge d(w);
            save(&d, style, "einstellung_prueflinge");
        }
        // Both overrides are set before the report action runs and cleared right after, so the
        // preview is resized and saved instead of running modally, and the next style starts
        // clean.
        report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
        TPreviewExt::setModalRunner([&](TPreviewExt& r) {
            r.resize(1100, 800);
            save(&r, style, "bericht");
        });
        w->AktuellenBerichterzeugen1->trigger();
        TPreviewExt::setModalRunner(nullptr);
        report::setLayoutFileOverride(QString());
        // After the disconnected picture the database is connected again so the next style starts
        // from the same state.
        w->Trennen1->trigger();
        save(w, style, "main_getrennt");
        w->Verbinden1->trigger();
    }
    // Puts the system style back after the last style has been pictured.
    styles::applyStyle(styles::systemStyleName());
}

} // namespace
