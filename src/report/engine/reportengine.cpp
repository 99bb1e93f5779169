#include "report/engine/reportengine.h"

#include "app/core/safefile.h"
#include "app/core/umisc.h"
#include "data/dataset/dataset.h"
#include "data/reportconnections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QDateTime>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#ifndef OHMVISTA_DATA_DIR
#define OHMVISTA_DATA_DIR ""
#endif

namespace report {

QSizeF PageStream::pageSizeMM() const
{
    return orientation == QPageLayout::Portrait ? paperSize : paperSize.transposed();
}

QPageLayout PageStream::pageLayout() const
{
    return QPageLayout(QPageSize(paperSize, QPageSize::Millimeter), orientation, QMarginsF(0, 0, 0, 0));
}

void ReportEngine::loadFromFile(const QString& path)
{
    m_layout = loadLayout(path);
}

void ReportEngine::setLayout(Layout layout)
{
    m_layout = std::move(layout);
}

bool ReportEngine::selectReport(const QString& name)
{
    if (!m_layout.find(name))
        return false;
    m_current = name;
    return true;
}

QString ReportEngine::progressText(int page)
{
    return QStringLiteral("Generiere Seite %p").replace(QLatin1String("%p"), QString::number(page));
}

namespace {

// Text is measured at this resolution on every device; fonts without hinting scale linearly.
constexpr double kMeasureDpi = 1200;

const QImage& measureDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_Mono);
        img.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        img.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return img;
    }();
    return device;
}

constexpr double kPxPerMM = kMeasureDpi / 25.4;
constexpr double kEps = 1e-6;
constexpr double kOpen = std::numeric_limits<double>::infinity();

} // namespace

QStringList wrapText(const QString& original, const QFont& font, double widthMM, int maxLines)
{
    if (original.isEmpty())
        return {};
    QString text = original;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QImage& device = measureDevice();
    const QFontMetricsF fm(font, &device);
    const double width = widthMM * kPxPerMM;
    QStringList lines;
    QTextLayout layout(text, font, const_cast<QImage*>(&device));
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines && line.textStart() + line.textLength() < text.size()) {
            QString rest = text.mid(line.textStart()).simplified();
            if (fm.horizontalAdvance(rest) > width)
                rest = fm.elidedText(rest, Qt::ElideRight, width);
            lines << rest;
            break;
        }
        QString part = text.mid(line.textStart(), line.textLength());
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

double lineHeightMM(const QFont& font)
{
    return QFontMetricsF(font, &measureDevice()).lineSpacing() / kPxPerMM;
}

double textWidthMM(const QString& text, const QFont& font)
{
    return QFontMetricsF(font, &measureDevice()).horizontalAdvance(text) / kPxPerMM;
}

QFont withoutLigatures(QFont font)
{
    // Any spacing that is not zero turns ligatures off. Qt keeps it in 1/64 units, so a
    // smaller value is zero and leaves them on.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0 / 64);
    return font;
}

namespace {

// A text item's font with its measurements, made once per run.
struct Look {
    QFont font;
    QFontMetricsF metrics;
    double lineHeight;        // mm
    double advance[0x100]{}; // mm, of each Latin-1 letter on its own

    explicit Look(const QFont& f) : font(f), metrics(f, &measureDevice()), lineHeight(metrics.lineSpacing() / kPxPerMM)
    {
        for (int c = 0x20; c < 0x100; ++c)
            advance[c] = metrics.horizontalAdvance(QChar(c)) / kPxPerMM;
    }
    double width(const QString& text) const { return metrics.horizontalAdvance(text) / kPxPerMM; }
    // Most texts are clearly narrower than their box: their letters' widths, with room
    // for kerning, tell that without shaping them.
    bool fits(const QString& text, double widthMM) const
    {
        double sum = 0;
        for (QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() >= 0x100)
                return width(text) <= widthMM;
            sum += advance[c.unicode()];
        }
        if (sum * 1.03 + 0.2 <= widthMM)
            return true;
        return width(text) <= widthMM;
    }
    QStringList wrap(const QString& text, double widthMM, int maxLines) const
    {
        if (text.isEmpty())
            return {};
        if (!text.contains(QLatin1Char('\n')) && fits(text, widthMM)) {
            QString line = text;
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            return {line};
        }
        return wrapText(text, font, widthMM, maxLines);
    }
};

// A detail band as it lies on the paper for the current row: its growing texts with all
// their lines, and how far everything below each of them moves down.
struct Placement {
    struct Grown {
        const Item* item;
        double top;        // in the band, after the growth above it
        double lineHeight; // mm
        QStringList lines;
        double bottom() const { return top + std::max(item->rect.height(), lines.size() * lineHeight); }
    };
    std::vector<Grown> grown;
    std::vector<std::pair<double, double>> growth; // (bottom in the layout, extra height)
    double height = 0;

