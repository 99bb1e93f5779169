#include "export/sheetreader.h"

#include "db/fb/value.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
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

// Excel's own bounds: XFD1048576 is the last cell of a sheet.
constexpr qint64 kSheetRows = 1048576;
constexpr qint64 kSheetColumns = 16384;
// Progress is reported after this many bytes.
constexpr qint64 kReportEvery = 256 * 1024;
constexpr qsizetype kChunk = 256 * 1024;

const QString kSaveAs = QStringLiteral("Bitte als .xlsx, .ods oder .csv speichern.");

// Up to n bytes from pos on.
QByteArrayView slice(const QByteArray& bytes, qsizetype pos, qsizetype n = -1)
{
    pos = std::min(pos, bytes.size());
    const qsizetype left = bytes.size() - pos;
    return QByteArrayView(bytes.constData() + pos, n < 0 ? left : std::min(n, left));
}

QString count(qint64 n)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(n);
}

// "256 MB" for the limit as it is set; an odd limit in bytes.
QString megabytes(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    return bytes % mb == 0 ? QStringLiteral("%1 MB").arg(count(bytes / mb)) : QStringLiteral("%1 Bytes").arg(count(bytes));
}

// "B12", or row and column when the column is past the last a spreadsheet has.
QString cellName(qint64 row, qint64 col)
{
    if (col >= 0 && col < kSheetColumns)
        return columnName(int(col)) + QString::number(row + 1);
    return QStringLiteral("Zeile %1, Spalte %2").arg(row + 1).arg(col + 1);
}

// A text taken from the file, short and with control characters made visible, for messages.
QString quoted(QStringView s)
{
    QString out;
    for (const QChar c : s.left(24))
        out += c.unicode() < 0x20 ? QChar(char16_t(0x2400 + c.unicode())) : c;
    if (s.size() > 24)
        out += QChar(0x2026);
    return QStringLiteral("„%1“").arg(out);
}

bool isEmpty(const QVariant& v)
{
    return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// A number as a file writes it: a whole number stays exact as qint64, anything else is a
// double; what is no number stays text.
QVariant numberValue(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    bool ok = false;
    if (whole.match(t).hasMatch()) {
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return QVariant::fromValue<qlonglong>(n);
    }
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    return text;
}

// One read: the file's name for messages, the limits, progress and what is kept so far.
class Reading {
public:
    Reading(const QString& name, const ReadOptions& options) : m_name(name), m_options(options) {}

    const SheetLimits& limits() const { return m_options.limits; }

    [[noreturn]] void fail(const QString& reason) const
    {
        if (m_name.isEmpty())
            throw ExportError(QStringLiteral("Die Datei kann nicht gelesen werden.\n%1").arg(reason));
        throw ExportError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.\n%2").arg(QDir::toNativeSeparators(m_name), reason));
    }
    [[noreturn]] void failBroken(const QString& what) const { fail(QStringLiteral("Das Tabellenblatt ist beschädigt: %1").arg(what)); }

    void setTotal(qint64 total)
    {
        m_total = total;
        report();
    }
    // Another n bytes of the file's text have been read.
    void consumed(qint64 n, bool unpacked)
    {
        m_done += n;
        if (m_done > limits().bytes)
            fail(unpacked ? QStringLiteral("Sie ist entpackt größer als %1.").arg(megabytes(limits().bytes))
                          : QStringLiteral("Sie ist größer als %1.").arg(megabytes(limits().bytes)));
        if (m_done >= m_nextReport) {
            m_nextReport = m_done + kReportEvery;
            report();
        }
    }
    void finished()
    {
        m_total = m_done;
        report();
    }
    void report()
    {
        if (m_options.progress && !m_options.progress(m_done, std::max(m_total, m_done)))
            throw ReadCancelled();
    }

    // Text that is kept, counted against the limit.
    void keepText(qint64 chars)
    {
        m_text += chars;
        if (m_text > limits().textChars)
            fail(QStringLiteral("Sie enthält mehr als %1 Zeichen Text.").arg(count(limits().textChars)));
    }
    // A text still being collected that would already be too long.
    void checkText(qsizetype chars) const
    {
        if (m_text + chars > limits().textChars)
            fail(QStringLiteral("Sie enthält mehr als %1 Zeichen Text.").arg(count(limits().textChars)));
    }
    void checkColumn(qint64 row, qint64 col) const
    {
        if (col >= limits().columns)
            fail(QStringLiteral("Die Tabelle hat mehr als %1 Spalten (Zelle %2).").arg(count(limits().columns), cellName(row, col)));
    }

    // Keeps a cell; an empty one takes no room. countText is false for texts kept once
    // elsewhere (the shared strings of a workbook).
    void put(qint64 row, qint64 col, const QVariant& v, bool countText = true)
    {
        if (isEmpty(v))
            return;
        if (row >= limits().rows)
            fail(QStringLiteral("Die Tabelle hat mehr als %1 Zeilen.").arg(count(limits().rows)));
        checkColumn(row, col);
        if (sheet.rows.size() <= size_t(row))
            sheet.rows.resize(size_t(row) + 1);
        auto& cells = sheet.rows[size_t(row)];
        if (cells.size() <= size_t(col)) {
            m_cells += col + 1 - qint64(cells.size());
            if (m_cells > limits().cells)
                fail(QStringLiteral("Die Tabelle hat mehr als %1 Zellen.").arg(count(limits().cells)));
            cells.resize(size_t(col) + 1);
        }
        if (countText && v.typeId() == QMetaType::QString)
            keepText(v.toString().size());
        cells[size_t(col)] = v;
    }

    Sheet sheet;

private:
    QString m_name;
    const ReadOptions& m_options;
    qint64 m_total = 0, m_done = 0, m_nextReport = 0, m_cells = 0, m_text = 0;
};

// ---- CSV ----

struct CsvEncoding {
    QString name;
    qsizetype skip = 0; // the byte order mark
    std::optional<QStringConverter::Encoding> encoding; // none: Windows-1252
    bool guessedUtf16 = false;
};

// UTF-16 without a byte order mark: text in Latin letters has a zero in every other byte.
std::optional<QStringConverter::Encoding> utf16ByZeros(const QByteArray& bytes)
{
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), 64 * 1024) / 2;
    if (pairs == 0)
        return std::nullopt;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zeroEven += bytes[2 * i] == 0;
        zeroOdd += bytes[2 * i + 1] == 0;
    }
    if (zeroOdd * 10 >= pairs * 3 && zeroEven * 20 <= pairs)
        return QStringConverter::Utf16LE;
    if (zeroEven * 10 >= pairs * 3 && zeroOdd * 20 <= pairs)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder d(QStringDecoder::Utf8);
    for (qsizetype pos = 0; pos < bytes.size() && !d.hasError(); pos += kChunk) {
        const QString piece = d.decode(slice(bytes, pos, kChunk)); // decoding happens on conversion
        Q_UNUSED(piece);
    }
    return !d.hasError();
}

