/*
 * Tests the data-aware controls (record buttons, the navigator bar, edits, memo, text, check box,
 * combo boxes, the date picker, the typed-date edit and the grid) against a real Firebird database
 * that each test builds afresh. The fixture creates table T with four rows and a sequence, then a
 * DataSet with labelled and formatted fields, and a DataSource that every control binds to. A test
 * opens the data set, drives the controls or the data set, and checks the data set's state and
 * record number, the widgets' text and focus, and what another connection sees as committed.
 * ScriptedDialogs stands in for the message boxes: tests queue its answers and read the messages
 * that were shown.
 */
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/dataset/dataset.h"
#include "db/fb/fbapi.h"
#include "ui/controls/dateedit.h"
#include "ui/controls/dbcontrols.h"
#include "ui/controls/dbdatetimepicker.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/controls/errorbox.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace ds;

namespace {

// A table of its own with one column of each kind the controls show.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a database file from testenv::freshPath, so createDatabase starts from an
        // empty schema and no rows are left over from an earlier test.
        conn.setDatabaseName(testenv::freshPath(QStringLiteral("controls.fdb")));
        conn.createDatabase();
        // The one transaction that exec's statements and every data set made by makeSet share.
        tra = std::make_unique<fb::Transaction>(&conn);
        // The sequence restarts at 100 so that generated IDs never collide with the fixed IDs 1 to
        // 4 inserted below.
        for (const char* sql :
             {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL, VAL DECIMAL(18,4), "
              "FLAG SMALLINT, WHEN_ TIMESTAMP, MEMO BLOB SUB_TYPE TEXT)",
              "CREATE SEQUENCE SEQ_T", "ALTER SEQUENCE SEQ_T RESTART WITH 100"})
            exec(sql);
        // Row 0 (Anton) has every column but MEMO, rows 1 and 3 leave VAL, FLAG and WHEN_ NULL,
        // and row 2 (Cäsar) has VAL 1234.5 and FLAG 0. Many checks below depend on exactly these
        // values, e.g. FLAG NULL at record 1 or "1.234,50" at record 2.
        exec("INSERT INTO T (ID, NAME, VAL, FLAG, WHEN_) VALUES (1, 'Anton', 1.5, 1, '2024-03-15 10:30:00')");
        exec("INSERT INTO T (ID, NAME) VALUES (2, 'Berta')");
        exec("INSERT INTO T (ID, NAME, VAL, FLAG) VALUES (3, 'Cäsar', 1234.5, 0)");
        exec("INSERT INTO T (ID, NAME) VALUES (4, 'Dora')");
        // The fixture's data set is built writable but left closed; each test opens it when it
        // needs rows.
        dset = makeSet(QStringLiteral("dset"), true);
        src = std::make_unique<DataSource>(dset.get());
    }

    // Builds a data set on the shared connection and transaction. `where` is pasted in front of
    // ORDER BY, so "WHERE ID < 0" gives an empty result and an empty string gives all four rows.
    // Only a writable set gets the table statements and the generator; a set without them is what
    // the tests treat as read-only (buttons off, no keys taken).
    std::unique_ptr<DataSet> makeSet(const QString& name, bool writable, const QString& where = QString())
    {
        auto d = std::make_unique<DataSet>(name, &conn, tra.get());
        d->setSelectSQL(QStringLiteral("SELECT ID, NAME, VAL, FLAG, WHEN_, MEMO FROM T %1 ORDER BY ID").arg(where));
        if (writable) {
            // The column list matches the SELECT, so every shown column can be written back to T.
            d->setTableStatements(QStringLiteral("T"), {"ID", "NAME", "VAL", "FLAG", "WHEN_", "MEMO"});
            d->setGenerator(QStringLiteral("SEQ_T"), QStringLiteral("ID"));
        }
        // ID is hidden, which is why the grid's column 0 never shows.
        d->addField(QStringLiteral("ID"), FieldType::Integer).setVisible(false);
        // Size 20 matches VARCHAR(20) and becomes the DBEdit's maxLength; with empty-as-null, a
        // NAME cleared by the user becomes NULL, which the NOT NULL column refuses.
        d->addField(QStringLiteral("NAME"), FieldType::Text).setSize(20).setLabel(QStringLiteral("Name")).setEmptyAsNull(true);
        // Two formats: 1234.5 is displayed as "1.234,50" while browsing and as "1234,50" while
        // editing, with the German separators these tests expect.
        d->addField(QStringLiteral("VAL"), FieldType::Decimal)
            .setLabel(QStringLiteral("Wert"))
            .setDisplayFormat(QStringLiteral("#,##0.00"))
            .setEditFormat(QStringLiteral("0.00"));
        // FLAG 1 shows as "Ja" and 0 as "Nein"; the check box shows NULL as a third state.
        d->addField(QStringLiteral("FLAG"), FieldType::Boolean).setBoolTexts(QStringLiteral("Ja"), QStringLiteral("Nein"));
        d->addField(QStringLiteral("WHEN_"), FieldType::DateTime).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
        d->addField(QStringLiteral("MEMO"), FieldType::Memo);
        return d;
    }

    // Every statement is committed at once, so the setup rows are visible to committed(), which
    // reads through a separate connection.
    void exec(const char* sql)
    {
        fb::Statement s(&conn, tra.get());
        s.prepare(QString::fromUtf8(sql));
        s.execute();
        tra->commit();
    }
    // What another connection sees: only what was committed.
    fb::Value committed(const QString& sql)
    {
        // A new connection on the same database file with its own transaction, so changes that are
        // still pending on `tra` stay invisible here.
        fb::Connection other;
        other.setDatabaseName(conn.databaseName());
        other.open();
        fb::Transaction t(&other);
        fb::Statement s(&other, &t);
        s.prepare(sql);
        s.execute();
        // Only the first column of the first row is returned; with no row the result is a default
        // fb::Value.
        return s.fetch() ? s.value(0) : fb::Value();
    }
    // Counts committed rows, which shows whether a delete has really reached the database.
    qint64 rowsInTable() { return committed(QStringLiteral("SELECT COUNT(*) FROM T")).toInt64(); }

    // Looks up fields of the fixture's data set only; sets made separately with makeSet need
    // fieldByName.
    Field& fld(const char* name) { return dset->fieldByName(QString::fromLatin1(name)); }

    // A shown, active window so focus changes happen as for a user.
    void showActive(QWidget& w)
    {
        // Focus-out handling, such as writing on leave or refusing bad input, only behaves as for
        // a user once the window is really active, hence the wait.
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Tests queue answers here before an action that asks, and read messages(), shown() and
    // count() afterwards.
    ScriptedDialogs dialogs;
    fb::Connection conn;
    // Members are destroyed in reverse order: the DataSource goes before the data set it points
    // to, the data set before the transaction, and the transaction before the connection.
    std::unique_ptr<fb::Transaction> tra;
    std::unique_ptr<DataSet> dset;
    std::unique_ptr<DataSource> src;
};

// ------------------------------------------------------------------ record buttons

