// From an empty database to a first measurement, only through the windows: contractor,
// customer, object, inspection, test item, measurement.
#include "keyboard.h"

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
#include <QPushButton>
#include <QTest>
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

    ScriptedDialogs dialogs;
    QString path;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> win;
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

} // namespace
