#include "report/engine/labels.h"

#include "data/bewertung.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <qrencode.h>

namespace report {

namespace {

// Sheet: 3 columns of 70 mm fill the A4 width; 8 rows of 37 mm leave half a millimetre
// above and below.
constexpr double kSheetLabelW = 70, kSheetLabelH = 37;
constexpr int kSheetCols = 3, kSheetRows = 8;
constexpr double kSheetTop = (297 - kSheetRows * kSheetLabelH) / 2;
// Roll: 62 mm wide continuous tape, cut to 40 mm per label.
constexpr double kRollW = 62, kRollH = 40;

struct QrDeleter {
    void operator()(QRcode* c) const { QRcode_free(c); }
};

} // namespace

QImage qrImage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Medium error correction: a label that is scratched a little still scans.
    std::unique_ptr<QRcode, QrDeleter> code(QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M));
    if (!code)
        return QImage();
    const int n = code->width;
    QImage img(n, n, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            img.setPixel(x, y, (code->data[y * n + x] & 1) ? 1 : 0);
    return img;
}

std::vector<LabelItem> readLabelItems(TfrmDM& dm, int pruefungId, bool all)
{
    ds::Query q(&dm.Database, &dm.Transaction);
    q.setSQL(QStringLiteral(
        "SELECT PRUEFLING_ID, PRUEFLING_NUMMER, PRUEFLING_BEZEICHNUNG, PRUEFDATUM, PRUEFDATUM_NEXT, %1 "
        "FROM pruefprotokoll WHERE PRUEFUNG_ID = ? ORDER BY PRUEFLING_NUMMER, PRUEFLING_ID").arg(messungBestandenSql(QString())));
    q.setParam(0, fb::Value(pruefungId));
    q.exec();
    std::vector<LabelItem> items;
    while (!q.eof()) {
        LabelItem it;
        it.id = q.value(0).toInt();
        const fb::Value nummer = q.value(1);
        it.nummer = nummer.isNull() ? QString() : QString::number(nummer.toDecimal(0).raw());
        it.bezeichnung = q.value(2).toString();
        it.pruefdatum = q.value(3).toDateTime().date();
        it.naechstePruefung = q.value(4).toDateTime().date();
        it.bestanden = q.value(5).toInt64() == 1;
        if (all || it.bestanden)
            items.push_back(it);
        q.next();
    }
    return items;
}

QString readContractorName(TfrmDM& dm)
{
    ds::Query q(&dm.Database, &dm.Transaction);
    q.setSQL(QStringLiteral("SELECT FIRST 1 NAME FROM AUFTRAGNEHMER ORDER BY ID"));
    q.exec();
    return q.eof() ? QString() : q.value(0).toString().trimmed();
}

QString readInspectionName(TfrmDM& dm, int pruefungId)
{
    ds::Query q(&dm.Database, &dm.Transaction);
    q.setSQL(QStringLiteral("SELECT BEZEICHNUNG FROM PRUEFUNGEN WHERE ID = ?"));
    q.setParam(0, fb::Value(pruefungId));
    q.exec();
    return q.eof() ? QString() : q.value(0).toString().trimmed();
}

QSizeF labelSizeMM(LabelFormat format)
{
    return format == LabelFormat::SheetA4 ? QSizeF(kSheetLabelW, kSheetLabelH) : QSizeF(kRollW, kRollH);
}

QRectF labelRectMM(LabelFormat format, int slot)
{
    if (format == LabelFormat::Roll62)
        return QRectF(0, 0, kRollW, kRollH);
    const int col = slot % kSheetCols, row = slot / kSheetCols;
    return QRectF(col * kSheetLabelW, kSheetTop + row * kSheetLabelH, kSheetLabelW, kSheetLabelH);
}

namespace {

QFont labelFont(double points, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return withoutLigatures(f);
}

// Draws label pieces in millimetres onto a device with its own resolution.
class LabelPainter {
public:
    LabelPainter(QPainter& p, double unitsPerMM) : m_p(p), m_k(unitsPerMM) {}

    QRectF dev(const QRectF& mm) const { return QRectF(mm.topLeft() * m_k, mm.size() * m_k); }

