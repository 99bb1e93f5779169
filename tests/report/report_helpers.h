#pragma once
// Reading PDFs back for the report tests.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace reportfixture {

// The text of a PDF (or of pages first..last) as pdftotext reads it.
inline QString pdfText(const QString& path, int first = 0, int last = 0)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last > 0 ? last : first);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page count and size line of pdfinfo ("Pages:", "Page size:").
inline QString pdfInfo(const QString& path, const QString& key)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression re(QLatin1Char('^') + QRegularExpression::escape(key) + QStringLiteral(":\\s*(.*)$"),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

inline int pdfPages(const QString& path)
{
    return pdfInfo(path, QStringLiteral("Pages")).toInt();
}

// The text of each page, in page order.
inline QStringList pdfPageTexts(const QString& path)
{
    QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The report numbers ("17-3") of an inspection that a page's text holds, in reading order.
inline QStringList reportNumbers(const QString& pageText, int inspection)
{
    QStringList out;
    const QRegularExpression re(QStringLiteral("(?<![\\w.-])\\d*-%1(?![\\w-])").arg(inspection));
    for (auto it = re.globalMatch(pageText); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

// Output and exit code of a tool; -2 when it cannot be started.
inline std::pair<int, QString> runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForStarted(10000))
        return {-2, QString()};
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

} // namespace reportfixture

namespace reportfixture {

// Page `page` of a PDF as a PNG at `dpi`, the way a label printer sees it; empty on failure.
inline QString pdfPagePng(const QString& pdf, int page, int dpi, const QString& outPrefix)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                          QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                          pdf, outPrefix});
    p.waitForFinished(120000);
    return p.exitCode() == 0 ? outPrefix + QStringLiteral(".png") : QString();
}

// The QR codes zbarimg finds in an image, sorted.
inline QStringList decodeQr(const QString& png)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                                         QStringLiteral("-Sqrcode.enable"), png});
    p.waitForFinished(120000);
    QStringList codes = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// The QR code in one part of an image (a hand scanner sees one label at a time; zbarimg
// misses some codes on a whole sheet of them), or an empty string.
inline QString decodeQrIn(const QString& png, const QRect& part)
{
    const QString cut = png + QStringLiteral(".part.png");
    if (!QImage(png).copy(part).save(cut))
        return QString();
    const QStringList codes = decodeQr(cut);
    return codes.size() == 1 ? codes.front() : codes.join(QLatin1Char('|'));
}

} // namespace reportfixture

namespace reportfixture {

// Where a rendered page has a horizontal rule across x0..x1 (mm): the rows between y0 and
// y1 (mm) in which nearly every pixel is darker than a light shading, in mm from the top,
// one value per rule.
inline std::vector<double> horizontalRules(const QImage& page, double dpi, double x0, double x1, double y0, double y1)
{
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    const double px = dpi / 25.4;
    std::vector<double> rules;
    bool inRule = false;
    for (int y = int(y0 * px); y <= int(y1 * px) && y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        int dark = 0, all = 0;
        for (int x = int(x0 * px); x <= int(x1 * px) && x < gray.width(); ++x, ++all)
            dark += line[x] < 215;
        const bool rule = all > 0 && dark >= all * 95 / 100;
        if (rule && !inRule)
            rules.push_back(y / px);
        inRule = rule;
    }
    return rules;
}

// The share of the rows between y0 and y1 (mm) in which a vertical rule near x (mm) is
// drawn: 1 for a rule running all the way, 0 for none.
inline double verticalRuleShare(const QImage& page, double dpi, double x, double y0, double y1)
{
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    const double px = dpi / 25.4;
    int rows = 0, hit = 0;
    for (int y = int(y0 * px); y <= int(y1 * px) && y < gray.height(); ++y, ++rows) {
        const uchar* line = gray.constScanLine(y);
        bool dark = false;
        for (int xi = int((x - 0.4) * px); xi <= int((x + 0.4) * px) && xi < gray.width(); ++xi)
            dark = dark || line[xi] < 215;
        hit += dark;
    }
    return rows ? double(hit) / rows : 0;
}

} // namespace reportfixture
