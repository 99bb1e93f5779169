#include "common/dm_fixture.h"
#include "db/gui/frmdbconnection.h"
#include "db/gui/frmdlgdbsettings.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/dbnavbutton.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DbSettingsWindow : public DataModuleTest {
public:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        exec(QStringLiteral("INSERT INTO SETTINGS (ID, BEZEICHNUNG, WERT) VALUES (1, 'Firma', 'Morlex')"));
        exec(QStringLiteral("INSERT INTO SETTINGS (ID, BEZEICHNUNG, WERT) VALUES (2, 'Ort', 'Bremen')"));
    }
    void TearDown() override
    {
        dlg.reset();
        DataModuleTest::TearDown();
    }
    TfrmDlgDbSettings* open()
    {
        dlg = std::make_unique<TfrmDlgDbSettings>();
        dlg->show();
        return dlg.get();
    }
    QModelIndex cell(int row, const char* field) const
    {
        return dlg->DBGrid1->model()->index(row, dlg->DBGrid1->fieldColumn(QString::fromLatin1(field)));
    }
    bool editable(int row, const char* field) const
    {
        return dlg->DBGrid1->model()->flags(cell(row, field)) & Qt::ItemIsEditable;
    }
    // Types into a cell as the user does: click the row, F2, replace the text.
    void type(int row, const char* field, const QString& text)
    {
        DBGrid* g = dlg->DBGrid1;
        const QModelIndex idx = cell(row, field);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(idx).center());
        g->setCurrentIndex(idx);
        QTest::keyClick(g, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->insert(text);
    }
    void click(TNavBtnStyle s) { QTest::mouseClick(dlg->DBNavigator1->button(s), Qt::LeftButton); }
    QString wert(int id)
    {
        fb::Statement s(&dm->Database, &dm->Transaction);
        s.prepare(QStringLiteral("SELECT WERT FROM SETTINGS WHERE ID = %1").arg(id));
        s.execute();
        return s.fetch() ? s.value(0).toString() : QStringLiteral("<keine Zeile>");
    }

    std::unique_ptr<TfrmDlgDbSettings> dlg;
};

TEST_F(DbSettingsWindow, ShowsTheTableWithItsNavigator)
{
    ASSERT_FALSE(dm->dsetDbSettings->isActive());
    TfrmDlgDbSettings* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Datenbank Einstellungen"));
    EXPECT_EQ(d->size(), QSize(501, 175));
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    EXPECT_EQ(d->Panel1->height(), 41);
    EXPECT_EQ(d->Panel1->geometry().bottom(), 174);
    EXPECT_EQ(d->DBGrid1->geometry().bottom(), d->Panel1->geometry().top() - 1);
    EXPECT_EQ(d->Button1->text(), QStringLiteral("Schließen"));
    EXPECT_TRUE(dm->dsetDbSettings->isActive());
    EXPECT_EQ(d->DBGrid1->dataSource(), dm->dsrcDbSettings);
    EXPECT_EQ(d->DBNavigator1->dataSource(), dm->dsrcDbSettings);
    for (TNavBtnStyle s : {nbsFirst, nbsPrior, nbsNext, nbsLast, nbsInsert, nbsDelete, nbsEdit, nbsPost, nbsCancel,
                           nbsRefresh})
        EXPECT_NE(d->DBNavigator1->button(s), nullptr) << s;
    QAbstractItemModel* m = d->DBGrid1->model();
    const QStringList titles = {QStringLiteral("ID"), QStringLiteral("Bezeichnung"), QStringLiteral("Wert")};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(m->headerData(d->DBGrid1->horizontalHeader()->logicalIndex(i), Qt::Horizontal).toString(), titles[i]);
    EXPECT_EQ(m->index(1, d->DBGrid1->fieldColumn(QStringLiteral("WERT"))).data().toString(), QStringLiteral("Bremen"));
}

// Open, change a value, post, close: the value is in the database and the data set stays open.
TEST_F(DbSettingsWindow, EditPostClose)
{
    open();
    type(1, "WERT", QStringLiteral("Hamburg"));
    click(nbsPost);
    EXPECT_EQ(dm->dsetDbSettings->state(), ds::State::Browse);
    EXPECT_EQ(wert(2), QStringLiteral("Hamburg"));
    EXPECT_EQ(wert(1), QStringLiteral("Morlex"));
    QTest::mouseClick(dlg->Button1, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(dm->dsetDbSettings->isActive());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
}

// What the navigator and the closing do with typed input.
TEST_F(DbSettingsWindow, TypedInputFollowsTheNavigator)
{
    struct Case {
        const char* name;
        std::function<void(DbSettingsWindow*)> after;
        QString stored;
    };
    const Case cases[] = {
        {"cancel drops it", [](DbSettingsWindow* t) { t->click(nbsCancel); }, QStringLiteral("Morlex")},
        {"moving on posts it", [](DbSettingsWindow* t) { t->click(nbsNext); }, QStringLiteral("Lübeck")},
        {"closing posts it", [](DbSettingsWindow* t) { t->dlg->close(); }, QStringLiteral("Lübeck")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("UPDATE SETTINGS SET WERT = 'Morlex' WHERE ID = 1"));
        dm->dsetDbSettings->close();
        open();
        type(0, "WERT", QStringLiteral("Lübeck"));
        c.after(this);
        EXPECT_FALSE(dm->dsetDbSettings->isEditing());
        EXPECT_EQ(wert(1), c.stored);
    }
}

// The key of a stored row stays as it is; a new row takes one.
TEST_F(DbSettingsWindow, IdIsReadOnlyForStoredRows)
{
    open();
    EXPECT_FALSE(editable(0, "ID"));
    EXPECT_TRUE(editable(0, "BEZEICHNUNG"));
    EXPECT_TRUE(editable(0, "WERT"));
    type(0, "WERT", QStringLiteral("x"));
    EXPECT_FALSE(editable(0, "ID")); // also while the row is edited
    click(nbsCancel);

    click(nbsInsert);
    ASSERT_EQ(dm->dsetDbSettings->state(), ds::State::Insert);
    const int row = dm->dsetDbSettings->recNo();
    EXPECT_TRUE(editable(row, "ID"));
    type(row, "ID", QStringLiteral("7"));
    type(row, "BEZEICHNUNG", QStringLiteral("Prüfer"));
    type(row, "WERT", QStringLiteral("Meier"));
    click(nbsPost);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(wert(7), QStringLiteral("Meier"));
    EXPECT_FALSE(editable(dm->dsetDbSettings->recNo(), "ID"));
}

// Ctrl + right button on "Test" opens the window modally; it is gone afterwards and the
// connection is untouched.
TEST_F(DbSettingsWindow, OpenedFromTheConnectionWindow)
{
    TfrmDbConnection conn;
    conn.show();
    QString seen;
    bool active = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            seen = m->windowTitle();
            active = dm->dsetDbSettings->isActive();
            m->close();
        }
    });
    QTest::mousePress(conn.btnTest, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(seen, QStringLiteral("Datenbank Einstellungen"));
    EXPECT_TRUE(active);
    EXPECT_TRUE(conn.findChildren<TfrmDlgDbSettings*>().isEmpty());
    EXPECT_TRUE(dm->Database.isOpen());
    EXPECT_TRUE(dialogs.shown().empty());
}

} // namespace
