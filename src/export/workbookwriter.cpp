#include "export/workbookwriter.h"

#include "export/csvwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace exporter {

namespace {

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

} // namespace

void writeWorkbook(const Table& table, const QString& path, const QString& sheetName)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    auto fail = [&](const QString& reason) {
        return ExportError(QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden.\n%2").arg(shown, reason));
    };
    if (!info.absoluteDir().exists())
        throw fail(QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        throw fail(QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner."));

    // The library writes to a name of its own choosing; a temporary file beside the target
    // is renamed over it only when the workbook is complete.
    QTemporaryFile tmp(info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!tmp.open()) {
        const bool writable = QFileInfo(info.absolutePath()).isWritable();
        throw fail(writable ? tmp.errorString()
                            : QStringLiteral("Keine Schreibberechtigung für den Ordner „%1“.").arg(QDir::toNativeSeparators(info.absolutePath())));
    }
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
                worksheet_write_number(ws, r, col, cell.number, nullptr);
                shownWidth = int(QString::number(qint64(cell.number)).size());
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
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw fail(QString::fromUtf8(lxw_strerror(err)));

    // the complete workbook takes the target's place
    if (QFileInfo::exists(info.absoluteFilePath()) && !QFile::remove(info.absoluteFilePath()))
        throw fail(QStringLiteral("Die vorhandene Datei kann nicht ersetzt werden."));
    if (!QFile::rename(tmp.fileName(), info.absoluteFilePath()))
        throw fail(QStringLiteral("Die Datei kann nicht umbenannt werden."));
    tmp.setAutoRemove(false);
}

} // namespace exporter