    // Where a position of the layout lies once the texts above it have grown.
    double at(double y) const
    {
        double d = 0;
        for (const auto& [bottom, extra] : growth)
            if (bottom <= y + kEps)
                d += extra;
        return y + d;
    }
    const Grown* find(const Item* it) const
    {
        for (const Grown& g : grown)
            if (g.item == it)
                return &g;
        return nullptr;
    }
};

// One run of a report: resolves the field references once, then lays out bands on pages.
class Run {
public:
    Run(const Layout& layout, const Report& r, QPageLayout::Orientation o, const ReportConnections* c)
        : m_layout(layout), m_report(r), m_conns(c), m_orientation(o)
    {
        m_page = o == QPageLayout::Portrait ? r.paperSize : r.paperSize.transposed();
        if (r.detail.present)
            m_detail = dataSet(r.detail.connection, r.detail.items.empty() ? 0 : r.detail.items.front().sourceLine);
        for (const Band* b : {&r.pageHeader, &r.pageFooter, &r.columnHeader, &r.detail, &r.noData})
            resolve(*b);
        for (const Band& g : r.groupHeaders) {
            resolve(g);
            const int line = g.items.empty() ? 0 : g.items.front().sourceLine;
            const ds::Field* key = m_detail ? m_detail->findField(g.groupField) : nullptr;
            if (!key)
                fail(line, QStringLiteral("Die Datenverbindung „%1“ hat kein Feld „%2“.").arg(r.detail.connection, g.groupField));
            m_groupKeys.push_back(key);
        }
        for (const std::vector<Segment>* t : {&r.title, &r.author})
            for (const Segment& s : *t)
                resolveSegment(s, r.detail, r.sourceLine);
        for (const Item& it : r.detail.items)
            m_detailGrows = m_detailGrows || it.grow;
    }

    int rowCount() const { return m_detail && m_detail->isActive() ? m_detail->recordCount() : 0; }

    // Rows read part by part (see RowParts); none: the detail's data set as it is.
    void setParts(const ReportEngine::RowParts* parts) { m_parts = parts && *parts ? parts : nullptr; }

    // The title or author of the document from the first row.
    QString documentText(const std::vector<Segment>& segments)
    {
        Rows rows(*this, true);
        rows.start();
        QString text;
        for (const Segment& s : segments)
            text += segmentText(s, 1);
        return text.simplified();
    }

    // Walks the detail rows, loading the parts one after the other when there are parts.
    class Rows {
    public:
        Rows(Run& run, bool move) : m_run(run), m_move(move || run.m_parts) {}
        // Stands on the first row; false when there is none.
        bool start()
        {
            m_part = -1;
            m_count = 0;
            if (!m_run.m_parts) {
                m_count = m_run.rowCount();
                m_index = 0;
                if (m_count > 0 && m_move)
                    m_run.m_detail->first();
                return m_count > 0;
            }
            return nextPart();
        }
        bool advance()
        {
            if (++m_index < m_count) {
                if (m_move)
                    m_run.m_detail->next();
                return true;
            }
            return m_run.m_parts && nextPart();
        }

    private:
        bool nextPart()
        {
            while ((*m_run.m_parts)(++m_part)) {
                m_count = m_run.rowCount();
                m_index = 0;
                if (m_count > 0) {
                    m_run.m_detail->first();
                    return true;
                }
            }
            m_count = 0;
            return false;
        }
        Run& m_run;
        bool m_move;
        int m_part = -1, m_index = 0, m_count = 0;
    };

