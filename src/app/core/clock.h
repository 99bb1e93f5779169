#pragma once
// The one source of "now" (wall-clock time without zone, see fb::wallClock).
#include <QDateTime>
#include <functional>

class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Tests fix the time; an empty function restores the system clock.
    static void setSource(std::function<QDateTime()> source);
};