    // Up to maxLines lines of `text` from the top of `box`, broken at words; a text that
    // does not fit is set smaller first (down to 70 %), and only then is its last line cut
    // with an ellipsis. Returns the height used in millimetres.
    double text(const QRectF& box, const QString& text, QFont font, int maxLines, Qt::Alignment align = Qt::AlignLeft)
    {
        if (text.isEmpty())
            return 0;
        const double full = font.pointSizeF(), smallest = full * 0.7;
        QStringList lines;
        for (double size = full;; size = std::max(smallest, size - 0.25)) {
            font.setPointSizeF(size);
            lines = wrapText(text, font, box.width(), maxLines + 1);
            if (int(lines.size()) <= maxLines || size <= smallest)
                break;
        }
        if (int(lines.size()) > maxLines)
            lines = wrapText(text, font, box.width(), maxLines);
        m_p.setFont(font);
        m_p.setPen(Qt::black);
        const double lineH = lineHeightMM(font);
        double y = box.top();
        for (const QString& l : lines) {
            m_p.drawText(dev(QRectF(box.left(), y, box.width(), lineH)), int(align | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip, l);
            y += lineH;
        }
        return lines.size() * lineH;
    }

    double lineHeight(const QFont& font) const { return lineHeightMM(font); }

    // The QR modules as one filled path: no seams between neighbouring modules.
    void qr(const QImage& code, const QRectF& symbolMM)
    {
        const int n = code.width();
        const double m = symbolMM.width() / n * m_k;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n;) {
                if (code.pixelIndex(x, y) == 0) {
                    ++x;
                    continue;
                }
                int run = 1;
                while (x + run < n && code.pixelIndex(x + run, y) == 1)
                    ++run;
                path.addRect(QRectF(symbolMM.left() * m_k + x * m, symbolMM.top() * m_k + y * m, run * m, m));
                x += run;
            }
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(Qt::black);
        m_p.drawPath(path);
        m_p.setBrush(Qt::NoBrush);
    }

private:
    QPainter& m_p;
    double m_k;
};

void drawLabel(LabelPainter& lp, const QRectF& r, const QString& contractor, const LabelItem& item)
{
    const double pad = 2.5;
    const QString code = labelCode(item.id);
    const QImage symbol = qrImage(code);

    // The QR code in the top right corner with its quiet zone of four modules inside the label.
    const double box = std::min(r.height() * 0.62, 24.0);
    const int modules = symbol.isNull() ? 21 : symbol.width();
    const double m = box / (modules + 8);
    const QRectF qrBox(r.right() - box, r.top(), box, box);
    const QRectF symbolRect(qrBox.left() + 4 * m, qrBox.top() + 4 * m, modules * m, modules * m);
    if (!symbol.isNull())
        lp.qr(symbol, symbolRect);
    const QFont codeFont = labelFont(5.5, false);
    lp.text(QRectF(qrBox.left(), symbolRect.bottom() + 0.6, qrBox.width(), 3), code, codeFont, 1, Qt::AlignHCenter);

    // The standard along the bottom, across the whole width.
    const QFont normFont = labelFont(6, false);
    const double normH = lp.lineHeight(normFont);
    const double bottom = r.bottom() - pad;
    lp.text(QRectF(r.left() + pad, bottom - normH, r.width() - 2 * pad, normH), QStringLiteral("Geprüft nach DIN VDE 0701-0702"), normFont, 1);

    // Left of the code: who tested what when, and the next date large above the standard.
    const double left = r.left() + pad;
    const double width = qrBox.left() - 0.3 - left;
    // a failed item says so where the date would stand, on up to two lines
    const QFont bigFont = labelFont(item.bestanden ? 19 : 9.5, true);
    const int bigLines = item.bestanden ? 1 : 2;
    const QFont nextFont = labelFont(6, false);
    const double bigH = lp.lineHeight(bigFont) * bigLines;
    const double nextH = lp.lineHeight(nextFont);
    const double bigTop = bottom - normH - bigH + (item.bestanden ? 0.6 : 0);
    const QString big = item.bestanden && item.naechstePruefung.isValid() ? item.naechstePruefung.toString(QStringLiteral("MM/yyyy"))
                        : item.bestanden                                   ? QString()
                                                                           : QStringLiteral("NICHT BESTANDEN");
    lp.text(QRectF(left, bigTop, width, bigH), big, bigFont, bigLines);
    if (item.bestanden)
        lp.text(QRectF(left, bigTop - nextH + 0.8, width, nextH), QStringLiteral("Nächste Prüfung"), nextFont, 1);

    double y = r.top() + pad;
    const double topEnd = bigTop - nextH + 0.6;
    y += lp.text(QRectF(left, y, width, topEnd - y), contractor, labelFont(7, true), 1);
    y += 0.4;
    const QFont numFont = labelFont(8.5, true);
    y += lp.text(QRectF(left, y, width, lp.lineHeight(numFont)), QStringLiteral("Nr. ") + item.nummer, numFont, 1);
    const QFont dateFont = labelFont(6.5, false);
    const double dateH = lp.lineHeight(dateFont);
    const QFont descFont = labelFont(7, false);
    const int descLines = std::max(1, int((topEnd - y - dateH) / lp.lineHeight(descFont)));
    y += lp.text(QRectF(left, y, width, topEnd - y), item.bezeichnung, descFont, std::min(descLines, 2));
    if (item.pruefdatum.isValid())
        lp.text(QRectF(left, y, width, dateH), QStringLiteral("Geprüft am ") + item.pruefdatum.toString(QStringLiteral("dd.MM.yyyy")), dateFont, 1);
}

} // namespace

void renderLabels(PageStream& out, const QString& contractor, const std::vector<LabelItem>& items, const LabelOptions& options)
{
    out.clear();
    out.orientation = QPageLayout::Portrait;
    out.title = (QStringLiteral("Prüfplaketten ") + options.inspection).trimmed();
    out.author = contractor;
    const bool sheet = options.format == LabelFormat::SheetA4;
    out.paperSize = sheet ? QSizeF(210, 297) : QSizeF(kRollW, kRollH);
    if (items.empty())
        return;
    const int first = sheet ? std::clamp(options.startPosition, 1, kLabelsPerSheet) - 1 : 0;
    const int perPage = sheet ? kLabelsPerSheet : 1;
    const int used = first + int(items.size());
    const int pages = (used + perPage - 1) / perPage;
    QPicture probe;
    const double k = probe.logicalDpiX() / 25.4;
    out.pages.reserve(size_t(pages));
    size_t next = 0;
    for (int page = 0; page < pages; ++page) {
        out.pages.emplace_back();
        QPicture& pic = out.pages.back();
        {
            QPainter p(&pic);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRectF(QPointF(0, 0), out.paperSize * k), Qt::white);
            LabelPainter lp(p, k);
            for (int s = page == 0 ? first : 0; s < perPage && next < items.size(); ++s)
                drawLabel(lp, labelRectMM(options.format, s), contractor, items[next++]);
        }
        pic.setBoundingRect(QRect(0, 0, qRound(out.paperSize.width() * k), qRound(out.paperSize.height() * k)));
    }
}

} // namespace report
