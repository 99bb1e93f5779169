#include "report/engine/reportlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

const Report* Layout::find(const QString& name) const
{
    for (const Report& r : reports)
        if (r.name == name)
            return &r;
    return nullptr;
}

QString roomProblem(const Report& r, QPageLayout::Orientation orientation)
{
    // Rows on less than a centimetre would take a page for each sliver of a line.
    constexpr double kLeastRoom = 10;
    const double page = orientation == QPageLayout::Portrait ? r.paperSize.height() : r.paperSize.width();
    double room = page - r.margins.top() - r.margins.bottom() - r.pageHeader.height - r.pageFooter.height - r.columnHeader.height;
    for (const Band& g : r.groupHeaders)
        room -= g.repeat ? g.height : 0;
    if (!(room >= kLeastRoom))
        return QStringLiteral("Die Ränder und Bereiche von „%1“ lassen auf der Seite keinen Platz für die Zeilen "
                              "(%2 mm, mindestens %3 mm nötig).")
            .arg(r.name, QLocale(QLocale::German).toString(room, 'f', 1))
            .arg(kLeastRoom);
    if (r.detail.present && r.detail.height > room + 1e-6)
        return QStringLiteral("Der Bereich <detail> von „%1“ ist höher als der Platz auf der Seite.").arg(r.name);
    return QString();
}

namespace {

class Parser {
public:
    Parser(const QByteArray& text, const QString& fileName) : m_xml(text), m_fileName(fileName) {}

    Layout run()
    {
        Layout layout;
        layout.fileName = m_fileName;
        if (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("reports"))
                fail(QStringLiteral("Das Wurzelelement muss <reports> heißen."));
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("report"))
                    layout.reports.push_back(readReport(layout));
                else
                    unknownElement();
            }
        }
        if (m_xml.hasError())
            throw ReportError(QStringLiteral("Die Berichtsvorlage „%1“ ist fehlerhaft (Zeile %2): %3")
                                  .arg(QDir::toNativeSeparators(m_fileName))
                                  .arg(m_line ? m_line : m_xml.lineNumber())
                                  .arg(m_message.isEmpty() ? m_xml.errorString() : m_message));
        if (layout.reports.empty())
            throw ReportError(QStringLiteral("Die Berichtsvorlage „%1“ enthält keinen Bericht.").arg(QDir::toNativeSeparators(m_fileName)));
        return layout;
    }

