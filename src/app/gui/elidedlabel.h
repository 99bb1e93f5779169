#pragma once
// A one-line label that shortens a text too long for it in the middle ("/home/…/daten.fdb"),
// keeping both ends of a path readable, and shows the whole text as its tool tip then.
#include <QLabel>

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    // The label never asks for the room of its whole text; the layout decides its width.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void updateShown();
    QString m_full;
};