// Enabled flags in TNavBtnStyle order: First Prior Next Last Append Insert Delete Edit Post Cancel Refresh.
QString enabledPattern(const std::vector<std::unique_ptr<TDBNavButton>>& buttons)
{
    // One character per button, in vector order. Because the tests fill the vector in style order,
    // position i is style i: e.g. "00111111001" means First and Prior off, Next through Edit on,
    // Post and Cancel off, Refresh on.
    QString s;
    for (const auto& b : buttons)
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// One row of the enabling table: whether the set is writable, the filter it is opened with, the
// calls that put it into the state under test, and the 11-character pattern expected after them.
struct EnablingCase {
    const char* name;
    bool writable;
    const char* where;
    std::function<void(DataSet&)> bringInto;
    const char* expected;
};

TEST_F(ControlsTest, NavButtonsFollowTheDataSetState)
{
    // Examples: on an empty set only Append, Insert, Edit and Refresh are on ("00001101001"), so
    // Delete is off with no record to remove. At the last record First and Prior are on but Next
    // and Last are off; while editing or inserting Edit is off and Post and Cancel are on. A
    // read-only set, or one with a read-only reason, leaves only Next and Last on at the first
    // record.
    const EnablingCase cases[] = {
        {"closed again", true, "", [](DataSet& d) { d.open(); d.close(); }, "00000000000"},
        {"empty", true, "WHERE ID < 0", [](DataSet& d) { d.open(); }, "00001101001"},
        {"just opened", true, "", [](DataSet& d) { d.open(); }, "00111111001"},
        {"sent to first", true, "", [](DataSet& d) { d.open(); d.last(); d.first(); }, "00111111001"},
        {"in the middle", true, "", [](DataSet& d) { d.open(); d.moveTo(1); }, "11111111001"},
        {"sent to last", true, "", [](DataSet& d) { d.open(); d.last(); }, "11001111001"},
        {"moved past the end", true, "", [](DataSet& d) { d.open(); d.moveTo(3); d.next(); }, "11001111001"},
        {"editing", true, "", [](DataSet& d) { d.open(); d.moveTo(1); d.edit(); }, "11111110111"},
        {"inserting", true, "", [](DataSet& d) { d.open(); d.moveTo(1); d.insert(); }, "11111110111"},
        {"posted", true, "", [](DataSet& d) { d.open(); d.moveTo(1); d.edit(); d.fieldByName("VAL").setAsInteger(7); d.post(); }, "11111111001"},
        {"read-only", false, "", [](DataSet& d) { d.open(); }, "00110000000"},
        {"login may only read", true, "", [](DataSet& d) { d.open(); d.setReadOnlyReason(QStringLiteral("Nur lesen")); }, "00110000000"},
    };
    // Each case builds its own set and buttons, so no state carries over between cases.
    for (const EnablingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeSet(QStringLiteral("nav"), c.writable, QString::fromLatin1(c.where));
        DataSource s(d.get());
        std::vector<std::unique_ptr<TDBNavButton>> buttons;
        // Relies on the styles running without gaps from nbsFirst to nbsRefresh, which gives the
        // 11 buttons that the 11-character patterns describe.
        for (int style = nbsFirst; style <= nbsRefresh; ++style) {
            buttons.push_back(std::make_unique<TDBNavButton>());
            buttons.back()->setButtonStyle(TNavBtnStyle(style));
            // Buttons are bound before the data set is opened, so the pattern checked after
            // bringInto must come from the buttons following the data set's changes, not from a
            // value computed once at binding.
            buttons.back()->setDataSource(&s); // closed: every button off
        }
        ASSERT_EQ(enabledPattern(buttons), QStringLiteral("00000000000"));
        c.bringInto(*d);
        EXPECT_EQ(enabledPattern(buttons), QString::fromLatin1(c.expected));
    }
}

TEST_F(ControlsTest, ButtonsOfALoginThatMayOnlyReadSayWhy)
{
    dset->open();
    const QString why = QStringLiteral("Der Benutzer darf nur lesen.");
    TDBNavButton insert, next;
    insert.setButtonStyle(nbsInsert);
    insert.setToolTip(QStringLiteral("Datensatz einfügen"));
    next.setButtonStyle(nbsNext);
    next.setToolTip(QStringLiteral("Nächster Datensatz"));
    insert.setDataSource(src.get());
    next.setDataSource(src.get());
    // A read-only reason disables only the modifying buttons and puts the reason in their tool
    // tip; navigation keeps its own tool tip and stays on.
    dset->setReadOnlyReason(why);
    EXPECT_FALSE(insert.isEnabled());
    EXPECT_EQ(insert.toolTip(), why);
    EXPECT_TRUE(next.isEnabled());
    EXPECT_EQ(next.toolTip(), QStringLiteral("Nächster Datensatz"));
    // Besides the buttons, the data set itself refuses edit() with a DataError carrying the same
    // reason and stays in Browse.
    try {
        dset->edit();
        ADD_FAILURE() << "edit of a read-only data set";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), why);
    }
    EXPECT_EQ(dset->state(), State::Browse);
    // An empty reason lifts the restriction and gives the buttons back their own tool tips.
    dset->setReadOnlyReason(QString());
    EXPECT_TRUE(insert.isEnabled());
    EXPECT_EQ(insert.toolTip(), QStringLiteral("Datensatz einfügen"));
}

TEST_F(ControlsTest, NavButtonDefaults)
{
    TDBNavButton b;
    EXPECT_EQ(b.buttonStyle(), nbsFirst);
    EXPECT_TRUE(b.confirmDelete());
    EXPECT_EQ(b.size(), QSize(75, 25));
    // The button never takes focus, so clicking it leaves focus in the edit being typed into;
    // later tests rely on that when Post must still pick up typed text.
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(b.numGlyphs(), 2);
    // The icon of the default style is kept so the next check can see the picture change with the
    // style.
    const QImage first = b.icon().pixmap(16).toImage();

    // a default picture follows the action, a picture of the window's own stays
    b.setButtonStyle(nbsPost);
    EXPECT_NE(b.icon().pixmap(16).toImage(), first);
    QPixmap own(16, 16);
    own.fill(Qt::red);
    // Once a picture of the window's own is set, later style changes no longer replace it.
    b.setGlyph(QIcon(own));
    b.setButtonStyle(nbsCancel);
    EXPECT_EQ(b.icon().pixmap(16).toImage(), own.toImage());
}

TEST_F(ControlsTest, EveryDefaultPictureIsDrawnAndDiffersWhenDisabled)
{
    QSet<QByteArray> seen;
    for (int style = nbsFirst; style <= nbsRefresh; ++style) {
        SCOPED_TRACE(style);
        // Each default strip is 32×16: the 16×16 picture on the left is drawn for the enabled
        // button, the one on the right for the disabled button, matching numGlyphs 2.
        const QPixmap strip = TDBNavButton::defaultGlyphStrip(TNavBtnStyle(style));
        ASSERT_EQ(strip.size(), QSize(32, 16));
        const QImage normal = strip.copy(0, 0, 16, 16).toImage();
        const QImage disabled = strip.copy(16, 0, 16, 16).toImage();
        EXPECT_NE(normal, disabled);
        // The raw pixel bytes serve as a set key, so two styles with identical default pictures
        // would show up as a duplicate.
        QByteArray bytes(reinterpret_cast<const char*>(normal.constBits()), int(normal.sizeInBytes()));
        EXPECT_FALSE(seen.contains(bytes)) << "two actions share a picture";
        seen.insert(bytes);
    }
}

// One delete scenario: whether the button confirms, which answer is queued, whether a new record
// is pending, then the committed row count and the data set's record count expected afterwards.
struct DeleteCase {
    const char* name;
    bool confirm;
    int answer; // IDialogs::NoButton: no question expected
    bool inserting;
    qint64 rowsAfter;
    int recordsAfter;
};

