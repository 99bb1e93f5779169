#include "common/test_env.h"
#include "db/fb/fbapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using fb::Connection;
using fb::Decimal;
using fb::Statement;
using fb::Transaction;
using fb::Value;

namespace {

class FbApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testenv::freshPath(QStringLiteral("api test.fdb"));
        conn.setDatabaseName(path);
        conn.createDatabase();
        tra = std::make_unique<Transaction>(&conn);
        exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), AMOUNT DECIMAL(18,4),"
             " NUM DECIMAL(18,0), SMALL SMALLINT, BIG BIGINT, WHEN_ TIMESTAMP, MEMO BLOB SUB_TYPE TEXT, D DOUBLE PRECISION)");
    }
    void exec(const char* sql)
    {
        Statement s(&conn, tra.get());
        s.prepare(QString::fromUtf8(sql));
        s.execute();
        tra->commit();
    }
    QString path;
    Connection conn;
    std::unique_ptr<Transaction> tra;
};

TEST_F(FbApi, NewFileHasDialect3AndLatin1)
{
    Statement s(&conn, tra.get());
    s.prepare(QStringLiteral("SELECT MON$SQL_DIALECT, (SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE) FROM MON$DATABASE"));
    s.execute();
    ASSERT_TRUE(s.fetch());
    EXPECT_EQ(s.value(0).toInt(), 3);
    EXPECT_EQ(s.value(1).toString().trimmed(), QStringLiteral("ISO8859_1"));
}

TEST_F(FbApi, TypedValuesRoundTripExactly)
{
    Statement ins(&conn, tra.get());
    ins.prepare(QStringLiteral("INSERT INTO T (ID, NAME, AMOUNT, NUM, SMALL, BIG, WHEN_, MEMO, D) "
                               "VALUES (:ID, :NAME, :AMOUNT, :NUM, :SMALL, :BIG, :WHEN_, :MEMO, :D)"));
    EXPECT_EQ(ins.paramNames(), (QStringList{"ID", "NAME", "AMOUNT", "NUM", "SMALL", "BIG", "WHEN_", "MEMO", "D"}));
    const QDateTime when = fb::wallClock(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    const QString longMemo = QString(100000, QChar(0xE4)); // ä, past one blob segment
    ins.setParam(QStringLiteral("id"), 1);
    ins.setParam(QStringLiteral("NAME"), QStringLiteral("Größe"));
    ins.setParam(QStringLiteral("AMOUNT"), Decimal(12345678901234, 4)); // 1234567890.1234
    ins.setParam(QStringLiteral("NUM"), QStringLiteral("12"));          // text converted by the engine
    ins.setParam(QStringLiteral("SMALL"), 1);
    ins.setParam(QStringLiteral("BIG"), qint64(9000000000000000000LL));
    ins.setParam(QStringLiteral("WHEN_"), when);
    ins.setParam(QStringLiteral("MEMO"), longMemo);
    ins.setParam(QStringLiteral("D"), 0.1);
    ins.execute();
    EXPECT_EQ(ins.rowsAffected(), 1);
    ins.setParam(QStringLiteral("ID"), 2);
    for (const char* n : {"NAME", "AMOUNT", "NUM", "SMALL", "BIG", "WHEN_", "MEMO", "D"})
        ins.setParam(QString::fromLatin1(n), Value());
    ins.execute();
    tra->commit();

    Statement sel(&conn, tra.get());
    sel.prepare(QStringLiteral("SELECT ID, NAME, AMOUNT, NUM, SMALL, BIG, WHEN_, MEMO, D FROM T ORDER BY ID"));
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value(0).toInt(), 1);
    EXPECT_EQ(sel.value(1).toString(), QStringLiteral("Größe"));
    ASSERT_EQ(sel.value(2).type(), Value::Type::Decimal);
    EXPECT_EQ(sel.value(2).toDecimal(4).raw(), 12345678901234);
    ASSERT_EQ(sel.value(3).type(), Value::Type::Decimal);
    EXPECT_EQ(sel.value(3).toDecimal(0).raw(), 12);
    EXPECT_EQ(sel.value(4).type(), Value::Type::Int);
    EXPECT_EQ(sel.value(5).toInt64(), 9000000000000000000LL);
    EXPECT_EQ(sel.value(6).toDateTime(), when);
    EXPECT_EQ(sel.value(7).toString(), longMemo);
    EXPECT_DOUBLE_EQ(sel.value(8).toDouble(), 0.1);
    ASSERT_TRUE(sel.fetch());
    for (int i = 1; i < sel.columnCount(); ++i)
        EXPECT_TRUE(sel.value(i).isNull()) << i;
    EXPECT_FALSE(sel.fetch());
    EXPECT_EQ(sel.column(2).name, QStringLiteral("AMOUNT"));
}

