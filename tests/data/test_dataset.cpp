#include "app/core/clock.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/dataset/dataset.h"
#include "data/dataset/datasetmodel.h"
#include "data/dataset/query.h"
#include "db/fb/fbapi.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace ds;
using fb::Value;

namespace {

// A small master/detail schema of its own: the layer is tested apart from the program's tables.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.setDatabaseName(testenv::freshPath(QStringLiteral("ds.fdb")));
        conn.createDatabase();
        tra = std::make_unique<fb::Transaction>(&conn);
        for (const char* sql : {
                 "CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL, NOTE VARCHAR(5))",
                 "CREATE TABLE D (ID INTEGER NOT NULL PRIMARY KEY, M_ID INTEGER NOT NULL, VAL DECIMAL(18,4), "
                 "FLAG SMALLINT, WHEN_ TIMESTAMP, MEMO BLOB SUB_TYPE TEXT)",
                 "CREATE SEQUENCE SEQ_M", "CREATE SEQUENCE SEQ_D"})
            exec(sql);
        exec("INSERT INTO M (ID, NAME) VALUES (1, 'Zebra')");
        exec("INSERT INTO M (ID, NAME) VALUES (2, 'Apfel')");
        exec("INSERT INTO M (ID, NAME) VALUES (3, 'Öl')");
        exec("INSERT INTO M (ID, NAME) VALUES (4, 'Ärger')");
        exec("INSERT INTO D (ID, M_ID, VAL) VALUES (10, 2, 1.5)");
        exec("INSERT INTO D (ID, M_ID, VAL) VALUES (11, 2, 2.5)");
        exec("INSERT INTO D (ID, M_ID, VAL) VALUES (12, 3, 3.5)");
        exec("ALTER SEQUENCE SEQ_M RESTART WITH 99");

        master = std::make_unique<DataSet>(QStringLiteral("master"), &conn, tra.get());
        master->setSelectSQL(QStringLiteral("SELECT ID, NAME, NOTE FROM M ORDER BY NAME COLLATE DE_DE"));
        master->setTableStatements(QStringLiteral("M"), {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("NOTE")});
        master->setGenerator(QStringLiteral("SEQ_M"), QStringLiteral("ID"));
        master->addField(QStringLiteral("ID"), FieldType::Integer);
        master->addField(QStringLiteral("NAME"), FieldType::Text).setSize(20).setLabel(QStringLiteral("Name"));
        master->addField(QStringLiteral("NOTE"), FieldType::Text).setSize(5);
        msrc = std::make_unique<DataSource>(master.get());

