// An .xlsx from its parts. The input holds them one after another, split by a byte 0x01:
// the sheet, the shared strings, the styles, and optionally the workbook and its
// relationships. They are zipped uncompressed, so a mutation of the input is one of the XML.
#include "common/zipparts.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\x01');
    auto part = [&parts](int i, const char* otherwise) { return i < parts.size() ? parts[i] : QByteArray(otherwise); };
    const QByteArray bytes = zipparts::zip(
        {{QStringLiteral("xl/workbook.xml"),
          part(3, "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr/>"
                  "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          part(4, "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>")},
         {QStringLiteral("xl/worksheets/sheet1.xml"), part(0, "")},
         {QStringLiteral("xl/sharedStrings.xml"), part(1, "<sst/>")},
         {QStringLiteral("xl/styles.xml"), part(2, "<styleSheet/>")}},
        true);
    fuzz::read(bytes, QStringLiteral("liste.xlsx"));
    return 0;
}
