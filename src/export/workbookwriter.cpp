#include "export/workbookwriter.h"

#include "app/core/safefile.h"
#include "export/csvwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <xlsxwriter.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace exporter {

namespace {

constexpr qint64 kExactInDouble = qint64(1) << 53;

// Excel's rules for a sheet name: none of []:*?/\ nor a control character, at most 31
// characters, no apostrophe at either end, not "History". libxlsxwriter refuses any other.
QString sheetNameOf(const QString& given)
{
    const QString wanted = given.trimmed();
    QString name;
    int characters = 0;
    for (qsizetype i = 0; i < wanted.size() && characters < 31; ++i, ++characters) {
        const QChar c = wanted.at(i);
        if (c.isHighSurrogate() && i + 1 < wanted.size() && wanted.at(i + 1).isLowSurrogate()) {
            name += c;
            name += wanted.at(++i);
        } else if (c.isSurrogate() || c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0)
                   || QStringLiteral("[]:*?/\\").contains(c)) {
            name += QLatin1Char('_');
        } else {
            name += c;
        }
    }
    // the cut may leave an apostrophe or a blank at the end
    for (;;) {
        const QString before = name;
        name = name.trimmed();
        while (name.startsWith(QLatin1Char('\'')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('\'')))
            name.chop(1);
        if (name == before)
            break;
    }
    if (name.isEmpty())
        return QStringLiteral("Tabelle1");
    if (name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        name += QLatin1Char('_');
    return name;
}

// The most characters a cell holds.
constexpr qsizetype kCellChars = 32767;

// A text longer than a cell holds: its beginning and a note that says so.
QString fitCell(const QString& text)
{
    if (text.size() <= kCellChars)
        return text;
    const QString note = QStringLiteral(" … [gekürzt: %1 Zeichen, eine Zelle fasst %2]")
                             .arg(QLocale(QLocale::German).toString(text.size()), QLocale(QLocale::German).toString(kCellChars));
    qsizetype keep = kCellChars - note.size();
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + note;
}

QString numberFormat(int places)
{
    return places <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(places, QLatin1Char('0'));
}

QString workbookReason(lxw_error err, int sysErr)
{
    switch (err) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Für die Arbeitsmappe reicht der Arbeitsspeicher nicht.");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("Die Tabelle hat mehr Zeilen oder Spalten, als ein Arbeitsblatt fasst "
                              "(1.048.576 Zeilen, 16.384 Spalten).");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return sysErr != 0 ? SafeFile::writeReason(sysErr) : QStringLiteral("Die Arbeitsmappe konnte nicht zusammengestellt werden.");
    default:
        break;
    }
    return QStringLiteral("Die Arbeitsmappe konnte nicht erstellt werden (%1).").arg(QString::fromUtf8(lxw_strerror(err)));
}

// The prefix of the temporary workbook beside the target; one left by a run that was
// killed is cleared by the next.
QString tempPrefix(const QFileInfo& target)
{
    return target.fileName() + QStringLiteral(".ohmvista-");
}

void clearStaleTemporaries(const QFileInfo& target)
{
    const QDir dir = target.absoluteDir();
    const QString prefix = tempPrefix(target);
    // an hour old: no export of this program still writes it
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
            continue;
        const QFileInfo f(dir.filePath(name));
        if (f.lastModified().toUTC() < before)
            QFile::remove(f.absoluteFilePath());
    }
}

// libxlsxwriter prints its own English "[ERROR]" lines to standard error; while it works
// they go nowhere, and the German reason is told instead.
class QuietStandardError {
public:
    QuietStandardError()
    {
#ifdef Q_OS_UNIX
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && nowhere >= 0)
            ::dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0)
            ::close(nowhere);
#endif
    }
    ~QuietStandardError()
    {
#ifdef Q_OS_UNIX
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
#endif
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

} // namespace

