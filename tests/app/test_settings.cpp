#include "app/core/settings.h"
#include "app/core/clock.h"
#include "common/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString confFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Morlex.conf");
}

// Puts a raw text under a value name, as another program (or a hand edit) would.
void storeRaw(const QString& name, const QString& text)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morlex"));
    s.setValue(QStringLiteral("Ohmvista/") + name, text);
    s.sync();
}

QStringList storedNames()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morlex"));
    s.beginGroup(QStringLiteral("Ohmvista"));
    return s.childKeys();
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override { testenv::clearSettings(); }
    TSettings settings;
};

TEST_F(Settings, FreshStoreGivesEveryDefaultAndWritesNothing)
{
    const QString common =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ohmvista");
    ASSERT_TRUE(common.startsWith(testenv::root()));
    EXPECT_EQ(settings.CommonPath(), common);

    struct Case {
        const char* property;
        QVariant value;
        QVariant expected;
    };
    const Case cases[] = {
        {"DBName", settings.DBName(), common + QStringLiteral("/OHMVISTA.FDB")},
        {"StyleName", settings.StyleName(), QStringLiteral("Windows")},
        {"KundeID", settings.KundeID(), 0},
        {"ObjektId", settings.ObjektId(), 0},
        {"PruefungID", settings.PruefungID(), 0},
        {"DbBackupPath", settings.DbBackupPath(), common},
        {"DefaultIntervallPruefling", settings.DefaultIntervallPruefling(), 12},
        {"MainWindowGeometry", settings.MainWindowGeometry(), QString()},
        {"MainWindowSplitter", settings.MainWindowSplitter(), 0},
        {"GridPrueflingeColumns", settings.GridPrueflingeColumns(), QString()},
        {"GridPruefungColumns", settings.GridPruefungColumns(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.property;
    EXPECT_TRUE(storedNames().isEmpty());
}

struct IntProperty {
    const char* valueName; // name in the store
    std::function<int(const TSettings&)> read;
    std::function<void(TSettings&, int)> write;
    int def;
};

const IntProperty kIntProperties[] = {
    {"KundeID", &TSettings::KundeID, &TSettings::setKundeID, 0},
    {"ObjektID", &TSettings::ObjektId, &TSettings::setObjektId, 0},
    {"PruefungID", &TSettings::PruefungID, &TSettings::setPruefungID, 0},
    {"DefaultIntervallPruefling", &TSettings::DefaultIntervallPruefling, &TSettings::setDefaultIntervallPruefling, 12},
    {"MainWindowSplitter", &TSettings::MainWindowSplitter, &TSettings::setMainWindowSplitter, 0},
};

TEST_F(Settings, IntegersThatAreNoDecimalNumberGiveTheDefault)
{
    struct Case {
        const char* stored;
        bool valid;
        int value;
    };
    const Case cases[] = {
        {"12x", false, 0},        {"", false, 0},          {"abc", false, 0},
        {"0x10", false, 0},       {"2147483648", false, 0}, {"1.5", false, 0},
        {"-5", true, -5},         {"42", true, 42},        {"-2147483648", true, -2147483647 - 1},
    };
    for (const IntProperty& p : kIntProperties) {
        for (const Case& c : cases) {
            storeRaw(QString::fromLatin1(p.valueName), QString::fromLatin1(c.stored));
            EXPECT_EQ(p.read(settings), c.valid ? c.value : p.def) << p.valueName << " stored as '" << c.stored << "'";
        }
    }
}

TEST_F(Settings, IntegersAreStoredAsDecimalTextUnderTheirExactNames)
{
    for (const IntProperty& p : kIntProperties)
        p.write(settings, -5);
    for (const IntProperty& p : kIntProperties)
        EXPECT_EQ(p.read(settings), -5) << p.valueName;

    QFile f(confFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("[Ohmvista]"));
    for (const IntProperty& p : kIntProperties)
        EXPECT_TRUE(lines.contains(QString::fromLatin1(p.valueName) + QStringLiteral("=-5"))) << p.valueName;
}

TEST_F(Settings, StringsKeepWhatWasStoredEvenWhenEmpty)
{
    storeRaw(QStringLiteral("DBName"), QString());
    EXPECT_EQ(settings.DBName(), QString());

    settings.setStyleName(QStringLiteral("Silver"));
    settings.setDbBackupPath(QStringLiteral("/srv/sicherung"));
    settings.setMainWindowGeometry(QStringLiteral("AdnQywADAAA="));
    settings.setGridPrueflingeColumns(QStringLiteral("ORT=200;NUMMER=105"));
    settings.setGridPruefungColumns(QString());
    QStringList names = storedNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"DBBackupPath", "DBName", "GridPrueflingeColumns", "GridPruefungColumns",
                                  "MainWindowGeometry", "windows"}));
    EXPECT_EQ(settings.MainWindowGeometry(), QStringLiteral("AdnQywADAAA="));
    EXPECT_EQ(settings.GridPrueflingeColumns(), QStringLiteral("ORT=200;NUMMER=105"));
    // A second store sees the values at once: nothing is cached.
    TSettings other;
    EXPECT_EQ(other.StyleName(), QStringLiteral("Silver"));
    EXPECT_EQ(other.DbBackupPath(), QStringLiteral("/srv/sicherung"));
    other.setKundeID(77);
    EXPECT_EQ(settings.KundeID(), 77);
}

} // namespace

