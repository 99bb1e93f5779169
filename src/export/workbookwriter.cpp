#include "export/workbookwriter.h"

#include "app/core/safefile.h"
#include "export/csvwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <xlsxwriter.h>

namespace exporter {

namespace {

constexpr qint64 kExactInDouble = qint64(1) << 53;

// A sheet name may not hold []:*?/\ and has at most 31 characters.
QString sheetNameOf(QString name)
{
    for (const QChar c : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char(':'), QLatin1Char('*'), QLatin1Char('?'), QLatin1Char('/'),
                          QLatin1Char('\\')})
        name.replace(c, QLatin1Char('_'));
    name = name.left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Tabelle1") : name;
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
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: {
        QString text = QStringLiteral("Die Arbeitsmappe konnte im Ordner für temporäre Dateien „%1“ nicht zusammengestellt werden.")
                           .arg(QDir::toNativeSeparators(QDir::tempPath()));
        if (sysErr != 0)
            text += QLatin1Char('\n') + SafeFile::writeReason(sysErr);
        return text;
    }
    default:
        break;
    }
    return QStringLiteral("Die Arbeitsmappe konnte nicht erstellt werden (%1).").arg(QString::fromUtf8(lxw_strerror(err)));
}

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

    // The library writes to a name of its own; the finished workbook is then saved like
    // every other file, so it gets the same checks and the mode a new file gets.
    QTemporaryFile tmp(QDir(QDir::tempPath()).filePath(QStringLiteral("ohmvista-XXXXXX.xlsx")));
    if (!tmp.open())
        throw fail(QStringLiteral("Im Ordner für temporäre Dateien „%1“ kann keine Arbeitsmappe angelegt werden.\n%2")
                       .arg(QDir::toNativeSeparators(QDir::tempPath()), SafeFile::writeReason(0, tmp.errorString())));
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());

    lxw_workbook* wb = workbook_new(tmpName.constData());
    if (!wb)
        throw fail(QStringLiteral("Die Arbeitsmappe kann nicht angelegt werden."));
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetNameOf(sheetName).toUtf8().constData());
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    format_set_align(date, LXW_ALIGN_LEFT);
    // one number format per number of places
    lxw_format* decimals[5] = {};
    auto decimalFormat = [&](int places) {
        places = std::clamp(places, 0, 4);
        if (!decimals[places]) {
            decimals[places] = workbook_add_format(wb);
            format_set_num_format(decimals[places], numberFormat(places).toUtf8().constData());
        }
        return decimals[places];
    };

    const int cols = int(table.headers.size());
    std::vector<int> widths(size_t(cols), 8);
    for (int c = 0; c < cols; ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), table.headers[c].toUtf8().constData(), header);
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
                worksheet_write_string(ws, r, col, cell.text.toUtf8().constData(), nullptr);
                shownWidth = int(cell.text.size());
                break;
            case Cell::Integer:
                // a spreadsheet's numbers are doubles: beyond 2^53 the digits go as text, whole
                if (cell.whole <= kExactInDouble && cell.whole >= -kExactInDouble)
                    worksheet_write_number(ws, r, col, double(cell.whole), nullptr);
                else
                    worksheet_write_string(ws, r, col, QByteArray::number(cell.whole).constData(), nullptr);
                shownWidth = int(QString::number(cell.whole).size());
                break;
            case Cell::Decimal:
                worksheet_write_number(ws, r, col, cell.number, decimalFormat(cell.places));
                shownWidth = int(QString::number(cell.number, 'f', cell.places).size());
                break;
            case Cell::Date: {
                lxw_datetime dt{cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
                worksheet_write_datetime(ws, r, col, &dt, date);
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
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(w, 60), nullptr);
    }
    worksheet_freeze_panes(ws, 1, 0);
    if (cols > 0)
        worksheet_autofilter(ws, 0, 0, r - 1, lxw_col_t(cols - 1));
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
