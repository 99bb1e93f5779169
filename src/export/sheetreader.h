#pragma once
// Reads a list that a customer or an instrument's PC tool saves: a CSV file as spreadsheets
// save it (UTF-8, UTF-16 or Windows-1252; semicolon, comma or tab between the fields), the
// first sheet of an Excel workbook (.xlsx) or of an OpenDocument spreadsheet (.ods). Cells
// come as text, whole number (qint64), other number (double), date (QDate) or, for a date
// cell with a time of day, date and time (QDateTime, wall clock as UTC). The content
// decides the format, not the file's ending; everything else (.xls, binary files) is refused.
// Every read keeps to SheetLimits, so a hostile or runaway file is refused, never read into
// gigabytes of memory.
#include "export/csvwriter.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace exporter {

struct Sheet {
    // rows[i] is the spreadsheet's row i + 1; a row ends with its last filled cell and may
    // be empty. Rows after the last filled one are not kept.
    std::vector<std::vector<QVariant>> rows;
    QString encoding; // CSV only: what the text was read as
};

struct SheetLimits {
    qint64 bytes = 256LL * 1024 * 1024; // the file's text as read: unpacked for a workbook
    int rows = 200000;                  // up to the last filled row
    int columns = 1000;                 // up to the last filled cell of a row
    qint64 cells = 2000000;             // cells kept, counted up to each row's last filled one
    qint64 textChars = 64LL * 1024 * 1024; // characters of text kept
};

// Now and then while reading: bytes read so far and in all. Returning false stops the read
// with ReadCancelled.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

struct ReadOptions {
    SheetLimits limits;
    ReadProgress progress;
};

// The user stopped the read; nothing to report.
class ReadCancelled : public ExportError {
public:
    ReadCancelled() : ExportError(QStringLiteral("Das Lesen der Datei wurde abgebrochen.")) {}
};

// Every failure is an ExportError with a German text naming the file and the reason.
Sheet readSheet(const QString& path, const ReadOptions& options = {});
// The same for bytes already in memory; name is only used in messages and for ".xls".
Sheet readSheetData(const QByteArray& bytes, const QString& name, const ReadOptions& options = {});
Sheet readCsv(const QByteArray& bytes, const ReadOptions& options = {});
// A workbook (.xlsx or .ods) by its content.
Sheet readWorkbook(const QString& path, const ReadOptions& options = {});

// CSV text from bytes: a byte order mark decides, else UTF-16 when the zero bytes say so,
// else UTF-8 when the bytes are valid UTF-8, else Windows-1252 (what spreadsheets on
// Windows save as "CSV").
QString decodeCsvText(const QByteArray& bytes, QString* encoding = nullptr);
// The spreadsheet column name of a 0-based index: 0 -> A, 27 -> AB.
QString columnName(int index);

} // namespace exporter