    // Lays out every page; with a painter source it also draws them. Returns the pages.
    // The header and column header of a page show the row the page begins with, its
    // footer the last row on it; a row that continues on the next page is that page's
    // first row.
    template <class PageSink>
    int layOut(PageSink&& sink)
    {
        const Report& r = m_report;
        const double top = r.margins.top();
        const double bottom = m_page.height() - r.margins.bottom() - r.pageFooter.height;
        // the orientation chosen may leave less room than the file's own
        const QString noRoom = roomProblem(r, m_orientation);
        if (!noRoom.isEmpty())
            fail(r.sourceLine, noRoom);
        int page = 0;
        bool anyRows = false;
        double y = top;
        double bodyTop = top;
        QPainter* p = nullptr;

        auto startPage = [&] {
            ++page;
            p = sink.begin(page);
            y = top;
            paintBand(p, r.pageHeader, y, page);
            y += r.pageHeader.height;
            if (anyRows) {
                paintBand(p, r.columnHeader, y, page);
                y += r.columnHeader.height;
            }
            bodyTop = y;
        };
        // the footer shows the page's own last row, kept when it was painted
        auto endPage = [&] {
            m_useKept = anyRows;
            paintBand(p, r.pageFooter, bottom, page);
            m_useKept = false;
            sink.end(page);
        };

        // Group headers need the rows' values for the page breaks too, not only for painting;
        // so do texts that grow.
        const size_t groups = r.groupHeaders.size();
        const bool move = m_painting || groups > 0 || m_detailGrows;
        std::vector<fb::Value> keys(groups);
        std::vector<int> groupNo(groups, -1);
        if (!m_painting)
            m_groupCounts.assign(groups, {});
        auto paintGroup = [&](size_t g) {
            const std::vector<int>& counts = m_groupCounts[g];
            m_groupCount = groupNo[g] >= 0 && size_t(groupNo[g]) < counts.size() ? counts[size_t(groupNo[g])] : 0;
            paintBand(p, r.groupHeaders[g], y, page);
            y += r.groupHeaders[g].height;
        };
        // a group going on from the page before shows its header again
        auto repeatGroups = [&](size_t upTo) {
            for (size_t g = 0; g < upTo; ++g)
                if (r.groupHeaders[g].repeat)
                    paintGroup(g);
        };
        Rows rows(*this, move);
        anyRows = rows.start();
        // what a page holds below its header, column titles and repeated group headers:
        // a block of a row no taller than that is never cut
        double pageRoom = bottom - top - r.pageHeader.height - (anyRows ? r.columnHeader.height : 0);
        for (const Band& g : r.groupHeaders)
            pageRoom -= g.repeat ? g.height : 0;
        startPage();
        if (!anyRows)
            paintBand(p, r.noData, y, page);
        Placement placed;
        bool more = anyRows;
        for (int i = 0; more && !sink.stopped(); ++i, more = rows.advance()) {
            // the outermost group that begins with this row; the ones inside it begin too
            size_t begins = groups;
            for (size_t g = 0; g < groups; ++g) {
                fb::Value v = m_groupKeys[g]->value();
                if (begins == groups && (i == 0 || v != keys[g]))
                    begins = g;
                keys[g] = std::move(v);
                // the first pass counts each group's rows for {count} in its header
                if (g >= begins) {
                    ++groupNo[g];
                    if (!m_painting)
                        m_groupCounts[g].push_back(0);
                }
                if (!m_painting)
                    ++m_groupCounts[g].back();
            }
            place(r.detail, placed);
            double need = placed.height;
            for (size_t g = begins; g < groups; ++g)
                need += r.groupHeaders[g].height;
            if (i > 0 && (r.detail.newPagePerRow || y + need > bottom + kEps)) {
                endPage();
                startPage();
                repeatGroups(begins);
            }
            for (size_t g = begins; g < groups; ++g)
                paintGroup(g);
            // A row taller than the rest of the page goes on on the next one, cut between
            // lines of its growing texts.
            double from = 0;
            for (;;) {
                const double room = bottom - y;
                if (placed.height - from <= room + kEps) {
                    paintBand(p, r.detail, y - from, page, &placed, from, kOpen);
                    y += placed.height - from;
                    keepFooter();
                    break;
                }
                double cut = cutBefore(placed, from, from + room, pageRoom);
                if (cut <= from + kEps && y > bodyTop + kEps) {
                    // nothing of it fits below what is already on the page
                    endPage();
                    startPage();
                    repeatGroups(groups);
                    continue;
                }
                if (cut <= from + kEps)
                    cut = from + room;
                paintBand(p, r.detail, y - from, page, &placed, from, cut);
                keepFooter();
                endPage();
                startPage();
                repeatGroups(groups);
                from = cut;
            }
        }
        endPage();
        return page;
    }

    void setPainting(bool on, int pageCount)
    {
        m_painting = on;
        m_pageCount = pageCount;
    }

private:
    [[noreturn]] void fail(int line, const QString& message) const
    {
        throw ReportError(QStringLiteral("Die Berichtsvorlage „%1“ ist fehlerhaft (Zeile %2): %3")
                              .arg(QDir::toNativeSeparators(m_layout.fileName))
                              .arg(line)
                              .arg(message));
    }

    ds::DataSet* dataSet(const QString& name, int line) const
    {
        if (!m_conns || !m_conns->contains(name))
            fail(line, QStringLiteral("Die Datenverbindung „%1“ gibt es nicht.").arg(name));
        return m_conns->get(name);
    }

