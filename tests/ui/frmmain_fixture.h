#pragma once
// The main window over mainwindow.sql, with the two record windows, built the way the
// program builds them at start.
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/frmmain.h"
#include "ui/frmmessobjekt.h"
#include "ui/frmmessung.h"
#include "ui/styles.h"

#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::clearSettings();
        styles::applyStyle(styles::systemStyleName());
        path = createSchemaDatabase();
        disableForcedWrites(path);
        {
            fb::Connection conn;
            conn.setDatabaseName(path);
            conn.open();
            fb::Transaction tra(&conn);
            loadSqlScript(conn, tra, QStringLiteral("mainwindow.sql"));
        }
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->Settings().setDBName(path);
    }
    void TearDown() override
    {
        destroyWindows();
        dm.reset();
        frmDM = nullptr;
    }

    // Stores a selection for the next start.
    void storeSelection(int kunde, int objekt, int pruefung)
    {
        dm->Settings().setKundeID(kunde);
        dm->Settings().setObjektId(objekt);
        dm->Settings().setPruefungID(pruefung);
    }
    TfrmMain* create()
    {
        win.reset(new TfrmMain);
        messung = new TfrmMessung(win.get());
        messobjekt = new TfrmMessobjekt(win.get());
        return win.get();
    }
    void destroyWindows()
    {
        delete messobjekt;
        delete messung;
        messobjekt = nullptr;
        messung = nullptr;
        win.reset();
    }

    // Picks an entry by its text as the user does.
    static void pick(QComboBox* cb, const QString& text)
    {
        const int i = cb->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        cb->setCurrentIndex(i);
        emit cb->activated(i);
    }
    static QStringList entries(const QComboBox* cb)
    {
        QStringList out;
        for (int i = 0; i < cb->count(); ++i)
            out << cb->itemText(i);
        return out;
    }
    // Display texts of one column of a grid, top to bottom.
    static QStringList column(DBGrid* grid, const char* field)
    {
        QStringList out;
        const int c = grid->fieldColumn(QString::fromLatin1(field));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, c).data().toString();
        return out;
    }
    QString current(const char* field) const
    {
        return dm->dsetPrueflinge->fieldByName(QString::fromLatin1(field)).displayText();
    }

    ScriptedDialogs dialogs;
    QString path;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> win;
    TfrmMessung* messung = nullptr;
    TfrmMessobjekt* messobjekt = nullptr;
};