CsvEncoding csvEncoding(const QByteArray& bytes)
{
    CsvEncoding e;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        e.name = QStringLiteral("UTF-8");
        e.skip = 3;
        e.encoding = QStringConverter::Utf8;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        e.name = QStringLiteral("UTF-16");
        e.skip = 2;
        e.encoding = bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    } else if (const auto utf16 = utf16ByZeros(bytes)) {
        e.name = QStringLiteral("UTF-16");
        e.encoding = *utf16;
        e.guessedUtf16 = true;
    } else if (validUtf8(bytes)) {
        e.name = QStringLiteral("UTF-8");
        e.encoding = QStringConverter::Utf8;
    } else {
        e.name = QStringLiteral("Windows-1252");
    }
    return e;
}

QStringDecoder decoderFor(const CsvEncoding& e)
{
    // stateful: a character may be split between two chunks
    return e.encoding ? QStringDecoder(*e.encoding) : QStringDecoder("windows-1252");
}

// What a file that is no text is, or nothing when it may well be text. Zeros and control
// characters say nothing about UTF-16.
std::optional<QString> binaryKind(const QByteArray& bytes, bool utf16)
{
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return QStringLiteral("Sie ist eine Excel-Arbeitsmappe im alten Format (.xls) oder mit einem Kennwort geschützt. ") + kSaveAs;
    static const char* const magics[] = {"%PDF", "\x89PNG", "GIF8", "\xFF\xD8\xFF", "\x1F\x8B", "7z\xBC\xAF", "Rar!", "SQLite format"};
    for (const char* m : magics)
        if (bytes.startsWith(m))
            return QStringLiteral("Sie ist keine Tabelle. ") + kSaveAs;
    if (utf16)
        return std::nullopt;
    // a stray control character is a fault of one row; runs of zeros or many of them are no text
    const qsizetype n = std::min<qsizetype>(bytes.size(), 64 * 1024);
    qsizetype controls = 0, zeroRun = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        zeroRun = b == 0 ? zeroRun + 1 : 0;
        if (zeroRun >= 4)
            return QStringLiteral("Sie ist keine Textdatei (CSV) und keine Arbeitsmappe. ") + kSaveAs;
        controls += b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f';
    }
    if (n > 0 && controls * 10 > n)
        return QStringLiteral("Sie ist keine Textdatei (CSV) und keine Arbeitsmappe. ") + kSaveAs;
    return std::nullopt;
}