// One prepared insert, rows that leave different columns empty and give others as other
// kinds of value (a NULL keeps the last row's description of its column).
TEST_F(FbApi, RowsMixingEmptyAndFilledParametersKeepTheirValues)
{
    Statement ins(&conn, tra.get());
    ins.prepare(QStringLiteral("INSERT INTO T (ID, NAME, AMOUNT, SMALL, WHEN_, MEMO) VALUES (?, ?, ?, ?, ?, ?)"));
    const QDateTime when = fb::wallClock(QDate(2024, 9, 3), QTime(7, 0, 1));
    const std::vector<std::vector<Value>> rows = {
        {Value(1), Value(QStringLiteral("ä")), Value(Decimal(1234, 4)), Value(), Value(when), Value()},
        {Value(2), Value(), Value(), Value(qint64(1)), Value(), Value(QStringLiteral("Bemerkung"))},
        {Value(3), Value(QStringLiteral("zehn Zchn.")), Value(Decimal(5, 1)), Value(), Value(), Value()},
        {Value(4), Value(), Value(2.5), Value(QStringLiteral("7")), Value(when), Value(QString(40000, QLatin1Char('x')))},
        {Value(5), Value(), Value(), Value(), Value(), Value()},
    };
    for (const auto& row : rows) {
        for (int c = 0; c < int(row.size()); ++c)
            ins.setParam(c, row[size_t(c)]);
        ins.execute();
    }
    tra->commit();
    Statement sel(&conn, tra.get());
    sel.prepare(QStringLiteral("SELECT ID, NAME, AMOUNT, SMALL, WHEN_, MEMO FROM T ORDER BY ID"));
    sel.execute();
    const char* expected[] = {
        "1|ä|0.1234||2024-09-03T07:00:01.000Z|",
        "2|||1||Bemerkung",
        "3|zehn Zchn.|0.5000|||",
        "4||2.5000|7|2024-09-03T07:00:01.000Z|40000",
        "5|||||",
    };
    for (const char* e : expected) {
        ASSERT_TRUE(sel.fetch());
        QStringList got;
        for (int c = 0; c < 6; ++c) {
            const Value v = sel.value(c);
            got << (v.isNull()                          ? QString()
                    : v.type() == Value::Type::DateTime ? v.toDateTime().toString(Qt::ISODateWithMs)
                    : c == 5 && v.toString().size() > 100 ? QString::number(v.toString().size())
                    : c == 2                            ? v.toDecimal(4).toString()
                                                        : v.toString());
        }
        EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromUtf8(e));
    }
    EXPECT_FALSE(sel.fetch());
}

TEST_F(FbApi, ErrorsCarryFirebirdText)
{
    struct Case {
        const char* sql;
        const char* expectedText;
        const char* sqlState;
    } cases[] = {
        {"INSERT INTO T (ID, NAME) VALUES (1, 'abcdefghijk')", "string right truncation", "22001"},
        {"INSERT INTO T (ID) VALUES (NULL)", "validation error for column \"T\".\"ID\"", "23000"},
        {"SELECT NOPE FROM T", "Column unknown", "42S22"},
    };
    for (const Case& c : cases) {
        Statement s(&conn, tra.get());
        try {
            s.prepare(QString::fromUtf8(c.sql));
            s.execute();
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.expectedText))) << e.text().toStdString();
            EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.sqlState)) << c.sql;
        }
        tra->rollback();
    }
}