void writeWorkbook(const Table& table, const QString& path, const QString& sheetName)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    auto fail = [&](const QString& reason) {
        return ExportError(QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden.\n%2").arg(shown, reason));
    };
    // Refused before the work: a target that could not take the workbook.
    const QString problem = SafeFile::targetProblem(path);
    if (!problem.isEmpty())
        throw fail(problem);

    // The library writes to a name of its own beside the target (where the other files are
    // written too, so a temporary folder that is full or gone does not matter, and a run
    // that is killed leaves its rest where the next one clears it); the finished workbook
    // is then saved like every other file, so it gets the same checks and the mode a new
    // file gets.
    clearStaleTemporaries(info);
    QTemporaryFile tmp(info.absoluteDir().filePath(tempPrefix(info) + QStringLiteral("XXXXXX")));
    errno = 0;
    if (!tmp.open()) {
        const int err = errno;
        if (err == EACCES || err == EPERM || !QFileInfo(info.absolutePath()).isWritable())
            throw fail(QStringLiteral("Keine Berechtigung, im Ordner „%1“ zu schreiben.").arg(QDir::toNativeSeparators(info.absolutePath())));
        throw fail(SafeFile::writeReason(err, tmp.errorString()));
    }
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
    QByteArray tmpDir = QFile::encodeName(info.absolutePath());

    const QuietStandardError quiet;
    lxw_workbook_options options{};
    options.tmpdir = tmpDir.data();
    lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &options);
    if (!wb)
        throw fail(QStringLiteral("Die Arbeitsmappe kann nicht angelegt werden."));
    // every call of the library is checked; the first failure ends the work
    struct Book {
        lxw_workbook* wb;
        ~Book()
        {
            if (wb)
                lxw_workbook_free(wb);
        }
    } book{wb};
    auto check = [&](lxw_error err) {
        if (err != LXW_NO_ERROR)
            throw fail(workbookReason(err, 0));
    };
    auto made = [&](auto* p) {
        if (!p)
            throw fail(QStringLiteral("Die Arbeitsmappe kann nicht angelegt werden."));
        return p;
    };
    const QByteArray sheet = sheetNameOf(sheetName).toUtf8();
    check(workbook_validate_sheet_name(wb, sheet.constData()));
    lxw_worksheet* ws = made(workbook_add_worksheet(wb, sheet.constData()));
    lxw_format* header = made(workbook_add_format(wb));
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    lxw_format* date = made(workbook_add_format(wb));
    format_set_num_format(date, "dd.mm.yyyy");
    format_set_align(date, LXW_ALIGN_LEFT);
    // one number format per number of places
    lxw_format* decimals[5] = {};
    auto decimalFormat = [&](int places) {
        places = std::clamp(places, 0, 4);
        if (!decimals[places]) {
            decimals[places] = made(workbook_add_format(wb));
            format_set_num_format(decimals[places], numberFormat(places).toUtf8().constData());
        }
        return decimals[places];
    };

    const int cols = int(table.headers.size());
    std::vector<int> widths(size_t(cols), 8);
    for (int c = 0; c < cols; ++c) {
        check(worksheet_write_string(ws, 0, lxw_col_t(c), fitCell(table.headers[c]).toUtf8().constData(), header));
        widths[size_t(c)] = std::max(widths[size_t(c)], int(table.headers[c].size()) + 2);
    }
    lxw_row_t r = 1;
    for (const auto& row : table.rows) {
        for (int c = 0; c < int(row.size()) && c < cols; ++c) {
            const Cell& cell = row[size_t(c)];
            const lxw_col_t col = lxw_col_t(c);
            int shownWidth = 0;
            switch (cell.kind) {
            case Cell::Empty:
                break;
            case Cell::Text:
                check(worksheet_write_string(ws, r, col, fitCell(cell.text).toUtf8().constData(), nullptr));
                shownWidth = int(cell.text.size());
                break;
            case Cell::Integer:
                // a spreadsheet's numbers are doubles: beyond 2^53 the digits go as text, whole
                if (cell.whole <= kExactInDouble && cell.whole >= -kExactInDouble)
                    check(worksheet_write_number(ws, r, col, double(cell.whole), nullptr));
                else
                    check(worksheet_write_string(ws, r, col, QByteArray::number(cell.whole).constData(), nullptr));
                shownWidth = int(QString::number(cell.whole).size());
                break;
            case Cell::Decimal:
                check(worksheet_write_number(ws, r, col, cell.number, decimalFormat(cell.places)));
                shownWidth = int(QString::number(cell.number, 'f', cell.places).size());
                break;
            case Cell::Date: {
                lxw_datetime dt{cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
                check(worksheet_write_datetime(ws, r, col, &dt, date));
                shownWidth = 10;
                break;
            }
            }
            widths[size_t(c)] = std::max(widths[size_t(c)], shownWidth + 1);
        }
        ++r;
    }
    for (int c = 0; c < cols; ++c) {
        int w = c < int(table.widths.size()) && table.widths[size_t(c)] > 0 ? table.widths[size_t(c)] : widths[size_t(c)];
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(w, 60), nullptr));
    }
    worksheet_freeze_panes(ws, 1, 0);
    if (cols > 0)
        check(worksheet_autofilter(ws, 0, 0, r - 1, lxw_col_t(cols - 1)));
    book.wb = nullptr;
    errno = 0;
    const lxw_error err = workbook_close(wb);
    const int sysErr = errno;
    if (err != LXW_NO_ERROR)
        throw fail(workbookReason(err, sysErr));

    QFile built(tmp.fileName());
    if (!built.open(QIODevice::ReadOnly))
        throw fail(QStringLiteral("Die Arbeitsmappe kann nicht gelesen werden.\n%1").arg(SafeFile::writeReason(0, built.errorString())));
    saveFileAtomically(path, built.readAll());
}

} // namespace exporter
