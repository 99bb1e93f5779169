#pragma once
// The small window shown while a report's pages are generated.
#include <QWidget>

class QLabel;

class TfrmStatus : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget* owner);

    QLabel* Label1;
    // "Generiere Seite %p" of the page being generated.
    QLabel* lbProgress;

    // Shows the window centred over its owner and paints it at once.
    void showCentered();
    void setProgress(const QString& text);

private:
    QWidget* m_owner;
};