class DeleteButtonTest : public ControlsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteButtonTest, AsksAndAlwaysCallsOnClick)
{
    const DeleteCase& c = GetParam();
    dset->open();
    // With a pending insert, Delete discards the new record instead of removing a stored one, so
    // the table keeps its 4 rows.
    if (c.inserting)
        dset->insert();
    TDBNavButton b;
    b.setButtonStyle(nbsDelete);
    b.setConfirmDelete(c.confirm);
    b.setDataSource(src.get());
    int clicks = 0;
    b.setOnClick([&](TDBNavButton* sender) {
        EXPECT_EQ(sender, &b);
        ++clicks;
    });
    // An answer is queued only when a question is expected; in the NoButton case the check below
    // requires that nothing was shown.
    if (c.answer != IDialogs::NoButton)
        dialogs.answer(c.answer);
    // OnClick must run exactly once whatever the outcome, including when the question was answered
    // with Cancel.
    b.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rowsInTable(), c.rowsAfter);
    EXPECT_EQ(dset->recordCount(), c.recordsAfter);
    EXPECT_EQ(dset->state(), State::Browse);
    if (c.answer != IDialogs::NoButton) {
        // The confirmation is a single question with OK and Cancel.
        ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("Datensatz löschen?")});
        EXPECT_EQ(dialogs.shown().front().buttons, IDialogs::Ok | IDialogs::Cancel);
    } else {
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
}

// "answered OK" and "without confirmation" remove one stored row, from 4 to 3, both in the table
// as another connection sees it and in the data set, so the delete is committed without a separate
// post.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteButtonTest,
                         ::testing::Values(DeleteCase{"answered Cancel", true, IDialogs::Cancel, false, 4, 4},
                                           DeleteCase{"answered OK", true, IDialogs::Ok, false, 3, 3},
                                           DeleteCase{"without confirmation", false, IDialogs::NoButton, false, 3, 3},
                                           DeleteCase{"new record discarded", true, IDialogs::Ok, true, 4, 4}),
                         [](const ::testing::TestParamInfo<DeleteCase>& tp) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so e.g. "answered OK" becomes "answered_OK".
                             std::string n = tp.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST_F(ControlsTest, EditOnAnEmptyDataSetStartsAnInsert)
{
    // The filter matches no row, since all IDs are positive.
    auto empty = makeSet(QStringLiteral("empty"), true, QStringLiteral("WHERE ID < 0"));
    DataSource s(empty.get());
    empty->open();
    TDBNavButton b;
    b.setButtonStyle(nbsEdit);
    b.setDataSource(&s);
    // Edit is enabled even with no record to edit.
    ASSERT_TRUE(b.isEnabled());
    b.click();
    EXPECT_EQ(empty->state(), State::Insert);
    // The insert gets its ID from SEQ_T, so the key is filled right away.
    EXPECT_FALSE(empty->fieldByName(QStringLiteral("ID")).isNull());
}

TEST_F(ControlsTest, ButtonWithoutOpenDataSetStillCallsOnClick)
{
    int clicks = 0, before = 0;
    TDBNavButton unbound;
    unbound.setButtonStyle(nbsNext);
    unbound.setOnClick([&](TDBNavButton*) { ++clicks; });
    unbound.setBeforeAction([&](TDBNavButton*) { ++before; });
    // A button without a data source has no action to run, but its OnClick still fires.
    unbound.click();
    EXPECT_EQ(clicks, 1);

    // closed data set: the button is off, but a click that comes anyway does no action
    TDBNavButton closed;
    closed.setButtonStyle(nbsDelete);
    closed.setDataSource(src.get());
    closed.setOnClick([&](TDBNavButton*) { ++clicks; });
    closed.setBeforeAction([&](TDBNavButton*) { ++before; });
    EXPECT_FALSE(closed.isEnabled());
    // click() does nothing on a disabled Qt button, so BtnClick is called directly to get past the
    // disabled state. OnClick still runs, while the before-action hook and the delete question are
    // skipped because the set is closed.
    closed.BtnClick();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ControlsTest, BeforeActionRunsFirstAndEveryActionReachesTheDataSet)
{
    dset->open();
    struct Step {
        TNavBtnStyle style;
        State stateAfter;
        int recNoAfter;
    };
    // Starting at record 0: Last goes to 3, Prior to 2, First to 0, Next to 1. Append puts the new
    // record at position 4, after the four stored ones; Insert puts it at 1. Each Cancel returns
    // to record 1, and Refresh keeps the position.
    const Step steps[] = {
        {nbsLast, State::Browse, 3},   {nbsPrior, State::Browse, 2}, {nbsFirst, State::Browse, 0},
        {nbsNext, State::Browse, 1},   {nbsEdit, State::Edit, 1},    {nbsCancel, State::Browse, 1},
        {nbsAppend, State::Insert, 4}, {nbsCancel, State::Browse, 1}, {nbsInsert, State::Insert, 1},
        {nbsCancel, State::Browse, 1}, {nbsRefresh, State::Browse, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.style));
        TDBNavButton b;
        b.setButtonStyle(s.style);
        b.setDataSource(src.get());
        std::vector<State> seenBefore;
        b.setBeforeAction([&](TDBNavButton*) { seenBefore.push_back(dset->state()); });
        b.BtnClick();
        // The hook runs exactly once for every action, including Cancel and Refresh.
        ASSERT_EQ(seenBefore.size(), 1u);
        EXPECT_EQ(dset->state(), s.stateAfter);
        EXPECT_EQ(dset->recNo(), s.recNoAfter);
    }
}

TEST_F(ControlsTest, FailedActionIsShownAndSkipsOnClick)
{
    dset->open();
    int clicks = 0;
    TDBNavButton post;
    post.setButtonStyle(nbsPost);
    post.setDataSource(src.get());
    post.setOnClick([&](TDBNavButton*) { ++clicks; });

    // refused by the database: the data layer shows Firebird's text, nothing else follows
    dset->append();
    post.click();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dset->state(), State::Insert);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The message comes from the database, so it is only checked to name the column.
    EXPECT_TRUE(dialogs.messages().front().contains(QLatin1String("NAME"))) << dialogs.messages().front().toStdString();

    // refused by a rule: its message through the default error box
    dialogs.clear();
    // A DataError thrown from beforePost is the rule's refusal; it reaches the user with its own
    // text and the error icon.
    dset->beforePost = [](DataSet&) { throw DataError(QStringLiteral("Der Name fehlt.")); };
    post.click();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Der Name fehlt.")});
    EXPECT_EQ(dialogs.shown().front().icon, IDialogs::Error);

    // the caller of BtnClick sees the error itself
    EXPECT_THROW(post.BtnClick(), DataError);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ControlsTest, ErrorBoxIsSilentOnlyForAbort)
{
    // Abort is the quiet error: code that has already told the user throws it to stop without a
    // second message.
    showError(Abort(), nullptr);
    EXPECT_TRUE(dialogs.shown().empty());
    showError(DataError(QStringLiteral("Falsch.")), nullptr);
    showError(fb::Error(QStringLiteral("validation error for column \"T\".\"NAME\"")), nullptr);
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("Falsch."), QStringLiteral("validation error for column \"T\".\"NAME\"")}));
}

TEST_F(ControlsTest, NavigatorBarCarriesTenActions)
{
    // Unlike single buttons, the bar has no Append button; it carries the other ten styles.
    DBNavigator nav;
    nav.setDataSource(src.get());
    EXPECT_EQ(nav.button(nbsAppend), nullptr);
    for (TNavBtnStyle s : {nbsFirst, nbsPrior, nbsNext, nbsLast, nbsInsert, nbsDelete, nbsEdit, nbsPost, nbsCancel, nbsRefresh}) {
        ASSERT_NE(nav.button(s), nullptr);
        // While the set is closed every button is off, yet each already has a tool tip.
        EXPECT_FALSE(nav.button(s)->isEnabled());
        EXPECT_FALSE(nav.button(s)->toolTip().isEmpty());
    }
    dset->open();
    EXPECT_TRUE(nav.button(nbsNext)->isEnabled());
    nav.button(nbsNext)->click();
    EXPECT_EQ(dset->recNo(), 1);
}