        detail = std::make_unique<DataSet>(QStringLiteral("detail"), &conn, tra.get());
        detail->setSelectSQL(QStringLiteral("SELECT ID, M_ID, VAL, FLAG, WHEN_, MEMO FROM D WHERE M_ID = :ID AND ID > :MINID ORDER BY ID"));
        detail->setTableStatements(QStringLiteral("D"), {"ID", "M_ID", "VAL", "FLAG", "WHEN_", "MEMO"});
        detail->setGenerator(QStringLiteral("SEQ_D"), QStringLiteral("ID"));
        detail->addField(QStringLiteral("ID"), FieldType::Integer);
        detail->addField(QStringLiteral("M_ID"), FieldType::Integer);
        detail->addField(QStringLiteral("VAL"), FieldType::Decimal).setDisplayFormat(QStringLiteral("#,##0.00"));
        detail->addField(QStringLiteral("FLAG"), FieldType::Boolean).setBoolTexts(QStringLiteral("Ja"), QStringLiteral("Nein"));
        detail->addField(QStringLiteral("WHEN_"), FieldType::DateTime);
        detail->addField(QStringLiteral("MEMO"), FieldType::Memo);
        detail->addCalcField(QStringLiteral("DOUBLE_VAL"), FieldType::Decimal);
        detail->onCalcFields = [](DataSet& d) {
            if (!d.fieldByName(QStringLiteral("VAL")).isNull())
                d.fieldByName(QStringLiteral("DOUBLE_VAL")).setAsFloat(d.fieldByName(QStringLiteral("VAL")).asFloat() * 2);
        };
        detail->setMasterSource(msrc.get());
        detail->setParam(QStringLiteral("MINID"), 0);
        dsrc = std::make_unique<DataSource>(detail.get());
    }

    void exec(const char* sql)
    {
        fb::Statement s(&conn, tra.get());
        s.prepare(QString::fromUtf8(sql));
        s.execute();
        tra->commit();
    }
    qint64 count(const QString& sql)
    {
        // a second connection sees only what was committed
        fb::Connection other;
        other.setDatabaseName(conn.databaseName());
        other.open();
        fb::Transaction t(&other);
        fb::Statement s(&other, &t);
        s.prepare(sql);
        s.execute();
        s.fetch();
        return s.value(0).toInt64();
    }
    QStringList names()
    {
        QStringList out;
        for (int i = 0; i < master->recordCount(); ++i)
            out << master->rowValue(i, 1).toString();
        return out;
    }

    ScriptedDialogs dialogs;
    fb::Connection conn;
    std::unique_ptr<fb::Transaction> tra;
    std::unique_ptr<DataSet> master, detail;
    std::unique_ptr<DataSource> msrc, dsrc;
};

struct RecordingLink : DataLink {
    QStringList* log;
    QString pending;
    Field* target = nullptr;
    explicit RecordingLink(QStringList* l) : log(l) {}
    void activeChanged() override { *log << QStringLiteral("active"); }
    void dataSetChanged() override { *log << QStringLiteral("changed"); }
    void dataSetScrolled() override { *log << QStringLiteral("scrolled"); }
    void recordChanged(Field* f) override { *log << QStringLiteral("record:") + (f ? f->name() : QString()); }
    void editingChanged() override { *log << QStringLiteral("editing"); }
    void updateData() override
    {
        *log << QStringLiteral("updateData");
        if (target && !pending.isEmpty())
            target->setAsString(pending);
    }
};

TEST_F(DataSetTest, OpenReadsInGermanCollationAndMastersDriveDetails)
{
    master->open();
    detail->open();
    EXPECT_EQ(names(), (QStringList{"Apfel", "Ärger", "Öl", "Zebra"}));
    EXPECT_TRUE(master->bof());
    EXPECT_EQ(detail->recordCount(), 2); // Apfel has two rows
    master->next();
    EXPECT_EQ(detail->recordCount(), 0); // Ärger none
    master->next();
    ASSERT_EQ(detail->recordCount(), 1); // Öl one
    EXPECT_EQ(detail->fieldByName(QStringLiteral("DOUBLE_VAL")).asDecimal(), fb::Decimal(70000, 4));
    // a parameter that matches no master field keeps the caller's value
    detail->close();
    detail->setParam(QStringLiteral("MINID"), 11);
    master->first();
    detail->open();
    EXPECT_EQ(detail->recordCount(), 0); // rows 10 and 11 are not above 11
    // re-read on every master move, also back to the same key
    exec("INSERT INTO D (ID, M_ID, VAL) VALUES (13, 2, 4.5)");
    master->next();
    master->prior();
    EXPECT_EQ(detail->recordCount(), 1);
}

TEST_F(DataSetTest, CursorFlags)
{
    master->open();
    EXPECT_TRUE(master->bof());
    EXPECT_FALSE(master->eof());
    master->next();
    EXPECT_FALSE(master->bof());
    master->last();
    EXPECT_TRUE(master->eof());
    EXPECT_EQ(master->recNo(), 3);
    master->next();
    EXPECT_EQ(master->recNo(), 3);
    master->first();
    master->prior();
    EXPECT_TRUE(master->bof());
    EXPECT_EQ(master->recNo(), 0);
    detail->open();
    master->next(); // Ärger: empty detail
    EXPECT_TRUE(detail->bof());
    EXPECT_TRUE(detail->eof());
    EXPECT_TRUE(detail->isEmpty());
}