// The separator that the first line uses most, outside quotes; ";" when it has none.
QChar guessSeparator(QStringView text)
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
    return counts[best] > 0 ? cands[best] : QLatin1Char(';');
}

// Fields and lines as spreadsheets write them; fed piece by piece, so a field may be split
// between two pieces.
class CsvParser {
public:
    CsvParser(Reading& r, QChar sep) : m_r(r), m_sep(sep) {}

    void feed(QStringView text)
    {
        for (const QChar c : text) {
            const bool afterCr = m_afterCr;
            m_afterCr = false;
            switch (m_state) {
            case Quoted:
                if (c == QLatin1Char('"'))
                    m_state = QuoteInQuoted;
                else
                    m_field += c;
                continue;
            case QuoteInQuoted:
                if (c == QLatin1Char('"')) {
                    m_field += c;
                    m_state = Quoted;
                    continue;
                }
                m_state = Unquoted; // what follows the closing quote belongs to the field
                break;
            case FieldStart:
            case Unquoted:
                break;
            }
            if (c == QLatin1Char('\n') && afterCr)
                continue;
            m_any = true;
            if (c == QLatin1Char('"') && m_state == FieldStart) {
                m_state = Quoted;
            } else if (c == m_sep) {
                endField();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                endField();
                endRow();
                m_afterCr = c == QLatin1Char('\r');
            } else {
                m_field += c;
                m_state = Unquoted;
            }
        }
        m_r.checkText(m_field.size());
    }

    void finish()
    {
        if (m_any || !m_field.isEmpty()) {
            endField();
            endRow();
        }
    }

private:
    void endField()
    {
        // our own export guards formula-like texts with an apostrophe: take it off again
        if (m_field.size() > 1 && m_field.front() == QLatin1Char('\'') && QStringLiteral("=+-@").contains(m_field.at(1)))
            m_field.remove(0, 1);
        if (!m_field.isEmpty())
            m_r.put(m_row, m_col, m_field);
        m_field.clear();
        ++m_col;
        m_state = FieldStart;
    }
    void endRow()
    {
        ++m_row;
        m_col = 0;
        m_any = false;
    }

    enum State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    Reading& m_r;
    QChar m_sep;
    State m_state = FieldStart;
    QString m_field;
    qint64 m_row = 0, m_col = 0;
    bool m_any = false, m_afterCr = false;
};

void parseCsv(Reading& r, const QByteArray& bytes)
{
    if (bytes.size() > r.limits().bytes)
        r.fail(QStringLiteral("Sie ist größer als %1.").arg(megabytes(r.limits().bytes)));
    const CsvEncoding e = csvEncoding(bytes);
    if (e.skip == 0) {
        if (const auto kind = binaryKind(bytes, e.guessedUtf16))
            r.fail(*kind);
    }
    if (e.guessedUtf16 && (bytes.size() % 2) != 0)
        r.fail(QStringLiteral("Sie scheint UTF-16 ohne Kennung zu sein, hat aber eine ungerade Zahl von Bytes. Bitte als UTF-8 speichern."));
    r.sheet.encoding = e.name;
    QStringDecoder decoder = decoderFor(e);
    if (!decoder.isValid())
        r.fail(QStringLiteral("Die Zeichenkodierung %1 ist auf diesem System nicht verfügbar.").arg(e.name));
    r.setTotal(bytes.size());
    std::optional<CsvParser> parser;
    for (qsizetype pos = e.skip; pos < bytes.size(); pos += kChunk) {
        const QByteArrayView piece = slice(bytes, pos, kChunk);
        const QString text = decoder.decode(piece);
        if (decoder.hasError() && e.guessedUtf16)
            r.fail(QStringLiteral("Sie scheint UTF-16 ohne Kennung zu sein, lässt sich so aber nicht lesen. Bitte als UTF-8 speichern."));
        if (!parser)
            parser.emplace(r, guessSeparator(text));
        parser->feed(text);
        r.consumed(piece.size(), false);
    }
    if (parser)
        parser->finish();
}

// ---- workbooks: a zip of XML parts ----

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