// ------------------------------------------------------------------ edits

TEST_F(ControlsTest, EditShowsDisplayTextAndEditTextWhileEditing)
{
    dset->open();
    dset->moveTo(2);
    DBEdit edit;
    edit.setDataSource(src.get());
    edit.setDataField(QStringLiteral("VAL"));
    // Record 2 holds 1234.5, which the display format "#,##0.00" renders as "1.234,50".
    EXPECT_EQ(edit.text(), QStringLiteral("1.234,50"));
    dset->edit();
    // In Edit state the edit switches to the edit format "0.00", i.e. "1234,50", and Cancel
    // returns to the display text.
    EXPECT_EQ(edit.text(), QStringLiteral("1234,50"));
    dset->cancel();
    EXPECT_EQ(edit.text(), QStringLiteral("1.234,50"));

    DBEdit name;
    name.setDataSource(src.get());
    name.setDataField(QStringLiteral("NAME"));
    // maxLength comes from the field's size of 20.
    EXPECT_EQ(name.maxLength(), 20);
    EXPECT_EQ(name.text(), QStringLiteral("Cäsar"));
    dset->close();
    // A closed set leaves the edit empty.
    EXPECT_EQ(name.text(), QString());
}

TEST_F(ControlsTest, TypingStartsEditingOnlyWithAutoEdit)
{
    dset->open();
    QWidget w;
    auto* edit = new DBEdit(&w);
    auto* other = new QLineEdit(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(edit);
    lay->addWidget(other);
    edit->setDataSource(src.get());
    edit->setDataField(QStringLiteral("NAME"));
    showActive(w);

    // Without auto-edit a key on a browsing record is refused: the text stays, the state stays
    // Browse, and exactly one "beep" is recorded.
    src->setAutoEdit(false);
    edit->setFocus();
    // End puts the cursor after "Anton", so the keys typed later append, giving "Antonia".
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), QStringLiteral("Anton"));
    EXPECT_EQ(dset->state(), State::Browse);
    EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 1);

    src->setAutoEdit(true);
    // With auto-edit the first key switches the set to Edit and the text changes at once.
    QTest::keyClicks(edit, "ia");
    EXPECT_EQ(edit->text(), QStringLiteral("Antonia"));
    EXPECT_EQ(dset->state(), State::Edit);
    EXPECT_EQ(fld("NAME").asString(), QStringLiteral("Anton")); // written when left
    other->setFocus();
    EXPECT_EQ(fld("NAME").asString(), QStringLiteral("Antonia"));
    // Post writes the field value handed over on leaving and commits it.
    dset->post();
    EXPECT_EQ(committed(QStringLiteral("SELECT NAME FROM T WHERE ID = 1")).toString(), QStringLiteral("Antonia"));
}

TEST_F(ControlsTest, BadNumberKeepsTheValueTheFocusAndShowsTheMessage)
{
    dset->open();
    QWidget w;
    auto* edit = new DBEdit(&w);
    auto* other = new QLineEdit(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(edit);
    lay->addWidget(other);
    edit->setDataSource(src.get());
    edit->setDataField(QStringLiteral("VAL"));
    showActive(w);

    edit->setFocus();
    edit->selectAll();
    // "zwei" replaces the whole selected text.
    QTest::keyClicks(edit, "zwei");
    other->setFocus();
    // The message and the return of focus are checked only after pending events have run.
    QApplication::processEvents();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("keine gültige Zahl"))) << dialogs.messages().front().toStdString();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("zwei"));
    // The field keeps its stored 1.5, written as 15000 at the column's scale of 4.
    EXPECT_EQ(fld("VAL").asDecimal(), fb::Decimal(15000, 4));

    // posting with the bad text: the same message, the record stays in editing
    dialogs.clear();
    TDBNavButton post;
    post.setButtonStyle(nbsPost);
    post.setDataSource(src.get());
    // Post first tries to hand over the typed text, so the same number message appears and the
    // record stays in Edit.
    post.click();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dset->state(), State::Edit);

    // corrected text goes in with the post, even though the button took no focus
    edit->selectAll();
    // "2,25" uses the German decimal comma and is committed as 22500 at scale 4, i.e. 2.25.
    QTest::keyClicks(edit, "2,25");
    // The focus is still in the edit (the button takes none), so the post itself must collect the
    // typed text.
    post.click();
    EXPECT_EQ(dset->state(), State::Browse);
    EXPECT_EQ(committed(QStringLiteral("SELECT VAL FROM T WHERE ID = 1")).toDecimal(4), fb::Decimal(22500, 4));
}

TEST_F(ControlsTest, MoveButtonHandsOverTypedInputFirst)
{
    dset->open();
    QWidget w;
    auto* edit = new DBEdit(&w);
    (new QVBoxLayout(&w))->addWidget(edit);
    edit->setDataSource(src.get());
    edit->setDataField(QStringLiteral("NAME"));
    showActive(w);
    edit->setFocus();
    edit->selectAll();
    // The typed name is still only in the widget when Next is clicked.
    QTest::keyClicks(edit, "Anna");
    TDBNavButton next;
    next.setButtonStyle(nbsNext);
    next.setDataSource(src.get());
    // Next first hands over "Anna", then leaves the record, which posts and commits it, and the
    // edit then shows the next record.
    next.click();
    EXPECT_EQ(dset->recNo(), 1);
    EXPECT_EQ(committed(QStringLiteral("SELECT NAME FROM T WHERE ID = 1")).toString(), QStringLiteral("Anna"));
    EXPECT_EQ(edit->text(), QStringLiteral("Berta"));
}

TEST_F(ControlsTest, MemoAndTextFollowTheField)
{
    dset->open();
    DBMemo memo;
    memo.setDataSource(src.get());
    memo.setDataField(QStringLiteral("MEMO"));
    DBText text;
    text.setDataSource(src.get());
    text.setDataField(QStringLiteral("FLAG"));
    // FLAG 1 of record 0 is shown through the bool texts as "Ja", as plain text.
    EXPECT_EQ(text.text(), QStringLiteral("Ja"));
    EXPECT_EQ(text.textFormat(), Qt::PlainText);
    dset->edit();
    fld("MEMO").setAsString(QStringLiteral("Zeile 1\nZeile 2"));
    // A value set in code appears in the memo while the record stays in Edit.
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_EQ(dset->state(), State::Edit);
    dset->next();
    // Record 1 has MEMO and FLAG NULL, so both controls are empty.
    EXPECT_EQ(memo.toPlainText(), QString());
    EXPECT_EQ(text.text(), QString());

    // typing into the memo starts editing and is written with the post
    QWidget w;
    // A second memo in a shown window, used for typing on the current record 1 (ID 2).
    auto* m = new DBMemo(&w);
    (new QVBoxLayout(&w))->addWidget(m);
    m->setDataSource(src.get());
    m->setDataField(QStringLiteral("MEMO"));
    showActive(w);
    m->setFocus();
    // Typing goes through auto-edit, which is on by default here.
    QTest::keyClicks(m, "neu");
    EXPECT_EQ(dset->state(), State::Edit);
    dset->post();
    EXPECT_EQ(committed(QStringLiteral("SELECT MEMO FROM T WHERE ID = 2")).toString(), QStringLiteral("neu"));
}

