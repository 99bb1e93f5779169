#pragma once
// "Ohmvista-Hilfe": the user guide installed with the program, in a window of the program
// (no browser needed), with a search and F1 leading to the section of the window in front.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

class TfrmHilfe : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHilfe(QWidget* parent = nullptr);

    // Shows the guide at a section (an anchor of the guide; empty: its start).
    void showSection(const QString& section);
    // The guide file shown; empty when none is installed.
    const QString& guideFile() const { return m_file; }
    // Tests show the guide of the source tree (empty: the installed one again).
    static void setGuideFileOverride(const QString& path);

    QTextBrowser* browser;
    QLineEdit* editSuchen;
    QPushButton* btnWeiter;
    QPushButton* btnZurueck;
    QPushButton* btnInhalt;
    QPushButton* btnSchliessen;
    QLabel* lbFund;

private:
    // Looks for the search text from the cursor on (backwards when back); wraps around once.
    void find(bool back);

    QString m_file;
};

// The guide's section for a window: the anchor named for its class (the window itself or
// the window it belongs to); empty when the guide has none for it.
QString helpSectionFor(const QWidget* w);
// Every section a window leads to.
QStringList helpSections();

// Opens the help window at a section (empty: the start) in front of `from`'s window. The
// window is one for the program; in front of a modal dialog it belongs to that dialog, so
// it can be used while the dialog waits.
TfrmHilfe* showHelp(QWidget* from, const QString& section = QString());

// F1 anywhere in the program opens the help at the section of the window in front.
void installHelpKey();
