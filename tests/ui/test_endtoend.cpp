// From an empty database to a first measurement, only through the windows: contractor,
// customer, object, inspection, test item, measurement; and an inspector's day across two
// objects ending in their protocols and a backup copy.
#include "keyboard.h"

#include "app/core/clock.h"
#include "db/gui/frmdbbackup.h"
#include "report/engine/reportengine.h"
#include "report/report_helpers.h"
#include "report/tpreviewext.h"
#include "ui/frmimport.h"

#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbcontrols.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/frmdlgmaster.h"
#include "ui/frmmain.h"
#include "ui/frmmessobjekt.h"
#include "ui/frmmessung.h"
#include "ui/styles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::clearSettings();
        styles::applyStyle(styles::systemStyleName());
        path = createSchemaDatabase();
        disableForcedWrites(path);
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->Settings().setDBName(path);
    }
    void TearDown() override
    {
        // the program's order, reversed
        delete objekte;
        delete messobjekt;
        delete messung;
        delete pruefungen;
        delete kunden;
        delete auftragnehmer;
        win.reset();
        dm.reset();
        frmDM = nullptr;
    }
    void start()
    {
        win.reset(new TfrmMain);
        auftragnehmer = new TfrmDlgAuftragnehmer(win.get());
        kunden = new TfrmDlgKunden(win.get());
        pruefungen = new TfrmDlgPruefungen(win.get());
        messung = new TfrmMessung(win.get());
        messobjekt = new TfrmMessobjekt(win.get());
        objekte = new TfrmDlgObjekte(win.get());
        win->show();
        win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
    static void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        typeText(e, text);
    }
    static void pick(QComboBox* cb, const QString& text)
    {
        const int i = cb->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        cb->setCurrentIndex(i);
        emit cb->activated(i);
    }
    QString query(const QString& sql) { return querySql(path, sql); }
    // A click on the item's row in the main window's list, as the user picks it.
    void clickItem(const QString& bezeichnung)
    {
        DBGrid* grid = win->gridPrueflinge;
        const int col = grid->fieldColumn(QStringLiteral("BEZEICHNUNG"));
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QModelIndex idx = grid->model()->index(r, col);
            if (idx.data().toString() == bezeichnung) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
                return;
            }
        }
        FAIL() << "no row for " << bezeichnung.toStdString();
    }
    void newKunde(const QString& name)
    {
        win->Kunden1->trigger();
        kunden->btNew->click();
        type(kunden->editName, name);
        kunden->DBNavButton3->click();
        kunden->btnCancel->click();
    }
    void newObjekt(const QString& name)
    {
        win->Objekte1->trigger();
        objekte->btNew->click();
        type(objekte->editName, name);
        objekte->DBNavButton3->click();
        objekte->btnCancel->click();
    }
    void newPruefung(const QString& name)
    {
        win->Prfungen1->trigger();
        pruefungen->btNew->click();
        type(pruefungen->editBezeichnung, name);
        if (pruefungen->editPruefer->text().isEmpty()) {
            type(pruefungen->editPruefer, QStringLiteral("Jürgen Weiß"));
            type(pruefungen->editPruefgeraet, QStringLiteral("Secutest"));
            type(pruefungen->editSeriennummer, QStringLiteral("S-1"));
        }
        pruefungen->DBNavButton3->click();
        pruefungen->btnCancel->click();
    }
    void measure(const QString& item, const QString& rpe)
    {
        clickItem(item);
        win->btnMessungNeu->click();
        ASSERT_TRUE(messung->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        type(messung->editSchutzleitwiderstand, rpe);
        messung->btnSave->click();
        ASSERT_FALSE(messung->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    }
    QString anzahl() const { return win->txtAnzahlPrueflinge->text(); }
    // The protocols of the inspection chosen in the main window, saved as the user does.
    QString protocols(const QString& file)
    {
        QString shownObjekt, shownPruefung;
        TPreviewExt::setModalRunner([&](TPreviewExt& w) {
            shownObjekt = w.lbObjekte->currentItem() ? w.lbObjekte->currentItem()->text() : QString();
            shownPruefung = w.lbPruefungen->currentItem() ? w.lbPruefungen->currentItem()->text() : QString();
            dialogs.answerPath(file);
            w.btnSavePDF->click();
        });
        win->AktuellenBerichterzeugen1->trigger();
        TPreviewExt::setModalRunner(nullptr);
        EXPECT_EQ(shownObjekt, win->cbObjekte->currentText()) << "the window opens where the user is";
        EXPECT_EQ(shownPruefung, win->cbPruefungen->currentText());
        return reportfixture::pdfText(file).simplified();
    }

    ScriptedDialogs dialogs;
    QString path;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> win;
    QTemporaryDir dir;
    TfrmDlgAuftragnehmer* auftragnehmer = nullptr;
    TfrmDlgKunden* kunden = nullptr;
    TfrmDlgPruefungen* pruefungen = nullptr;
    TfrmMessung* messung = nullptr;
    TfrmMessobjekt* messobjekt = nullptr;
    TfrmDlgObjekte* objekte = nullptr;
};

TEST_F(EndToEnd, FromAnEmptyDatabaseToTheFirstMeasurement)
{
    start();
    ASSERT_EQ(win->cbKunden->count(), 0);

    win->Auftragnehmer1->trigger();
    type(auftragnehmer->editname, QStringLiteral("Elektro-Prüfdienst Weiß"));
    type(auftragnehmer->editOrt, QStringLiteral("Lörrach"));
    auftragnehmer->DBNavButton1->click();
    auftragnehmer->btnClose->click();
    EXPECT_FALSE(auftragnehmer->isVisible());

    win->Kunden1->trigger();
    kunden->btNew->click();
    type(kunden->editName, QStringLiteral("Bäckerei Öhler"));
    type(kunden->EditOrt, QStringLiteral("Müllheim"));
    kunden->DBNavButton3->click();
    kunden->btnCancel->click();
    EXPECT_FALSE(kunden->isVisible());
    pick(win->cbKunden, QStringLiteral("Bäckerei Öhler"));

    win->Objekte1->trigger();
    EXPECT_EQ(objekte->DBText2->text(), QStringLiteral("Bäckerei Öhler"));
    objekte->btNew->click();
    type(objekte->editName, QStringLiteral("Backstube"));
    objekte->DBNavButton3->click();
    objekte->btnCancel->click();
    pick(win->cbObjekte, QStringLiteral("Backstube"));

    win->Prfungen1->trigger();
    EXPECT_EQ(pruefungen->DBText1->text(), QStringLiteral("Backstube"));
    pruefungen->btNew->click();
    type(pruefungen->editBezeichnung, QStringLiteral("Frühjahr"));
    type(pruefungen->editPruefer, QStringLiteral("Jürgen Weiß"));
    type(pruefungen->editPruefgeraet, QStringLiteral("Secutest"));
    type(pruefungen->editSeriennummer, QStringLiteral("S-1"));
    pruefungen->DBNavButton3->click();
    pruefungen->btnCancel->click();
    pick(win->cbPruefungen, QStringLiteral("Frühjahr"));

    win->DBNavButton1->click();
    ASSERT_TRUE(messobjekt->isVisible());
    type(messobjekt->cbBezeichnung->lineEdit(), QStringLiteral("Teigknetmaschine"));
    pick(messobjekt->cbSchutzklasse, QStringLiteral("I"));
    type(messobjekt->cbOrt->lineEdit(), QStringLiteral("Backstube"));
    messobjekt->btnSave->click();
    ASSERT_FALSE(messobjekt->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(win->gridPrueflinge->model()->rowCount(), 1);

    win->btnMessungNeu->click();
    ASSERT_TRUE(messung->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    type(messung->editSchutzleitwiderstand, QStringLiteral("0,12"));
    messung->btnSave->click();
    ASSERT_FALSE(messung->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(win->gridPruefung->model()->rowCount(), 1);
    EXPECT_EQ(win->txtGemessen->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();

    // everything is stored and hangs together
    EXPECT_EQ(query(QStringLiteral("SELECT NAME, ORT FROM AUFTRAGNEHMER")), QStringLiteral("Elektro-Prüfdienst Weiß|Lörrach"));
    EXPECT_EQ(query(QStringLiteral("SELECT K.NAME, O.NAME, P.BEZEICHNUNG, P.PRUEFER, L.BEZEICHNUNG, L.SCHUTZKLASSE, S.SCHUTZLEITWIDERSTAND "
                                   "FROM KUNDEN K JOIN OBJEKTE O ON O.KUNDEN_ID = K.ID JOIN PRUEFUNGEN P ON P.OBJEKTE_ID = O.ID "
                                   "JOIN PRUEFLINGE L ON L.OBJEKTE_ID = O.ID "
                                   "JOIN PRUEFSCHRITTE S ON S.PRUEFLINGE_ID = L.ID AND S.PRUEFUNGEN_ID = P.ID")),
              QStringLiteral("Bäckerei Öhler|Backstube|Frühjahr|Jürgen Weiß|Teigknetmaschine|I|0.1200"));
}

// The item's class corrected while its measurement is open: the window judges anew and
// shows the new limit, and the protocol saved afterwards says "nicht bestanden" beside
// that limit, with no next date.
TEST_F(EndToEnd, AClassChangedWhileMeasuringIsJudgedOnTheProtocol)
{
    Clock::setSource([] { return QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC); });
    report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
    start();
    newKunde(QStringLiteral("Bäckerei Öhler"));
    newObjekt(QStringLiteral("Backstube"));
    newPruefung(QStringLiteral("Backstube 2026"));
    win->DBNavButton1->click();
    type(messobjekt->cbBezeichnung->lineEdit(), QStringLiteral("Teigknetmaschine"));
    pick(messobjekt->cbSchutzklasse, QStringLiteral("I"));
    messobjekt->btnSave->click();
    ASSERT_FALSE(messobjekt->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();

    win->btnMessungNeu->click();
    ASSERT_TRUE(messung->isVisible());
    type(messung->editErsatzableitstrom, QStringLiteral("1,00"));
    messung->editErsatzableitstrom->commitPending(); // the focus leaves it, as a click elsewhere does
    EXPECT_EQ(messung->chkErsatzableitstrom->checkState(), Qt::Checked) << "1,00 mA passes class I";
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    // "Prüfling bearbeiten" with the measurement still open: class II
    win->DBNavButton2->click();
    ASSERT_TRUE(messobjekt->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    pick(messobjekt->cbSchutzklasse, QStringLiteral("II"));
    messobjekt->btnSave->click();
    ASSERT_FALSE(messobjekt->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(messung->isVisible());
    EXPECT_EQ(int(dm->dsetPruefschritte->state()), int(ds::State::Insert));
    EXPECT_EQ(messung->Label19->text(), QStringLiteral("Max.     0,50 mA"));
    EXPECT_EQ(messung->chkErsatzableitstrom->checkState(), Qt::Unchecked) << "judged again against 0,50 mA";
    messung->btnSave->click();
    ASSERT_FALSE(messung->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(query(QStringLiteral("SELECT ERSATZABLEITSTROM, ERSATZABLEITSTROM_BESTANDEN FROM PRUEFSCHRITTE")), QStringLiteral("1.0000|0"));

    const QString text = protocols(dir.filePath(QStringLiteral("protokoll.pdf")));
    // (the reading order of pdftotext puts the value columns after the captions)
    EXPECT_TRUE(text.contains(QStringLiteral("Ersatzableitstrom Max. 0,50 mA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1,00 mA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Die Prüfung wurde nicht bestanden"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nächste Prüfung nach Instandsetzung"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("04.05.2027"))) << text.toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
}

// A day of an inspector, keyboard and mouse only: two objects of one customer, an
// inspection each, items typed into the first and imported into the second, measurements
// in both; each protocol shows exactly its own measurements, "Anzahl Prüflinge" is right
// throughout, and after the backup copy the program is back on the same selection.
TEST_F(EndToEnd, AnInspectorsDayWithTwoObjects)
{
    Clock::setSource([] { return QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC); });
    report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
    start();
    win->Auftragnehmer1->trigger();
    type(auftragnehmer->editname, QStringLiteral("Elektro-Prüfdienst Weiß"));
    auftragnehmer->DBNavButton1->click();
    auftragnehmer->btnClose->click();
    newKunde(QStringLiteral("Bäckerei Öhler"));

    // morning: the bakery, two items typed and measured
    newObjekt(QStringLiteral("Backstube"));
    EXPECT_EQ(win->cbObjekte->currentText(), QStringLiteral("Backstube"));
    newPruefung(QStringLiteral("Backstube 2026"));
    EXPECT_EQ(win->cbPruefungen->currentText(), QStringLiteral("Backstube 2026"));
    EXPECT_EQ(anzahl(), QStringLiteral("0"));
    for (const char* name : {"Teigknetmaschine", "Brötchenpresse"}) {
        win->DBNavButton1->click();
        ASSERT_TRUE(messobjekt->isVisible());
        type(messobjekt->cbBezeichnung->lineEdit(), QString::fromUtf8(name));
        pick(messobjekt->cbSchutzklasse, QStringLiteral("I"));
        messobjekt->btnSave->click();
        ASSERT_FALSE(messobjekt->isVisible()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(anzahl(), QStringLiteral("2"));
    measure(QStringLiteral("Teigknetmaschine"), QStringLiteral("0,12"));
    measure(QStringLiteral("Brötchenpresse"), QStringLiteral("0,25"));

    // afternoon: the shop, its items from the customer's list
    newObjekt(QStringLiteral("Verkaufsraum"));
    EXPECT_EQ(win->cbObjekte->currentText(), QStringLiteral("Verkaufsraum"));
    EXPECT_EQ(win->cbPruefungen->count(), 0) << "no inspection of the bakery offered for the shop";
    EXPECT_EQ(anzahl(), QStringLiteral("0"));
    newPruefung(QStringLiteral("Laden 2026"));
    const QString list = dir.filePath(QStringLiteral("laden.csv"));
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Bezeichnung;Nummer;Schutzklasse\r\nKühltheke;1;I\r\nKasse;2;II\r\nKaffeeautomat;3;I\r\n").toUtf8());
    }
    dialogs.answerPath(list);
    TfrmImport::setModalRunner([](TfrmImport&) { return int(QDialog::Accepted); });
    win->PrueflingeImportieren1->trigger();
    TfrmImport::setModalRunner(nullptr);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("3 Prüflinge wurden importiert.")});
    dialogs.clear();
    EXPECT_EQ(anzahl(), QStringLiteral("3"));
    EXPECT_EQ(win->cbPruefungen->currentText(), QStringLiteral("Laden 2026"));
    measure(QStringLiteral("Kühltheke"), QStringLiteral("0,31"));
    EXPECT_EQ(win->txtGemessen->text(), QStringLiteral("1"));

    // each measurement lies under its own object's inspection
    EXPECT_EQ(query(QStringLiteral("SELECT L.BEZEICHNUNG, P.BEZEICHNUNG, O.NAME FROM PRUEFSCHRITTE S "
                                   "JOIN PRUEFLINGE L ON L.ID = S.PRUEFLINGE_ID JOIN PRUEFUNGEN P ON P.ID = S.PRUEFUNGEN_ID "
                                   "JOIN OBJEKTE O ON O.ID = P.OBJEKTE_ID AND O.ID = L.OBJEKTE_ID ORDER BY S.PRUEFDATUM, L.ID")),
              QStringLiteral("Teigknetmaschine|Backstube 2026|Backstube\n"
                             "Brötchenpresse|Backstube 2026|Backstube\n"
                             "Kühltheke|Laden 2026|Verkaufsraum"));
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE")), QStringLiteral("3"));

    // the protocols, each with exactly its own measured items
    const QString laden = protocols(dir.filePath(QStringLiteral("laden.pdf")));
    EXPECT_TRUE(laden.contains(QStringLiteral("Kühltheke"))) << laden.toStdString();
    for (const char* other : {"Teigknetmaschine", "Brötchenpresse", "Kasse"})
        EXPECT_FALSE(laden.contains(QString::fromUtf8(other))) << other;
    pick(win->cbObjekte, QStringLiteral("Backstube"));
    EXPECT_EQ(anzahl(), QStringLiteral("2"));
    EXPECT_EQ(win->cbPruefungen->currentText(), QStringLiteral("Backstube 2026"));
    const QString backstube = protocols(dir.filePath(QStringLiteral("backstube.pdf")));
    for (const char* own : {"Teigknetmaschine", "Brötchenpresse"})
        EXPECT_TRUE(backstube.contains(QString::fromUtf8(own))) << own;
    EXPECT_FALSE(backstube.contains(QStringLiteral("Kühltheke")));

    // the evening's backup copy comes back to the same place
    dm->Settings().setDbBackupPath(dir.path());
    {
        TfrmDbBackup backup(win.get());
        backup.open();
        QTest::mouseClick(backup.btnCopy, Qt::LeftButton);
        backup.btnClose->click();
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(win->cbKunden->currentText(), QStringLiteral("Bäckerei Öhler"));
    EXPECT_EQ(win->cbObjekte->currentText(), QStringLiteral("Backstube"));
    EXPECT_EQ(win->cbPruefungen->currentText(), QStringLiteral("Backstube 2026"));
    EXPECT_EQ(anzahl(), QStringLiteral("2"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.fdb")}, QDir::Files).size(), 1);
    Clock::setSource({});
    report::setLayoutFileOverride(QString());
}

} // namespace
