#include "app/gui/qtdialogs.h"

#include "db/gui/frmdlglogin.h"
#include "db/gui/frmdlguser.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

namespace {

struct ButtonInfo {
    int ours;
    QMessageBox::StandardButton qt;
    const char* text; // German even where Qt's translations are not installed
};

const ButtonInfo kButtons[] = {
    {IDialogs::Ok, QMessageBox::Ok, "OK"},
    {IDialogs::Cancel, QMessageBox::Cancel, "Abbrechen"},
    {IDialogs::Yes, QMessageBox::Yes, "&Ja"},
    {IDialogs::No, QMessageBox::No, "&Nein"},
};

QMessageBox::Icon toQtIcon(IDialogs::Icon icon)
{
    switch (icon) {
    case IDialogs::Information: return QMessageBox::Information;
    case IDialogs::Warning: return QMessageBox::Warning;
    case IDialogs::Error: return QMessageBox::Critical;
    case IDialogs::Question: return QMessageBox::Question;
    case IDialogs::NoIcon: break;
    }
    return QMessageBox::NoIcon;
}

QString captionOrAppName(const QString& caption)
{
    return caption.isEmpty() ? QApplication::applicationName() : caption;
}

} // namespace

QString QtDialogs::normalizeLineBreaks(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QString QtDialogs::breakLongWords(const QString& text)
{
    constexpr int kLong = 40;
    const QChar zeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int wordStart = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const QStringView word = QStringView(text).mid(wordStart, i - wordStart);
        if (word.size() > kLong) {
            for (int j = 0; j < word.size(); ++j) {
                out += word.at(j);
                if (j + 1 < word.size() && QStringView(u"/\\_-.").contains(word.at(j)))
                    out += zeroWidthSpace;
            }
        } else {
            out += word;
        }
        if (i < text.size())
            out += text.at(i);
        wordStart = i + 1;
    }
    return out;
}

QWidget* QtDialogs::ownerWidget(QObject* parent)
{
    if (auto* w = qobject_cast<QWidget*>(parent))
        return w->window();
    return QApplication::activeWindow();
}

int QtDialogs::message(QObject* parent, const QString& text, const QString& caption, Icon icon, int buttons,
                       int defaultButton)
{
    if (buttons == NoButton)
        buttons = Ok;
    QMessageBox box(toQtIcon(icon), captionOrAppName(caption), breakLongWords(normalizeLineBreaks(text)), QMessageBox::NoButton,
                    ownerWidget(parent));
    for (const ButtonInfo& info : kButtons) {
        if (!(buttons & info.ours))
            continue;
        QPushButton* b = box.addButton(info.qt);
        b->setText(QString::fromUtf8(info.text));
        if (info.ours == defaultButton)
            box.setDefaultButton(b);
    }
    if (buttons & Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons == Ok)
        box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const ButtonInfo& info : kButtons)
        if (info.qt == clicked)
            return info.ours;
    return (buttons & Cancel) ? Cancel : Ok;
}

void QtDialogs::beep()
{
    QApplication::beep();
}

void QtDialogs::exclamation()
{
    QApplication::beep();
}

// A folder that does not exist yet (a new user's "Documents") would be taken for a file
// name: the dialog starts in its nearest existing parent instead.
static QString existingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return folder;
    QFileInfo f(folder);
    while (!f.isDir() && !f.isRoot()) {
        const QString parent = f.absolutePath();
        if (parent == f.absoluteFilePath())
            break;
        f.setFile(parent);
    }
    return f.absoluteFilePath();
}

static QString runFileDialog(QObject* parent, const IDialogs::FileRequest& req, bool save)
{
    QFileDialog dlg(QtDialogs::ownerWidget(parent), req.title, existingFolder(req.directory), req.filter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!req.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(req.defaultSuffix);
    if (save && !req.confirmOverwrite)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!req.proposedName.isEmpty())
        dlg.selectFile(req.proposedName);
    // German labels even where Qt's translations are not installed
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("Dateiname:"));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
    dlg.setLabelText(QFileDialog::Accept, save ? QStringLiteral("&Speichern") : QStringLiteral("Ö&ffnen"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}

QString QtDialogs::openFile(QObject* parent, const FileRequest& req)
{
    return runFileDialog(parent, req, false);
}

QString QtDialogs::saveFile(QObject* parent, const FileRequest& req)
{
    return runFileDialog(parent, req, true);
}

QString QtDialogs::chooseFolder(QObject* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(ownerWidget(parent), title, start);
}

bool QtDialogs::print(QObject* parent, PrintRequest& req)
{
    QPrinter printer;
    if (!req.printerName.isEmpty())
        printer.setPrinterName(req.printerName);
    printer.setCopyCount(qMax(1, req.copies));
    printer.setPrintRange(QPrinter::PageRange);
    QPrintDialog dlg(&printer, ownerWidget(parent));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setMinMax(req.minPage, req.maxPage);
    dlg.setFromTo(req.fromPage, req.toPage);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        req.fromPage = printer.fromPage();
        req.toPage = printer.toPage();
    } else {
        req.fromPage = req.minPage;
        req.toPage = req.maxPage;
    }
    req.copies = printer.copyCount();
    req.printerName = printer.printerName();
    req.outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    return true;
}

namespace {

class QtProgress : public IDialogs::Progress {
public:
    QtProgress(QWidget* owner, const QString& title, const QString& text) : m_dialog(text, QStringLiteral("Abbrechen"), 0, kSteps, owner)
    {
        m_dialog.setWindowTitle(title);
        // window modal: setValue() then lets the window repaint and "Abbrechen" be pressed
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    bool update(qint64 done, qint64 total) override
    {
        m_dialog.setValue(total > 0 ? int(std::clamp<qint64>(done * kSteps / total, 0, kSteps)) : 0);
        return !m_dialog.wasCanceled();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog m_dialog;
};

} // namespace

std::unique_ptr<IDialogs::Progress> QtDialogs::progress(QObject* parent, const QString& title, const QString& text)
{
    return std::make_unique<QtProgress>(ownerWidget(parent), title, text);
}

bool QtDialogs::askLogin(QObject* parent, LoginRequest& req)
{
    TfrmDlgLogin dlg(req, ownerWidget(parent));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    req = dlg.result();
    return true;
}

bool QtDialogs::askUser(QObject* parent, UserRequest& req)
{
    TfrmDlgUser dlg(req, ownerWidget(parent));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    req = dlg.result();
    return true;
}