TEST_F(Settings, DamagedFileIsPutAsideAndFreshSettingsAreSaved)
{
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    const QString aside = confFile() + QStringLiteral(".damaged-20260304-050607");
    const QByteArray garbage("\x00\xff\x13[Ohm\x00vista\nDBName\x00=\xfe\x01\x02", 21);
    {
        QFile f(confFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    const QString message = setAsideDamagedSettings();
    EXPECT_TRUE(message.contains(confFile())) << message.toStdString();
    EXPECT_TRUE(message.contains(aside)) << message.toStdString();
    EXPECT_FALSE(QFile::exists(confFile()));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);

    // Settings are written normally afterwards; a readable file is left alone.
    settings.setDBName(QStringLiteral("/daten/neu.fdb"));
    EXPECT_EQ(TSettings().DBName(), QStringLiteral("/daten/neu.fdb"));
    EXPECT_EQ(setAsideDamagedSettings(), QString());
    EXPECT_EQ(TSettings().DBName(), QStringLiteral("/daten/neu.fdb"));
    Clock::setSource({});
}

// What QSettings would read as empty is no first start either: a folder of that name, a
// link to nowhere or a file this user may not read (a link that loops stands in for one
// here, where the tests run as administrator). Each is put aside and named.
TEST_F(Settings, UnreadableFileFolderOrDanglingLinkIsNoFirstStart)
{
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    const QString aside = confFile() + QStringLiteral(".damaged-20260304-050607");
    const struct {
        const char* name;
        std::function<void()> make;
        const char* cause;
    } cases[] = {
        {"folder", [] { ASSERT_TRUE(QDir().mkpath(confFile())); }, "ist ein Ordner"},
        {"link to nowhere", [] { ASSERT_TRUE(QFile::link(confFile() + QStringLiteral(".fehlt"), confFile())); },
         "verweist auf eine Datei, die es nicht gibt"},
        {"unreadable", [] { ASSERT_EQ(::symlink(QFile::encodeName(confFile()).constData(), QFile::encodeName(confFile()).constData()), 0); },
         "kann nicht gelesen werden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(confFile());
        QDir(aside).removeRecursively();
        QFile::remove(aside);
        c.make();
        const QString message = setAsideDamagedSettings();
        EXPECT_TRUE(message.contains(QStringLiteral("„%1“ %2").arg(confFile(), QString::fromUtf8(c.cause)))) << message.toStdString();
        EXPECT_TRUE(message.contains(aside)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Es wird keine neue Datenbank angelegt"))) << message.toStdString();
        EXPECT_FALSE(QFileInfo(confFile()).exists() || QFileInfo(confFile()).isSymLink());
        EXPECT_TRUE(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
        // afterwards the settings are written as usual
        settings.setDBName(QStringLiteral("/daten/neu.fdb"));
        EXPECT_EQ(TSettings().DBName(), QStringLiteral("/daten/neu.fdb"));
        EXPECT_EQ(setAsideDamagedSettings(), QString());
    }
    QDir(aside).removeRecursively();
    QFile::remove(aside);
    Clock::setSource({});
}

TEST_F(Settings, MissingFileIsNoDamage)
{
    QFile::remove(confFile());
    EXPECT_EQ(setAsideDamagedSettings(), QString());
    EXPECT_FALSE(QFile::exists(confFile()));
}