std::optional<zip_uint64_t> locate(zip_t* z, const QString& name)
{
    const zip_int64_t i = zip_name_locate(z, name.toUtf8().constData(), ZIP_FL_NOCASE);
    return i < 0 ? std::nullopt : std::optional<zip_uint64_t>(zip_uint64_t(i));
}

qint64 partSize(zip_t* z, const QString& name)
{
    const auto i = locate(z, name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (!i || zip_stat_index(z, *i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 62));
}

// One XML part of the zip, read as a stream: never more than a piece of it is in memory.
class XmlPart {
public:
    XmlPart(Reading& r, zip_t* z, const QString& name) : m_r(r)
    {
        if (const auto i = locate(z, name)) {
            m_file.reset(zip_fopen_index(z, *i, 0));
            if (!m_file)
                r.fail(QStringLiteral("Der Teil „%1“ der Arbeitsmappe lässt sich nicht entpacken.").arg(name));
        }
        m_name = name;
    }
    bool exists() const { return bool(m_file); }
    QXmlStreamReader& x() { return m_x; }

    // The next token; false at the end of the part.
    bool next()
    {
        if (!m_file)
            return false;
        for (;;) {
            const QXmlStreamReader::TokenType t = m_x.readNext();
            if (t == QXmlStreamReader::Invalid) {
                if (m_x.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                    continue;
                m_r.fail(QStringLiteral("Der Teil „%1“ der Arbeitsmappe ist beschädigt (Zeile %2, Spalte %3).")
                             .arg(m_name)
                             .arg(m_x.lineNumber())
                             .arg(m_x.columnNumber()));
            }
            // a spreadsheet part has no document type; its entities could blow up
            if (t == QXmlStreamReader::DTD)
                m_r.fail(QStringLiteral("Der Teil „%1“ der Arbeitsmappe ist beschädigt (unerwartete Dokumenttypdefinition).").arg(m_name));
            return t != QXmlStreamReader::EndDocument;
        }
    }
    bool isStart(QLatin1String name) const { return m_x.isStartElement() && m_x.name() == name; }
    bool isEnd(QLatin1String name) const { return m_x.isEndElement() && m_x.name() == name; }

    // Skips the element the reader stands on.
    void skip()
    {
        for (int depth = 1; depth > 0 && next();)
            depth += m_x.isStartElement() ? 1 : m_x.isEndElement() ? -1 : 0;
    }
    // The character data within the element the reader stands on.
    QString text()
    {
        QString s;
        for (int depth = 1; depth > 0 && next();) {
            if (m_x.isStartElement())
                ++depth;
            else if (m_x.isEndElement())
                --depth;
            else if (m_x.isCharacters()) {
                s += m_x.text();
                m_r.checkText(s.size());
            }
        }
        return s;
    }

private:
    bool feed()
    {
        QByteArray piece(kChunk, Qt::Uninitialized);
        const zip_int64_t got = zip_fread(m_file.get(), piece.data(), zip_uint64_t(piece.size()));
        if (got < 0)
            m_r.fail(QStringLiteral("Der Teil „%1“ der Arbeitsmappe lässt sich nicht entpacken.").arg(m_name));
        if (got == 0)
            return false;
        piece.truncate(qsizetype(got));
        m_r.consumed(got, true);
        m_x.addData(piece);
        return true;
    }

    Reading& m_r;
    QString m_name;
    std::unique_ptr<zip_file_t, ZipFileCloser> m_file;
    QXmlStreamReader m_x;
};

// Office Open XML escapes characters XML cannot hold as "_xHHHH_".
QString decodeXstring(QString s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// The text of <si> or <is>: its runs (<r><t>..</t></r>) or its one <t>, without phonetic guides.
QString richText(XmlPart& p, Reading& r)
{
    QString s;
    QXmlStreamReader& x = p.x();
    for (int depth = 1; depth > 0 && p.next();) {
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("t"))
                s += p.text();
            else if (x.name() == QLatin1String("rPh") || x.name() == QLatin1String("phoneticPr"))
                p.skip();
            else
                ++depth;
            r.checkText(s.size());
        } else if (x.isEndElement()) {
            --depth;
        }
    }
    return decodeXstring(s);
}

// A date cell: the date alone, or date and time when the cell has a time of day other than
// midnight (a measurement's date and time often share one column).
QVariant dateCell(const QDate& d, int seconds)
{
    if (seconds == 0)
        return d;
    return fb::wallClock(d, QTime(0, 0).addSecs(seconds));
}

// "2024-09-02" or "2024-09-02T10:15:00" (seconds and fraction optional); invalid when the
// date is none.
QVariant isoDateCell(QStringView v)
{
    const QDate d = QDate::fromString(v.left(10), Qt::ISODate);
    if (!d.isValid())
        return QVariant();
    if (v.size() <= 11 || v[10] != u'T')
        return d;
    QStringView t = v.mid(11);
    if (t.endsWith(u'Z'))
        t.chop(1);
    const QTime time = QTime::fromString(t.toString(), Qt::ISODate);
    return time.isValid() ? dateCell(d, time.msecsSinceStartOfDay() / 1000) : QVariant(d);
}

// Serial days of a date-formatted number, the fraction being the time of day.
QVariant serialDateCell(const QDate& epoch, double serial)
{
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds = 0;
    }
    return dateCell(epoch.addDays(days), int(seconds));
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

// "B12" -> column 1, row 11 (0-based), within Excel's bounds; false for anything else.
bool cellRef(QStringView ref, qint64& col, qint64& row)
{
    qsizetype i = 0;
    col = 0;
    for (; i < ref.size() && i < 4; ++i) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c - u'A' + 1);
    }
    if (i == 0 || i == ref.size() || col > kSheetColumns || ref.size() - i > 7)
        return false;
    row = 0;
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (ref[j] < QLatin1Char('0') || ref[j] > QLatin1Char('9'))
            return false;
        row = row * 10 + (ref[j].unicode() - u'0');
    }
    --col;
    --row;
    return row >= 0 && row < kSheetRows;
}

