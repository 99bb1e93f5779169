// F5 in the main window reads lists and grids again, as another inspector's saved records
// appear, and stays on the chosen customer, object, inspection and test item.
#include "frmmain_fixture.h"

#include "ui/controls/dbcontrols.h"

#include <QLineEdit>
#include <QTest>

namespace {

using Refresh = MainWindowTest;

void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// What another program instance saves meanwhile, through its own attachment.
void saveAsAnotherUser(const QString& path, const QStringList& statements)
{
    fb::Connection conn;
    conn.setDatabaseName(path);
    conn.open();
    fb::Transaction tra(&conn);
    tra.start();
    for (const QString& sql : statements) {
        fb::Statement st(&conn, &tra);
        st.prepare(sql);
        st.execute();
    }
    tra.commit();
}

TEST_F(Refresh, F5ShowsOthersRecordsAndKeepsTheSelection)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    activate(w);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1004));
    saveAsAnotherUser(path, {
        QStringLiteral("INSERT INTO KUNDEN (ID, AKTIV, NAME) VALUES (60, 1, 'Elektro Eck')"),
        QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, KUNDEN_ID) VALUES (60, 1, 'Anbau', 1)"),
        QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                       "VALUES (6000, 'Leiter', 30, 'I', 'Dach', 12, 10)"),
        QStringLiteral("UPDATE PRUEFLINGE SET ORT = 'Keller' WHERE ID = 1000"),
        QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                       "FUNKTIONSPRUEFUNG_BESTANDEN) VALUES (1004, 101, '2024-09-03 08:00', 1, 1)"),
    });
    // nothing changes on screen by itself
    EXPECT_EQ(entries(w->cbKunden), (QStringList{"Autohaus Ahrens", "Bäckerei Öhler", "Zimmerei Holz"}));

    QTest::keyClick(w, Qt::Key_F5);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(entries(w->cbKunden), (QStringList{"Autohaus Ahrens", "Bäckerei Öhler", "Elektro Eck", "Zimmerei Holz"}));
    EXPECT_EQ(entries(w->cbObjekte), (QStringList{"Anbau", "Büro", "Leerstand", "Werkstatt"}));
    EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
    EXPECT_EQ(w->cbPruefungen->currentText(), QStringLiteral("Herbst 2024"));
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"),
              (QStringList{"Akkuschrauber", "bandsäge", "Bohrmaschine", "Kaffeemaschine", "Leiter", "Verlängerung"}));
    EXPECT_EQ(column(w->gridPrueflinge, "ORT").at(2), QStringLiteral("Keller"));
    EXPECT_EQ(w->txtAnzahlPrueflinge->text(), QStringLiteral("6"));
    // still on the same test item, though it moved down a row, with its new measurement
    EXPECT_EQ(current("BEZEICHNUNG"), QStringLiteral("Verlängerung"));
    EXPECT_EQ(column(w->gridPruefung, "PRUEFDATUM"), QStringList{"03.09.2024 08:00"});
    EXPECT_EQ(dm->dsetKunden->fieldByName(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(dm->dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger(), 10);
}

TEST_F(Refresh, F5SavesTheItemBeingTypedFirst)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    activate(w);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1002));
    dm->dsetPrueflinge->edit();
    dm->dsetPrueflinge->fieldByName(QStringLiteral("ORT")).setAsString(QStringLiteral("Dachboden"));

    QTest::keyClick(w, Qt::Key_F5);
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Browse);
    EXPECT_EQ(current("BEZEICHNUNG"), QStringLiteral("Akkuschrauber"));
    EXPECT_EQ(current("ORT"), QStringLiteral("Dachboden"));
}

} // namespace
