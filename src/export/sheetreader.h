#pragma once
// Reads a list that a customer sends: a CSV file as spreadsheets save it (UTF-8, UTF-16 or
// Windows-1252; semicolon, comma or tab between the fields) or the first sheet of an Excel
// workbook (.xlsx). Cells come as text, number (double) or date (QDate).
#include "export/csvwriter.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

namespace exporter {

struct Sheet {
    // rows[i] is the spreadsheet's row i + 1; a row may be shorter than others or empty.
    std::vector<std::vector<QVariant>> rows;
    QString encoding; // CSV only: what the text was read as
};

// By the file's ending; ExportError with a German text naming the file when it cannot be read.
Sheet readSheet(const QString& path);
Sheet readCsv(const QByteArray& bytes);
Sheet readWorkbook(const QString& path);

// CSV text from bytes: a byte order mark decides, else UTF-8 when the bytes are valid
// UTF-8, else Windows-1252 (what spreadsheets on Windows save as "CSV").
QString decodeCsvText(const QByteArray& bytes, QString* encoding = nullptr);
// The spreadsheet column name of a 0-based index: 0 -> A, 27 -> AB.
QString columnName(int index);

} // namespace exporter
