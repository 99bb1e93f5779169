import re
R='/work/wt-i24/'
def sub(path, old, new, count=1):
    s=open(R+path).read()
    assert old in s, (path, old[:60])
    s=s.replace(old,new,count)
    open(R+path,'w').write(s)

# main window: the menu item opens the help window
sub('src/ui/frmmain.cpp','#include "app/gui/helpfile.h"\n','#include "app/gui/frmhilfe.h"\n')
sub('src/ui/frmmain.cpp','#include <QDesktopServices>\n','')
s=open(R+'src/ui/frmmain.cpp').read()
i=s.index('TfrmMain::UrlOpener& urlOpener()')
j=s.index('}\n',i)+2
s=s[:i]+s[j:]
i=s.index('QUrl TfrmMain::helpUrl()')
j=s.index('void TfrmMain::Info1Click()')
s=s[:i]+'''void TfrmMain::OhmvistaHilfe1Click()
{
    // the guide in a window of the program, at its start
    showHelp(this);
}

'''+s[j:]
open(R+'src/ui/frmmain.cpp','w').write(s)
sub('src/ui/frmmain.h','''    // The help page's address and the way it is opened; tests replace the opener.
    static QUrl helpUrl();
    using UrlOpener = std::function<void(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);
''','')
sub('src/app/main.cpp','    setDesktopIdentity();\n','    setDesktopIdentity();\n    installHelpKey();\n')
sub('src/app/main.cpp','#include "app/gui/appresources.h"\n','#include "app/gui/appresources.h"\n#include "app/gui/frmhilfe.h"\n')

# tests
sub('tests/ui/test_menuwalk.cpp','''    QList<QUrl> opened;
    TfrmMain::setUrlOpener([&opened](const QUrl& u) { opened << u; });
''','')
sub('tests/ui/test_menuwalk.cpp','''        {"OhmvistaHilfe1", {Operation, {}, [&opened](TfrmMain*) {
             ASSERT_EQ(opened.size(), 1);
             EXPECT_EQ(opened.front(), TfrmMain::helpUrl());
         }}},''','''        {"OhmvistaHilfe1", {Operation, {}, [](TfrmMain* m) {
             auto* help = m->findChild<TfrmHilfe*>();
             ASSERT_NE(help, nullptr);
             EXPECT_TRUE(help->isVisible());
             EXPECT_FALSE(help->guideFile().isEmpty());
             help->close();
         }}},''')
sub('tests/ui/test_menuwalk.cpp','''    TfrmMain::setUrlOpener({});
    TPreviewExt::setModalRunner(nullptr);''','''    TPreviewExt::setModalRunner(nullptr);''')

sub('tests/ui/test_menuwalk.cpp','#include "frmmain_fixture.h"\n','#include "frmmain_fixture.h"\n\n#include "app/gui/frmhilfe.h"\n')
sub('tests/ui/test_menuwalk.cpp','#include <QDialog>\n','#include <QDialog>\n#include <QFile>\n#include <QTextDocument>\n')
sub('tests/ui/test_menuwalk.cpp','''    TfrmMain* w = create();
    // the windows that live for the whole run, as the start makes them''','''    TfrmMain* w = create();
    TfrmHilfe::setGuideFileOverride(QStringLiteral(OHMVISTA_HELP_FILE));
    // the windows that live for the whole run, as the start makes them''')
sub('tests/ui/test_menuwalk.cpp','''    TPreviewExt::setModalRunner(nullptr);
    report::setLayoutFileOverride(QString());''','''    TPreviewExt::setModalRunner(nullptr);
    TfrmHilfe::setGuideFileOverride(QString());
    report::setLayoutFileOverride(QString());''')