TEST_F(FbApi, TextOutsideLatin1IsRefusedBeforeWriting)
{
    Statement ins(&conn, tra.get());
    ins.prepare(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)"));
    ins.setParam(0, 1);
    ins.setParam(1, QStringLiteral("5 €"));
    EXPECT_THROW(ins.execute(), fb::Error);
    tra->commit();
    Statement sel(&conn, tra.get());
    sel.prepare(QStringLiteral("SELECT COUNT(*) FROM T"));
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value(0).toInt(), 0);
}

TEST_F(FbApi, CloseReleasesEverythingAndSignals)
{
    int connects = 0, disconnects = 0;
    QObject::connect(&conn, &Connection::afterDisconnect, [&] { ++disconnects; });
    QObject::connect(&conn, &Connection::afterConnect, [&] { ++connects; });
    Statement sel(&conn, tra.get());
    sel.prepare(QStringLiteral("SELECT ID FROM T"));
    sel.execute();
    EXPECT_TRUE(tra->isActive());
    conn.close();
    EXPECT_FALSE(conn.isOpen());
    EXPECT_FALSE(tra->isActive());
    EXPECT_FALSE(sel.isPrepared());
    EXPECT_EQ(disconnects, 1);
    conn.close(); // closing a closed connection is silent
    EXPECT_EQ(disconnects, 1);
    conn.open();
    EXPECT_EQ(connects, 1);
    sel.prepare(QStringLiteral("SELECT ID FROM T"));
    sel.execute();
    EXPECT_FALSE(sel.fetch());
}

// Decimals never wrap around: a value that does not fit at a scale is refused, and
// comparing or shrinking across scales stays exact at the ends of the range.
TEST(DecimalArithmetic, OverflowIsRefusedNeverWrapped)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // the import's "1000000 GOhm": 10^16 at one place, wanted at four
    EXPECT_FALSE(Decimal(10000000000000000, 1).tryRescaled(4).has_value());
    EXPECT_THROW(Decimal(10000000000000000, 1).rescaled(4), fb::DecimalOverflow);
    EXPECT_THROW(Decimal(-18446744073709552, 1).rescaled(4), fb::DecimalOverflow);
    EXPECT_EQ(Decimal(922337203685477, 0).rescaled(4).raw(), 9223372036854770000);
    EXPECT_THROW(Decimal::fromInt(max / 10 + 1, 1), fb::DecimalOverflow);
    EXPECT_EQ(Decimal::fromInt(-(max / 10), 1).raw(), -(max / 10) * 10);
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e15, -1e15})
        EXPECT_THROW(Decimal::fromDouble(d, 4), fb::DecimalOverflow) << d;
    EXPECT_EQ(Decimal::fromDouble(-2.5, 0).raw(), -3);

    struct Shrink {
        Decimal in;
        int scale;
        qint64 raw;
    } shrinks[] = {
        {Decimal(min, 4), 0, -922337203685478},
        {Decimal(max, 4), 2, 92233720368547758},
        {Decimal(15, 1), 0, 2},
        {Decimal(-15, 1), 0, -2},
        {Decimal(max, 22), 4, 9},        // 0,000922...
        {Decimal(5000000000000000000, 23), 4, 1}, // exactly half of the last place
        {Decimal(max, 30), 4, 0},
    };
    for (const Shrink& c : shrinks)
        EXPECT_EQ(c.in.rescaled(c.scale).raw(), c.raw) << c.in.raw() << " / 10^" << c.in.scale() - c.scale;

    // a comparison whose finer scale would overflow
    EXPECT_GT(Decimal(max, 0), Decimal(1, 4));
    EXPECT_LT(Decimal(-max, 0), Decimal(-1, 4));
    EXPECT_LT(Decimal(min, 4), Decimal(-1, 0));
    EXPECT_GT(Decimal(1, 18), Decimal(0, 0));
    EXPECT_LT(Decimal(9, 0), Decimal(max, 18));
    EXPECT_GT(Decimal(10, 0), Decimal(max, 18));
    EXPECT_EQ(Decimal(10, 1), Decimal(1, 0));

    // a value with `ok` says it does not fit; without, it throws
    bool ok = true;
    EXPECT_EQ(Value(Decimal(max, 0)).toDecimal(4, &ok).raw(), 0);
    EXPECT_FALSE(ok);
    EXPECT_THROW(Value(Decimal(max, 0)).toDecimal(4), fb::DecimalOverflow);
    EXPECT_EQ(Value(1e300).toInt64(&ok), 0);
    EXPECT_FALSE(ok);
}

