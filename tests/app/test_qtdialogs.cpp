#include "app/gui/qtdialogs.h"
#include "app/gui/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the message box once it is up (the box blocks in exec()).
void whenBoxShows(std::function<void(QMessageBox*)> act)
{
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box";
            return;
        }
        act(box);
    });
}

struct Seen {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

TEST(QtDialogs, MessageShowsWhatWasAskedAndReturnsTheButtonPressed)
{
    struct Case {
        const char* name;
        IDialogs::Icon icon;
        int buttons;
        int defaultButton;
        QMessageBox::StandardButton press; // NoButton: press Escape
        int expected;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButtons qtButtons;
        QMessageBox::StandardButton qtDefault;
    };
    const Case cases[] = {
        {"ok only", IDialogs::NoIcon, IDialogs::Ok, IDialogs::Ok, QMessageBox::Ok, IDialogs::Ok, QMessageBox::NoIcon,
         QMessageBox::Ok, QMessageBox::Ok},
        {"ok only, escape", IDialogs::Information, IDialogs::Ok, IDialogs::Ok, QMessageBox::NoButton, IDialogs::Ok,
         QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
        {"ok/cancel, cancel", IDialogs::Question, IDialogs::Ok | IDialogs::Cancel, IDialogs::Ok, QMessageBox::Cancel,
         IDialogs::Cancel, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        {"ok/cancel, escape", IDialogs::Warning, IDialogs::Ok | IDialogs::Cancel, IDialogs::Ok, QMessageBox::NoButton,
         IDialogs::Cancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        {"yes/no/cancel, default cancel", IDialogs::Question, IDialogs::Yes | IDialogs::No | IDialogs::Cancel,
         IDialogs::Cancel, QMessageBox::No, IDialogs::No, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
        {"yes/no, yes", IDialogs::Error, IDialogs::Yes | IDialogs::No, IDialogs::No, QMessageBox::Yes, IDialogs::Yes,
         QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
    };
    QtDialogs d;
    for (const Case& c : cases) {
        Seen seen;
        whenBoxShows([&seen, &c](QMessageBox* box) {
            seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                    box->standardButton(box->defaultButton())};
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        const int got = d.message(nullptr, QStringLiteral("Daten in Bearbeitung...\r\nSichern?"),
                                  QStringLiteral("Titel"), c.icon, c.buttons, c.defaultButton);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(seen.text, QStringLiteral("Daten in Bearbeitung...\nSichern?")) << c.name;
        EXPECT_EQ(seen.title, QStringLiteral("Titel")) << c.name;
        EXPECT_EQ(seen.icon, c.qtIcon) << c.name;
        EXPECT_EQ(seen.buttons, c.qtButtons) << c.name;
        EXPECT_EQ(seen.defaultButton, c.qtDefault) << c.name;
    }
}

TEST(QtDialogs, EnterPressesTheDefaultButton)
{
    QtDialogs d;
    whenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(d.message(nullptr, QStringLiteral("Datensatz löschen?"), QString(), IDialogs::Question,
                        IDialogs::Ok | IDialogs::Cancel, IDialogs::Cancel),
              IDialogs::Cancel);
}

TEST(QtDialogs, WithoutCaptionTheProgramNameIsTheTitle)
{
    QtDialogs d;
    QString title;
    whenBoxShows([&title](QMessageBox* box) {
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    d.message(nullptr, QStringLiteral("Neue Datenbank erzeugt!"));
    EXPECT_EQ(title, QApplication::applicationName());
}

TEST(QtDialogs, ButtonsSpeakGermanWithoutQtTranslations)
{
    struct Case {
        const char* name;
        int buttons;
        QStringList expected; // in the order Yes, No, Ok, Cancel
    };
    const Case cases[] = {
        {"ok", IDialogs::Ok, {"OK"}},
        {"ok/cancel", IDialogs::Ok | IDialogs::Cancel, {"OK", "Abbrechen"}},
        {"yes/no/cancel", IDialogs::Yes | IDialogs::No | IDialogs::Cancel, {"Ja", "Nein", "Abbrechen"}},
    };
    QtDialogs d;
    for (const Case& c : cases) {
        QStringList texts;
        whenBoxShows([&texts](QMessageBox* box) {
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
                if (QAbstractButton* button = box->button(b))
                    texts << button->text().remove(QLatin1Char('&'));
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->button(QMessageBox::Cancel)->click();
        });
        d.message(nullptr, QStringLiteral("Daten in Bearbeitung...\r\nSichern?"), QString(), IDialogs::Question, c.buttons,
                  IDialogs::Cancel);
        EXPECT_EQ(texts, c.expected) << c.name;
    }
}

TEST(QtDialogs, FileDialogsSpeakGermanWithoutQtTranslations)
{
    for (bool save : {false, true}) {
        QStringList labels;
        QTimer::singleShot(0, [&labels] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            for (auto l : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept,
                           QFileDialog::Reject})
                labels << dlg->labelText(l).remove(QLatin1Char('&'));
            dlg->reject();
        });
        QtDialogs d;
        IDialogs::FileRequest req;
        req.title = QStringLiteral("Datenbank");
        req.filter = QStringLiteral("Firebird-Datenbank (*.fdb)");
        const QString got = save ? d.saveFile(nullptr, req) : d.openFile(nullptr, req);
        EXPECT_TRUE(got.isEmpty());
        EXPECT_EQ(labels, (QStringList{"Suchen in:", "Dateiname:", "Dateityp:", save ? "Speichern" : "Öffnen", "Abbrechen"}))
            << (save ? "save" : "open");
    }
}

// A new user has no "Documents" folder yet: the dialog opens in the folder above it, and
// the missing folder's name is not offered as the file to open.
TEST(QtDialogs, FileDialogsStartInTheNearestExistingFolder)
{
    const QString home = QDir::homePath();
    for (bool save : {false, true}) {
        QString folder, name;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            folder = dlg->directory().absolutePath();
            if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name = edit->text();
            dlg->reject();
        });
        QtDialogs d;
        IDialogs::FileRequest req;
        req.directory = home + QStringLiteral("/Dokumente-gibt-es-nicht/Unterordner");
        req.proposedName = save ? QStringLiteral("Liste.csv") : QString();
        EXPECT_TRUE((save ? d.saveFile(nullptr, req) : d.openFile(nullptr, req)).isEmpty());
        EXPECT_EQ(folder, QDir(home).absolutePath()) << (save ? "save" : "open");
        EXPECT_EQ(name, save ? QStringLiteral("Liste.csv") : QString()) << (save ? "save" : "open");
    }
}

TEST(QtDialogs, QtsOwnTextsAreGermanOnceTheTranslationsAreLoaded)
{
    if (!installGermanQtTranslations(*QApplication::instance()))
        GTEST_SKIP() << "Qt's German translations are not installed";
    // the right-click menu of every edit and the file dialog's own texts
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Kopieren"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

TEST(QtDialogs, LineBreaksOfAllKindsBecomeNewlines)
{
    EXPECT_EQ(QtDialogs::normalizeLineBreaks(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a\nb\nc\nd"));
}

TEST(QtDialogs, LongPathsInMessagesWrapInsteadOfWideningTheBox)
{
    const QString path = QStringLiteral("/home/pruefer/Dokumente/Kunden/Stadtwerke_Nord-Ost/Pruefungen/2026/ohmvista_daten.fdb");
    const QString text = QStringLiteral("Die Datei existiert nicht: ") + path;
    const QString broken = QtDialogs::breakLongWords(text);
    QString visible = broken;
    visible.remove(QChar(0x200B));
    EXPECT_EQ(visible, text);
    QLabel label;
    label.setWordWrap(true);
    label.setText(broken);
    EXPECT_LT(label.minimumSizeHint().width(), label.fontMetrics().horizontalAdvance(path) / 4);
    // short words are left as they are
    EXPECT_EQ(QtDialogs::breakLongWords(QStringLiteral("Datensatz löschen?\n/a/b.fdb")), QStringLiteral("Datensatz löschen?\n/a/b.fdb"));
}

} // namespace