private:
    [[noreturn]] void fail(const QString& message)
    {
        m_message = message;
        m_line = m_xml.lineNumber();
        throw Abandon();
    }
    struct Abandon {};

    [[noreturn]] void failAt(int line, const QString& message)
    {
        m_message = message;
        m_line = line;
        throw Abandon();
    }

    void unknownElement() { fail(QStringLiteral("Unbekanntes Element <%1>.").arg(m_xml.name().toString())); }

    QString attr(const char* name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char* name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }

    double number(const char* name, double def, bool required = false)
    {
        if (!has(name)) {
            if (required)
                fail(QStringLiteral("Das Attribut „%1“ fehlt.").arg(QLatin1String(name)));
            return def;
        }
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok);
        // "nan" and "inf" read as numbers, but no size or position is one
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("„%1“ ist keine Zahl (Attribut „%2“).").arg(attr(name), QLatin1String(name)));
        return v;
    }

    bool flag(const char* name, bool def)
    {
        if (!has(name))
            return def;
        const QString v = attr(name).trimmed();
        if (v == QLatin1String("true") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0"))
            return false;
        fail(QStringLiteral("„%1“ ist weder true noch false (Attribut „%2“).").arg(v, QLatin1String(name)));
    }

    QColor color(const char* name, const QColor& def)
    {
        if (!has(name))
            return def;
        const QColor c = QColor::fromString(attr(name).trimmed());
        if (!c.isValid())
            fail(QStringLiteral("„%1“ ist keine Farbe.").arg(attr(name)));
        return c;
    }

    Report readReport(const Layout& layout)
    {
        Report r;
        r.name = attr("name");
        if (r.name.isEmpty())
            fail(QStringLiteral("Ein Bericht braucht einen Namen."));
        if (layout.find(r.name))
            fail(QStringLiteral("Der Bericht „%1“ ist doppelt vorhanden.").arg(r.name));
        const QString o = attr("orientation");
        if (o == QLatin1String("landscape"))
            r.orientation = QPageLayout::Landscape;
        else if (!o.isEmpty() && o != QLatin1String("portrait"))
            fail(QStringLiteral("Ausrichtung „%1“ ist unbekannt (portrait oder landscape).").arg(o));
        const QString paper = attr("paper");
        if (paper == QLatin1String("A5"))
            r.paperSize = QSizeF(148, 210);
        else if (paper == QLatin1String("Letter"))
            r.paperSize = QSizeF(215.9, 279.4);
        else if (!paper.isEmpty() && paper != QLatin1String("A4"))
            fail(QStringLiteral("Papierformat „%1“ ist unbekannt (A4, A5 oder Letter).").arg(paper));
        if (has("margins")) {
            const QStringList parts = attr("margins").split(QLatin1Char(','));
            double m[4] = {};
            bool ok = parts.size() == 4;
            for (int i = 0; ok && i < 4; ++i) {
                m[i] = parts[i].trimmed().toDouble(&ok);
                ok = ok && std::isfinite(m[i]) && m[i] >= 0;
            }
            if (!ok)
                fail(QStringLiteral("Ränder werden als „links,oben,rechts,unten“ in mm angegeben."));
            r.margins = QMarginsF(m[0], m[1], m[2], m[3]);
        }
        r.sourceLine = int(m_xml.lineNumber());
        r.title = parseTemplate(attr("title").trimmed(), r.sourceLine);
        r.author = parseTemplate(attr("author").trimmed(), r.sourceLine);
        if (has("font"))
            r.family = attr("font");
        r.size = number("font-size", r.size);

        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            Band* band = nullptr;
            if (n == QLatin1String("page-header"))
                band = &r.pageHeader;
            else if (n == QLatin1String("page-footer"))
                band = &r.pageFooter;
            else if (n == QLatin1String("column-header"))
                band = &r.columnHeader;
            else if (n == QLatin1String("detail"))
                band = &r.detail;
            else if (n == QLatin1String("no-data"))
                band = &r.noData;
            else if (n == QLatin1String("group-header")) {
                Band group;
                group.groupField = attr("field");
                if (group.groupField.isEmpty())
                    fail(QStringLiteral("<group-header> braucht ein Feld (field)."));
                group.repeat = flag("repeat", false);
                readBand(group, false);
                r.groupHeaders.push_back(std::move(group));
                continue;
            } else
                unknownElement();
            if (band->present)
                fail(QStringLiteral("Der Bereich <%1> ist doppelt vorhanden.").arg(n.toString()));
            readBand(*band, n == QLatin1String("detail"));
        }
        const QString noRoom = roomProblem(r, r.orientation);
        if (!noRoom.isEmpty())
            fail(noRoom);
        return r;
    }

    void readBand(Band& band, bool isDetail)
    {
        band.present = true;
        band.height = number("height", 0, true);
        if (band.height < 0)
            fail(QStringLiteral("Die Höhe eines Bereichs kann nicht negativ sein."));
        if (isDetail) {
            band.connection = attr("connection");
            if (band.connection.isEmpty())
                fail(QStringLiteral("<detail> braucht eine Datenverbindung (connection)."));
            band.newPagePerRow = flag("new-page", false);
        } else if (has("connection")) {
            band.connection = attr("connection");
        }
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("block")) {
                if (!isDetail)
                    fail(QStringLiteral("<block> gilt nur im Bereich <detail>."));
                readBlock(band);
                continue;
            }
            readBandItem(band, isDetail);
        }
    }

    void readBandItem(Band& band, bool isDetail)
    {
        band.items.push_back(readItem());
        if (band.items.back().grow && !isDetail)
            failAt(band.items.back().sourceLine, QStringLiteral("„grow“ gilt nur im Bereich <detail>."));
    }

    // The items of a <block>, which keeps them on one page; it spans from its topmost to
    // its lowest item.
    void readBlock(Band& band)
    {
        const size_t first = band.items.size();
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("block"))
                fail(QStringLiteral("<block> kann keinen weiteren <block> enthalten."));
            readBandItem(band, true);
        }
        if (band.items.size() == first)
            fail(QStringLiteral("<block> ist leer."));
        Band::Block b{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
        for (size_t i = first; i < band.items.size(); ++i) {
            const Item& it = band.items[i];
            const double top = it.kind == Item::Line ? std::min(it.line.y1(), it.line.y2()) : it.rect.top();
            const double bottom = it.kind == Item::Line ? std::max(it.line.y1(), it.line.y2()) : it.rect.bottom();
            b.top = std::min(b.top, top);
            b.bottom = std::max(b.bottom, bottom);
        }
        band.blocks.push_back(b);
    }

    Item readItem()
    {
        Item it;
        it.sourceLine = int(m_xml.lineNumber());
        const auto n = m_xml.name();
        if (n == QLatin1String("line")) {
            it.kind = Item::Line;
            it.line = QLineF(number("x1", 0, true), number("y1", 0, true), number("x2", 0, true), number("y2", 0, true));
            it.penWidth = number("width", 0.25);
            it.color = color("color", Qt::black);
            readCondition(it);
            m_xml.skipCurrentElement();
            return it;
        }
        it.rect = QRectF(number("x", 0, true), number("y", 0, true), number("w", 0, true), number("h", 0, true));
        if (n == QLatin1String("box")) {
            it.kind = Item::Box;
            it.penWidth = number("border", 0.25);
            it.color = color("color", Qt::black);
            it.fill = color("fill", QColor());
            readCondition(it);
            m_xml.skipCurrentElement();
        } else if (n == QLatin1String("image")) {
            it.kind = Item::Image;
            const QString src = attr("src");
            const QString path = src.startsWith(QLatin1Char(':')) ? src : QFileInfo(m_fileName).dir().filePath(src);
            QImageReader reader(path);
            // Enough pixels for print at 300 dpi.
            const QSize want(qRound(it.rect.width() / 25.4 * 300), qRound(it.rect.height() / 25.4 * 300));
            if (reader.supportsOption(QImageIOHandler::ScaledSize))
                reader.setScaledSize(reader.size().scaled(want, Qt::KeepAspectRatio));
            it.image = reader.read();
            if (it.image.isNull())
                fail(QStringLiteral("Das Bild „%1“ kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path)));
            readCondition(it);
            m_xml.skipCurrentElement();
        } else if (n == QLatin1String("text")) {
            it.kind = Item::Text;
            it.family = attr("font");
            it.size = number("size", 0);
            it.bold = flag("bold", false);
            it.italic = flag("italic", false);
            it.wrap = flag("wrap", false);
            it.lines = flag("lines", false);
            it.grow = flag("grow", false);
            it.wrap = it.wrap || it.grow;
            if (it.wrap && it.lines)
                fail(QStringLiteral("„wrap“ und „lines“ schließen sich aus."));
            it.color = color("color", Qt::black);
            Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
            const QString a = attr("align"), va = attr("valign");
            if (a == QLatin1String("center"))
                h = Qt::AlignHCenter;
            else if (a == QLatin1String("right"))
                h = Qt::AlignRight;
            else if (!a.isEmpty() && a != QLatin1String("left"))
                fail(QStringLiteral("Ausrichtung „%1“ ist unbekannt (left, center oder right).").arg(a));
            if (va == QLatin1String("middle"))
                v = Qt::AlignVCenter;
            else if (va == QLatin1String("bottom"))
                v = Qt::AlignBottom;
            else if (!va.isEmpty() && va != QLatin1String("top"))
                fail(QStringLiteral("Ausrichtung „%1“ ist unbekannt (top, middle oder bottom).").arg(va));
            it.align = h | v;
            readCondition(it);
            const int line = int(m_xml.lineNumber());
            const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError())
                throw Abandon();
            it.segments = parseTemplate(text.trimmed(), line);
        } else {
            unknownElement();
        }
        return it;
    }

    void readCondition(Item& it)
    {
        if (has("if") && has("ifnot"))
            fail(QStringLiteral("„if“ und „ifnot“ schließen sich aus."));
        if (!has("if") && !has("ifnot"))
            return;
        it.hasCondition = true;
        it.conditionNegated = has("ifnot");
        it.condition = fieldSegment(attr(it.conditionNegated ? "ifnot" : "if").trimmed());
    }

    Segment fieldSegment(const QString& ref)
    {
        Segment s;
        if (ref == QLatin1String("page")) {
            s.kind = Segment::PageNumber;
            return s;
        }
        if (ref == QLatin1String("pages")) {
            s.kind = Segment::PageCount;
            return s;
        }
        if (ref == QLatin1String("count")) {
            s.kind = Segment::GroupCount;
            return s;
        }
        s.kind = Segment::FieldRef;
        const int dot = ref.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            s.connection = ref.left(dot);
            s.field = ref.mid(dot + 1);
        } else {
            s.field = ref;
        }
        if (s.field.isEmpty() || (dot >= 0 && s.connection.isEmpty()))
            fail(QStringLiteral("„{%1}“ ist kein Feldverweis.").arg(ref));
        return s;
    }

    // "Seite {page} von {pages}", "{KUNDE_NAME}", "{rvDsetAuftragnehmer.NAME}"; "{{" is a brace.
    std::vector<Segment> parseTemplate(const QString& text, int line)
    {
        std::vector<Segment> out;
        QString literal;
        auto flush = [&] {
            if (!literal.isEmpty()) {
                Segment s;
                s.text = literal;
                out.push_back(s);
                literal.clear();
            }
        };
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('{') && i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
                literal += c;
                ++i;
            } else if (c == QLatin1Char('{')) {
                const int end = text.indexOf(QLatin1Char('}'), i);
                if (end < 0) {
                    m_line = line;
                    m_message = QStringLiteral("Zu „{“ fehlt die schließende Klammer.");
                    throw Abandon();
                }
                flush();
                out.push_back(fieldSegment(text.mid(i + 1, end - i - 1).trimmed()));
                i = end;
            } else {
                literal += c;
            }
        }
        flush();
        return out;
    }

public:
    Layout parse()
    {
        try {
            return run();
        } catch (const Abandon&) {
            throw ReportError(QStringLiteral("Die Berichtsvorlage „%1“ ist fehlerhaft (Zeile %2): %3")
                                  .arg(QDir::toNativeSeparators(m_fileName))
                                  .arg(m_line ? m_line : m_xml.lineNumber())
                                  .arg(m_message.isEmpty() ? m_xml.errorString() : m_message));
        }
    }

private:
    QXmlStreamReader m_xml;
    QString m_fileName;
    QString m_message;
    qint64 m_line = 0;
};

} // namespace

Layout parseLayout(const QByteArray& text, const QString& fileName)
{
    return Parser(text, fileName).parse();
}

Layout loadLayout(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QFile f(full);
    if (!f.exists())
        throw ReportError(QStringLiteral("Die Berichtsvorlage „%1“ wurde nicht gefunden.").arg(QDir::toNativeSeparators(full)));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Die Berichtsvorlage „%1“ kann nicht gelesen werden: %2")
                              .arg(QDir::toNativeSeparators(full), f.errorString()));
    return parseLayout(f.readAll(), full);
}

} // namespace report