TEST_F(ControlsTest, CheckBoxShowsNullAsThirdStateAndClicksSetTrueOrFalse)
{
    dset->open();
    dset->moveTo(1); // FLAG is NULL
    DBCheckBox chk;
    chk.setDataSource(src.get());
    chk.setDataField(QStringLiteral("FLAG"));
    // NULL is shown as the partial state.
    EXPECT_EQ(chk.checkState(), Qt::PartiallyChecked);

    src->setAutoEdit(false);
    chk.click();
    // Without auto-edit the click is undone: the box returns to the partial state and the set
    // stays in Browse.
    EXPECT_EQ(chk.checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dset->state(), State::Browse);

    src->setAutoEdit(true);
    // Clicks only ever set true or false; the first click from NULL gives true.
    chk.click();
    EXPECT_EQ(dset->state(), State::Edit);
    EXPECT_EQ(chk.checkState(), Qt::Checked);
    EXPECT_TRUE(fld("FLAG").asBoolean());
    chk.click();
    EXPECT_EQ(chk.checkState(), Qt::Unchecked);
    // The second click stores false, not NULL.
    EXPECT_FALSE(fld("FLAG").isNull());
    EXPECT_FALSE(fld("FLAG").asBoolean());
    fld("FLAG").clear();
    // Clearing the field in code brings the partial state back.
    EXPECT_EQ(chk.checkState(), Qt::PartiallyChecked);
}

TEST_F(ControlsTest, ListComboWritesThePickedEntry)
{
    dset->open();
    DBListCombo cb;
    cb.setItems({QStringLiteral("Anton"), QStringLiteral("Berta"), QStringLiteral("Emil")});
    cb.setDataSource(src.get());
    cb.setDataField(QStringLiteral("NAME"));
    // "Anton" is entry 0.
    EXPECT_EQ(cb.currentIndex(), 0);
    dset->moveTo(2); // "Cäsar" is no entry
    // A value that is not in the list gives index -1.
    EXPECT_EQ(cb.currentIndex(), -1);
    QSignalSpy changed(&cb, &DBListCombo::changed);
    // Emitting activated stands in for the user picking entry 2; the combo writes "Emil" into the
    // field and emits changed once.
    emit cb.activated(2);
    EXPECT_EQ(fld("NAME").asString(), QStringLiteral("Emil"));
    EXPECT_EQ(cb.currentIndex(), 2);
    EXPECT_EQ(changed.count(), 1);

    // Cancel restores "Cäsar", so the index goes back to -1.
    dset->cancel();
    // scrolling the wheel over the list without focus changes nothing
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The wheel over an unfocused list must neither start editing nor pick an entry.
    QApplication::sendEvent(&cb, &wheel);
    EXPECT_EQ(dset->state(), State::Browse);
    EXPECT_EQ(cb.currentIndex(), -1);

    src->setAutoEdit(false);
    // Without auto-edit the pick is refused: the index is reset to the field's -1 and changed is
    // not emitted again.
    cb.setCurrentIndex(1);
    emit cb.activated(1);
    EXPECT_EQ(dset->state(), State::Browse);
    EXPECT_EQ(cb.currentIndex(), -1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControlsTest, SuggestionListLeavesTheFieldAlone)
{
    dset->open();
    DBComboBox cb;
    cb.setDataSource(src.get());
    cb.setDataField(QStringLiteral("NAME"));
    EXPECT_EQ(cb.currentText(), QStringLiteral("Anton"));
    // A new list of suggestions leaves the shown text and the record alone.
    cb.setItems({QStringLiteral("Bohrmaschine"), QStringLiteral("Wasserkocher")});
    EXPECT_EQ(cb.currentText(), QStringLiteral("Anton"));
    EXPECT_EQ(dset->state(), State::Browse);

    // Picking a suggestion writes it into NAME.
    emit cb.activated(1);
    EXPECT_EQ(fld("NAME").asString(), QStringLiteral("Wasserkocher"));
    // Replacing the list after the pick keeps the written text.
    cb.setItems({QStringLiteral("Lampe")});
    EXPECT_EQ(cb.currentText(), QStringLiteral("Wasserkocher"));
}

// ------------------------------------------------------------------ date picker

TEST_F(ControlsTest, PickerWithEmptyFieldKeepsItsDateAtMidnight)
{
    // The picker starts on its own date, which binding must replace with the field's value.
    dset->open();
    TDBDateTimePicker picker;
    picker.setDateTime(fb::wallClock(QDate(2025, 6, 1), QTime(14, 45)));
    QSignalSpy changed(&picker, &TDBDateTimePicker::changed);
    picker.setDataSource(src.get());
    picker.setDataField(QStringLiteral("WHEN_"));
    EXPECT_EQ(picker.dateTime(), fb::wallClock(QDate(2024, 3, 15), QTime(10, 30)));

    dset->next(); // WHEN_ is NULL
    // WHEN_ of record 1 is NULL: the picker keeps the previous date at midnight (2024-03-15
    // 00:00), without editing the record and without emitting changed.
    EXPECT_EQ(picker.dateTime(), fb::wallClock(QDate(2024, 3, 15)));
    EXPECT_EQ(dset->state(), State::Browse);
    EXPECT_TRUE(fld("WHEN_").isNull());
    EXPECT_EQ(changed.count(), 0);

    // a post without a change leaves the field empty
    dset->edit();
    // A change to another field posts the record; WHEN_ must stay NULL even though the picker
    // shows a date.
    fld("VAL").setAsInteger(3);
    dset->post();
    EXPECT_TRUE(committed(QStringLiteral("SELECT WHEN_ FROM T WHERE ID = 2")).isNull());

    // the user's date goes in
    picker.QDateTimeEdit::setDate(QDate(2024, 12, 24));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dset->state(), State::Edit);
    dset->post();
    // The committed value is the picked day at midnight.
    EXPECT_EQ(committed(QStringLiteral("SELECT WHEN_ FROM T WHERE ID = 2")).toDateTime(), fb::wallClock(QDate(2024, 12, 24)));
}