s=open(R+'tests/ui/test_menuwalk.cpp').read()
i=s.rindex('} // namespace')
s=s[:i]+'''// Every menu and every command is explained in the guide under its caption, and F1 in the
// main window opens the guide at the main window's section.
TEST_F(MenuWalk, EveryCommandIsInTheGuideAndF1OpensItsSection)
{
    TfrmMain* w = create();
    QFile f(QStringLiteral(OHMVISTA_HELP_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    const QString guide = doc.toPlainText();
    const auto caption = [](const QAction* a) {
        QString c = a->text().remove(QLatin1Char('&'));
        if (c.endsWith(QStringLiteral("...")))
            c.chop(3);
        return c;
    };
    for (QAction* top : w->menuBar()->actions()) {
        EXPECT_TRUE(guide.contains(caption(top))) << caption(top).toStdString();
        for (QAction* item : top->menu()->actions())
            if (!item->isSeparator())
                EXPECT_TRUE(guide.contains(caption(item))) << caption(item).toStdString();
    }

    TfrmHilfe::setGuideFileOverride(QStringLiteral(OHMVISTA_HELP_FILE));
    installHelpKey();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->gridPrueflinge, Qt::Key_F1);
    auto* help = w->findChild<TfrmHilfe*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QTextCursor top = help->browser->cursorForPosition(QPoint(4, 4));
    EXPECT_TRUE(top.block().text().contains(QStringLiteral("Das Hauptfenster"))) << top.block().text().toStdString();
    // the menu item brings the same window to the guide's start
    w->OhmvistaHilfe1->trigger();
    EXPECT_EQ(w->findChildren<TfrmHilfe*>().size(), 1);
    TfrmHilfe::setGuideFileOverride(QString());
}

'''+s[i:]
open(R+'tests/ui/test_menuwalk.cpp','w').write(s)
sub('tests/ui/test_menuwalk.cpp','#include <QTimer>\n','#include <QTest>\n#include <QTextBlock>\n#include <QTextBrowser>\n#include <QTimer>\n')
sub('tests/ui/CMakeLists.txt','''target_compile_definitions(test_menuwalk PRIVATE OHMVISTA_LAYOUT_FILE="${CMAKE_SOURCE_DIR}/resources/ohmvista.rav")''','''target_compile_definitions(test_menuwalk PRIVATE OHMVISTA_LAYOUT_FILE="${CMAKE_SOURCE_DIR}/resources/ohmvista.rav"
  OHMVISTA_HELP_FILE="${CMAKE_SOURCE_DIR}/resources/hilfe/index.html")''')
sub('tests/ui/CMakeLists.txt','''ohmvista_test(test_frmmain gui test_frmmain.cpp)''','''ohmvista_test(test_frmmain gui test_frmmain.cpp)
target_compile_definitions(test_frmmain PRIVATE OHMVISTA_HELP_FILE="${CMAKE_SOURCE_DIR}/resources/hilfe/index.html")''')

# test_frmmain: the menu item opens the help window
s=open(R+'tests/ui/test_frmmain.cpp').read()
i=s.index('TEST_F(MainWindow, HelpOpensTheHelpPage)')
j=s.index('// The modal windows of the menu', i)
s=s[:i]+'''TEST_F(MainWindow, HelpOpensTheGuideInAWindowOfTheProgram)
{
    TfrmMain* w = create();
    TfrmHilfe::setGuideFileOverride(QStringLiteral(OHMVISTA_HELP_FILE));
    w->OhmvistaHilfe1->trigger();
    TfrmHilfe::setGuideFileOverride(QString());
    auto* help = w->findChild<TfrmHilfe*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Ohmvista-Hilfe"));
    EXPECT_TRUE(help->browser->toPlainText().contains(QStringLiteral("Der tägliche Ablauf")));
    EXPECT_TRUE(dialogs.shown().empty());
}

'''+s[j:]
open(R+'tests/ui/test_frmmain.cpp','w').write(s)
sub('tests/ui/test_frmmain.cpp','#include "frmmain_fixture.h"\n','#include "frmmain_fixture.h"\n\n#include "app/gui/frmhilfe.h"\n')
sub('tests/ui/test_frmmain.cpp','#include <QAction>\n','#include <QAction>\n#include <QTextBrowser>\n')

# the help window itself
sub('tests/app/test_helpfile.cpp','#include "app/gui/appresources.h"\n','#include "app/gui/appresources.h"\n#include "app/gui/frmhilfe.h"\n')
sub('tests/app/test_helpfile.cpp','#include <QIcon>\n','#include <QIcon>\n#include <QLabel>\n#include <QLineEdit>\n#include <QPushButton>\n#include <QTest>\n#include <QTextBrowser>\n')
s=open(R+'tests/app/test_helpfile.cpp').read()
i=s.rindex('} // namespace')
s=s[:i]+'''// The guide in the program's own window: every window's section is an anchor of it, the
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
    for (const auto& m : QRegularExpression(QStringLiteral("id=\\"([^\\"]+)\\"")).globalMatch(QString::fromUtf8(f.readAll())))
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

'''+s[i:]
open(R+'tests/app/test_helpfile.cpp','w').write(s)

# the first steps in their order: the own firm first
sub('src/ui/frmmain.cpp','''            hint = QStringLiteral("Noch keine Kunden: Bearbeiten > Kunden legt den ersten an.");''','''            hint = QStringLiteral("Noch keine Kunden: zuerst unter Bearbeiten > Auftragnehmer die eigene Firma eintragen, "
                                  "dann legt Bearbeiten > Kunden den ersten Kunden an.");''')
sub('tests/ui/test_frmmain_layout.cpp','''    EXPECT_EQ(w->gridPrueflinge->emptyHint(), QStringLiteral("Noch keine Kunden: Bearbeiten > Kunden legt den ersten an."));''','''    // the own firm comes first: it heads every protocol
    EXPECT_EQ(w->gridPrueflinge->emptyHint(), QStringLiteral("Noch keine Kunden: zuerst unter Bearbeiten > Auftragnehmer die eigene "
                                                             "Firma eintragen, dann legt Bearbeiten > Kunden den ersten Kunden an."));''')
