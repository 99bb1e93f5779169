#include "app/gui/appresources.h"
#include "app/gui/frmhilfe.h"
#include "app/gui/helpfile.h"
#include "common/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
}

// Where a program started from its build tree, a moved prefix or a system install finds
// its guide.
TEST(HelpFile, LookupOrder)
{
    const QString root = testenv::freshPath(QStringLiteral("hilfe-suche"));
    const QString dataDirs = root + QStringLiteral("/system");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDirs));
    struct Case {
        const char* name;
        QStringList files; // relative to root
        QString exeDir;    // relative to root
        QString found;     // relative to root, empty for none
    };
    const Case cases[] = {
        {"build tree", {"build/hilfe/index.html", "prefix/share/ohmvista/hilfe/index.html"}, "build",
         "build/hilfe/index.html"},
        {"installed under a prefix", {"prefix/share/ohmvista/hilfe/index.html"}, "prefix/bin",
         "prefix/share/ohmvista/hilfe/index.html"},
        {"system data folder", {"system/ohmvista/hilfe/index.html"}, "anywhere/bin", "system/ohmvista/hilfe/index.html"},
        {"none", {"prefix/share/ohmvista/hilfe/andere.html"}, "prefix/bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        for (const QString& f : c.files)
            touch(root + QLatin1Char('/') + f);
        QDir().mkpath(root + QLatin1Char('/') + c.exeDir);
        const QString found = findHelpFile(root + QLatin1Char('/') + c.exeDir);
        if (c.found.isEmpty())
            EXPECT_TRUE(found.isEmpty()) << found.toStdString();
        else
            EXPECT_EQ(found, QFileInfo(root + QLatin1Char('/') + c.found).canonicalFilePath());
    }
    qunsetenv("XDG_DATA_DIRS");
}

// The guide the build puts beside the program: German, its contents links lead to its
// sections, the style sheet it names is there.
TEST(HelpFile, GuideBesideTheProgram)
{
    const QString page = findHelpFile(QStringLiteral(OHMVISTA_EXE_DIR));
    ASSERT_FALSE(page.isEmpty());
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"de\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Ohmvista-Hilfe</title>")));

    QSet<QString> ids;
    for (const auto& m : QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(html))
        ids.insert(m.captured(1));
    for (const char* section : {"erste-schritte", "ablauf", "berichte", "sicherung", "stapelexport"})
        EXPECT_TRUE(ids.contains(QString::fromLatin1(section))) << section;
    for (const auto& m : QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).globalMatch(html)) {
        const QString target = m.captured(1);
        if (target.startsWith(QLatin1Char('#')))
            EXPECT_TRUE(ids.contains(target.mid(1))) << target.toStdString();
        else
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(page).dir().filePath(target))) << target.toStdString();
    }
}

TEST(HelpFile, ApplicationIconIsAValidSvg)
{
    QSvgRenderer icon(QStringLiteral(OHMVISTA_ICON));
    EXPECT_TRUE(icon.isValid());
    EXPECT_EQ(icon.defaultSize(), QSize(128, 128));
}

// Docks and task bars find the program's icon through the windows and its desktop entry.
TEST(HelpFile, WindowsCarryTheIconAndTheDesktopEntrysName)
{
    setDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("de.morlex.ohmvista"));
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(QSize(48, 48)).isNull());
}

// The guide in the program's own window: every window's section is an anchor of it, the
// search goes on from the last find, starts again at the top, and says so in German when
// a word is not there.
TEST(HelpWindow, SectionsAndSearch)
{
    const QString file = QStringLiteral(OHMVISTA_EXE_DIR) + QStringLiteral("/hilfe/index.html");
    TfrmHilfe::setGuideFileOverride(file);
    TfrmHilfe help;
    TfrmHilfe::setGuideFileOverride(QString());
    help.show();
    ASSERT_EQ(help.guideFile(), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> ids;
    for (const auto& m : QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(QString::fromUtf8(f.readAll())))
        ids.insert(m.captured(1));
    for (const QString& s : helpSections())
        EXPECT_TRUE(ids.contains(s)) << s.toStdString();

    help.editSuchen->setText(QStringLiteral("prüfplaketten"));
    QTest::keyClick(help.editSuchen, Qt::Key_Return);
    ASSERT_TRUE(help.browser->textCursor().hasSelection());
    EXPECT_EQ(help.browser->textCursor().selectedText(), QStringLiteral("Prüfplaketten"));
    const int first = help.browser->textCursor().position();
    help.btnWeiter->click();
    EXPECT_GT(help.browser->textCursor().position(), first);
    for (int i = 0; i < 100 && help.lbFund->text().isEmpty(); ++i)
        help.btnWeiter->click();
    EXPECT_EQ(help.lbFund->text(), QStringLiteral("Vom Anfang an weitergesucht."));
    EXPECT_EQ(help.browser->textCursor().position(), first);

    help.editSuchen->setText(QStringLiteral("Quantenfluss"));
    help.btnWeiter->click();
    EXPECT_EQ(help.lbFund->text(), QStringLiteral("„Quantenfluss“ kommt in der Hilfe nicht vor."));
    EXPECT_EQ(help.browser->textCursor().position(), first);
}

} // namespace