    void resolveSegment(const Segment& s, const Band& band, int line) const
    {
        if (s.kind != Segment::FieldRef)
            return;
        QString conn = s.connection;
        if (conn.isEmpty())
            conn = band.connection.isEmpty() ? m_report.detail.connection : band.connection;
        if (conn.isEmpty())
            fail(line, QStringLiteral("Zum Feld „%1“ ist keine Datenverbindung angegeben.").arg(s.field));
        ds::DataSet* d = dataSet(conn, line);
        s.resolved = d ? d->findField(s.field) : nullptr;
        if (d && !s.resolved)
            fail(line, QStringLiteral("Die Datenverbindung „%1“ hat kein Feld „%2“.").arg(conn, s.field));
    }

    void resolve(const Band& band) const
    {
        for (const Item& it : band.items) {
            for (const Segment& s : it.segments)
                resolveSegment(s, band, it.sourceLine);
            if (it.hasCondition)
                resolveSegment(it.condition, band, it.sourceLine);
        }
    }

    QString segmentText(const Segment& s, int page) const
    {
        switch (s.kind) {
        case Segment::Literal:
            return s.text;
        case Segment::PageNumber:
            return QString::number(page);
        case Segment::PageCount:
            return QString::number(m_pageCount);
        case Segment::GroupCount:
            return QString::number(m_groupCount);
        case Segment::FieldRef:
            if (m_useKept) {
                const auto kept = m_kept.find(&s);
                if (kept != m_kept.end())
                    return kept->second;
            }
            return s.resolved ? s.resolved->displayText() : QString();
        }
        return QString();
    }

    // The footer's values of the current row, for the footer painted when the page ends.
    void keepFooter()
    {
        if (!m_painting)
            return;
        for (const Item& it : m_report.pageFooter.items) {
            for (const Segment& s : it.segments)
                if (s.kind == Segment::FieldRef)
                    m_kept[&s] = s.resolved ? s.resolved->displayText() : QString();
            if (it.hasCondition && it.condition.kind == Segment::FieldRef)
                m_kept[&it.condition] = it.condition.resolved ? it.condition.resolved->displayText() : QString();
        }
    }

    QString itemText(const Item& it, int page) const
    {
        QString text;
        for (const Segment& s : it.segments)
            text += segmentText(s, page);
        return text;
    }

    bool shown(const Item& it, int page) const
    {
        if (!it.hasCondition)
            return true;
        const bool empty = segmentText(it.condition, page).trimmed().isEmpty();
        return empty == it.conditionNegated;
    }

    // The growing texts of the current row with their lines, and the band's height.
    void place(const Band& band, Placement& out) const
    {
        out.grown.clear();
        out.growth.clear();
        out.height = band.height;
        if (!m_detailGrows)
            return;
        for (const Item& it : band.items) {
            if (!it.grow || !shown(it, 0))
                continue;
            const Look& look = lookOf(it);
            Placement::Grown g{&it, 0, look.lineHeight, {}};
            g.lines = look.wrap(itemText(it, 0), it.rect.width(), std::numeric_limits<int>::max());
            out.grown.push_back(std::move(g));
        }
        // from the top down, so a text below another one moves with it first
        std::sort(out.grown.begin(), out.grown.end(), [](const auto& a, const auto& b) { return a.item->rect.top() < b.item->rect.top(); });
        for (Placement::Grown& g : out.grown) {
            g.top = out.at(g.item->rect.top());
            const double extra = std::max(0.0, g.lines.size() * g.lineHeight - g.item->rect.height());
            if (extra > 0)
                out.growth.emplace_back(g.item->rect.bottom(), extra);
        }
        out.height = out.at(band.height);
    }

    // Where to end the part of a row that begins at `from` when the page ends at `limit`:
    // not inside a line of a growing text nor through a text or picture, and above a
    // block that would fit on a page of its own (`pageRoom` high).
    double cutBefore(const Placement& pl, double from, double limit, double pageRoom) const
    {
        double cut = limit;
        for (bool moved = true; moved;) {
            moved = false;
            for (const Band::Block& b : m_report.detail.blocks) {
                const double top = pl.at(b.top), bottom = pl.at(b.bottom);
                if (top > from + kEps && top < cut - kEps && bottom > cut + kEps && bottom - top <= pageRoom + kEps) {
                    cut = top;
                    moved = true;
                }
            }
            for (const Item& it : m_report.detail.items) {
                if (it.kind == Item::Line || it.kind == Item::Box)
                    continue;
                double top = pl.at(it.rect.top());
                double bottom = top + it.rect.height();
                if (const Placement::Grown* g = pl.find(&it)) {
                    if (cut <= g->top + kEps || cut >= g->bottom() - kEps)
                        continue;
                    const double line = std::floor((cut - g->top + kEps) / g->lineHeight);
                    top = g->top + line * g->lineHeight;
                    bottom = top + g->lineHeight;
                }
                if (top < cut - kEps && bottom > cut + kEps && top >= from - kEps) {
                    cut = top;
                    moved = true;
                }
            }
        }
        return cut;
    }

