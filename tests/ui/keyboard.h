#pragma once
// Typing text as the user does, umlauts included (QTest::keyClicks knows ASCII only).
#include <QString>
#include <QTest>
#include <QWidget>

inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128 && ch.isPrint())
            QTest::keyClick(w, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
