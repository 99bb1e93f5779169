#include "data/labelcode.h"

#include <QRegularExpression>
#include <limits>

QString labelCode(int itemId)
{
    return QStringLiteral("OV-") + QString::number(itemId);
}

std::optional<int> parseLabelCode(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^OV-(\\d{1,10})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = m.captured(1).toLongLong(&ok);
    if (!ok || id > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(id);
}