    // Paints a band whose layout position 0 lies at `y` on the page; a placed detail only
    // the part from `from` up to `to`.
    void paintBand(QPainter* p, const Band& band, double y, int page, const Placement* pl = nullptr, double from = -kOpen,
                   double to = kOpen) const
    {
        if (!p || !band.present)
            return;
        const double k = m_scale;
        const QPointF origin(m_report.margins.left() * k, y * k);
        auto at = [&](double v) { return pl ? pl->at(v) : v; };
        auto inside = [&](double top) { return top >= from - kEps && top < to - kEps; };
        for (const Item& it : band.items) {
            if (!shown(it, page))
                continue;
            switch (it.kind) {
            case Item::Line: {
                double y1 = at(it.line.y1()), y2 = at(it.line.y2());
                if (y1 == y2 && !inside(y1) && !(to == kOpen && y1 >= from - kEps))
                    continue;
                // a line running across the cut is drawn on both pages up to it
                QLineF l(it.line.x1(), y1, it.line.x2(), y2);
                if (y1 != y2) {
                    const double lo = std::max(std::min(y1, y2), from), hi = std::min(std::max(y1, y2), to);
                    if (lo >= hi)
                        continue;
                    auto xAt = [&](double v) { return it.line.x1() + (it.line.x2() - it.line.x1()) * (v - y1) / (y2 - y1); };
                    l = QLineF(xAt(lo), lo, xAt(hi), hi);
                }
                QPen pen(it.color, it.penWidth * k);
                pen.setCapStyle(Qt::FlatCap);
                p->setPen(pen);
                p->drawLine(QLineF(origin + l.p1() * k, origin + l.p2() * k));
                break;
            }
            case Item::Box: {
                // a box around a growing text grows with it, and is cut with it
                const double boxTop = at(it.rect.top()), boxBottom = at(it.rect.bottom());
                const double top = std::max(boxTop, from), bottom = std::min(boxBottom, to);
                if (bottom <= top + kEps)
                    continue;
                const QRectF rect(origin + QPointF(it.rect.left(), top) * k, QSizeF(it.rect.width(), bottom - top) * k);
                // cut by a page break, the frame stays open there: the box goes on
                const bool openTop = boxTop < from - kEps, openBottom = boxBottom > to + kEps;
                QPen pen(Qt::NoPen);
                if (it.penWidth > 0) {
                    pen = QPen(it.color, it.penWidth * k);
                    pen.setJoinStyle(Qt::MiterJoin);
                    pen.setCapStyle(Qt::FlatCap);
                }
                p->setPen(openTop || openBottom ? QPen(Qt::NoPen) : pen);
                p->setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush());
                p->drawRect(rect);
                p->setBrush(QBrush());
                if (it.penWidth > 0 && (openTop || openBottom)) {
                    p->setPen(pen);
                    if (openTop && openBottom) {
                        p->drawLine(rect.topLeft(), rect.bottomLeft());
                        p->drawLine(rect.topRight(), rect.bottomRight());
                    } else if (openBottom) {
                        p->drawPolyline(QPolygonF{rect.bottomLeft(), rect.topLeft(), rect.topRight(), rect.bottomRight()});
                    } else {
                        p->drawPolyline(QPolygonF{rect.topLeft(), rect.bottomLeft(), rect.bottomRight(), rect.topRight()});
                    }
                }
                break;
            }
            case Item::Image: {
                const double top = at(it.rect.top());
                if (!inside(top))
                    continue;
                const QRectF rect(origin + QPointF(it.rect.left(), top) * k, it.rect.size() * k);
                QSizeF s = QSizeF(it.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                p->drawImage(QRectF(rect.topLeft(), s), it.image);
                break;
            }
            case Item::Text:
                if (const Placement::Grown* g = pl ? pl->find(&it) : nullptr) {
                    paintLines(p, it, *g, origin, from, to);
                    break;
                }
                const double top = at(it.rect.top());
                if (!inside(top))
                    continue;
                paintText(p, it, QRectF(origin + QPointF(it.rect.left(), top) * k, it.rect.size() * k), page);
                break;
            }
        }
    }

