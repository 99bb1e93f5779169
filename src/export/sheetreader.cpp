#include "export/sheetreader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <memory>
#include <zip.h>

namespace exporter {

QString columnName(int index)
{
    QString s;
    for (int i = index + 1; i > 0; i = (i - 1) / 26)
        s.prepend(QChar(u'A' + (i - 1) % 26));
    return s;
}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                  0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString fromCp1252(const QByteArray& bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return s;
}

[[noreturn]] void failRead(const QString& path, const QString& reason)
{
    throw ExportError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.\n%2").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason));
}

} // namespace

QString decodeCsvText(const QByteArray& bytes, QString* encoding)
{
    auto set = [encoding](const char* name) {
        if (encoding)
            *encoding = QString::fromLatin1(name);
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        set("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        set("UTF-16");
        QStringDecoder d(QStringDecoder::Utf16, QStringDecoder::Flag::Default);
        return d.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        set("UTF-8");
        return text;
    }
    set("Windows-1252");
    return fromCp1252(bytes);
}

Sheet readCsv(const QByteArray& bytes)
{
    Sheet sheet;
    const QString text = decodeCsvText(bytes, &sheet.encoding);

    // The separator that the first line uses most, outside quotes.
    QChar sep = QLatin1Char(';');
    {
        int counts[3] = {0, 0, 0};
        const QChar cands[3] = {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
        bool quoted = false;
        for (const QChar c : text) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
                break;
            else if (!quoted)
                for (int i = 0; i < 3; ++i)
                    counts[i] += c == cands[i];
        }
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (counts[i] > counts[best])
                best = i;
        if (counts[best] > 0)
            sep = cands[best];
    }

    std::vector<QVariant> row;
    QString field;
    bool quoted = false, any = false;
    auto endField = [&] {
        // our own export guards formula-like texts with an apostrophe: take it off again
        if (field.size() > 1 && field.front() == QLatin1Char('\'') && QStringLiteral("=+-@").contains(field.at(1)))
            field.remove(0, 1);
        row.push_back(field.isEmpty() ? QVariant() : QVariant(field));
        field.clear();
    };
    auto endRow = [&] {
        endField();
        // a line with nothing in it stays an empty row, so row numbers match the file
        bool empty = true;
        for (const QVariant& v : row)
            empty = empty && !v.isValid();
        if (empty)
            row.clear();
        sheet.rows.push_back(std::move(row));
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        any = true;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            any = false;
        } else if (c == QLatin1Char('\n')) {
            endRow();
            any = false;
        } else {
            field += c;
        }
    }
    if (any || !field.isEmpty() || !row.empty())
        endRow();
    return sheet;
}

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The entry's bytes; a null array when the workbook has no such entry.
QByteArray entry(zip_t* z, const QString& name)
{
    const QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return QByteArray();
    // a sheet of a few hundred megabytes is no appliance list
    if (st.size > 512u * 1024 * 1024)
        return QByteArray();
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen(z, n.constData(), 0));
    if (!f)
        return QByteArray();
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const zip_int64_t got = zip_fread(f.get(), data.data() + done, zip_uint64_t(data.size() - done));
        if (got <= 0)
            return QByteArray();
        done += qsizetype(got);
    }
    if (data.isNull())
        data = QByteArray("");
    return data;
}

// The text of an element that may hold runs (<r><t>..</t></r>) or one <t>; the reader
// stands on its start element and ends on its end element.
QString elementText(QXmlStreamReader& x)
{
    QString s;
    const QStringView end = x.name();
    const QString endName = end.toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            s += x.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (x.isStartElement() && (x.name() == QLatin1String("rPh") || x.name() == QLatin1String("phoneticPr")))
            x.skipCurrentElement(); // phonetic guides are no part of the text
        else if (x.isEndElement() && x.name() == endName)
            break;
    }
    return s;
}

bool isDateFormatCode(QString code)
{
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    code = code.toLower();
    return code.contains(QLatin1Char('y')) || code.contains(QLatin1Char('d'));
}

bool isBuiltinDate(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// "B12" -> column 1, row 11 (0-based); false for anything else.
bool cellRef(QStringView ref, int& col, int& row)
{
    int i = 0;
    col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    --col;
    return ok && row >= 0 && col >= 0 && col < 16384;
}

} // namespace