TEST_F(ControlsTest, PickerChangeWhileTheSetCannotEditWritesNothing)
{
    struct Case {
        const char* name;
        bool writable;
        bool autoEdit;
    };
    // The picker must write nothing either when auto-edit is off or when the set cannot be edited.
    for (const Case c : {Case{"no auto-edit", true, false}, Case{"read-only data set", false, true}}) {
        SCOPED_TRACE(c.name);
        auto d = makeSet(QStringLiteral("p"), c.writable);
        DataSource s(d.get());
        s.setAutoEdit(c.autoEdit);
        d->open();
        TDBDateTimePicker picker;
        picker.setDataSource(&s);
        picker.setDataField(QStringLiteral("WHEN_"));
        QSignalSpy changed(&picker, &TDBDateTimePicker::changed);
        picker.QDateTimeEdit::setDate(QDate(2030, 1, 1));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(d->state(), State::Browse);
        // The picker is put back to the field's 2024-03-15 10:30, and no message is shown.
        EXPECT_EQ(picker.dateTime(), fb::wallClock(QDate(2024, 3, 15), QTime(10, 30)));
        EXPECT_EQ(d->fieldByName(QStringLiteral("WHEN_")).asDateTime(), fb::wallClock(QDate(2024, 3, 15), QTime(10, 30)));
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ControlsTest, PickerWritesWhenLeftAndKeepsTheFocusOnError)
{
    dset->open();
    // a rule refusing a value shows its message and abandons silently
    fld("WHEN_").setOnChange([](Field& f) {
        if (f.asDateTime().date().year() > 2100) {
            ::dialogs().message(nullptr, QStringLiteral("Das Datum liegt zu weit in der Zukunft."));
            throw Abort();
        }
    });
    QWidget w;
    auto* picker = new TDBDateTimePicker(&w);
    auto* other = new QLineEdit(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(picker);
    lay->addWidget(other);
    picker->setDataSource(src.get());
    picker->setDataField(QStringLiteral("WHEN_"));
    showActive(w);

    picker->setFocus();
    // The date is written only once the focus leaves; the field's time of day, 10:30, is kept.
    picker->QDateTimeEdit::setDate(QDate(2024, 4, 1));
    other->setFocus();
    EXPECT_EQ(fld("WHEN_").asDateTime(), fb::wallClock(QDate(2024, 4, 1), QTime(10, 30)));

    picker->setFocus();
    // The year 2200 is over the rule's limit of 2100.
    picker->QDateTimeEdit::setDate(QDate(2200, 1, 1));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Das Datum liegt zu weit in der Zukunft.")});
    EXPECT_TRUE(picker->hasFocus());
    // After the refusal the field still holds the value written before.
    EXPECT_EQ(fld("WHEN_").asDateTime(), fb::wallClock(QDate(2024, 4, 1), QTime(10, 30)));
}

// ------------------------------------------------------------------ typed dates

enum class Reach { Tab, CtrlA, EndAndBackspaces };
// Ways to leave the edit: Tab moves the focus on, Enter keeps it in the edit.
enum class Leave { Tab, Enter };

// One typing case: the date shown before, how the edit is reached, the keys typed, how it is left,
// the date expected after and the message expected.
struct TypedDate {
    const char* shown; // the field's date before
    Reach reach;
    const char* keys;
    Leave leave;
    const char* expected; // the field's date after
    const char* message;  // "" for none
};

// A whole typed date is that date, whatever the field showed; a text that is no date gets
// a German message, keeps the focus and changes nothing.
TEST_F(ControlsTest, TypedDateIsWhatWasTypedOrAMessage)
{
    // The message for a text that has digits but is no complete date; it quotes the typed text.
    const char* const kein = "„1.3.202“ ist kein Datum. Bitte das Datum als TT.MM.JJJJ eingeben, zum Beispiel 31.12.2027.";
    // Examples: "311227" is read as day, month and two-digit year, giving 31.12.2027; "1.3." takes
    // its year from the shown 15.02.2025. "x" is refused as a key, so the date and text stay and
    // no message appears. With the text cleared, Enter gives the message without a quoted text.
    const TypedDate cases[] = {
        // a day the month shown does not have
        {"30.11.2026", Reach::Tab, "31.12.2027", Leave::Tab, "31.12.2027", ""},
        {"31.07.2025", Reach::Tab, "31.12.2027", Leave::Enter, "31.12.2027", ""},
        {"15.02.2025", Reach::Tab, "31.01.2027", Leave::Tab, "31.01.2027", ""},
        // after Ctrl+A every digit counts
        {"31.07.2025", Reach::CtrlA, "15.06.2027", Leave::Tab, "15.06.2027", ""},
        {"30.06.2026", Reach::CtrlA, "15.06.2027", Leave::Enter, "15.06.2027", ""},
        {"15.02.2025", Reach::EndAndBackspaces, "29.02.2028", Leave::Enter, "29.02.2028", ""},
        // short forms
        {"15.02.2025", Reach::Tab, "1.3.2027", Leave::Tab, "01.03.2027", ""},
        {"15.02.2025", Reach::Tab, "1.3.27", Leave::Tab, "01.03.2027", ""},
        {"15.02.2025", Reach::Tab, "31122027", Leave::Tab, "31.12.2027", ""},
        {"15.02.2025", Reach::Tab, "311227", Leave::Enter, "31.12.2027", ""},
        {"15.02.2025", Reach::Tab, "1.3.", Leave::Tab, "01.03.2025", ""},
        {"15.02.2025", Reach::Tab, "24/12/2026", Leave::Tab, "24.12.2026", ""},
        // no such day: the date stays, the text waits for correcting
        {"15.02.2025", Reach::Tab, "31.02.2027", Leave::Tab, "15.02.2025", "Den 31.02.2027 gibt es nicht: der Februar 2027 hat 28 Tage."},
        {"15.02.2025", Reach::CtrlA, "29.02.2027", Leave::Enter, "15.02.2025", "Den 29.02.2027 gibt es nicht: der Februar 2027 hat 28 Tage."},
        {"15.02.2025", Reach::Tab, "31.4.2027", Leave::Tab, "15.02.2025", "Den 31.04.2027 gibt es nicht: der April 2027 hat 30 Tage."},
        {"15.02.2025", Reach::Tab, "15.13.2027", Leave::Enter, "15.02.2025", "Den 15.13.2027 gibt es nicht: ein Jahr hat die Monate 1 bis 12."},
        {"15.02.2025", Reach::Tab, "00.05.2027", Leave::Tab, "15.02.2025", "Den 00.05.2027 gibt es nicht: ein Monat beginnt mit dem Ersten."},
        {"15.02.2025", Reach::Tab, "1.3.202", Leave::Tab, "15.02.2025", kein},
        {"15.02.2025", Reach::EndAndBackspaces, "", Leave::Enter, "15.02.2025",
         "Bitte das Datum als TT.MM.JJJJ eingeben, zum Beispiel 31.12.2027."},
        // letters are not taken at all
        {"15.02.2025", Reach::Tab, "x", Leave::Tab, "15.02.2025", ""},
    };
    for (const TypedDate& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " over " + c.shown);
        dialogs.clear();
        QWidget w;
        // Line edits before and after the date edit let Tab move the focus in and out as in a
        // form.
        auto* before = new QLineEdit(&w);
        auto* edit = new TDateEdit(&w);
        auto* after = new QLineEdit(&w);
        auto* lay = new QVBoxLayout(&w);
        for (QWidget* x : {static_cast<QWidget*>(before), static_cast<QWidget*>(edit), static_cast<QWidget*>(after)})
            lay->addWidget(x);
        // The shown date is parsed with "dd.MM.yyyy", the same form the expected text uses.
        const QDate shown = QDate::fromString(QString::fromLatin1(c.shown), QStringLiteral("dd.MM.yyyy"));
        edit->setDate(shown);
        showActive(w);
        // dateChanged and editingFinished are counted so each case can check whether a date was
        // taken and the edit finished.
        QSignalSpy changed(edit, &QDateTimeEdit::dateChanged);
        QSignalSpy finished(edit, &QAbstractSpinBox::editingFinished);

        before->setFocus();
        // Tabbing in lets the typed keys replace the whole text, as the cases reached with Tab
        // expect.
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(edit->hasFocus());
        if (c.reach == Reach::CtrlA) {
            QTest::keyClick(edit, Qt::Key_Home);
            // Home then Ctrl+A selects the full text, so every digit typed after it counts.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        } else if (c.reach == Reach::EndAndBackspaces) {
            QTest::keyClick(edit, Qt::Key_End);
            // "dd.MM.yyyy" has 10 characters, so 10 backspaces from the end clear the text.
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QTest::keyClicks(edit, c.keys);
        QTest::keyClick(edit, c.leave == Leave::Tab ? Qt::Key_Tab : Qt::Key_Return);
        QApplication::processEvents();

        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(edit->date().toString(QStringLiteral("dd.MM.yyyy")), QString::fromLatin1(c.expected));
        // dateChanged fires once only if the date actually differs from the one shown.
        EXPECT_EQ(changed.count(), edit->date() != shown ? 1 : 0);
        EXPECT_EQ(dialogs.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            // A refused text keeps the focus, stays as typed and ends no editing.
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.keys));
            EXPECT_TRUE(edit->hasTypedText());
            EXPECT_EQ(finished.count(), 0);
        } else {
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.expected));
            // An accepted date is reformatted; Tab moves the focus away, Enter keeps it.
            EXPECT_EQ(edit->hasFocus(), c.leave == Leave::Enter);
        }
    }
}