    // The lines of a growing text that lie between `from` and `to`.
    void paintLines(QPainter* p, const Item& it, const Placement::Grown& g, const QPointF& origin, double from, double to) const
    {
        const double k = m_scale;
        p->setFont(lookOf(it).font);
        p->setPen(it.color);
        const int flags = int(it.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        for (int i = 0; i < g.lines.size(); ++i) {
            const double top = g.top + i * g.lineHeight;
            if (top < from - kEps || top + g.lineHeight > to + kEps)
                continue;
            p->drawText(QRectF(origin + QPointF(it.rect.left(), top) * k, QSizeF(it.rect.width(), g.lineHeight) * k), flags, g.lines[i]);
        }
    }

    const Look& lookOf(const Item& it) const
    {
        auto found = m_looks.find(&it);
        if (found == m_looks.end())
            found = m_looks.emplace(&it, std::make_unique<Look>(fontOf(it))).first;
        return *found->second;
    }

    QFont fontOf(const Item& it) const
    {
        QFont f(it.family.isEmpty() ? m_report.family : it.family);
        f.setPointSizeF(it.size > 0 ? it.size : m_report.size);
        f.setBold(it.bold);
        f.setItalic(it.italic);
        // Metrics that scale linearly, so the screen breaks lines where the paper does.
        f.setHintingPreference(QFont::PreferNoHinting);
        return withoutLigatures(f);
    }

    // Long texts never run into their neighbours: one line is cut with an ellipsis, a
    // wrapped text keeps the lines that fit and ends the last one with an ellipsis.
    void paintText(QPainter* p, const Item& it, const QRectF& rect, int page) const
    {
        QString text = itemText(it, page);
        if (text.isEmpty())
            return;
        const Look& look = lookOf(it);
        p->setFont(look.font);
        p->setPen(it.color);
        const double widthMM = it.rect.width();
        if (it.lines) {
            // Break long values when the block has room for it, otherwise cut each one.
            const int maxLines = std::max(1, int(std::floor((it.rect.height() + 0.01) / look.lineHeight)));
            QStringList kept, wrapped;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QString t = line.trimmed();
                if (t.isEmpty())
                    continue;
                kept << look.wrap(t, widthMM, 1);
                wrapped << look.wrap(t, widthMM, std::numeric_limits<int>::max());
            }
            drawLines(p, it, rect, wrapped.size() <= maxLines ? wrapped : kept, look.lineHeight);
            return;
        }
        if (!it.wrap) {
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (!look.fits(text, widthMM))
                text = wrapText(text, look.font, widthMM, 1).value(0);
            p->drawText(rect, int(it.align) | Qt::TextSingleLine | Qt::TextDontClip, text);
            return;
        }
        const int maxLines = std::max(1, int(std::floor((it.rect.height() + 0.01) / look.lineHeight)));
        drawLines(p, it, rect, look.wrap(text, widthMM, maxLines), look.lineHeight);
    }

    // Lines one below the other at the measured line height, the block aligned in `rect`.
    void drawLines(QPainter* p, const Item& it, const QRectF& rect, const QStringList& lines, double lineHeightMM) const
    {
        const double lh = lineHeightMM * m_scale;
        const double block = lines.size() * lh;
        double y = rect.top();
        if (it.align & Qt::AlignVCenter)
            y += (rect.height() - block) / 2;
        else if (it.align & Qt::AlignBottom)
            y += rect.height() - block;
        const int flags = int(it.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        for (const QString& l : lines) {
            p->drawText(QRectF(rect.left(), y, rect.width(), lh), flags, l);
            y += lh;
        }
    }

    const Layout& m_layout;
    const Report& m_report;
    const ReportConnections* m_conns;
    QPageLayout::Orientation m_orientation;
    QSizeF m_page;
    ds::DataSet* m_detail = nullptr;
    std::vector<const ds::Field*> m_groupKeys;
    std::vector<std::vector<int>> m_groupCounts; // rows of each group, per level, in order
    int m_groupCount = 0;                        // of the group header being painted
    bool m_painting = false;
    bool m_detailGrows = false;
    int m_pageCount = 0;
    mutable std::unordered_map<const Item*, std::unique_ptr<Look>> m_looks;
    const ReportEngine::RowParts* m_parts = nullptr;
    std::unordered_map<const Segment*, QString> m_kept; // the footer's values of the last row painted
    bool m_useKept = false;

public:
    double m_scale = 1; // device units per mm
    QSizeF pageMM() const { return m_page; }
};

} // namespace

