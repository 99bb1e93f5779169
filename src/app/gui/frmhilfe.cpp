#include "app/gui/frmhilfe.h"

#include "app/gui/helpfile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The guide's section of each window, by the window's class.
struct Section {
    const char* window;
    const char* anchor;
};
const Section kSections[] = {
    {"TfrmMain", "hauptfenster"},
    {"TfrmMessung", "messung"},
    {"TfrmMessobjekt", "pruefling"},
    {"TfrmDlgKunden", "kunden"},
    {"TfrmDlgObjekte", "objekte"},
    {"TfrmDlgPruefungen", "pruefungen"},
    {"TfrmDlgAuftragnehmer", "auftragnehmer"},
    {"TfrmDlgSettingPrueflinge", "einstellungen"},
    {"TPreviewExt", "berichte"},
    {"TfrmPlaketten", "plaketten"},
    {"TfrmFaelligkeiten", "faelligkeiten"},
    {"TfrmImport", "import"},
    {"TfrmDbConnection", "verbindung"},
    {"TfrmDlgLogin", "server"},
    {"TfrmDlgNewDatabase", "datenbank-neu"},
    {"TfrmDbBackup", "backup"},
    {"TfrmDlgDbSettings", "datenbank"},
};

QString& guideFileOverride()
{
    static QString path;
    return path;
}

// F1 on any window of the program.
class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // in the help itself F1 has nothing more to show
        for (const QWidget* x = w; x; x = x->parentWidget())
            if (qobject_cast<const TfrmHilfe*>(x))
                return true;
        showHelp(w, helpSectionFor(w));
        return true;
    }
};

} // namespace

TfrmHilfe::TfrmHilfe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHilfe"));
    setWindowTitle(QStringLiteral("Ohmvista-Hilfe"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(860, 680);

    auto* lSuchen = new QLabel(QStringLiteral("&Suchen"), this);
    editSuchen = new QLineEdit(this);
    editSuchen->setObjectName(QStringLiteral("editSuchen"));
    editSuchen->setClearButtonEnabled(true);
    editSuchen->setPlaceholderText(QStringLiteral("Wort oder Menübefehl"));
    lSuchen->setBuddy(editSuchen);
    btnWeiter = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    btnZurueck = new QPushButton(QStringLiteral("&Rückwärts"), this);
    btnZurueck->setObjectName(QStringLiteral("btnZurueck"));
    btnInhalt = new QPushButton(QStringLiteral("&Inhalt"), this);
    btnInhalt->setObjectName(QStringLiteral("btnInhalt"));
    btnSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    lbFund = new QLabel(this);
    lbFund->setObjectName(QStringLiteral("lbFund"));

    auto* top = new QHBoxLayout;
    top->addWidget(lSuchen);
    top->addWidget(editSuchen, 1);
    top->addWidget(btnWeiter);
    top->addWidget(btnZurueck);
    top->addSpacing(12);
    top->addWidget(btnInhalt);

    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("browser"));
    browser->setOpenExternalLinks(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lbFund, 1);
    bottom->addWidget(btnSchliessen);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(browser, 1);
    outer->addLayout(bottom);

    for (QPushButton* b : {btnWeiter, btnZurueck, btnInhalt, btnSchliessen})
        b->setAutoDefault(false);
    connect(editSuchen, &QLineEdit::returnPressed, this, [this] { find(false); });
    connect(editSuchen, &QLineEdit::textChanged, lbFund, &QLabel::clear);
    connect(btnWeiter, &QPushButton::clicked, this, [this] { find(false); });
    connect(btnZurueck, &QPushButton::clicked, this, [this] { find(true); });
    connect(btnInhalt, &QPushButton::clicked, this, [this] { showSection(QString()); });
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::close);

    m_file = guideFileOverride().isEmpty() ? findHelpFile(QCoreApplication::applicationDirPath()) : guideFileOverride();
    if (m_file.isEmpty())
        browser->setHtml(QStringLiteral("<h1>Ohmvista-Hilfe</h1><p>Die Hilfe ist nicht installiert: die Datei "
                                        "<code>hilfe/index.html</code> fehlt neben dem Programm und in "
                                        "<code>share/ohmvista</code>. Bitte installieren Sie Ohmvista erneut.</p>"));
    else
        browser->setSource(QUrl::fromLocalFile(m_file));
}

void TfrmHilfe::setGuideFileOverride(const QString& path)
{
    guideFileOverride() = path;
}

void TfrmHilfe::showSection(const QString& section)
{
    if (m_file.isEmpty())
        return;
    if (section.isEmpty()) {
        browser->moveCursor(QTextCursor::Start);
        browser->ensureCursorVisible();
        return;
    }
    browser->scrollToAnchor(section);
}

void TfrmHilfe::find(bool back)
{
    const QString text = editSuchen->text().trimmed();
    if (text.isEmpty())
        return;
    const QTextDocument::FindFlags flags = back ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (browser->find(text, flags)) {
        lbFund->clear();
        return;
    }
    // once more from the other end
    const QTextCursor before = browser->textCursor();
    browser->moveCursor(back ? QTextCursor::End : QTextCursor::Start);
    if (browser->find(text, flags)) {
        lbFund->setText(back ? QStringLiteral("Vom Ende an weitergesucht.") : QStringLiteral("Vom Anfang an weitergesucht."));
        return;
    }
    browser->setTextCursor(before);
    lbFund->setText(QStringLiteral("„%1“ kommt in der Hilfe nicht vor.").arg(text));
}

QString helpSectionFor(const QWidget* w)
{
    for (const QWidget* x = w; x; x = x->parentWidget()) {
        for (const Section& s : kSections)
            if (x->inherits(s.window))
                return QString::fromLatin1(s.anchor);
    }
    return QString();
}

QStringList helpSections()
{
    QStringList out;
    for (const Section& s : kSections)
        out << QString::fromLatin1(s.anchor);
    return out;
}

TfrmHilfe* showHelp(QWidget* from, const QString& section)
{
    // a modal dialog blocks every other window: the help then belongs to it
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(t)) {
                owner = t;
                break;
            }
    }
    if (!owner && from)
        owner = from->window();
    TfrmHilfe* help = owner ? owner->findChild<TfrmHilfe*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!help) {
        help = new TfrmHilfe(owner);
        if (!owner)
            help->setAttribute(Qt::WA_DeleteOnClose);
    }
    help->show();
    help->showSection(section);
    help->raise();
    help->activateWindow();
    return help;
}

void installHelpKey()
{
    static QPointer<HelpKey> filter;
    if (filter || !qApp)
        return;
    filter = new HelpKey(qApp);
    qApp->installEventFilter(filter);
}
