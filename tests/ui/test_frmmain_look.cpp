// Pictures of the main window for a person to look at: runs only when
// OHMVISTA_SCREENSHOT_DIR names a folder, with 50 test items in the chosen object.
#include "frmmain_fixture.h"

#include "ui/controls/dbcontrols.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

namespace {

class MainWindowLook : public MainWindowTest {};

TEST_F(MainWindowLook, Screenshots)
{
    const QString dir = qEnvironmentVariable("OHMVISTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "OHMVISTA_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    {
        fb::Connection conn;
        conn.setDatabaseName(path);
        conn.open();
        fb::Transaction tra(&conn);
        tra.start();
        fb::Statement st(&conn, &tra);
        st.prepare(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SERIENNR, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID) "
                                  "VALUES (:ID, :B, :N, :S, :K, :O, :I, 10)"));
        const char* names[] = {"Bohrhammer", "Winkelschleifer", "Staubsauger", "Wasserkocher", "Monitor", "Kreissäge",
                               "Heizlüfter", "Mehrfachsteckdose", "Kühlschrank", "Laserdrucker"};
        const char* orte[] = {"Halle", "Büro 1. OG", "Lager", "Küche", "Werkstatt hinten"};
        const char* klassen[] = {"I", "II", "III"};
        for (int i = 0; i < 45; ++i) {
            st.setParam(0, 3000 + i);
            st.setParam(1, QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 10])).arg(i / 10 + 1));
            st.setParam(2, fb::Decimal(100 + i, 0));
            st.setParam(3, QStringLiteral("SN-%1").arg(880000 + i * 37));
            st.setParam(4, QString::fromLatin1(klassen[i % 3]));
            st.setParam(5, QString::fromUtf8(orte[i % 5]));
            st.setParam(6, i % 4 ? 12 : 24);
            st.execute();
        }
        tra.commit();
    }
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000);
    QTest::qWait(200);
    w->grab().save(dir + QStringLiteral("/main_1000x597.png"));

    const QRect avail = QApplication::primaryScreen()->availableGeometry();
    w->setGeometry(avail);
    QTest::qWait(300);
    w->grab().save(dir + QStringLiteral("/main_maximised.png"));

    w->resize(w->minimumSize());
    QTest::qWait(300);
    w->grab().save(dir + QStringLiteral("/main_minimum.png"));

    pick(w->cbKunden, QStringLiteral("Bäckerei Öhler"));
    QTest::qWait(100);
    w->grab().save(dir + QStringLiteral("/main_no_objects.png"));

    pick(w->cbKunden, QStringLiteral("Zimmerei Holz"));
    pick(w->cbObjekte, QStringLiteral("Werkstatt"));
    w->resize(1000, w->minimumHeight() + 47);
    w->DBNavButton2->click();
    QTest::qWait(200);
    messobjekt->grab().save(dir + QStringLiteral("/messobjekt.png"));
    messobjekt->btnCancel->click();
    w->btnMessungBearbeiten->click();
    QTest::qWait(200);
    messung->grab().save(dir + QStringLiteral("/messung.png"));
    messung->btnCancel->click();
}

} // namespace

namespace {

// Both record windows for an item of each protection class (and one without), at their
// smallest and at a larger size, with the cable length line shown for class I.
TEST_F(MainWindowLook, RecordWindowsPerClass)
{
    const QString dir = qEnvironmentVariable("OHMVISTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "OHMVISTA_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    struct Case {
        int item;
        const char* name;
    };
    // 1000 class I measured twice, 1001 class II, 1004 class III, 1003 cleared to no class
    const Case cases[] = {{1000, "I"}, {1001, "II"}, {1004, "III"}, {1003, "ohne"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), c.item));
        w->DBNavButton2->click();
        ASSERT_TRUE(messobjekt->isVisible());
        if (QString::fromLatin1(c.name) == QLatin1String("ohne"))
            dm->dsetPrueflinge->fieldByName(QStringLiteral("SCHUTZKLASSE")).clear();
        if (c.item == 1000) {
            messobjekt->chkLaenge->click();
            messobjekt->editLaenge->setFocus();
            QTest::keyClicks(messobjekt->editLaenge, QStringLiteral("20"));
            messobjekt->cbOrt->setFocus();
        }
        QTest::qWait(100);
        messobjekt->grab().save(dir + QStringLiteral("/messobjekt_%1.png").arg(QString::fromLatin1(c.name)));
        if (c.item == 1000 || QString::fromLatin1(c.name) == QLatin1String("ohne"))
            messobjekt->btnSave->click();
        else
            messobjekt->btnCancel->click();

        // the autumn measurement of the drill has the spring one before it; others get a new one
        if (dm->dsetPruefschritte->isEmpty() || c.item != 1000)
            w->btnMessungNeu->click();
        else
            w->btnMessungBearbeiten->click();
        ASSERT_TRUE(messung->isVisible()) << c.name;
        messung->resize(messung->minimumSize());
        QTest::qWait(100);
        messung->grab().save(dir + QStringLiteral("/messung_%1_min.png").arg(QString::fromLatin1(c.name)));
        messung->resize(820, 600);
        QTest::qWait(100);
        messung->grab().save(dir + QStringLiteral("/messung_%1_gross.png").arg(QString::fromLatin1(c.name)));
        messung->btnCancel->click();
    }
}

} // namespace