namespace {

struct Counter {
    QPainter* begin(int) { return nullptr; }
    void end(int) {}
    bool stopped() const { return false; }
};

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

const Report& ReportEngine::currentLayout() const
{
    const Report* r = m_layout.find(m_current);
    if (!r)
        throw ReportError(QStringLiteral("Der Bericht „%1“ ist in der Berichtsvorlage nicht vorhanden.").arg(m_current));
    return *r;
}

void ReportEngine::generate(PageStream& out)
{
    out.clear();
    m_abort = false;
    const Report& r = currentLayout();
    const QPageLayout::Orientation o = m_orientation.value_or(r.orientation);
    Run run(m_layout, r, o, m_connections);
    const int pages = run.layOut(Counter{});

    out.orientation = o;
    out.paperSize = r.paperSize;
    out.title = orDefault(run.documentText(r.title), documentTitle());
    out.author = run.documentText(r.author);
    out.pages.reserve(size_t(pages));

    if (onStart)
        onStart();
    struct Recorder {
        ReportEngine* engine;
        PageStream* out;
        double scale;
        QSizeF pageMM;
        QPainter painter;
        QPainter* begin(int page)
        {
            if (engine->onPage)
                engine->onPage(page);
            out->pages.emplace_back();
            painter.begin(&out->pages.back());
            painter.setRenderHint(QPainter::Antialiasing);
            // The paper first: a picture replayed on screen drops its first text otherwise.
            painter.fillRect(QRectF(QPointF(0, 0), pageMM * scale), Qt::white);
            return &painter;
        }
        void end(int)
        {
            painter.end();
            out->pages.back().setBoundingRect(QRect(0, 0, qRound(pageMM.width() * scale), qRound(pageMM.height() * scale)));
        }
        bool stopped() const { return engine->aborted(); }
    };
    QPicture probe;
    run.m_scale = probe.logicalDpiX() / 25.4;
    run.setPainting(true, pages);
    Recorder rec{this, &out, run.m_scale, run.pageMM(), {}};
    try {
        run.layOut(rec);
    } catch (...) {
        if (rec.painter.isActive())
            rec.painter.end();
        out.clear();
        if (onEnd)
            onEnd();
        throw;
    }
    if (m_abort)
        out.clear();
    if (onEnd)
        onEnd();
}

void ReportEngine::generatePdf(const QString& path, const RowParts& parts)
{
    m_abort = false;
    const Report& r = currentLayout();
    const QPageLayout::Orientation o = m_orientation.value_or(r.orientation);
    Run run(m_layout, r, o, m_connections);
    run.setParts(&parts);
    const int pages = run.layOut(Counter{});
    PageStream shape;
    shape.orientation = o;
    shape.paperSize = r.paperSize;
    const PdfInfo info{orDefault(run.documentText(r.title), documentTitle()), run.documentText(r.author)};

    struct Direct {
        ReportEngine* engine;
        QPdfWriter* writer;
        const std::function<bool()>* writeFailed;
        QPainter painter;
        bool failed = false;
        QPainter* begin(int page)
        {
            if (engine->onPage)
                engine->onPage(page);
            if (page == 1) {
                failed = !painter.begin(writer);
                painter.setRenderHint(QPainter::Antialiasing);
            } else {
                failed = failed || !writer->newPage();
            }
            return failed ? nullptr : &painter;
        }
        void end(int) {}
        // the first write error ends the run: every page after it would be lost work
        bool stopped() const { return failed || engine->aborted() || (*writeFailed)(); }
    };
    if (onStart)
        onStart();
    struct EndSignal {
        ReportEngine* e;
        ~EndSignal()
        {
            if (e->onEnd)
                e->onEnd();
        }
    } endSignal{this};
    writePdf(path, shape.pageLayout(), info, [&](QPdfWriter& writer, const std::function<bool()>& writeFailed) {
        run.m_scale = writer.resolution() / 25.4;
        run.setPainting(true, pages);
        Direct direct{this, &writer, &writeFailed, {}};
        run.layOut(direct);
        const bool ended = !direct.painter.isActive() || direct.painter.end();
        // an aborted run writes no file
        return ended && !direct.failed && !m_abort;
    });
}

void renderPage(QPainter& painter, const PageStream& stream, int index)
{
    if (index < 0 || index >= stream.count())
        return;
    painter.drawPicture(0, 0, stream.pages[size_t(index)]);
}

bool renderPages(QPagedPaintDevice& device, const PageStream& stream, int first, int last, int copies, const std::function<bool()>& stop)
{
    first = std::max(first, 1);
    last = std::min(last, stream.count());
    if (first > last)
        return true;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool firstPage = true;
    for (int c = 0; c < std::max(copies, 1); ++c)
        for (int i = first; i <= last; ++i) {
            if (stop && stop()) {
                painter.end();
                return false;
            }
            if (!firstPage && !device.newPage())
                return false;
            firstPage = false;
            renderPage(painter, stream, i - 1);
        }
    return painter.end();
}

void savePdf(const PageStream& stream, const QString& path)
{
    if (stream.isEmpty())
        throw PdfFileError(QStringLiteral("Das PDF-Dokument „%1“ kann nicht gespeichert werden.\n%2")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), QStringLiteral("Der Bericht hat keine Seiten.")));
    writePdf(path, stream.pageLayout(), PdfInfo{stream.title, stream.author},
             [&](QPdfWriter& writer, const std::function<bool()>& writeFailed) {
                 return renderPages(writer, stream, 1, stream.count(), 1, writeFailed);
             });
}

