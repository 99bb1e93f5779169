#include "app/core/clock.h"

namespace {
std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> s;
    return s;
}
}

QDateTime Clock::now()
{
    if (source())
        return source()();
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

void Clock::setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
}