TEST_F(ControlsTest, TypedDateStepsWithTheArrowKeysAndIgnoresTheWheel)
{
    QWidget w;
    auto* edit = new TDateEdit(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(edit);
    edit->setDate(QDate(2025, 2, 15));
    showActive(w);
    // the window opens with the field focused and all of it chosen
    ASSERT_TRUE(edit->hasFocus());
    // Typing replaces the selected text, as the window opens with it all chosen.
    QTest::keyClicks(edit, "15.06.2027");
    // the wheel does not throw a typed text away
    QWheelEvent wheel(QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The delta of 120 is one wheel step up.
    QApplication::sendEvent(edit, &wheel);
    EXPECT_EQ(edit->text(), QStringLiteral("15.06.2027"));
    // the typed date first, then the part under the cursor: the year at the end, the day at the start
    QTest::keyClick(edit, Qt::Key_Up);
    // Up first takes the typed 15.06.2027, then steps the part under the cursor at the end, the
    // year, giving 2028.
    EXPECT_EQ(edit->date(), QDate(2028, 6, 15));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Down);
    // With the cursor at the start, Down steps the day from 15 to 14.
    EXPECT_EQ(edit->date(), QDate(2028, 6, 14));
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Up);
    // Three Right presses move the cursor from position 0 to 3, just past "14.", which is in the
    // month, so Up goes from June to July.
    EXPECT_EQ(edit->date(), QDate(2028, 7, 14));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Typing starts editing the record as in every field of the master windows; a typed text
// that is no date stops the post with the reason and leaves the record as it was.
TEST_F(ControlsTest, PickerTypedDateStartsEditingAndGoesInWithThePost)
{
    dset->open();
    QWidget w;
    auto* picker = new TDBDateTimePicker(&w);
    auto* other = new QLineEdit(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(picker);
    lay->addWidget(other);
    picker->setDataSource(src.get());
    picker->setDataField(QStringLiteral("WHEN_"));
    showActive(w);

    other->setFocus();
    // A tab reason, as when the user tabs in, so the typed text replaces the shown one.
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, "31.12.2027");
    EXPECT_EQ(dset->state(), State::Edit);
    EXPECT_EQ(picker->text(), QStringLiteral("31.12.2027"));
    // The typed text sits only in the picker until commitPendingInput hands it to the field; the
    // time of day 10:30 is kept.
    ctl::commitPendingInput(dset.get());
    dset->post();
    EXPECT_EQ(committed(QStringLiteral("SELECT WHEN_ FROM T WHERE ID = 1")).toDateTime(), fb::wallClock(QDate(2027, 12, 31), QTime(10, 30)));

    other->setFocus();
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, "31.02.2027");
    // A date that does not exist is thrown as a DataError with the reason; the record stays in
    // Edit and the text waits for correcting.
    try {
        ctl::commitPendingInput(dset.get());
        ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Den 31.02.2027 gibt es nicht: der Februar 2027 hat 28 Tage."));
    }
    EXPECT_EQ(dset->state(), State::Edit);
    EXPECT_EQ(picker->text(), QStringLiteral("31.02.2027"));
    // leaving shows the reason once and brings the focus back
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Den 31.02.2027 gibt es nicht: der Februar 2027 hat 28 Tage.")});
    EXPECT_TRUE(picker->hasFocus());
    dset->cancel();
    // Cancel puts back the committed 31.12.2027.
    EXPECT_EQ(picker->text(), QStringLiteral("31.12.2027"));
    EXPECT_EQ(committed(QStringLiteral("SELECT WHEN_ FROM T WHERE ID = 1")).toDateTime(), fb::wallClock(QDate(2027, 12, 31), QTime(10, 30)));

    // a data set that cannot be edited takes no keys
    auto ro = makeSet(QStringLiteral("ro"), false);
    DataSource roSrc(ro.get());
    ro->open();
    // Rebinding to a set without table statements, which cannot be edited.
    picker->setDataSource(&roSrc);
    other->setFocus();
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, "01.01.2030");
    EXPECT_EQ(picker->text(), QStringLiteral("31.12.2027"));
    // No typed text is held, so there is nothing to hand over later.
    EXPECT_FALSE(picker->hasTypedText());
    // roSrc is a local declared after w, so it is destroyed before w and its child picker; the
    // picker is detached from it first.
    picker->setDataSource(nullptr);
}

// ------------------------------------------------------------------ grid

class GridTest : public ControlsTest {
protected:
    // Every grid test starts with the fixture's set open, on record 0, and a 500×300 grid bound to
    // it, not yet shown.
    void SetUp() override
    {
        ControlsTest::SetUp();
        dset->open();
        grid = std::make_unique<DBGrid>();
        grid->resize(500, 300);
        grid->setDataSource(src.get());
    }
    // Clicks the centre of the cell in column 1 (NAME), since column 0 (ID) is hidden.
    void clickRow(int row)
    {
        const QModelIndex idx = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
    }
    std::unique_ptr<DBGrid> grid;
};

TEST_F(GridTest, FollowsTheDataSetAndMovesIt)
{
    showActive(*grid);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    dset->moveTo(2);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The grid moves its current row with the data set and selects the whole row.
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, QModelIndex()));

    clickRow(1);
    EXPECT_EQ(dset->recNo(), 1);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(dset->recNo(), 2);
    // Ctrl+End goes to the last record, 3.
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(dset->recNo(), 3);

    // leaving an edited record posts it
    dset->edit();
    fld("NAME").setAsString(QStringLiteral("Doris"));
    // Leaving record 3 in Edit posts it and commits; ID 4 is the row at position 3.
    clickRow(0);
    EXPECT_EQ(dset->recNo(), 0);
    EXPECT_EQ(committed(QStringLiteral("SELECT NAME FROM T WHERE ID = 4")).toString(), QStringLiteral("Doris"));
}

TEST_F(GridTest, LeavingAnUntouchedNewRecordLandsOnTheClickedRecord)
{
    showActive(*grid);
    dset->moveTo(1);
    // With the new row at position 1 the grid shows 5 rows, pushing Cäsar from row 2 to row 3.
    dset->insert(); // the new row sits at position 1
    ASSERT_EQ(grid->model()->rowCount(), 5);
    // Clicking row 3 discards the untouched new row, which shifts Cäsar back to row 2; the set
    // must land on Cäsar and the grid row must match recNo.
    clickRow(3); // "Cäsar", which moves up once the new row is gone
    EXPECT_EQ(dset->state(), State::Browse);
    EXPECT_EQ(fld("NAME").asString(), QStringLiteral("Cäsar"));
    EXPECT_EQ(grid->currentIndex().row(), dset->recNo());
}