void readXlsx(Reading& r, zip_t* z)
{
    const QString relsName = QStringLiteral("xl/_rels/workbook.xml.rels");
    const QString sharedName = QStringLiteral("xl/sharedStrings.xml");
    const QString stylesName = QStringLiteral("xl/styles.xml");

    // the first sheet and the date system
    QString firstRel;
    bool date1904 = false;
    {
        XmlPart p(r, z, QStringLiteral("xl/workbook.xml"));
        while (p.next()) {
            if (p.isStart(QLatin1String("workbookPr"))) {
                const QStringView v = p.x().attributes().value(QStringLiteral("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (p.isStart(QLatin1String("sheet")) && firstRel.isEmpty()) {
                for (const QXmlStreamAttribute& a : p.x().attributes())
                    if (a.name() == QLatin1String("id"))
                        firstRel = a.value().toString();
            }
        }
    }
    QString sheetName = QStringLiteral("xl/worksheets/sheet1.xml");
    {
        XmlPart p(r, z, relsName);
        while (p.next()) {
            if (p.isStart(QLatin1String("Relationship")) && p.x().attributes().value(QStringLiteral("Id")) == firstRel) {
                const QString target = p.x().attributes().value(QStringLiteral("Target")).toString();
                sheetName = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        }
    }
    if (!locate(z, sheetName))
        r.fail(QStringLiteral("Die Arbeitsmappe enthält kein Tabellenblatt."));
    r.setTotal(partSize(z, sharedName) + partSize(z, stylesName) + partSize(z, sheetName));

    QStringList shared;
    {
        XmlPart p(r, z, sharedName);
        while (p.next()) {
            if (p.isStart(QLatin1String("si"))) {
                if (shared.size() >= r.limits().cells)
                    r.fail(QStringLiteral("Die Tabelle hat mehr als %1 Zellen.").arg(count(r.limits().cells)));
                shared << richText(p, r);
                r.keepText(shared.back().size());
            }
        }
    }

    // which cell styles show a date
    std::vector<bool> dateStyle;
    {
        QHash<int, bool> customDate;
        XmlPart p(r, z, stylesName);
        bool inXfs = false;
        constexpr int kStyles = 65536; // more than Excel allows; the rest are taken as no date
        while (p.next()) {
            if (p.isStart(QLatin1String("numFmt")) && customDate.size() < kStyles) {
                customDate.insert(p.x().attributes().value(QStringLiteral("numFmtId")).toInt(),
                                  isDateFormatCode(p.x().attributes().value(QStringLiteral("formatCode")).toString()));
            } else if (p.isStart(QLatin1String("cellXfs"))) {
                inXfs = true;
            } else if (p.isEnd(QLatin1String("cellXfs"))) {
                inXfs = false;
            } else if (inXfs && p.isStart(QLatin1String("xf")) && dateStyle.size() < kStyles) {
                const int id = p.x().attributes().value(QStringLiteral("numFmtId")).toInt();
                dateStyle.push_back(customDate.contains(id) ? customDate.value(id) : isBuiltinDate(id));
            }
        }
    }

    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    XmlPart p(r, z, sheetName);
    QXmlStreamReader& x = p.x();
    qint64 lastRow = -1;
    while (p.next()) {
        if (!p.isStart(QLatin1String("row")))
            continue;
        qint64 row = lastRow + 1;
        if (x.attributes().hasAttribute(QStringLiteral("r"))) {
            const QStringView rv = x.attributes().value(QStringLiteral("r"));
            bool ok = false;
            const qint64 n = rv.toLongLong(&ok);
            if (!ok || n < 1 || n > kSheetRows)
                r.failBroken(QStringLiteral("%1 ist keine Zeilennummer.").arg(quoted(rv)));
            row = n - 1;
            if (row <= lastRow)
                r.failBroken(QStringLiteral("Zeile %1 folgt auf Zeile %2.").arg(row + 1).arg(lastRow + 1));
        } else if (row >= kSheetRows) {
            r.failBroken(QStringLiteral("Es hat mehr als %1 Zeilen.").arg(count(kSheetRows)));
        }
        lastRow = row;
        qint64 nextCol = 0;
        while (p.next() && !p.isEnd(QLatin1String("row"))) {
            if (!x.isStartElement())
                continue;
            if (x.name() != QLatin1String("c")) {
                p.skip();
                continue;
            }
            const QXmlStreamAttributes a = x.attributes();
            qint64 col = nextCol;
            if (a.hasAttribute(QStringLiteral("r"))) {
                const QStringView ref = a.value(QStringLiteral("r"));
                qint64 refRow = 0;
                if (!cellRef(ref, col, refRow))
                    r.failBroken(QStringLiteral("%1 ist keine Zellangabe.").arg(quoted(ref)));
                if (refRow != row)
                    r.failBroken(QStringLiteral("Die Zelle %1 steht in Zeile %2.").arg(quoted(ref)).arg(row + 1));
            } else if (col >= kSheetColumns) {
                r.failBroken(QStringLiteral("Zeile %1 hat mehr als %2 Zellen.").arg(row + 1).arg(count(kSheetColumns)));
            }
            nextCol = col + 1;
            const QString type = a.value(QStringLiteral("t")).toString();
            const int style = a.value(QStringLiteral("s")).toInt();
            QString v, inlineText;
            bool hasInline = false;
            for (int depth = 1; depth > 0 && p.next();) {
                if (p.isStart(QLatin1String("v"))) {
                    v = p.text();
                } else if (p.isStart(QLatin1String("is"))) {
                    inlineText = richText(p, r);
                    hasInline = true;
                } else if (x.isStartElement()) {
                    p.skip(); // a formula and the like
                } else if (x.isEndElement()) {
                    --depth;
                }
            }
            QVariant value;
            bool sharedText = false;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = v.toInt(&ok);
                if (ok && i >= 0 && i < shared.size())
                    value = shared.at(i);
                sharedText = true;
            } else if (type == QLatin1String("inlineStr") || hasInline) {
                value = inlineText;
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                value = decodeXstring(v);
            } else if (type == QLatin1String("b")) {
                value = v == QLatin1String("1") ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
            } else if (type == QLatin1String("d")) {
                value = isoDateCell(v);
                if (!value.isValid())
                    value = v;
            } else if (!v.isEmpty()) {
                value = numberValue(v);
                const bool isNumber = value.typeId() != QMetaType::QString;
                const double d = value.toDouble();
                // serial days within the years a spreadsheet knows (up to 9999)
                if (isNumber && style >= 0 && size_t(style) < dateStyle.size() && dateStyle[size_t(style)] && d > -700000 && d < 3000000)
                    value = serialDateCell(epoch, d);
            }
            r.put(row, col, value, !sharedText);
        }
    }
}

const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

bool isElement(const QXmlStreamReader& x, const QString& ns, QLatin1String name)
{
    return x.name() == name && x.namespaceUri() == ns;
}

// A repeat count of an OpenDocument row or cell; a file says up to a million empty rows so.
qint64 repeated(const QXmlStreamReader& x, QLatin1String attribute)
{
    bool ok = false;
    const qint64 n = x.attributes().value(kTableNs, attribute).toLongLong(&ok);
    return ok && n >= 1 ? std::min<qint64>(n, qint64(1) << 24) : 1;
}

// The paragraphs of an OpenDocument cell as one text; notes on the cell are left out.
// Within a paragraph white space collapses to one blank, as the format wants; kept blanks,
// tabs and line breaks are elements of their own.
QString odsCellText(XmlPart& p, Reading& r)
{
    QString s;
    QXmlStreamReader& x = p.x();
    int paragraphs = 0, paragraphDepth = 0;
    bool blank = false;
    for (int depth = 1; depth > 0 && p.next();) {
        if (x.isStartElement()) {
            if (isElement(x, kOfficeNs, QLatin1String("annotation"))) {
                p.skip();
                continue;
            }
            ++depth;
            if (x.namespaceUri() != kTextNs)
                continue;
            if (x.name() == QLatin1String("p") || x.name() == QLatin1String("h")) {
                if (paragraphs++ > 0)
                    s += QLatin1Char('\n');
                paragraphDepth = depth;
                blank = true;
            } else if (x.name() == QLatin1String("s")) {
                bool ok = false;
                const int n = x.attributes().value(kTextNs, QLatin1String("c")).toInt(&ok);
                s += QString(ok ? std::clamp(n, 1, 1000) : 1, QLatin1Char(' '));
            } else if (x.name() == QLatin1String("tab")) {
                s += QLatin1Char('\t');
            } else if (x.name() == QLatin1String("line-break")) {
                s += QLatin1Char('\n');
            }
        } else if (x.isEndElement()) {
            if (depth == paragraphDepth)
                paragraphDepth = 0;
            --depth;
        } else if (x.isCharacters() && paragraphDepth > 0) {
            for (const QChar c : x.text()) {
                const bool space = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
                if (!space)
                    s += c;
                else if (!blank)
                    s += QLatin1Char(' ');
                blank = space;
            }
        }
        r.checkText(s.size());
    }
    return s;
}

QVariant odsCellValue(XmlPart& p, Reading& r)
{
    const QXmlStreamAttributes a = p.x().attributes();
    const QStringView type = a.value(kOfficeNs, QLatin1String("value-type"));
    const QString text = odsCellText(p, r);
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
        const QVariant v = numberValue(a.value(kOfficeNs, QLatin1String("value")).toString());
        if (v.typeId() != QMetaType::QString)
            return v;
    } else if (type == QLatin1String("date")) {
        const QVariant d = isoDateCell(a.value(kOfficeNs, QLatin1String("date-value")));
        if (d.isValid())
            return d;
    } else if (type == QLatin1String("boolean")) {
        return a.value(kOfficeNs, QLatin1String("boolean-value")) == QLatin1String("true") ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
    }
    return text;
}

void readOds(Reading& r, zip_t* z)
{
    const QString contentName = QStringLiteral("content.xml");
    r.setTotal(partSize(z, contentName));
    XmlPart p(r, z, contentName);
    QXmlStreamReader& x = p.x();
    // the first table of the spreadsheet
    bool found = false;
    while (!found && p.next())
        found = x.isStartElement() && isElement(x, kTableNs, QLatin1String("table"));
    if (!found)
        r.fail(QStringLiteral("Die Arbeitsmappe enthält kein Tabellenblatt."));
    qint64 row = 0;
    for (int depth = 1; depth > 0 && p.next();) {
        if (x.isEndElement()) {
            --depth;
            continue;
        }
        if (!x.isStartElement())
            continue;
        if (!isElement(x, kTableNs, QLatin1String("table-row"))) {
            // header rows, row groups and the like hold rows; columns, shapes and forms do not
            ++depth;
            continue;
        }
        const qint64 rows = repeated(x, QLatin1String("number-rows-repeated"));
        std::vector<std::pair<qint64, QVariant>> cells;
        qint64 col = 0;
        for (int rowDepth = 1; rowDepth > 0 && p.next();) {
            if (x.isEndElement()) {
                --rowDepth;
            } else if (x.isStartElement()) {
                if (isElement(x, kTableNs, QLatin1String("table-cell")) || isElement(x, kTableNs, QLatin1String("covered-table-cell"))) {
                    const qint64 cols = repeated(x, QLatin1String("number-columns-repeated"));
                    const QVariant v = odsCellValue(p, r);
                    if (!isEmpty(v)) {
                        // the first column past the limit is the one to name
                        const qint64 last = col + cols - 1;
                        r.checkColumn(row, last >= r.limits().columns ? std::max<qint64>(col, r.limits().columns) : last);
                        for (qint64 k = 0; k < cols; ++k)
                            cells.emplace_back(col + k, v);
                    }
                    col += cols;
                } else {
                    p.skip();
                }
            }
        }
        for (qint64 k = 0; k < rows && !cells.empty(); ++k)
            for (const auto& [c, v] : cells)
                r.put(row + k, c, v);
        row += rows;
    }
}

void readZip(Reading& r, const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    Zip z(src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);
        r.fail(QStringLiteral("Sie ist keine Arbeitsmappe (.xlsx oder .ods); das Zip-Archiv ist beschädigt."));
    }
    if (locate(z.get(), QStringLiteral("xl/workbook.xml"))) {
        readXlsx(r, z.get());
        return;
    }
    if (locate(z.get(), QStringLiteral("content.xml"))) {
        // OpenDocument says what it is in its first entry
        QByteArray mime(128, Qt::Uninitialized);
        if (const auto i = locate(z.get(), QStringLiteral("mimetype"))) {
            std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z.get(), *i, 0));
            const zip_int64_t got = f ? zip_fread(f.get(), mime.data(), zip_uint64_t(mime.size())) : -1;
            mime.truncate(got > 0 ? qsizetype(got) : 0);
        } else {
            mime.clear();
        }
        if (mime.isEmpty() || mime.startsWith("application/vnd.oasis.opendocument.spreadsheet")) {
            readOds(r, z.get());
            return;
        }
    }
    r.fail(QStringLiteral("Sie ist weder eine Excel-Arbeitsmappe (.xlsx) noch eine OpenDocument-Tabelle (.ods). ") + kSaveAs);
}