namespace {

QString xmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QByteArray pdfXmp(const PdfInfo& info, const QString& creator, const QString& producer, const QDateTime& created)
{
    const QString when = created.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    QString author;
    if (!info.author.isEmpty())
        author = QStringLiteral("      <dc:creator>\n        <rdf:Seq>\n          <rdf:li>%1</rdf:li>\n        </rdf:Seq>\n      </dc:creator>\n")
                     .arg(xmlText(info.author));
    const QString xmp = QStringLiteral(
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">\n"
        "      <dc:title>\n        <rdf:Alt>\n          <rdf:li xml:lang=\"x-default\">%1</rdf:li>\n        </rdf:Alt>\n      </dc:title>\n"
        "%2"
        "    </rdf:Description>\n"
        "    <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" xmp:CreatorTool=\"%3\" xmp:CreateDate=\"%5\" xmp:ModifyDate=\"%5\"/>\n"
        "    <rdf:Description xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" rdf:about=\"\" pdf:Producer=\"%4\"/>\n"
        "    <rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" rdf:about=\"\" pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n"
        "  </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end='w'?>\n")
                            .arg(xmlText(info.title), author, xmlText(creator), xmlText(producer), when);
    return xmp.toUtf8();
}

void writePdf(const QString& path, const QPageLayout& layout, const PdfInfo& pdf,
              const std::function<bool(QPdfWriter& writer, const std::function<bool()>& writeFailed)>& draw)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    auto fail = [&](const QString& reason) {
        return PdfFileError(QStringLiteral("Das PDF-Dokument „%1“ kann nicht gespeichert werden.\n%2").arg(shown, reason));
    };
    SafeFile file(path);
    if (!file.open())
        throw fail(file.reason());
    {
        QPdfWriter writer(&file);
        // Kept for years: PDF/A with the fonts inside and the document described.
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        const QString creator = QStringLiteral("Ohmvista ") + getFileVersion();
        writer.setTitle(pdf.title);
        writer.setCreator(creator);
        // The writer stamps its document information with the second the painting begins;
        // the XMP packet must name the same one.
        QDateTime now = QDateTime::currentDateTimeUtc();
        if (now.time().msec() > 900) {
            QThread::msleep(uint(1000 - now.time().msec() + 5));
            now = QDateTime::currentDateTimeUtc();
        }
        writer.setDocumentXmpMetadata(pdfXmp(pdf, creator, QStringLiteral("Qt " QT_VERSION_STR), now));
        writer.setPageLayout(layout);
        if (!draw(writer, [&file] { return !file.reason().isEmpty(); })) {
            file.cancel();
            throw fail(file.reason().isEmpty() ? QStringLiteral("Die Seiten konnten nicht geschrieben werden.") : file.reason());
        }
    }
    if (!file.commit())
        throw fail(file.reason());
}

namespace {
QString& layoutOverride()
{
    static QString path;
    return path;
}
} // namespace

void setLayoutFileOverride(const QString& path)
{
    layoutOverride() = path;
}

QString findLayoutFile()
{
    if (!layoutOverride().isEmpty())
        return layoutOverride();
    const QString name = QStringLiteral("ohmvista.rav");
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString beside = exeDir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    // An installed program: <prefix>/bin/ohmvista and <prefix>/share/ohmvista/ohmvista.rav,
    // wherever the prefix was moved to; then the prefix it was built for.
    const QString relative = exeDir.filePath(QStringLiteral("../share/ohmvista/") + name);
    if (QFileInfo::exists(relative))
        return QFileInfo(relative).absoluteFilePath();
    const QString installed = QString::fromUtf8(OHMVISTA_DATA_DIR);
    if (!installed.isEmpty() && QFileInfo::exists(QDir(installed).filePath(name)))
        return QDir(installed).filePath(name);
    return beside;
}

} // namespace report
