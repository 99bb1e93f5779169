#pragma once
// A push button whose caption wraps onto a second line where the button is too narrow for
// it; the caption, its accelerator and the click stay those of a normal push button.
#include <QPushButton>

class TWrapButton : public QPushButton {
    Q_OBJECT
public:
    explicit TWrapButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QSize sizeFor(int textWidth) const;
    QString shownText() const;
};