TEST_F(DataSetTest, NewRecordAndPostRunInOrder)
{
    QStringList log;
    master->open();
    RecordingLink link(&log);
    link.setDataSource(msrc.get());
    master->fieldByName(QStringLiteral("NOTE")).setDefaultExpression(QStringLiteral("neu"));
    master->onNewRecord = [&](DataSet& d) {
        log << QStringLiteral("new id=%1 note=%2").arg(d.fieldByName(QStringLiteral("ID")).asString(),
                                                        d.fieldByName(QStringLiteral("NOTE")).asString());
        EXPECT_EQ(d.state(), State::Insert);
    };
    master->beforePost = [&](DataSet&) {
        log << QStringLiteral("beforePost ") + QString::number(count(QStringLiteral("SELECT COUNT(*) FROM M")));
    };
    master->afterPost = [&](DataSet&) {
        log << QStringLiteral("afterPost ") + QString::number(count(QStringLiteral("SELECT COUNT(*) FROM M")));
    };
    master->append();
    link.target = &master->fieldByName(QStringLiteral("NAME"));
    link.pending = QStringLiteral("Neu");
    log.clear();
    master->post();
    EXPECT_EQ(log, (QStringList{"updateData", "record:NAME", "beforePost 4", "editing", "changed", "afterPost 5"}));
    EXPECT_EQ(master->state(), State::Browse);
    EXPECT_EQ(master->fieldByName(QStringLiteral("ID")).asInteger(), 100);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE ID = 100 AND NOTE = 'neu'")), 1);
}