bool isZip(const QByteArray& bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

Sheet readBytes(Reading& r, const QByteArray& bytes, const QString& name, bool workbookOnly)
{
    const auto named = [&name](const char* ending) { return name.endsWith(QLatin1String(ending), Qt::CaseInsensitive); };
    // a workbook that is no zip is damaged (a download cut short, say): no CSV to guess at
    workbookOnly = workbookOnly || named(".xlsx") || named(".xlsm") || named(".ods");
    if (isZip(bytes))
        readZip(r, bytes);
    else if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        r.fail(*binaryKind(bytes, false));
    else if (named(".xls"))
        r.fail(QStringLiteral("Sie ist eine Excel-Arbeitsmappe im alten Format (.xls). ") + kSaveAs);
    else if (workbookOnly)
        r.fail(binaryKind(bytes, false).value_or(QStringLiteral("Sie ist keine Arbeitsmappe (.xlsx oder .ods). ") + kSaveAs));
    else
        parseCsv(r, bytes);
    r.finished();
    return std::move(r.sheet);
}

Sheet readFile(const QString& path, const ReadOptions& options, bool workbookOnly)
{
    const QString shownPath = QFileInfo(path).absoluteFilePath();
    Reading r(shownPath, options);
    QFile f(path);
    const QFileInfo info(path);
    if (!info.exists())
        r.fail(QStringLiteral("Die Datei existiert nicht."));
    if (!info.isFile())
        r.fail(QStringLiteral("Sie ist keine gewöhnliche Datei."));
    if (!f.open(QIODevice::ReadOnly)) {
        // the system's own words (English) only after a German sentence
        if (!info.isReadable())
            r.fail(QStringLiteral("Keine Berechtigung, die Datei zu lesen."));
        r.fail(QStringLiteral("Sie kann nicht geöffnet werden (%1).").arg(f.errorString()));
    }
    if (f.size() > options.limits.bytes)
        r.fail(QStringLiteral("Sie ist größer als %1.").arg(megabytes(options.limits.bytes)));
    // read, not mapped: a file cut short by someone else meanwhile must not end the program
    const QByteArray bytes = f.read(options.limits.bytes + 1);
    if (bytes.size() > options.limits.bytes)
        r.fail(QStringLiteral("Sie ist größer als %1.").arg(megabytes(options.limits.bytes)));
    return readBytes(r, bytes, path, workbookOnly);
}

} // namespace

QString decodeCsvText(const QByteArray& bytes, QString* encoding)
{
    const CsvEncoding e = csvEncoding(bytes);
    if (encoding)
        *encoding = e.name;
    QStringDecoder d = decoderFor(e);
    return d.decode(slice(bytes, e.skip));
}

Sheet readCsv(const QByteArray& bytes, const ReadOptions& options)
{
    Reading r(QString(), options);
    parseCsv(r, bytes);
    r.finished();
    return std::move(r.sheet);
}

Sheet readSheetData(const QByteArray& bytes, const QString& name, const ReadOptions& options)
{
    Reading r(name, options);
    return readBytes(r, bytes, name, false);
}

Sheet readSheet(const QString& path, const ReadOptions& options)
{
    return readFile(path, options, false);
}

Sheet readWorkbook(const QString& path, const ReadOptions& options)
{
    return readFile(path, options, true);
}

} // namespace exporter