TEST_F(GridTest, RefusedPostKeepsTheViewOnTheRecord)
{
    showActive(*grid);
    dset->edit();
    // Clearing NAME turns it into NULL, which the NOT NULL column refuses when posted.
    fld("NAME").clear(); // NOT NULL
    clickRow(2);
    // Leaving the record tries to post; the refusal is shown once and the grid neither moves nor
    // leaves Edit.
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dset->state(), State::Edit);
    EXPECT_EQ(dset->recNo(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(ControlsTest, GridClickWithRefusedInputStaysOnTheRecord)
{
    dset->open();
    QWidget w;
    auto* edit = new DBEdit(&w);
    auto* grid = new DBGrid(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(edit);
    lay->addWidget(grid);
    edit->setDataSource(src.get());
    edit->setDataField(QStringLiteral("VAL"));
    grid->setDataSource(src.get());
    w.resize(500, 400);
    showActive(w);

    edit->setFocus();
    edit->selectAll();
    // Typing "zwei" starts editing record 0 through auto-edit.
    QTest::keyClicks(edit, "zwei");
    const QModelIndex target = grid->model()->index(2, 1);
    // The grid click first has to hand over the typed text; its refusal keeps the set on record 0,
    // in Edit, with the focus back in the edit.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(target).center());
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dset->recNo(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(dset->state(), State::Edit);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("zwei"));
}

TEST_F(GridTest, ColumnsTitlesAndSortUnderline)
{
    QHeaderView* h = grid->horizontalHeader();
    // Column indexes follow the SELECT: ID 0, NAME 1, VAL 2, FLAG 3, WHEN_ 4, MEMO 5.
    EXPECT_TRUE(grid->isColumnHidden(0)); // ID is not shown
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_TRUE(h->sectionsMovable());
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Each entry is field, title, width and shown. An empty title keeps the field's label; FLAG is
    // not shown. The entries set the visual order, so VAL (logical 2) comes first and NAME
    // (logical 1) second.
    grid->setColumns({{QStringLiteral("VAL"), QStringLiteral("Messwert"), 91, true},
                      {QStringLiteral("NAME"), QString(), 144, true},
                      {QStringLiteral("FLAG"), QString(), 0, false}});
    EXPECT_EQ(h->logicalIndex(0), 2);
    EXPECT_EQ(h->logicalIndex(1), 1);
    EXPECT_EQ(grid->columnWidth(2), 91);
    // the last shown column takes the room left
    EXPECT_GE(grid->columnWidth(1), 144);
    // Its right edge meets the viewport's edge.
    EXPECT_EQ(h->sectionViewportPosition(1) + grid->columnWidth(1), h->viewport()->width());
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Messwert"));
    // Columns that are not listed, and FLAG marked as not shown, are hidden.
    for (int hidden : {0, 3, 4, 5})
        EXPECT_TRUE(grid->isColumnHidden(hidden)) << hidden;

    QSignalSpy titles(grid.get(), &DBGrid::titleClicked);
    // A title click is reported with the logical column and its field name.
    emit h->sectionClicked(1);
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.at(0).at(0).toInt(), 1);
    EXPECT_EQ(titles.at(0).at(1).toString(), QStringLiteral("NAME"));

    grid->setSortColumn(1);
    // The sort underline sits in the header font of the sort column only; setting another sort
    // column moves it.
    EXPECT_TRUE(grid->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());
    grid->setSortColumn(2);
    EXPECT_FALSE(grid->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());
    // the underline stays with its column when the user moves it
    h->moveSection(h->visualIndex(2), 1);
    EXPECT_TRUE(grid->model()->headerData(2, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());

    // a user's widths survive a new record coming and going
    h->resizeSection(1, 200);
    // The insert and cancel change the model's row count; the user's 200 and the hidden ID column
    // must survive that.
    dset->insert();
    dset->cancel();
    EXPECT_EQ(grid->columnWidth(1), 200);
    EXPECT_TRUE(grid->isColumnHidden(0));
}

// No column cuts its title, whatever width the window, a stored layout or the user's drag
// asks for; columns that need more room than the grid has scroll sideways.
TEST_F(GridTest, ColumnsAreAtLeastAsWideAsTheirTitlesAndScrollSideways)
{
    showActive(*grid);
    // At 260 pixels the three long German titles cannot fit beside each other.
    grid->resize(260, 200);
    // The widths of 30, 20 and 40 are all below the titles' needs, so each column is widened to
    // its title.
    grid->setColumns({{QStringLiteral("NAME"), QStringLiteral("Schutzleiterwiderstand"), 30, true},
                      {QStringLiteral("VAL"), QStringLiteral("Isolationsprüfung"), 20, true},
                      {QStringLiteral("FLAG"), QStringLiteral("Berührungsstrom"), 40, true}});
    QHeaderView* h = grid->horizontalHeader();
    int total = 0;
    for (int col : {1, 2, 3}) {
        const QString title = grid->model()->headerData(col, Qt::Horizontal).toString();
        // Each column is wider than its title's text and at least headerTitleWidth, which the
        // later checks use as the minimum.
        EXPECT_GT(grid->columnWidth(col), h->fontMetrics().horizontalAdvance(title)) << col;
        EXPECT_GE(grid->columnWidth(col), headerTitleWidth(h, col)) << col;
        total += grid->columnWidth(col);
    }
    QApplication::processEvents();
    ASSERT_GT(total, grid->viewport()->width());
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    // Scrolled to the end, the last column's right edge reaches the viewport's edge.
    EXPECT_EQ(h->sectionViewportPosition(3) + grid->columnWidth(3), grid->viewport()->width());

    // a drag or a stored layout narrower than the title stops at the title
    h->resizeSection(2, 10);
    // A drag to 10 pixels stops at the title width.
    EXPECT_EQ(grid->columnWidth(2), headerTitleWidth(h, 2));
    // A stored layout of 16 pixels for each field is accepted, yet also widened to the titles.
    EXPECT_TRUE(grid->restoreColumnLayout(QStringLiteral("NAME=16;VAL=16;FLAG=16")));
    for (int col : {1, 2, 3})
        EXPECT_GE(grid->columnWidth(col), headerTitleWidth(h, col)) << col;
}

// Failed checks and the values they judge are red; passed and unjudged ones keep the
// style's colour.
TEST_F(GridTest, FailedValuesAreRedBesideTheirFailedCheck)
{
    // FLAG counts as failed when it is false; VAL is judged by FLAG's result.
    grid->setAlertOnFalse({QStringLiteral("FLAG")});
    grid->setAlertWhenFailed({{QStringLiteral("VAL"), QStringLiteral("FLAG")}});
    // A valid foreground role means the alert colour; an invalid one leaves the style's colour.
    const auto red = [this](int row, const char* field) {
        return grid->model()->index(row, grid->fieldColumn(QString::fromLatin1(field))).data(Qt::ForegroundRole).isValid();
    };
    const struct {
        int row;
        bool failed;
    } rows[] = {{0, false}, {1, false}, {2, true}}; // passed, not judged, failed
    for (const auto& r : rows) {
        EXPECT_EQ(red(r.row, "FLAG"), r.failed) << r.row;
        EXPECT_EQ(red(r.row, "VAL"), r.failed) << r.row;
        EXPECT_FALSE(red(r.row, "NAME")) << r.row;
    }
}

TEST_F(GridTest, CtrlDeleteAsksAndEnterIsForwarded)
{
    showActive(*grid);
    dset->moveTo(1);
    dialogs.answer(IDialogs::Cancel);
    // Ctrl+Delete asks the same question as the Delete button; Cancel keeps all 4 rows.
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Datensatz löschen?")});
    EXPECT_EQ(rowsInTable(), 4);

    dialogs.answer(IDialogs::Ok);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rowsInTable(), 3);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // After Berta at row 1 is deleted, Cäsar moves up into row 1 and becomes the current record.
    EXPECT_EQ(fld("NAME").asString(), QStringLiteral("Cäsar"));
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // Delete alone does nothing; a data set that takes no changes is not asked
    dialogs.clear();
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    auto ro = makeSet(QStringLiteral("ro"), false);
    DataSource roSrc(ro.get());
    ro->open();
    grid->setDataSource(&roSrc);
    // Ctrl+Delete on a read-only set asks nothing and deletes nothing; that set was opened after
    // the delete, so it holds 3 records.
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(ro->recordCount(), 3);

    QSignalSpy enter(grid.get(), &DBGrid::enterPressed);
    // Return is passed on as enterPressed, once per key.
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
}

} // namespace
