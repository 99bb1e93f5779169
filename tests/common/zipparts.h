#pragma once
// Workbooks made in memory from their parts, for the reader's tests and its fuzz targets:
// a few XML parts zipped as a spreadsheet program would, with libzip.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>
#include <zip.h>

namespace zipparts {

using Parts = std::vector<std::pair<QString, QByteArray>>;

// The zip of the parts; stored uncompressed when store is set (the fuzz targets' choice, so
// a mutation of the input is a mutation of the XML). Empty on failure.
inline QByteArray zip(const Parts& parts, bool store = false)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return QByteArray();
    zip_source_keep(buffer);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!z) {
        zip_source_free(buffer);
        return QByteArray();
    }
    for (const auto& [name, data] : parts) {
        zip_source_t* s = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = s ? zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(s);
            continue;
        }
        if (store)
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    QByteArray out;
    if (zip_close(z) != 0) {
        zip_discard(z);
    } else if (zip_source_open(buffer) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            out.resize(qsizetype(st.size));
            if (zip_source_read(buffer, out.data(), st.size) != zip_int64_t(st.size))
                out.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// An .xlsx with the given first sheet and, when given, shared strings and styles.
inline QByteArray xlsx(const QByteArray& sheet, const QByteArray& sharedStrings = QByteArray(), const QByteArray& styles = QByteArray(),
                       bool store = false)
{
    Parts parts{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"Liste\" sheetId=\"1\" "
         "r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<sheetData>")
             + sheet + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isNull())
        parts.emplace_back(QStringLiteral("xl/sharedStrings.xml"),
                           QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">")
                               + sharedStrings + "</sst>");
    if (!styles.isNull())
        parts.emplace_back(QStringLiteral("xl/styles.xml"),
                           QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">")
                               + styles + "</styleSheet>");
    return zip(parts, store);
}

// An .ods whose first table holds the given rows (table:table-row elements).
inline QByteArray ods(const QByteArray& rows, bool store = false)
{
    return zip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                {QStringLiteral("content.xml"),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\"><office:body>"
                            "<office:spreadsheet><table:table table:name=\"Liste\"><table:table-column/>")
                     + rows + "</table:table><table:table table:name=\"Zweite\"><table:table-row><table:table-cell "
                              "office:value-type=\"string\"><text:p>nicht gelesen</text:p></table:table-cell></table:table-row>"
                              "</table:table></office:spreadsheet></office:body></office:document-content>"}},
               store);
}

} // namespace zipparts