TEST_F(DataSetTest, NewRecordHandlerMayCancelTheInsertion)
{
    master->open();
    master->moveTo(2);
    master->onNewRecord = [](DataSet&) { throw Abort(); };
    EXPECT_THROW(master->insert(), Abort);
    EXPECT_EQ(master->state(), State::Browse);
    EXPECT_EQ(master->recordCount(), 4);
    EXPECT_EQ(master->recNo(), 2);
    EXPECT_EQ(master->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Öl"));
}

TEST_F(DataSetTest, RefusalsKeepTheRecordInEditingAndCommitNothing)
{
    master->open();
    // before post abandons silently
    master->edit();
    master->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Birne"));
    master->beforePost = [](DataSet&) { throw Abort(); };
    EXPECT_THROW(master->post(), Abort);
    EXPECT_EQ(master->state(), State::Edit);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    master->beforePost = nullptr;
    // the database refuses: its own text is shown
    master->fieldByName(QStringLiteral("NAME")).clear();
    EXPECT_THROW(master->post(), Abort);
    EXPECT_EQ(master->state(), State::Edit);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QStringLiteral("validation error for column \"M\".\"NAME\"")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NAME = 'Apfel'")), 1);
    master->cancel();
    EXPECT_EQ(master->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Apfel"));
}

// A commit that fails (the disk is full) must not leave the row in the transaction: the
// retry would meet it as a duplicate and the next commit would save what was cancelled.
TEST_F(DataSetTest, AFailedCommitLeavesNothingPendingSoARetrySavesOnceAndACancelDropsIt)
{
    // the commit fails while the session says the disk is full
    exec("CREATE EXCEPTION E_VOLL 'Platte voll (Test)'");
    exec("CREATE TRIGGER T_VOLL ON TRANSACTION COMMIT AS BEGIN "
         "IF (RDB$GET_CONTEXT('USER_SESSION', 'VOLL') = '1') THEN EXCEPTION E_VOLL; END");
    auto diskFull = [&](bool full) {
        fb::Statement s(&conn, tra.get());
        s.prepare(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'VOLL', ?) FROM RDB$DATABASE"));
        s.setParam(0, Value(QString::number(full)));
        s.execute();
        s.fetch();
        s.closeCursor();
    };
    // what the data sets' own transaction holds, committed or not
    auto pending = [&](const char* name) {
        fb::Statement s(&conn, tra.get());
        s.prepare(QStringLiteral("SELECT COUNT(*) FROM M WHERE NAME = ?"));
        s.setParam(0, Value(QString::fromUtf8(name)));
        s.execute();
        s.fetch();
        const qint64 n = s.value(0).toInt64();
        s.closeCursor();
        return n;
    };
    master->open();
    auto failsOnce = [&](const std::function<void()>& write) {
        const qsizetype shown = dialogs.messages().size();
        diskFull(true);
        EXPECT_THROW(write(), Abort);
        diskFull(false);
        ASSERT_EQ(dialogs.messages().size(), shown + 1);
        EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("Platte voll (Test)"))) << dialogs.messages().last().toStdString();
    };

    // a new record: kept in the window, not in the transaction; saved again, once
    master->insert();
    master->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Birne"));
    failsOnce([&] { master->post(); });
    EXPECT_EQ(master->state(), State::Insert);
    EXPECT_EQ(pending("Birne"), 0);
    master->post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NAME = 'Birne'")), 1);

    // a change cancelled after the failure is not saved by the next commit
    master->insert();
    master->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Kirsche"));
    failsOnce([&] { master->post(); });
    master->cancel();
    EXPECT_TRUE(master->locate(QStringLiteral("NAME"), Value(QStringLiteral("Zebra"))));
    master->edit();
    master->fieldByName(QStringLiteral("NOTE")).setAsString(QStringLiteral("neu"));
    failsOnce([&] { master->post(); });
    master->cancel();
    // ...nor a delete that failed
    failsOnce([&] { master->remove(); });
    EXPECT_EQ(master->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Zebra"));

    EXPECT_TRUE(master->locate(QStringLiteral("NAME"), Value(QStringLiteral("Apfel"))));
    master->edit();
    master->fieldByName(QStringLiteral("NOTE")).setAsString(QStringLiteral("rot"));
    master->post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NAME = 'Kirsche'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NAME = 'Zebra' AND NOTE IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NOTE = 'rot'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M")), 5);
}

TEST_F(DataSetTest, TextsAreKeptAsTheDatabaseCanHoldThem)
{
    master->open();
    master->edit();
    Field& note = master->fieldByName(QStringLiteral("NOTE"));
    Field& name = master->fieldByName(QStringLiteral("NAME"));
    note.setAsString(QString());
    EXPECT_TRUE(note.isNull());
    note.setAsString(QStringLiteral("abcdefgh"));
    EXPECT_EQ(note.asString(), QStringLiteral("abcde")); // cut at the field's size
    try {
        name.setAsString(QStringLiteral("Preis 5 €"));
        ADD_FAILURE() << "euro sign accepted";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Name"))) << e.text().toStdString();
    }
    EXPECT_EQ(name.asString(), QStringLiteral("Apfel"));
    master->post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NOTE = 'abcde' AND NAME = 'Apfel'")), 1);
    master->edit();
    note.setAsString(QString());
    master->post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NOTE IS NULL")), 4);
}

TEST_F(DataSetTest, ValuesReadFromTheDatabaseComeAsTheirFieldsKeepThem)
{
    exec("INSERT INTO M (ID, NAME, NOTE) VALUES (5, 'Übel', '')");
    DataSet d(QStringLiteral("read"), &conn, tra.get());
    d.setSelectSQL(QStringLiteral("SELECT M.ID, M.NAME, M.NOTE, M.NAME AS SHORT, D.VAL FROM M LEFT JOIN D ON D.M_ID = M.ID "
                                  "WHERE M.ID IN (2, 5) ORDER BY M.ID, D.ID"));
    d.addField(QStringLiteral("ID"), FieldType::Integer);
    d.addField(QStringLiteral("NAME"), FieldType::Text).setSize(20);
    d.addField(QStringLiteral("NOTE"), FieldType::Text).setSize(5).setEmptyAsNull(true);
    d.addField(QStringLiteral("SHORT"), FieldType::Text).setSize(3);
    d.addField(QStringLiteral("VAL"), FieldType::Decimal).setScale(2);
    d.open();
    ASSERT_EQ(d.recordCount(), 3);
    struct Case {
        int row;
        const char* field;
        fb::Value want;
    };
    const Case cases[] = {
        {0, "ID", fb::Value(2)},
        {2, "NAME", fb::Value(QStringLiteral("Übel"))},           // Latin-1 text as stored
        {2, "NOTE", fb::Value()},                                 // empty text of an empty-as-NULL field
        {0, "NOTE", fb::Value()},
        {0, "SHORT", fb::Value(QStringLiteral("Apf"))},           // longer than the field: cut
        {2, "SHORT", fb::Value(QStringLiteral("Übe"))},
        {1, "VAL", fb::Value(fb::Decimal(250, 2))},               // to the field's scale
        {2, "VAL", fb::Value()},
    };
    for (const Case& c : cases) {
        const fb::Value v = d.rowValue(c.row, d.fieldByName(QString::fromLatin1(c.field)).index());
        EXPECT_EQ(v, c.want) << c.row << " " << c.field << " " << v.toString().toStdString();
        EXPECT_EQ(v.type(), c.want.type()) << c.row << " " << c.field;
    }
}

TEST_F(DataSetTest, FieldChangeHandlersFireOnEveryAssignmentAfterRecalculating)
{
    master->open();
    detail->open();
    QStringList log;
    Field& val = detail->fieldByName(QStringLiteral("VAL"));
    val.setOnChange([&](Field& f) {
        log << f.asString() + QLatin1Char('/') + f.dataSet()->fieldByName(QStringLiteral("DOUBLE_VAL")).asString();
    });
    detail->edit();
    val.setAsString(QStringLiteral("2"));
    val.setAsString(QStringLiteral("2"));
    val.clear();
    EXPECT_EQ(log, (QStringList{"2/4", "2/4", "/"}));
    // bad text changes nothing and runs no handler
    val.setAsString(QStringLiteral("1,5"));
    log.clear();
    EXPECT_THROW(val.setAsString(QStringLiteral("zwei")), DataError);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(val.asString(), QStringLiteral("1.5"));
    // a handler refusing the value: the value does not stay
    val.setOnChange([](Field& f) {
        if (f.asFloat() > 10)
            throw Abort();
    });
    EXPECT_THROW(val.setAsFloat(11), Abort);
    EXPECT_EQ(val.asString(), QStringLiteral("1.5"));
    val.setOnChange([](Field&) { throw DataError(QStringLiteral("nein")); });
    EXPECT_THROW(val.setAsFloat(5), DataError);
    EXPECT_EQ(val.asString(), QStringLiteral("1.5"));
    val.setOnChange(nullptr);
    EXPECT_EQ(detail->fieldByName(QStringLiteral("DOUBLE_VAL")).asString(), QStringLiteral("3"));
}

TEST_F(DataSetTest, DefaultsAndGeneratorFillANewDetail)
{
    const QDateTime fixed(QDate(2024, 2, 29), QTime(9, 30), Qt::UTC);
    Clock::setSource([&] { return fixed; });
    master->open();
    detail->open();
    detail->fieldByName(QStringLiteral("WHEN_")).setDefaultExpression(QStringLiteral("current_timestamp"));
    detail->fieldByName(QStringLiteral("FLAG")).setDefaultExpression(QStringLiteral("Nein"));
    detail->fieldByName(QStringLiteral("VAL")).setDefaultExpression(QStringLiteral("0,3000"));
    detail->onNewRecord = [&](DataSet& d) { d.fieldByName(QStringLiteral("M_ID")).setValue(master->fieldByName(QStringLiteral("ID")).value()); };
    detail->append();
    EXPECT_EQ(detail->fieldByName(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(detail->fieldByName(QStringLiteral("WHEN_")).asDateTime(), fixed);
    EXPECT_FALSE(detail->fieldByName(QStringLiteral("FLAG")).asBoolean());
    EXPECT_FALSE(detail->fieldByName(QStringLiteral("FLAG")).isNull());
    EXPECT_EQ(detail->fieldByName(QStringLiteral("VAL")).displayText(), QStringLiteral("0,30"));
    EXPECT_EQ(detail->recordCount(), 3);
    detail->fieldByName(QStringLiteral("MEMO")).setAsString(QStringLiteral("Bemerkung mit ä"));
    detail->post();
    Clock::setSource(nullptr);
    detail->close();
    detail->open();
    EXPECT_TRUE(detail->locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(detail->fieldByName(QStringLiteral("MEMO")).asString(), QStringLiteral("Bemerkung mit ä"));
    EXPECT_EQ(detail->fieldByName(QStringLiteral("WHEN_")).asDateTime(), fixed);
}

TEST_F(DataSetTest, TypedNumbersAreReadTheGermanWayAndNeverSilentlyChanged)
{
    // expected value per field kind: the stored decimal as plain text, or "!" for refused
    struct Case {
        const char* in;
        const char* integer; // INTEGER column
        const char* whole;   // DECIMAL(18,0)
        const char* two;
        const char* four;
    };
    const Case cases[] = {
        {"6.700", "6700", "6700", "6700.00", "6700.0000"},
        {"1.000", "1000", "1000", "1000.00", "1000.0000"},
        {"-1.000", "-1000", "-1000", "-1000.00", "-1000.0000"},
        {"1.234.567", "1234567", "1234567", "1234567.00", "1234567.0000"},
        {"12.345,5", "!", "!", "12345.50", "12345.5000"},
        {"0.35", "!", "!", "0.35", "0.3500"},
        {"12.5", "!", "!", "12.50", "12.5000"},
        {"0.350", "!", "!", "0.35", "0.3500"},
        {"1.2345", "!", "!", "1.23", "1.2345"},
        {"6,7", "!", "!", "6.70", "6.7000"},
        {"6,0", "6", "6", "6.00", "6.0000"},
        {"2147483648", "!", "2147483648", "2147483648.00", "2147483648.0000"},
    };
    master->open();
    detail->open();
    detail->edit();
    Field& integer = detail->fieldByName(QStringLiteral("M_ID"));
    Field& val = detail->fieldByName(QStringLiteral("VAL"));
    for (const Case& c : cases) {
        const QString in = QString::fromLatin1(c.in);
        struct Kind {
            Field* f;
            int scale;
            const char* expected;
        };
        for (const Kind& k : {Kind{&integer, 0, c.integer}, Kind{&val, 0, c.whole}, Kind{&val, 2, c.two}, Kind{&val, 4, c.four}}) {
            if (k.f == &val)
                val.setScale(k.scale);
            k.f->clear();
            const QString label = in + QStringLiteral(" as ") + k.f->name() + QString::number(k.scale);
            if (QLatin1String(k.expected) == QLatin1String("!")) {
                try {
                    k.f->setAsString(in);
                    ADD_FAILURE() << label.toStdString() << " accepted as " << k.f->value().toString().toStdString();
                } catch (const ds::DataError& e) {
                    EXPECT_TRUE(e.text().contains(QStringLiteral("\"%1\"").arg(k.f->name()))) << e.text().toStdString();
                }
                EXPECT_TRUE(k.f->isNull()) << label.toStdString();
            } else {
                k.f->setAsString(in);
                const QString got = k.f == &integer ? QString::number(k.f->asInteger()) : k.f->asDecimal().toString();
                EXPECT_EQ(got, QLatin1String(k.expected)) << label.toStdString();
            }
        }
    }
    val.setScale(4);
    detail->cancel();
}

TEST_F(DataSetTest, EditOnEmptyInsertsAndDeleteWhileInsertingDiscards)
{
    master->open();
    detail->open();
    master->next(); // Ärger has no details
    detail->onNewRecord = [&](DataSet& d) { d.fieldByName(QStringLiteral("M_ID")).setValue(master->fieldByName(QStringLiteral("ID")).value()); };
    detail->edit();
    EXPECT_EQ(detail->state(), State::Insert);
    detail->remove();
    EXPECT_EQ(detail->state(), State::Browse);
    EXPECT_TRUE(detail->isEmpty());
    master->first();
    detail->remove();
    EXPECT_EQ(detail->recordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM D")), 2);
}

TEST_F(DataSetTest, MovingAwayFromAnUntouchedNewRecordLandsOnTheChosenRow)
{
    master->open();
    master->moveTo(1);
    master->insert(); // new row at position 1, Ärger moves to 2
    master->moveTo(3); // Öl as shown while inserting
    EXPECT_EQ(master->state(), State::Browse);
    EXPECT_EQ(master->recordCount(), 4);
    EXPECT_EQ(master->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Öl"));
}

TEST_F(DataSetTest, PendingControlInputIsPostedBeforeAMove)
{
    QStringList log;
    master->open();
    RecordingLink link(&log);
    link.setDataSource(msrc.get());
    master->edit();
    link.target = &master->fieldByName(QStringLiteral("NOTE"));
    link.pending = QStringLiteral("x");
    master->next();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M WHERE NAME = 'Apfel' AND NOTE = 'x'")), 1);
}

TEST_F(DataSetTest, LocateByPrefixIgnoringCase)
{
    master->open();
    const LocateOptions opt{true, true};
    EXPECT_TRUE(master->locate(QStringLiteral("NAME"), QStringLiteral("ä"), opt));
    EXPECT_EQ(master->recNo(), 1);
    EXPECT_FALSE(master->locateNext(QStringLiteral("NAME"), QStringLiteral("ä"), opt));
    EXPECT_EQ(master->recNo(), 1);
    EXPECT_TRUE(master->locate(QStringLiteral("NAME"), QStringLiteral("z"), opt));
    EXPECT_EQ(master->recNo(), 3);
    EXPECT_FALSE(master->locate(QStringLiteral("NAME"), QStringLiteral("x"), opt));
    EXPECT_EQ(master->recNo(), 3);
    EXPECT_TRUE(master->locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(master->recNo(), 0);
}

TEST_F(DataSetTest, FilterHookHidesRows)
{
    master->open();
    master->onFilterRecord = [](DataSet& d) { return d.fieldByName(QStringLiteral("ID")).asInteger() % 2 == 0; };
    master->setFiltered(true);
    EXPECT_EQ(names(), (QStringList{"Apfel", "Ärger"}));
    master->setFiltered(false);
    EXPECT_EQ(master->recordCount(), 4);
}

TEST_F(DataSetTest, RefilterKeepsTheRecordOrGoesToTheNextThatPasses)
{
    // rows in order: Apfel (2), Ärger (4), Öl (3), Zebra (1)
    QSet<qint64> hidden;
    master->onFilterRecord = [&hidden](DataSet& d) { return !hidden.contains(d.fieldByName(QStringLiteral("ID")).asInteger()); };
    master->setFiltered(true);
    struct Case {
        const char* name;
        QSet<qint64> before;
        const char* current;
        QSet<qint64> after;
        QStringList rows;
        const char* want; // null: no record
        int details;      // the measurements of the record that became current
    };
    const Case cases[] = {
        {"still passes", {}, "Öl", {1}, {"Apfel", "Ärger", "Öl"}, "Öl", 1},
        {"hidden: the next that passes", {}, "Apfel", {2, 4}, {"Öl", "Zebra"}, "Öl", 1},
        {"hidden, none after it: the last", {}, "Öl", {1, 3}, {"Apfel", "Ärger"}, "Ärger", 0},
        {"shown again: stays", {4}, "Öl", {}, {"Apfel", "Ärger", "Öl", "Zebra"}, "Öl", 1},
        {"all hidden", {}, "Apfel", {1, 2, 3, 4}, {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        hidden = c.before;
        master->close();
        master->open();
        ASSERT_TRUE(master->locate(QStringLiteral("NAME"), QString::fromUtf8(c.current))) << c.name;
        detail->open();
        hidden = c.after;
        master->refilter();
        EXPECT_EQ(names(), c.rows) << c.name;
        if (c.want)
            EXPECT_EQ(master->fieldByName(QStringLiteral("NAME")).asString(), QString::fromUtf8(c.want)) << c.name;
        else
            EXPECT_EQ(master->recNo(), -1) << c.name;
        EXPECT_EQ(detail->recordCount(), c.details) << c.name;
    }
    // a record being edited is not moved away from
    hidden.clear();
    master->close();
    master->open();
    master->edit();
    EXPECT_THROW(master->refilter(), DataError);
    EXPECT_EQ(master->state(), State::Edit);
    master->cancel();
}

TEST_F(DataSetTest, DataSourceReportsStateAndSwitchesDataSet)
{
    QStringList states;
    msrc->onStateChange = [&](DataSource& s) { states << QString::number(int(s.state())); };
    master->open();
    master->edit();
    master->cancel();
    master->close();
    EXPECT_EQ(states, (QStringList{"1", "2", "1", "0"}));
    master->open();
    detail->open();
    DataSource sw(master.get());
    QStringList log;
    RecordingLink link(&log);
    link.setDataSource(&sw);
    sw.setDataSet(detail.get());
    EXPECT_EQ(log, (QStringList{"active", "changed"}));
    EXPECT_EQ(link.dataSet(), detail.get());
}

TEST_F(DataSetTest, AutoEditOffKeepsControlsFromEditing)
{
    master->open();
    RecordingLink link(new QStringList);
    link.setDataSource(msrc.get());
    msrc->setAutoEdit(false);
    EXPECT_FALSE(link.edit());
    msrc->setAutoEdit(true);
    EXPECT_TRUE(link.edit());
    EXPECT_EQ(master->state(), State::Edit);
    master->cancel();
    delete link.log;
}

TEST_F(DataSetTest, ClosingTheConnectionClosesDataSets)
{
    master->open();
    detail->open();
    conn.close();
    EXPECT_FALSE(master->isActive());
    EXPECT_FALSE(detail->isActive());
    conn.open();
    master->open();
    EXPECT_EQ(master->recordCount(), 4);
}

TEST_F(DataSetTest, ModelShowsFormattedRowsAndFollowsTheDataSet)
{
    master->open();
    detail->open();
    DataSetModel model(dsrc.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("2,50"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("M_ID"));
    master->next();
    EXPECT_EQ(model.rowCount(), 0);
    master->first();
    detail->onNewRecord = [&](DataSet& d) { d.fieldByName(QStringLiteral("M_ID")).setAsInteger(2); };
    detail->append();
    EXPECT_EQ(model.rowCount(), 3);
    detail->fieldByName(QStringLiteral("VAL")).setAsString(QStringLiteral("1.234,5"));
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), QStringLiteral("1.234,50"));
    detail->cancel();
    EXPECT_EQ(model.rowCount(), 2);
    DataSetModel mm(msrc.get());
    EXPECT_EQ(mm.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

TEST_F(DataSetTest, QueryReadsByPosition)
{
    Query q(&conn, tra.get());
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM D WHERE M_ID = :m AND ID != :id"));
    q.setParam(0, 2);
    q.setParam(1, 10);
    q.exec();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.close();
    q.setParam(0, 3);
    q.exec();
    EXPECT_EQ(q.value(0).toInt(), 1);
}

} // namespace
