#pragma once
// A pair of small up/down arrow buttons in one control: it takes the focus as a whole, the
// Up and Down keys press its halves, and the mouse clicks them.
#include <QWidget>

class QToolButton;

class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void upClick();
    void downClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
