#pragma once
// The two record windows over mainwindow.sql, opened through the main window's buttons.
#include "frmmain_fixture.h"

#include "data/dataset/query.h"
#include "ui/controls/dbcontrols.h"

#include <QApplication>
#include <QTest>

class EntryWindowTest : public MainWindowTest {
protected:
    // Changes the fixture's data before the windows are created.
    void sql(const QString& statement) { execSql(path, {statement}); }
    // First column of the first row, read through the program's own connection.
    fb::Value stored(const QString& statement)
    {
        ds::Query q(&dm->Database, &dm->Transaction);
        q.setSQL(statement);
        q.exec();
        const fb::Value v = q.eof() ? fb::Value() : q.value(0);
        q.close();
        return v;
    }
    // The main window with a customer, object and inspection chosen, shown and active.
    TfrmMain* start(int pruefung)
    {
        storeSelection(1, 10, pruefung);
        TfrmMain* w = create();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Makes a record window the active one, so focus, keys and accelerators go to it.
    static void activate(QWidget* w)
    {
        // an activation still pending (of the main window) would come after ours
        QTest::qWait(10);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // offscreen, a window shown again after being hidden may be active for the platform
        // but not yet for the widgets
        if (QApplication::activeWindow() != w)
            QApplication::setActiveWindow(w);
        EXPECT_EQ(QApplication::activeWindow(), w);
    }
    // Alt and the key in the focused control; a button clicks a moment after its accelerator.
    static void pressAccelerator(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QTest::qWait(250);
    }
    // "M&essung bearbeiten" on the item's measurement in the inspection.
    void editMessung(TfrmMain* w, int item, int pruefung)
    {
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), item));
        ASSERT_TRUE(dm->dsetPruefschritte->locate(QStringLiteral("PRUEFUNGEN_ID"), pruefung));
        w->btnMessungBearbeiten->click();
        ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Edit);
        ASSERT_TRUE(messung->isVisible());
    }
    // Replaces the text of an edit as the user does, without leaving it.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QString feld(const char* name) const
    {
        return dm->dsetPruefschritte->fieldByName(QString::fromLatin1(name)).displayText();
    }
    bool isNull(const char* name) const
    {
        return dm->dsetPruefschritte->fieldByName(QString::fromLatin1(name)).isNull();
    }
};