Sheet readWorkbook(const QString& path)
{
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
    if (!z)
        failRead(path, err == ZIP_ER_NOENT ? QStringLiteral("Die Datei existiert nicht.")
                                           : QStringLiteral("Sie ist keine Excel-Arbeitsmappe (.xlsx)."));
    const QByteArray workbook = entry(z.get(), QStringLiteral("xl/workbook.xml"));
    if (workbook.isNull())
        failRead(path, QStringLiteral("Sie ist keine Excel-Arbeitsmappe (.xlsx)."));

    // the first sheet and the date system
    QString firstRel;
    bool date1904 = false;
    {
        QXmlStreamReader x(workbook);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const QString v = x.attributes().value(QStringLiteral("date1904")).toString();
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet") && firstRel.isEmpty()) {
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        firstRel = a.value().toString();
            }
        }
    }
    QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    {
        const QByteArray rels = entry(z.get(), QStringLiteral("xl/_rels/workbook.xml.rels"));
        QXmlStreamReader x(rels);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")
                && x.attributes().value(QStringLiteral("Id")) == firstRel) {
                const QString target = x.attributes().value(QStringLiteral("Target")).toString();
                sheetPath = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        }
    }

    QStringList shared;
    {
        QXmlStreamReader x(entry(z.get(), QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared << elementText(x);
        }
    }

    // which cell styles show a date
    std::vector<bool> dateStyle;
    {
        QHash<int, bool> customDate;
        QXmlStreamReader x(entry(z.get(), QStringLiteral("xl/styles.xml")));
        bool inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("numFmt")) {
                customDate.insert(x.attributes().value(QStringLiteral("numFmtId")).toInt(),
                                  isDateFormatCode(x.attributes().value(QStringLiteral("formatCode")).toString()));
            } else if (x.isStartElement() && x.name() == QLatin1String("cellXfs")) {
                inXfs = true;
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inXfs = false;
            } else if (inXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QStringLiteral("numFmtId")).toInt();
                dateStyle.push_back(customDate.contains(id) ? customDate.value(id) : isBuiltinDate(id));
            }
        }
    }

    const QByteArray sheetXml = entry(z.get(), sheetPath);
    if (sheetXml.isNull())
        failRead(path, QStringLiteral("Die Arbeitsmappe enthält kein Tabellenblatt."));
    Sheet sheet;
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    QXmlStreamReader x(sheetXml);
    int nextRow = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QStringLiteral("r")).toInt(&ok) - 1;
            nextRow = ok && r >= 0 ? r : nextRow;
            if (nextRow > 1000000)
                failRead(path, QStringLiteral("Das Tabellenblatt hat zu viele Zeilen."));
            if (int(sheet.rows.size()) <= nextRow)
                sheet.rows.resize(size_t(nextRow) + 1);
            int nextCol = 0;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("row"))
                    break;
                if (!x.isStartElement() || x.name() != QLatin1String("c"))
                    continue;
                const QXmlStreamAttributes a = x.attributes();
                int col = nextCol, row = nextRow;
                if (a.hasAttribute(QStringLiteral("r")) && !cellRef(a.value(QStringLiteral("r")), col, row))
                    col = nextCol;
                nextCol = col + 1;
                const QString type = a.value(QStringLiteral("t")).toString();
                const int style = a.value(QStringLiteral("s")).toInt();
                QString v, inlineText;
                bool hasInline = false;
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isEndElement() && x.name() == QLatin1String("c"))
                        break;
                    if (x.isStartElement() && x.name() == QLatin1String("v"))
                        v = x.readElementText();
                    else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                        inlineText = elementText(x);
                        hasInline = true;
                    }
                }
                QVariant value;
                if (type == QLatin1String("s")) {
                    const int i = v.toInt();
                    if (i >= 0 && i < shared.size())
                        value = shared.at(i);
                } else if (type == QLatin1String("inlineStr") || hasInline) {
                    value = inlineText;
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    value = v;
                } else if (type == QLatin1String("b")) {
                    value = v == QLatin1String("1") ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
                } else if (!v.isEmpty()) {
                    bool isNumber = false;
                    const double d = v.toDouble(&isNumber);
                    if (!isNumber)
                        value = v;
                    else if (style >= 0 && size_t(style) < dateStyle.size() && dateStyle[size_t(style)])
                        value = epoch.addDays(qint64(std::floor(d)));
                    else
                        value = d;
                }
                if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
                    value = QVariant();
                auto& cells = sheet.rows[size_t(row)];
                if (int(cells.size()) <= col)
                    cells.resize(size_t(col) + 1);
                cells[size_t(col)] = value;
            }
            ++nextRow;
        }
    }
    if (x.hasError())
        failRead(path, QStringLiteral("Das Tabellenblatt ist beschädigt (%1).").arg(x.errorString()));
    return sheet;
}

Sheet readSheet(const QString& path)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return readWorkbook(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        failRead(path, f.exists() ? f.errorString() : QStringLiteral("Die Datei existiert nicht."));
    if (f.size() > 256 * 1024 * 1024)
        failRead(path, QStringLiteral("Die Datei ist zu groß für eine Liste von Prüflingen."));
    return readCsv(f.readAll());
}

} // namespace exporter