TEST(NamedParams, ConvertedOutsideQuotesAndComments)
{
    struct Case {
        QString in, out;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE ID =:ID AND X = :old_id", "SELECT * FROM T WHERE ID =? AND X = ?", {"ID", "OLD_ID"}},
        {"SELECT ':NOT' FROM T /* :NO */ WHERE A=:A -- :NO\n", "SELECT ':NOT' FROM T /* :NO */ WHERE A=? -- :NO\n", {"A"}},
        {"SELECT \"A:B\" FROM T WHERE ID = ?", "SELECT \"A:B\" FROM T WHERE ID = ?", {QString()}},
        {"INSERT INTO GRENZWERTE VALUES (:a,:b,:c,:d,:e, :f)", "INSERT INTO GRENZWERTE VALUES (?,?,?,?,?, ?)", {"A", "B", "C", "D", "E", "F"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(fb::convertNamedParams(c.in, &names), c.out);
        EXPECT_EQ(names, c.names);
    }
}

TEST(Attach, FailuresReportFirebirdText)
{
    const QString missing = testenv::freshPath(QStringLiteral("missing.fdb"));
    const QString notDb = testenv::freshPath(QStringLiteral("text.fdb"));
    QFile f(notDb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(20000, 'x'));
    f.close();
    struct Case {
        QString path;
        QString text;
    } cases[] = {
        {missing, QStringLiteral("I/O error during \"open\" operation for file")},
        {notDb, QStringLiteral("is not a valid database")},
        // never a network attachment, whatever the name looks like
        {QStringLiteral("localhost:") + missing, QString()},
    };
    for (const Case& c : cases) {
        Connection conn;
        conn.setDatabaseName(c.path);
        try {
            conn.open();
            ADD_FAILURE() << "attached " << c.path.toStdString();
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.text().contains(c.text)) << e.text().toStdString();
        }
        EXPECT_FALSE(conn.isOpen());
    }
}

TEST(Attach, RelativeNamesAreFilesInTheCurrentFolder)
{
    const QString path = testenv::freshPath(QStringLiteral("rel.fdb"));
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(QFileInfo(path).absolutePath());
    {
        Connection c;
        c.setDatabaseName(QStringLiteral("rel.fdb"));
        c.createDatabase();
    }
    EXPECT_TRUE(QFile::exists(path));
    Connection conn;
    conn.setDatabaseName(QStringLiteral("rel.fdb"));
    EXPECT_NO_THROW(conn.open());
    conn.close();
    QDir::setCurrent(oldDir);
}

TEST(Attach, FileHeldByAnotherProcessIsRefused)
{
    const QString path = testenv::freshPath(QStringLiteral("held.fdb"));
    {
        Connection c;
        c.setDatabaseName(path);
        c.createDatabase();
    }
    QProcess holder;
    holder.start(qEnvironmentVariable("OHMVISTA_TEST_HELPER"), {path});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("attached"));
    Connection conn;
    conn.setDatabaseName(path);
    EXPECT_THROW(conn.open(), fb::Error);
    holder.write("quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_NO_THROW(conn.open());
}


// Where the engine keeps its lock files: never in a folder another local user can prepare.
TEST(LockFolder, OwnFolderIsMadeAndForeignOnesAreRefused)
{
    const QString base = testenv::freshPath(QStringLiteral("lock"));
    const QString runtime = base + QStringLiteral("/run");
    const QString cache = base + QStringLiteral("/cache");
    QDir().mkpath(runtime);
    QString error;

    // The runtime folder when there is one, else the user's cache; made for the user alone.
    const QString inRuntime = fb::chooseLockFolder(runtime, cache, &error);
    EXPECT_EQ(inRuntime, runtime + QStringLiteral("/ohmvista-firebird"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const QString inCache = fb::chooseLockFolder(QString(), cache, &error);
    EXPECT_EQ(inCache, cache + QStringLiteral("/Ohmvista/firebird-lock"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(fb::chooseLockFolder(base + QStringLiteral("/fehlt"), cache, &error), inCache);
    for (const QString& dir : {inRuntime, inCache}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir.toStdString();
    }
    // An existing folder of the user's own is kept.
    EXPECT_EQ(fb::chooseLockFolder(runtime, cache, &error), inRuntime);
    EXPECT_TRUE(error.isEmpty());

    struct Case {
        const char* name;
        std::function<void(const QByteArray&)> prepare;
        const char* why;
    } cases[] = {
        {"symbolic link", [&](const QByteArray& p) { ASSERT_EQ(::symlink(QFile::encodeName(base).constData(), p.constData()), 0); },
         "symbolische Verknüpfung"},
        {"writable by others", [](const QByteArray& p) { ASSERT_EQ(::mkdir(p.constData(), 0777), 0); ASSERT_EQ(::chmod(p.constData(), 0777), 0); },
         "von anderen Benutzern beschrieben"},
        {"a file", [](const QByteArray& p) { QFile f(QFile::decodeName(p)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         "kein Ordner"},
        {"another user's", [](const QByteArray& p) {
             ASSERT_EQ(::mkdir(p.constData(), 0700), 0);
             if (::geteuid() != 0)
                 GTEST_SKIP() << "only root can give a folder away";
             ASSERT_EQ(::chown(p.constData(), 65534, 65534), 0);
         },
         "anderen Benutzer"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString run = base + QStringLiteral("/fremd%1").arg(++n);
        QDir().mkpath(run);
        const QString dir = run + QStringLiteral("/ohmvista-firebird");
        c.prepare(QFile::encodeName(dir));
        if (::testing::Test::IsSkipped())
            return;
        EXPECT_EQ(fb::chooseLockFolder(run, cache, &error), dir);
        EXPECT_TRUE(error.contains(dir)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << error.toStdString();
    }
}

} // namespace

namespace {

TEST(LoginName, ANameTheServerCannotTakeIsRefusedBeforeAnyContact)
{
    const struct {
        QString name;
        bool ok;
    } cases[] = {
        {QStringLiteral("PRUEFER"), true},
        {QString(31, QLatin1Char('a')), true},
        {QString(32, QLatin1Char('a')), false},
        {QStringLiteral("pruefer.nord@elektro-pruefdienst.example"), false},
        {QStringLiteral("\"") + QString(31, QLatin1Char('a')) + QStringLiteral("\""), true},
        {QString(16, QChar(0xFC)), false}, // 32 bytes on the wire
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("\u20ACuro"), false},
        {QStringLiteral("  "), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fb::loginNameProblem(c.name).isEmpty(), c.ok) << c.name.toStdString();
    EXPECT_TRUE(fb::loginNameProblem(QString(32, QLatin1Char('a'))).contains(QStringLiteral("höchstens 31 Zeichen")));

    // Refused before the client library sees it: a server name where nothing listens would
    // otherwise answer with a network error.
    Connection conn;
    conn.setDatabaseName(QStringLiteral("127.0.0.1/1:/nirgends.fdb"));
    fb::ConnectParams p;
    p.user = QStringLiteral("pruefer.nord@elektro-pruefdienst.example");
    conn.setParams(p);
    try {
        conn.open();
        ADD_FAILURE() << "attached";
    } catch (const fb::Error& e) {
        EXPECT_EQ(e.text(), fb::loginNameProblem(p.user));
        EXPECT_EQ(e.code(), 0);
    }
    EXPECT_FALSE(conn.isOpen());
}

} // namespace
